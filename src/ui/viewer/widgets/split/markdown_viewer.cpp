/*
 * Shows a Markdown file in a text browser, with a busy page while it loads and an error page when
 * it can't be read. Refresh, back and links to other files lead to loadFile, which reads the file
 * on a worker and hands the text to render; that builds the document on a worker too and installs
 * it on the UI thread. Two counters mark the newest load and the newest rendering, so a result
 * overtaken meanwhile is dropped when it arrives. The browser fetches web images itself and
 * reports each outcome: a success is put into the document, a failure causes a new rendering with
 * a note in its place.
 */
#include "ui/viewer/widgets/split/markdown_viewer.h"

#include "theme/app_theme.h"
#include "ui/common/glyph_button.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"
#include "ui/common/notice.h"
#include "ui/viewer/widgets/rsb/loading_skeleton.h"
#include "ui/viewer/widgets/split/markdown_render.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextDocument>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace pagora {

namespace {

// 20 * 1048576 = 20971520 bytes, the most that is accepted for one web image.
constexpr qint64 maxImageBytes = qint64(20) << 20;

// A document built on a worker, deleted on its thread unless the viewer takes it.
struct BuiltDocument {
    QTextDocument* document = nullptr;
    // Hands the document over and clears the pointer, so the destructor leaves it alone; a second
    // call gives null.
    QTextDocument* take() { return std::exchange(document, nullptr); }
    // The last holder may let go on a thread other than the document's, and deleteLater leaves the
    // deletion to the document's own event loop.
    ~BuiltDocument() {
        if (document) document->deleteLater();
    }
};

// Plain text, because file names and system messages may contain characters that would otherwise
// be read as markup.
QLabel* centred(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

// With both kinds of link opening off, a click does nothing but emit anchorClicked, and the viewer
// decides what follows.
MarkdownBrowser::MarkdownBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
}

// Called by the document whenever it needs a resource, possibly several times for one image, so it
// must answer at once. Local images are read on the spot; web images come from `_fetched`, or are
// requested and stood in for meanwhile. Other schemes get an empty result.
QVariant MarkdownBrowser::loadResource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource) return {};  // no style sheets or anything else from outside
    if (name.isLocalFile()) {
        QImage image(name.toLocalFile());
        if (image.width() > maxImageWidth) image = image.scaledToWidth(maxImageWidth, Qt::SmoothTransformation);
        return image;
    }
    const QString address = name.toString();
    if (name.scheme() != QLatin1String("http") && name.scheme() != QLatin1String("https")) return {};
    if (const auto found = _fetched.constFind(address); found != _fetched.constEnd()) return *found;
    // Made at the first web image, so pages without any set up no network access.
    if (!_network) _network.reset(new QNetworkAccessManager());
    // An address is asked for once in the browser's lifetime. Later layouts and renderings find it
    // in `_asked`, and one that failed isn't requested again.
    if (!_asked.contains(address)) {
        // Fetched in the background; the page is laid out again when it arrives.
        _asked.insert(address);
        QNetworkRequest request(name);
        // Gives up after 20 seconds without any data moving; the reply then finishes with an error
        // like any other failure.
        request.setTransferTimeout(20000);
        // Redirects are followed, but not from https down to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = _network->get(request);
        // Counts what has really arrived, so a server that gives no length, or a wrong one, is
        // held to the limit as well. abort() makes the reply finish with an error, which leaves
        // the image null below.
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > maxImageBytes) reply->abort();
        });
        // Queued, so this runs from the event loop and not inside abort() or a layout in progress;
        // the viewer's answer to webImageDone changes the document or starts a new rendering.
        connect(reply, &QNetworkReply::finished, this, [this, reply, address] {
            reply->deleteLater();
            QImage image;
            if (reply->error() == QNetworkReply::NoError && reply->isOpen()) image.loadFromData(reply->readAll());
            if (image.width() > maxImageWidth) image = image.scaledToWidth(maxImageWidth, Qt::SmoothTransformation);
            if (!image.isNull()) _fetched.insert(address, image);
            // Sent for failures as well, with a null image: that is how the viewer tells the two
            // apart.
            emit webImageDone(address, image);
        }, Qt::QueuedConnection);
    }
    // Until it comes, it takes no room.
    QImage waiting(1, 1, QImage::Format_ARGB32_Premultiplied);
    waiting.fill(Qt::transparent);
    return waiting;
}

// Builds the three pages of the stack and starts loading at the very end, since loadFile uses the
// stack, the labels and the back button. Headings, tooltips and colours are left empty here and
// filled in by the followLook callback, which sets them again when the look changes.
MarkdownViewer::MarkdownViewer(QString path, QWidget* parent)
    : QWidget(parent), _path(std::move(path)), _shownPath(_path), _stack(new QStackedLayout()), _loadingPage(new QWidget(this)),
      _errorPage(new QWidget(this)), _errorText(nullptr), _contentPage(new QWidget(this)), _browser(nullptr) {
    setObjectName(QStringLiteral("markdownViewer"));
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(_stack);

    auto* loading = new QVBoxLayout(_loadingPage);
    loading->addStretch(1);
    loading->addWidget(new BusyRing(28, _loadingPage), 0, Qt::AlignCenter);
    loading->addStretch(1);
    _stack->addWidget(_loadingPage);

    auto* error = new QVBoxLayout(_errorPage);
    error->addStretch(1);
    auto* icon = centred(QStringLiteral("error"), QString(), _errorPage);
    icon->setFont(iconFont(64));
    error->addWidget(icon);
    error->addSpacing(16);
    auto* heading = centred(QString(), QString(), _errorPage);
    error->addWidget(heading);
    error->addSpacing(8);
    auto* file = centred(_path, QString(), _errorPage);
    error->addWidget(file);
    _errorText = centred(QString(), QString(), _errorPage);
    _errorText->setObjectName(QStringLiteral("markdownError"));
    error->addWidget(_errorText);
    error->addStretch(1);
    _stack->addWidget(_errorPage);

    auto* column = new QVBoxLayout(_contentPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* toolbar = new QWidget(_contentPage);
    toolbar->setObjectName(QStringLiteral("markdownToolbar"));
    toolbar->setAttribute(Qt::WA_StyledBackground);
    toolbar->setStyleSheet(QStringLiteral("#markdownToolbar { background: rgba(128, 128, 128, 26); }"));
    auto* tools = new QHBoxLayout(toolbar);
    tools->setContentsMargins(8, 2, 8, 2);
    _back = glyphButton(QStringLiteral("backButton"), QStringLiteral("arrow_back"), QString(), toolbar, "onSurface");
    QToolButton* refresh = glyphButton(QStringLiteral("refreshButton"), QStringLiteral("refresh"), QString(), toolbar, "onSurface");
    QToolButton* top = glyphButton(QStringLiteral("topButton"), QStringLiteral("arrow_upward"), QString(), toolbar, "onSurface");
    QToolButton* bottom = glyphButton(QStringLiteral("bottomButton"), QStringLiteral("arrow_downward"), QString(), toolbar, "onSurface");
    tools->addWidget(_back);
    tools->addWidget(refresh);
    tools->addStretch(1);
    tools->addWidget(top);
    tools->addWidget(bottom);
    column->addWidget(toolbar);
    _browser = new MarkdownBrowser(_contentPage);
    _browser->setObjectName(QStringLiteral("markdownBrowser"));
    column->addWidget(_browser, 1);
    _stack->addWidget(_contentPage);

    // The returned task can be dropped: a QCoro task starts running when it is called and goes on
    // without its handle.
    connect(refresh, &QToolButton::clicked, this, [this] { _loadMarkdownFile(); });
    connect(_back, &QToolButton::clicked, this, &MarkdownViewer::goBack);
    updateBack();
    connect(top, &QToolButton::clicked, this, &MarkdownViewer::scrollToTop);
    connect(bottom, &QToolButton::clicked, this, &MarkdownViewer::scrollToBottom);
    connect(_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { _handleLinkTap(url.toString()); });
    connect(_browser, &MarkdownBrowser::webImageDone, this, [this](const QString& address, const QImage& image) {
        if (!image.isNull()) {
            // Replaces the transparent pixel handed out for this address. Marking the whole text
            // as changed makes the layout take up the image's real size.
            _browser->document()->addResource(QTextDocument::ImageResource, QUrl(address), image);
            _browser->document()->markContentsDirty(0, _browser->document()->characterCount());
            return;
        }
        _failedImages.insert(address);
        render();  // the image's place now says why it is missing
    });
    _scroll.setDuration(300);
    _scroll.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { _browser->verticalScrollBar()->setValue(value.toInt()); });

    followLook(this, [this, icon, heading, file, refresh, top, bottom] {
        QPalette page = palette();
        page.setColor(QPalette::Window, themeColor("surfaceContainerLowest"));
        setPalette(page);
        const QString error = themeColor("error").name();
        icon->setStyleSheet(QStringLiteral("color: %1;").arg(error));
        heading->setText(tr("加载Markdown文件时出错"));
        heading->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(error));
        file->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(themeColor("outline").name()));
        _errorText->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; padding: 8px;").arg(error));
        _back->setToolTip(tr("返回"));
        refresh->setToolTip(tr("刷新"));
        top->setToolTip(tr("滚动到顶部"));
        bottom->setToolTip(tr("滚动到底部"));
        if (_hasError) showState();  // the reason in the language now chosen
        // The page's colours and notes are part of its rendering: a page shown is rendered anew.
        if (!_isLoading && !_hasError && _renderedLook != currentLook()) render();
    });

    _loadMarkdownFile();
}

// What a rendering depends on besides its text: dark or light decides the colours, the language
// decides the image notes.
std::pair<bool, int> MarkdownViewer::currentLook() {
    return {AppTheme::current().isDark(), static_cast<int>(interfaceLanguage())};
}

// Picks the page from the flags; an error wins over loading. A linked file's message is put
// together again at each call, which is how it follows the language, and it names the file because
// the label above it shows the viewer's own path.
void MarkdownViewer::showState() {
    if (_hasError) {
        if (_linkFailure)
            _errorMessage = tr("无法加载文件: %1\n错误: %2").arg(_linkFailure->first, _linkFailure->second);
        _errorText->setText(_errorMessage.value_or(QString()));
        _errorText->setVisible(_errorMessage.has_value());
        _stack->setCurrentWidget(_errorPage);
    } else {
        _stack->setCurrentWidget(_isLoading ? _loadingPage : _contentPage);
    }
}

QCoro::Task<> MarkdownViewer::_loadMarkdownFile() {
    _history.clear();  // the viewer's own file again, from its start
    updateBack();
    co_await loadFile(_path, false);
}

// Walks the history like a stack. After going from A to B to C it holds A, B: the first call loads
// B as a linked file, the second loads A as the viewer's own. False means there was nothing to go
// back to.
bool MarkdownViewer::goBack() {
    if (_history.isEmpty()) return false;
    const QString previous = _history.takeLast();
    updateBack();
    loadFile(previous, previous != _path);
    return true;
}

void MarkdownViewer::updateBack() {
    if (_back) _back->setEnabled(!_history.isEmpty());
}

// `file` is taken by value because the coroutine outlives the call, and a reference could dangle
// after the first co_await. On failure the history is left as it is, so back still leads to the
// page the link was on.
QCoro::Task<> MarkdownViewer::loadFile(QString file, bool linked) {
    const QPointer<MarkdownViewer> self(this);
    const int generation = ++_generation;
    ++_renderGeneration;  // a rendering of the old text is moot
    _isLoading = true;
    _hasError = false;
    showState();
    // The worker gets a copy of the path and touches no member, as the viewer may be destroyed
    // while it reads. The pair holds success and the text, or failure and the system's reason.
    QFuture<std::pair<bool, QString>> reading = QtConcurrent::run([file]() -> std::pair<bool, QString> {
        QFile source(file);
        if (!source.open(QIODevice::ReadOnly)) return {false, source.errorString()};
        return {true, QString::fromUtf8(source.readAll())};
    });
    const std::pair<bool, QString> read = co_await reading;
    // `self` has to be tested first: once the viewer is gone, reading `_generation` would touch
    // freed memory.
    if (!self || generation != _generation) co_return;  // gone, or read again meanwhile
    if (!read.first) {
        _hasError = true;
        _isLoading = false;
        // Said again in another language by showState; the system's reason is its own.
        _linkFailure = linked ? std::optional(std::pair(file, read.second)) : std::nullopt;
        _errorMessage = read.second;
        showState();
        co_return;
    }
    // Text and path change together, because render resolves the images of one against the folder
    // of the other.
    _content = read.second;
    _shownPath = file;
    co_await render();
}

// Builds a document from `_content` and swaps it in. Everything the worker needs is copied here on
// the UI thread first, including the theme's colours, which must be read there. Called for a newly
// read file, after a look change and after a failed web image.
QCoro::Task<> MarkdownViewer::render() {
    const QPointer<MarkdownViewer> self(this);
    const int generation = ++_renderGeneration;
    const bool again = !_isLoading;  // a new rendering of the same text keeps its place
    const QByteArray text = _content.toUtf8();
    const QString folder = QFileInfo(_shownPath).absolutePath();
    const QSet<QString> failed = _failedImages;
    // Noted before the wait, so a further look notice during the rendering compares with the look
    // being rendered.
    _renderedLook = currentLook();
    const MarkdownColours colours = MarkdownColours::current();
    // Links in a blue that reads on the page's background.
    const QString linkColour = AppTheme::current().isDark() ? QStringLiteral("#64B5F6") : QStringLiteral("#1565C0");
    QThread* uiThread = QCoreApplication::instance()->thread();
    // Parsing and building the document happen on a worker: a long file never holds the window.
    QFuture<std::shared_ptr<BuiltDocument>> building = QtConcurrent::run([text, folder, failed, colours, linkColour, uiThread] {
        auto built = std::make_shared<BuiltDocument>();
        built->document = new QTextDocument();
        QFont font = built->document->defaultFont();
        font.setPixelSize(16);
        built->document->setDefaultFont(font);
        built->document->setDocumentMargin(16);
        // Has to come before setHtml: Qt applies the default style sheet only to HTML set
        // afterwards.
        built->document->setDefaultStyleSheet(QStringLiteral("a { color: %1; }").arg(linkColour));
        built->document->setHtml(renderMarkdown(text, folder, failed, colours));
        // The last step on the worker, since only the thread an object lives on may move it away;
        // from here on the document belongs to the UI thread.
        built->document->moveToThread(uiThread);
        return built;
    });
    const std::shared_ptr<BuiltDocument> built = co_await building;
    if (!self || generation != _renderGeneration) co_return;
    // Read after the wait, so scrolling done while the new page was being built is kept. A newly
    // loaded file starts at the top.
    const int scrolled = again ? _browser->verticalScrollBar()->value() : 0;
    // Owned by the browser from now on (its resources come through the browser, too); the
    // browser deletes the document it showed before.
    QTextDocument* shown = built->take();
    shown->setParent(_browser);
    _browser->setDocument(shown);
    _isLoading = false;
    showState();
    // Set once the new document is in place, because the scroll bar limits the value to its
    // current range.
    _browser->verticalScrollBar()->setValue(scrolled);
    emit rendered();
}

// Starts from wherever the bar is now: a click at 400 while an earlier animation is still heading
// for 1000 turns round at 400 without a jump.
void MarkdownViewer::scrollTo(int value) {
    _scroll.stop();
    _scroll.setStartValue(_browser->verticalScrollBar()->value());
    _scroll.setEndValue(value);
    _scroll.start();
}

void MarkdownViewer::scrollToTop() { scrollTo(0); }

void MarkdownViewer::scrollToBottom() { scrollTo(_browser->verticalScrollBar()->maximum()); }

// Sorts a clicked link by its beginning: a file path, a web address, or something to ignore. A
// leading slash means the root of the file system, not of the document's folder.
void MarkdownViewer::_handleLinkTap(const QString& href) {
    if (href.isEmpty()) return;
    if (href.startsWith(QLatin1Char('/')) || href.startsWith(QLatin1String("./")) || href.startsWith(QLatin1String("../"))) {
        // Decoded first, then cut at the first '#': "../b%20c.md#top" becomes "../b c.md", which
        // from "/docs/guide/a.md" leads to "/docs/b c.md". The part after the '#' isn't used.
        const QString relative = QUrl::fromPercentEncoding(href.toUtf8()).section(QLatin1Char('#'), 0, 0);
        // From the folder of the file shown, which a link may have led away from the viewer's own.
        const QString target = QDir::cleanPath(QDir(QFileInfo(_shownPath).absolutePath()).filePath(relative));
        const QFileInfo info(target);
        if (!info.exists()) {
            showNotice(this, tr("文件不存在: %1").arg(target));
        } else if (info.suffix().toLower() == QLatin1String("md")) {
            // The content changes; the viewer's own file (for refresh) does not.
            _history.append(_shownPath);
            updateBack();
            loadFile(target, true);
        } else {
            showNotice(this, tr("不支持的文件类型: .%1").arg(info.suffix()));
        }
        return;
    }
    if (href.startsWith(QLatin1String("http://")) || href.startsWith(QLatin1String("https://"))) {
        const QUrl url(href, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty()) {
            showNotice(this, tr("无法打开URL: %1").arg(href));
            return;
        }
        auto* ask = new QMessageBox(QMessageBox::NoIcon, tr("打开外部链接"), tr("是否在浏览器中打开链接?\n%1").arg(href),
                                    QMessageBox::NoButton, this);
        ask->setObjectName(QStringLiteral("externalLinkPrompt"));
        // The address comes from the document, so it is shown letter by letter and not as rich
        // text.
        ask->setTextFormat(Qt::PlainText);
        ask->addButton(tr("取消"), QMessageBox::RejectRole);
        QPushButton* open = ask->addButton(tr("打开"), QMessageBox::AcceptRole);
        ask->setAttribute(Qt::WA_DeleteOnClose);
        // Cancelling ends in the first return. `openExternal`, when set, takes the place of the
        // desktop's own opener, and a false result from either brings up the notice.
        connect(ask, &QMessageBox::buttonClicked, this, [this, open, url, href](QAbstractButton* clicked) {
            if (clicked != open) return;
            const bool opened = openExternal ? openExternal(url) : QDesktopServices::openUrl(url);
            if (!opened) showNotice(this, tr("无法打开URL: %1").arg(href));
        });
        // Doesn't block: the function returns at once, the answer comes through buttonClicked, and
        // the box deletes itself on closing.
        ask->open();
    }
    // Anything else (a bare name, an anchor, a mail address): nothing.
}

}  // namespace pagora

#include "moc_markdown_viewer.cpp"
