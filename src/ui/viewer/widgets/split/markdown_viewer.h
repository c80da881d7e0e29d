#pragma once

#include "platform/network/network_reply.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QTextBrowser>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;

namespace pagora {

// The Markdown area of the browser: loads web images without blocking and hands local ones over.
class MarkdownBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit MarkdownBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;

signals:
    // A web image arrived (`image` set) or could not be had.
    void webImageDone(const QString& address, const QImage& image);

private:
    // Deleted later, and replies handled from the event loop: Qt may still be inside a reply
    // (a time-out, an abort for size) when the browser goes or the page is laid out again.
    net::LaterPtr<QNetworkAccessManager> _network;
    QSet<QString> _asked;
};

// A Markdown file beside the book: read and rendered off the UI thread, with a toolbar (refresh,
// to the top, to the bottom), selectable text, images from files and the web, and links.
class MarkdownViewer : public QWidget {
    Q_OBJECT
public:
    explicit MarkdownViewer(QString path, QWidget* parent = nullptr);

    // How web links are opened (tests replace it); false when the system cannot open one.
    static inline std::function<bool(const QUrl&)> openExternal;

    const QString& path() const { return _path; }
    const QString& content() const { return _content; }
    bool isLoading() const { return _isLoading; }
    bool hasError() const { return _hasError; }
    const std::optional<QString>& errorMessage() const { return _errorMessage; }
    MarkdownBrowser* browser() const { return _browser; }

    QCoro::Task<> _loadMarkdownFile();
    void _handleLinkTap(const QString& href);
    void scrollToTop();
    void scrollToBottom();

signals:
    // The content has been rendered and is shown.
    void rendered();

private:
    QCoro::Task<> loadFile(QString file, bool linked);
    QCoro::Task<> render();
    void showState();
    void scrollTo(int value);

    QString _path;
    QString _content;
    bool _isLoading = true;
    bool _hasError = false;
    std::optional<QString> _errorMessage;
    int _generation = 0;        // a newer read makes older ones moot
    int _renderGeneration = 0;  // and a newer rendering older renderings
    QSet<QString> _failedImages;

    QStackedLayout* _stack;
    QWidget* _loadingPage;
    QWidget* _errorPage;
    QLabel* _errorText;
    QWidget* _contentPage;
    MarkdownBrowser* _browser;
    QVariantAnimation _scroll;
};

}  // namespace pagora
