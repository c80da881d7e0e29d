#pragma once

#include "translation/utils/init_dio.h"

#include <QString>

namespace pagora::translation {

// The services whose answers are read here, one shape each.
enum class AnswerShape { google, baidu, bing, caiyun, deeplFree, niutrans, volcengine, volcengineFree, yandex, youdao };

// The translated text a service's answer carries. Throws WebError, and only WebError, when the
// answer has another shape: a service that changes its answer is told as that service's error.
QString translatedText(AnswerShape shape, const WebResponse& response);

}  // namespace pagora::translation
