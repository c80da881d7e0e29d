#include "translation/utils/service_map.h"

#include <QCoreApplication>

namespace pagora::translation {

namespace {

struct Service {
    const char* id;
    const char* name;
    const char* logo;
};

const Service services[] = {
    {"bing", QT_TRANSLATE_NOOP("pagora::TranslationServices", "Bing 翻译"), "bing.png"},
    {"deeplFree", QT_TRANSLATE_NOOP("pagora::TranslationServices", "DeepL 翻译"), "deepl.png"},
    {"google", QT_TRANSLATE_NOOP("pagora::TranslationServices", "Google 翻译"), "google.png"},
    {"yandex", QT_TRANSLATE_NOOP("pagora::TranslationServices", "Yandex 翻译"), "yandex.png"},
    {"volcengineFree", QT_TRANSLATE_NOOP("pagora::TranslationServices", "火山翻译 Free"), "volcengine.png"},
    {"cambridgeDict", QT_TRANSLATE_NOOP("pagora::TranslationServices", "剑桥词典"), "cambridge_dict.png"},
    {"baidu", QT_TRANSLATE_NOOP("pagora::TranslationServices", "百度翻译"), "baidu.png"},
    {"caiyun", QT_TRANSLATE_NOOP("pagora::TranslationServices", "彩云小译"), "caiyun.png"},
    {"volcengine", QT_TRANSLATE_NOOP("pagora::TranslationServices", "火山翻译"), "volcengine.png"},
    {"niutrans", QT_TRANSLATE_NOOP("pagora::TranslationServices", "小牛翻译"), "niutrans.png"},
    {"youdao", QT_TRANSLATE_NOOP("pagora::TranslationServices", "有道翻译"), "youdao.png"},
    {"minimax", QT_TRANSLATE_NOOP("pagora::TranslationServices", "MiniMax"), "minimax.png"},
    {"zhipuai", QT_TRANSLATE_NOOP("pagora::TranslationServices", "智谱 AI"), "zhipuai.png"},
};

QString shownName(const Service& s) { return QCoreApplication::translate("pagora::TranslationServices", s.name); }

}  // namespace

ServiceList translationServiceMap() {
    ServiceList map;
    for (const Service& s : services) map.append({QString::fromUtf8(s.id), shownName(s)});
    return map;
}

QString serviceDisplayName(const QString& serviceId) {
    for (const Service& s : services)
        if (serviceId == QLatin1String(s.id)) return shownName(s);
    return serviceId;
}

ServiceList translationServiceLogoMap() {
    ServiceList map;
    for (const Service& s : services)
        map.append({QString::fromUtf8(s.id), QStringLiteral("assets/service/translation/") + QString::fromUtf8(s.logo)});
    return map;
}

}  // namespace pagora::translation
