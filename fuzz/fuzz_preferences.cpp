// The preferences file: any text is taken as a store or refused, never thrown at the reader; every
// value reads under every type without harm; what is taken writes back to a text that reads again
// to the same values.

#include "platform/preferences/preference_values.h"

#include <cstdio>
#include <cstdlib>

using namespace pagora;

namespace {

[[noreturn]] void broken(const char* what, const QByteArray& text) {
    std::fprintf(stderr, "property broken: %s\n%s\n", what, text.constData());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::optional<PreferenceValues> values;
    try {
        values = PreferenceValues::parse(text);
    } catch (const std::exception&) {
        broken("the reader threw instead of refusing", text);
    }
    if (!values) return 0;
    const QStringList keys = values->keys();
    for (const QString& key : keys) {
        // What the settings ask of a key, each type in turn.
        (void)values->containsKey(key);
        (void)values->getString(key);
        (void)values->getBool(key);
        (void)values->getInt(key);
        (void)values->getDouble(key);
        (void)values->getStringList(key);
        (void)values->getStringMap(key);
        (void)values->jsonText(key);
    }
    QByteArray written;
    try {
        written = values->text();
    } catch (const std::exception&) {
        broken("a store that was read cannot be written", text);
    }
    const std::optional<PreferenceValues> again = PreferenceValues::parse(written);
    if (!again) broken("a store that was written is refused", written);
    if (again->keys() != keys) broken("the written store has other keys", written);
    for (const QString& key : keys)
        if (again->jsonText(key) != values->jsonText(key)) broken("a value reads back otherwise", written);
    if (again->text() != written) broken("writing is not stable", written);
    return 0;
}
