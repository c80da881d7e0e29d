#pragma once

#include "chat/chat_client.h"

#include <QCoro/QCoroTask>

namespace pagora::chat {

// The chat service as the user set it up: the preferences "chatBaseAddress", "chatModel",
// "chatContextTokens", "chatEmbeddings" and "chatEmbeddingModel", and the key "chatApiKey" from the
// secret store.
QCoro::Task<ChatSettings> settingsFromPreferences();

}  // namespace pagora::chat
