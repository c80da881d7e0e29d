#pragma once

#include "platform/network/network_reply.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QStringList>
#include <QTextBrowser>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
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
    // Every web image fetched, for the browser's life: a page laid out again (a refresh, another
    // image failing) shows them at once, without asking the web again.
    QHash<QString, QImage> _fetched;
};

// A Markdown file beside the book: read and rendered off the UI thread, with a toolbar (back after
// a link, refresh, to the top, to the bottom), selectable text, images from files and the web,
// and links. Links and images of a file reached by a link are found from that file's folder.
class MarkdownViewer : public QWidget {
    Q_OBJECT
public:
    explicit MarkdownViewer(QString path, QWidget* parent = nullptr);

    // How web links are opened (tests replace it); false when the system cannot open one.
    static inline std::function<bool(const QUrl&)> openExternal;

    const QString& path() const { return _path; }
    // The file shown: the viewer's own, or one reached by a link from it.
    const QString& shownPath() const { return _shownPath; }
    // Back to the file shown before the last link followed; false when there is none.
    bool goBack();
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
    void updateBack();
    QCoro::Task<> render();
    void showState();
    void scrollTo(int value);
    // The theme (dark) and the interface language a page is rendered for.
    static std::pair<bool, int> currentLook();

    QString _path;
    QString _shownPath;
    QStringList _history;  // the files shown before, the last one most recently
    QString _content;
    bool _isLoading = true;
    bool _hasError = false;
    std::optional<QString> _errorMessage;
    std::optional<std::pair<QString, QString>> _linkFailure;  // a file reached by a link, and why it could not be read
    std::pair<bool, int> _renderedLook{false, -1};
    int _generation = 0;        // a newer read makes older ones moot
    int _renderGeneration = 0;  // and a newer rendering older renderings
    QSet<QString> _failedImages;

    QStackedLayout* _stack;
    QWidget* _loadingPage;
    QWidget* _errorPage;
    QLabel* _errorText;
    QWidget* _contentPage;
    QToolButton* _back = nullptr;
    MarkdownBrowser* _browser;
    QVariantAnimation _scroll;
};

}  // namespace pagora
