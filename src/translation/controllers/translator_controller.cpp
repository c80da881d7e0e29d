/*
 * Sends one text to the enabled translation services side by side and collects what they answer.
 * translate() copies the text and languages, numbers the request and starts one
 * _translateWithService() per service; that in turn lets askService() file either a result or a
 * reason for failure in the shared Request. The newest request number decides which request may
 * publish, so overlapping requests do not mix. Signals about status and answers go through the
 * event loop, and listeners hear of them in the order they were queued.
 */
#include "translation/controllers/translator_controller.h"

#include "platform/database/translation_database.h"
#include "platform/preferences/preferences.h"
#include "translation/global.h"
#include "translation/services/translation/baidu.h"
#include "translation/services/translation/bing.h"
#include "translation/services/translation/caiyun.h"
#include "translation/services/translation/deepl_free.h"
#include "translation/services/translation/google.h"
#include "translation/services/translation/niutrans.h"
#include "translation/services/translation/volcengine.h"
#include "translation/services/translation/volcengine_free.h"
#include "translation/services/translation/yandex.h"
#include "translation/services/translation/youdao.h"
#include "translation/utils/languages.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QRegularExpression>

#include <memory>

namespace pagora::translation {

void TextController::setText(const QString& text) {
    // Setting the same text again emits nothing, so an input field that writes its own text back
    // does not start a loop.
    if (text == _text) return;
    _text = text;
    emit changed();
}

// Returns null for an id outside the table; askService() turns that into a failure for this one
// service.
ServiceCall clientFor(const QString& id) {
    static const QList<std::pair<QString, ServiceCall>> clients{
        {QStringLiteral("bing"), &BingTranslation::translate},
        {QStringLiteral("baidu"), &BaiduTranslation::translate},
        {QStringLiteral("caiyun"), &CaiyunTranslation::translate},
        {QStringLiteral("deeplFree"), &DeeplFreeTranslation::translate},
        {QStringLiteral("google"), &GoogleTranslation::translate},
        {QStringLiteral("yandex"), &YandexTranslation::translate},
        {QStringLiteral("youdao"), &YoudaoTranslation::translate},
        {QStringLiteral("niutrans"), &NiutransTranslation::translate},
        {QStringLiteral("volcengine"), &VolcengineTranslation::translate},
        {QStringLiteral("volcengineFree"), &VolcengineFreeTranslation::translate},
    };
    for (const auto& [name, call] : clients)
        if (name == id) return call;
    return nullptr;
}

TranslatorController::TranslatorController() : fromLanguage(autoDetect), toLanguage(QStringLiteral("中文")) {}

TranslatorController& TranslatorController::_instance() {
    // Lives for the whole run; never destroyed before exit.
    static TranslatorController* instance = new TranslatorController();
    return *instance;
}

QStringList TranslatorController::enabledServices() {
    // Read once and then served from memory. If prefs() throws, the cache stays empty and the next
    // call tries again. Bing is the default only when the preference is missing; a stored empty
    // list stays empty.
    if (!_enabledTranslationServices)
        _enabledTranslationServices =
            prefs().getStringList(QStringLiteral("enabledTranslationServices")).value_or(QStringList{QStringLiteral("bing")});
    return *_enabledTranslationServices;
}

void TranslatorController::setEnabledServices(const QStringList& services) {
    // Set before the preferences are touched, so the choice holds even if they are not open;
    // enabledServices() then returns it without reading them.
    _enabledTranslationServices = services;
    try {
        prefs().setStringList(QStringLiteral("enabledTranslationServices"), services);  // not waited for
    } catch (const NotInitialized&) {
        // Kept in memory; the start-up has not opened the preferences yet.
    }
}

void TranslatorController::_updateStatus(TranslationStatus status) {
    // Queued: listeners hear of it after the current step, in the order emitted.
    QMetaObject::invokeMethod(this, [this, status] { emit onStatusChanged(status); }, Qt::QueuedConnection);
}

// Both signals go out in one queued step, so no other queued event gets between the failures and
// the results.
void TranslatorController::announce(const TranslationFailures& failures, const TranslationResults& results) {
    QMetaObject::invokeMethod(this, [this, failures, results] {
        emit onFailuresChanged(failures);
        emit onResultsChanged(results);
    }, Qt::QueuedConnection);
}

// Shared by the coroutines of one request, and alive until the last of them lets go of it.
struct TranslatorController::Request {
    int number = 0;
    // As they were when asked: the user may change them before the services answer.
    QString from;
    QString to;
    TranslationResults results;
    TranslationFailures failures;
};

QCoro::Task<TranslationResults> TranslatorController::translate() {
    const QString text = textController.text();
    // Returns before a number is taken, so an empty text does not displace a request still
    // running.
    if (text.isEmpty()) co_return TranslationResults();
    auto request = std::make_shared<Request>();
    // The request is the newest as long as this equals _requests. If a second one starts while the
    // first waits, the first holds 1 against 2 and publishes nothing more, though its caller still
    // gets its results.
    request->number = ++_requests;
    request->from = fromLanguage;
    request->to = toLanguage;
    _updateStatus(TranslationStatus::translating);
    QStringList services;
    try {
        // Without the start-up, no service can read its settings: the whole request fails, even
        // when the services to ask are known (chosen meanwhile and kept in memory).
        if (!servicesReady()) throw NotInitialized("the translation services are not set up");
        services = enabledServices();
    } catch (const NotInitialized&) {
        // The number is already taken, so an older request still running stays silent too. The
        // earlier _results are left as they were.
        _updateStatus(TranslationStatus::error);
        co_return TranslationResults();
    }
    _results.clear();
    // Every service at once; each absorbs its own failures.
    std::vector<QCoro::Task<>> pending;
    pending.reserve(static_cast<size_t>(services.size()));
    // A QCoro task starts running when it is called, so this loop sets the services going and the
    // next only waits for them. Three that take 1, 3 and 2 seconds are done after about 3, not 6.
    for (const QString& id : services) pending.push_back(_translateWithService(id, text, request));
    for (QCoro::Task<>& task : pending) co_await task;
    // Success means that the services have finished, not that they translated: if all of them
    // failed, the results are empty and the failures say why.
    if (request->number == _requests) {
        _updateStatus(TranslationStatus::success);
        announce(request->failures, request->results);
    }
    co_return request->results;
}

namespace {

// A failure as the user may read it. Service errors name the method, host, path and status only,
// never a credential; the reader gets the gist of them.
QString failureText(const std::exception& error) {
    const QString text = QString::fromUtf8(error.what());
    // Matches only at the end of the message: one ending in ": status 503" gives "503" for the
    // text shown to the user.
    static const QRegularExpression status(QStringLiteral(": status (\\d+)$"));
    if (const QRegularExpressionMatch match = status.match(text); match.hasMatch())
        return QCoreApplication::translate("pagora::translation::TranslatorController", "服务返回错误（HTTP %1）")
            .arg(match.captured(1));
    if (text.endsWith(QLatin1String("(time-out)")))
        return QCoreApplication::translate("pagora::translation::TranslatorController", "请求超时");
    if (text.endsWith(QLatin1String("(network error)")))
        return QCoreApplication::translate("pagora::translation::TranslatorController", "无法连接到服务");
    return QCoreApplication::translate("pagora::translation::TranslatorController", "无法识别服务的回答");
}

}  // namespace

// The arguments are taken by value because the coroutine outlives the loop that starts it;
// references could dangle after the first wait.
QCoro::Task<> TranslatorController::_translateWithService(QString id, QString text, std::shared_ptr<Request> request) {
    co_await askService(id, text, request);
    if (request->number != _requests) co_return;  // a newer request owns the cards
    // askService() files each id in one of the two maps, so an id without a result has its reason
    // among the failures.
    const bool translated = request->results.contains(id);
    const QString said = translated ? request->results.value(id) : request->failures.value(id);
    QMetaObject::invokeMethod(this, [this, id, translated, said] { emit onServiceAnswered(id, translated, said); },
                              Qt::QueuedConnection);
}

QCoro::Task<> TranslatorController::askService(QString id, QString text, std::shared_ptr<Request> request) {
    const ServiceCall call = clientFor(id);
    if (!call) {
        request->failures[id] = tr("暂不支持此服务");
        co_return;
    }
    QString answer;
    // An exception inside the service's coroutine comes out at the co_await, so it is caught here
    // and does not reach the other services.
    try {
        answer = co_await call(text, request->from, request->to);
    } catch (const std::exception& error) {
        request->failures[id] = failureText(error);
        co_return;  // this service simply has no result
    } catch (...) {
        request->failures[id] = tr("未知错误");
        co_return;
    }
    // Some failures arrive as ordinary return values. These checks must come before the answer is
    // stored, or the marker would be shown and recorded as a translation.
    if (answer == unsupportedLanguage) {
        request->failures[id] = tr("不支持的语言");
        co_return;
    }
    if (answer.startsWith(QLatin1String("error:"))) {
        // Skips the six characters of "error:", so "error:busy" becomes "busy".
        request->failures[id] = answer.mid(6);  // the service's own words
        co_return;
    }
    if (answer.isEmpty()) {
        request->failures[id] = tr("没有译文");
        co_return;
    }
    request->results[id] = answer;
    // The request's own map takes every answer; the shared one only those of the newest request.
    if (request->number == _requests) _results[id] = answer;
    try {
        TranslationItem item{0, text, answer, request->from, request->to, id, QDateTime::currentDateTime()};
        QFuture<qint64> storing = database().putTranslation(std::move(item));
        // The service is reported as answered only after this wait. Answers to an outdated request
        // are recorded as well, since the number is not checked here.
        co_await storing;
    } catch (...) {
        // The translation stays in the results; the history lacks it.
    }
}

// An empty selection leaves the current text alone. Selecting the same text again emits no change
// but does translate it again.
QCoro::Task<TranslationResults> TranslatorController::setSelectedTextFromPdfReader(QString selectedText) {
    if (selectedText.isEmpty()) co_return TranslationResults();
    textController.setText(selectedText);
    TranslationResults results = co_await translate();
    co_return results;
}

}  // namespace pagora::translation

#include "moc_translator_controller.cpp"
