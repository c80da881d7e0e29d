#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace pagora::translation {

enum class TranslationStatus { translating, success, error };

using TranslationResults = QMap<QString, QString>;  // service id -> translation
using TranslationFailures = QMap<QString, QString>;  // service id -> why it gave nothing

// The text to translate, shared with the translation page's input field.
class TextController : public QObject {
    Q_OBJECT
public:
    const QString& text() const { return _text; }
    void setText(const QString& text);

signals:
    void changed();

private:
    QString _text;
};

// The one object through which text gets translated: every enabled service at once, each
// translation recorded in the history. Status and results reach listeners asynchronously, in order.
class TranslatorController : public QObject {
    Q_OBJECT
public:
    static TranslatorController& _instance();

    TextController textController;
    QString fromLanguage;
    QString toLanguage;

    // A copy of the enabled service ids, read from the preferences on first use.
    QStringList enabledServices();
    // Keeps the list and writes it to the preferences without waiting.
    void setEnabledServices(const QStringList& services);

    QCoro::Task<TranslationResults> translate();
    // Makes `selectedText` the text to translate and translates it.
    QCoro::Task<TranslationResults> setSelectedTextFromPdfReader(QString selectedText);

    const TranslationResults& results() const { return _results; }
    // Requests started so far. Only the newest one reports its outcome: a slower, older request
    // never mixes its results into those of the text now asked about.
    int requestCount() const { return _requests; }

signals:
    void onStatusChanged(pagora::translation::TranslationStatus status);
    // Why the services without a result gave none; announced just before the results.
    void onFailuresChanged(const pagora::translation::TranslationFailures& failures);
    void onResultsChanged(const pagora::translation::TranslationResults& results);
    // One service of the newest request has answered (`translated`: with this text) or failed
    // (with why), as soon as it has; the results and failures events still follow at the end.
    void onServiceAnswered(const QString& serviceId, bool translated, const QString& text);

private:
    struct Request;
    TranslatorController();  // _internal
    QCoro::Task<> _translateWithService(QString id, QString text, std::shared_ptr<Request> request);
    QCoro::Task<> askService(QString id, QString text, std::shared_ptr<Request> request);
    void _updateStatus(TranslationStatus status);
    void announce(const TranslationFailures& failures, const TranslationResults& results);

    std::optional<QStringList> _enabledTranslationServices;
    TranslationResults _results;
    int _requests = 0;
};

// The client of a service id, or none ("cambridgeDict", "minimax", "zhipuai", unknown ids).
using ServiceCall = QCoro::Task<QString> (*)(QString text, QString from, QString to);
ServiceCall clientFor(const QString& id);

}  // namespace pagora::translation
