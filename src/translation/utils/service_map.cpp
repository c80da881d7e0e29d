#include "translation/utils/service_map.h"

namespace pagora::translation {

namespace {

struct Service {
    const char* id;
    const char* name;
    const char* logo;
};

const Service services[] = {
    {"bing", "Bing 翻译", "bing.png"},
    {"deeplFree", "DeepL 翻译", "deepl.png"},
    {"google", "Google 翻译", "google.png"},
    {"yandex", "Yandex 翻译", "yandex.png"},
    {"volcengineFree", "火山翻译 Free", "volcengine.png"},
    {"cambridgeDict", "剑桥词典", "cambridge_dict.png"},
    {"baidu", "百度翻译", "baidu.png"},
    {"caiyun", "彩云小译", "caiyun.png"},
    {"volcengine", "火山翻译", "volcengine.png"},
    {"niutrans", "小牛翻译", "niutrans.png"},
    {"youdao", "有道翻译", "youdao.png"},
    {"minimax", "MiniMax", "minimax.png"},
    {"zhipuai", "智谱 AI", "zhipuai.png"},
};

}  // namespace

ServiceList translationServiceMap() {
    ServiceList map;
    for (const Service& s : services) map.append({QString::fromUtf8(s.id), QString::fromUtf8(s.name)});
    return map;
}

ServiceList translationServiceLogoMap() {
    ServiceList map;
    for (const Service& s : services)
        map.append({QString::fromUtf8(s.id), QStringLiteral("assets/service/translation/") + QString::fromUtf8(s.logo)});
    return map;
}

}  // namespace pagora::translation
