/*
 * Builds a ChatSettings from the stored preferences and the secret store. The preferences must be
 * ready before the first read, and the secrets loaded before the key is taken. Model names and the
 * token budget keep their defaults when unset or unfit: a budget of 499 leaves 6000, and one of
 * 2,000,000 is cut to 1,000,000.
 */
#include "chat/chat_settings.h"

#include "platform/preferences/preferences.h"
#include "platform/secrets/secret_store.h"

#include <algorithm>

namespace pagora::chat {

QCoro::Task<ChatSettings> settingsFromPreferences() {
    Preferences* preferences = co_await Preferences::instance();
    co_await preferences->ready();
    ChatSettings settings;
    settings.baseAddress = preferences->getString(QStringLiteral("chatBaseAddress")).value_or(QString());
    SecretStore& secrets = SecretStore::instance();
    co_await secrets.load(*preferences);
    settings.apiKey = secrets.value(QStringLiteral("chatApiKey"));
    // An empty name counts as unset, so the default model stays.
    if (const auto model = preferences->getString(QStringLiteral("chatModel")); model && !model->isEmpty())
        settings.model = *model;
    // A budget too small for the instructions and a passage would send nothing useful.
    if (const auto budget = preferences->getInt(QStringLiteral("chatContextTokens")); budget && *budget >= 500)
        settings.contextTokens = static_cast<int>(std::min<qint64>(*budget, 1'000'000));
    settings.embeddings = preferences->getBool(QStringLiteral("chatEmbeddings")).value_or(false);
    if (const auto model = preferences->getString(QStringLiteral("chatEmbeddingModel")); model && !model->isEmpty())
        settings.embeddingModel = *model;
    co_return settings;
}

}  // namespace pagora::chat
