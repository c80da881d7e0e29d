#pragma once

#include "domain/models/annotation/marker.h"
#include "platform/pdf/pdf_document.h"
#include "platform/preferences/app_settings.h"
#include "platform/pdf/thumbnail.h"
#include "ui/pageview/page_layout.h"
#include "ui/pageview/pdf_viewer_controller.h"

#include <QAbstractScrollArea>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QTransform>
#include <QVariantAnimation>

class QPushButton;

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace pagora {

class PageNumberField;

// A light per-page layer the view asks to paint, above the page and its painters, and to take
// pointer input first (the drawing overlay). Coordinates are the view's; `page` is where the page
// is shown in the view.
class PageOverlay {
public:
    virtual ~PageOverlay() = default;
    virtual void paint(QPainter& painter, int pageNumber, const QRectF& page) = 0;
    // True when the overlay took the event.
    virtual bool mousePress(int pageNumber, const QRectF& page, QMouseEvent* event) { return false; }
    virtual bool mouseMove(int pageNumber, const QRectF& page, QMouseEvent* event) { return false; }
    virtual bool mouseRelease(int pageNumber, const QRectF& page, QMouseEvent* event) { return false; }
    // The pointer moving with no button held.
    virtual bool mouseHover(int pageNumber, const QRectF& page, QMouseEvent* event) { return false; }
    // A press of the secondary (right) button.
    virtual bool secondaryPress(int pageNumber, const QRectF& page, QMouseEvent* event) { return false; }
    // A key pressed in the view, before the view's own keys.
    virtual bool keyPress(QKeyEvent* event) { return false; }
};

// The tone pages are drawn in for the settings' page colour.
pdf::PageTone settingsPageTone();

// What a page view shows and how.
struct PageViewOptions {
    QString path;
    // Where the view opens (clamped to the document).
    int startPage = 1;
    // Looked at only: no text is read, so nothing is selected and no link followed.
    bool readOnly = false;
    // A scrolled column, pages in pairs, or one page at a time (`setReadingMode` changes it later).
    ReadingMode mode = ReadingMode::continuous;
    // The zoom to open at; 0: the first page as wide as the view less 100. One page at a time
    // always opens fitted to the view.
    qreal startZoom = 0;
    // How far down the start page the view's top is, in points.
    qreal startOffset = 0;
    // The pages turned clockwise by 0, 90, 180 or 270 degrees, on screen only.
    int rotation = 0;
    // Workers and image budget of the view's own opening of the file.
    pdf::PdfDocument::Options document;
};

// The page view: one scroll area showing a PDF's pages in a column, in pairs or one at a time,
// rendered through the PDF layer (visible pages first, then the pages around them, tiles at high
// zoom, a scaled image of another zoom while the sharp one is drawn), with text selection, links,
// a page thumb, and per-page painters and overlays that the screen above adds (search marks,
// annotation layers). It follows the settings' page colour, page transition and pages rendered
// ahead. It knows nothing of books or notes: it reports the current page, zoom and selection by
// signals, and is driven from outside through its `PdfViewerController`.
class CustomPdfViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr qreal wheelFactor = 0.2;
    static constexpr int arrowStep = 25;
    static constexpr int thumbWidth = 40;
    static constexpr int thumbHeight = 25;
    // A whole page is drawn as one image up to this many device pixels; beyond, as tiles.
    static constexpr qint64 wholePagePixels = qint64(4) << 20;
    static constexpr int tileSize = 1024;

    // `controller`, when given, is told when the document comes and goes and drives the view.
    CustomPdfViewer(PageViewOptions options, PdfViewerController* controller, QWidget* parent = nullptr);
    ~CustomPdfViewer() override;

    // Opens the file once the view is on screen with its size (at once when it already is): the
    // first page is drawn for that size, and a book in a tab never selected asks for nothing.
    void openDocument();

    const pdf::PdfDocumentPtr& document() const { return _document; }
    // The password the document was opened with; empty for most files.
    const QByteArray& password() const { return _password; }
    bool isReady() const { return static_cast<bool>(_document); }
    // The error shown instead of the pages, if the book could not be opened.
    const QString& errorText() const { return _errorText; }
    std::optional<int> currentPageNumber() const { return _currentPage; }
    qreal zoom() const { return _zoom; }
    // The laid-out document's width at 100 %, in points.
    qreal documentWidth() const { return _layout.document.width(); }
    // The zoom of the page on screen: the preview's while the document is being opened.
    qreal shownZoom() const { return !_document && _preview ? _preview->zoom : _zoom; }
    const PageLayout& layout() const { return _layout; }
    QList<qreal> zoomSteps() const;
    // The room the zoom is reckoned in: the view, with the sideways bar's height given back.
    QSizeF zoomArea() const;
    // Where a page is shown, in viewport coordinates (turned, when the view is).
    QRectF pageRectInView(int pageNumber) const;
    // Page space (points, the page upright) to the viewport, and back.
    QTransform pageTransform(int pageNumber) const;
    QPointF pageToView(int pageNumber, QPointF pagePoint) const { return pageTransform(pageNumber).map(pagePoint); }

    int rotation() const { return _rotation; }
    // Turns the pages on screen (the file is untouched); the current page stays in view.
    void setRotation(int degrees);

    void setZoom(qreal zoom, QPointF anchor);
    void zoomUp();
    void zoomDown();
    // Zoom keeping what is at the view's top-left where it is.
    void setZoomKeepingTop(qreal zoom);
    // The widest page as wide as the view; the current page whole in the view, its top at the top.
    void fitWidth();
    // The zoom at which the pages fill the view's width.
    qreal widthZoom() const;
    void fitPage();
    // Brings the page's top to the top of the view (the last page: its bottom to the bottom when
    // it is shorter than the view), with the settings' transition unless `animate` is false. One
    // page at a time: shows that page (the page already shown stays as it is).
    void goToPage(int pageNumber, bool animate = true);
    void goToDest(const pdf::PdfDest& dest, bool animate = true);
    // A column, pairs, or one page at a time (fitted to the view; leaving it brings back the zoom
    // before); the current page stays in view.
    void setReadingMode(ReadingMode mode);
    ReadingMode readingMode() const { return _mode; }
    // One page at a time: the next or previous page (`step` +1 or -1), with the transition; at the
    // last page "next" and at the first "previous" do nothing. `atBottom`: the page shown from its
    // foot (turning back while reading upwards).
    void turnPage(int step, bool atBottom = false);
    // Whether the pages' own markup annotations are drawn: off once the reader has taken them
    // into its notes and draws them itself (see PdfDocument::setMarkupsShown).
    void setMarkupsShown(bool shown);
    bool markupsShown() const { return _markupsShown; }
    // The colours pages are drawn in (the settings' page colour).
    pdf::PageTone pageTone() const { return _tone; }

    // Where the view's top is: the page there and how far down it, in points (negative in the gap
    // above it).
    struct Position {
        int page = 1;
        qreal offset = 0;
        friend bool operator==(const Position&, const Position&) = default;
    };
    Position topPosition() const;
    // Brings `position` to the view's top.
    void goToPosition(const Position& position, bool animate = true);

    // Jumps to an area of a page (page space), a third down the view, and flashes it.
    void showArea(int pageNumber, const QRectF& pageArea);
    // The area flashing now, if any.
    std::optional<std::pair<int, QRectF>> flashedArea() const;

    // A jump remembers where it left, for going back (Alt+←, Backspace, the mouse's back button)
    // and forward again.
    void jump(const std::function<void()>& go);
    bool canGoBack() const { return !_back.isEmpty(); }
    bool canGoForward() const { return !_forward.isEmpty(); }
    void goBack();
    void goForward();

    // Asks for a page number in a field over the page thumb (Ctrl+G, a click on the thumb).
    void askPageNumber();
    // What the page thumb says: the current page and the book's pages, "12 / 1321"; empty
    // before there is a current page.
    QString thumbLabel() const;
    // Selects the current page's whole text (Ctrl+A).
    void selectPageText();

    using PagePainter = std::function<void(QPainter& painter, int pageNumber, const QRectF& page, qreal zoom)>;
    void addPagePainter(PagePainter painter) { _painters.append(std::move(painter)); }
    void addPageOverlay(PageOverlay* overlay) { _overlays.append(overlay); }

    const QList<PageTextRanges>& selection() const { return _selection; }
    QString selectedText() const;
    void clearSelection();
    // With the hand: a drag anywhere moves the pages, over text too (no text is selected).
    void setDragPans(bool on) { _dragPans = on; }
    bool dragPans() const { return _dragPans; }
    // The selection's line boxes where they are shown, in viewport coordinates, in reading order.
    QList<QRectF> selectionRectsInView() const;
    // True while the pointer is still dragging a selection out.
    bool isSelecting() const { return _drag == Drag::select; }
    // A page's text, when the view has read it; null otherwise.
    std::shared_ptr<const pdf::PageText> loadedPageText(int pageNumber) const { return _texts.value(pageNumber); }

    // Frames painted so far, and those in which a visible page had nothing to show (for measurements).
    int paintedFrames() const { return _paintedFrames; }
    int blankFrames() const { return _blankFrames; }
    // Renders asked for and not yet come (for tests and measurements).
    bool isRendering() const { return !_pending.isEmpty(); }
    // A page transition is running.
    bool isTurning() const { return _turn.state() == QAbstractAnimation::Running; }

signals:
    void documentReady();
    // The page being opened is on screen for the first time, at the view's zoom.
    void firstPageShown();
    void openFailed(pdf::OpenError error);
    void currentPageChanged(int pageNumber);
    void zoomChanged(qreal zoom);
    void selectionChanged();
    // The user has finished making a selection (released the pointer, or double-clicked a word).
    void selectionFinished();
    // What the view shows has moved: scrolled, zoomed, resized or laid out again.
    void viewMoved();
    // A web link the user agreed to open, for the system's opener.
    void urlOpened(const QString& url);
    // ← at the left edge: the user turns back a page; → at the right edge: forward.
    void previousPageRequested();
    void nextPageRequested();
    // Going back or forward became possible or impossible.
    void historyChanged();
    void rotationChanged(int degrees);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Offers a left press on a page to the overlays; true when one took it (and the drag).
    bool offerPress(int page, QMouseEvent* event);
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool isThirdClick(const QMouseEvent* event) const;

private:
    struct Wanted;
    struct TileKey {
        int pageNumber;
        int scaleMilli;
        QRect tile;
        friend bool operator==(const TileKey&, const TileKey&) = default;
    };
    friend size_t qHash(const TileKey& key, size_t seed);

    void startOpening();
    QCoro::Task<> open(QByteArray password);
    // Zoom and position for the start page, at the view's size (once it is on screen).
    void placeAtStart();
    // The zoom the view opens at, for a view `viewWidth` wide.
    qreal startZoom(qreal firstPageWidth, int viewWidth) const;
    void showError(const QString& text);
    // The texts that depend on the interface language.
    void retranslate();
    void setTone(pdf::PageTone tone);
    bool single() const { return _mode == ReadingMode::singlePage; }
    // Whether the page is shown: every page is, but one at a time only the current one.
    bool isShown(int pageNumber) const { return !single() || pageNumber == _shownPage; }
    // One page at a time: what scrolls, the shown page and its margins, in points.
    QRectF singleArea() const;
    // One page at a time: makes `pageNumber` the page shown, its top in view, with the transition
    // when `animate`.
    void showPage(int pageNumber, bool animate);
    // Starts the settings' transition from what the view shows now; false for none.
    bool startTransition(int direction);
    void relayout();
    QList<QSizeF> pageSizes() const;
    // Where page painters and overlays draw the page upright, and the turn about its centre that
    // puts it where it is shown; rotation 0: the shown rect and no turn.
    QRectF uprightRect(int pageNumber) const;
    QTransform turnOf(int pageNumber) const;
    // A pointer event as an upright page sees it.
    std::unique_ptr<QMouseEvent> upright(int pageNumber, QMouseEvent* event) const;
    void updateScrollBars();
    QPointF contentOffset() const;
    int pageAt(QPointF viewPoint, bool nearest) const;
    // The first page (1-based) that may reach down to `viewY` in the view: where the loops over the
    // pages in sight start, so that a 1,000-page book costs no more than a short one.
    int firstPageFrom(qreal viewY) const;
    QPointF toPage(int pageNumber, QPointF viewPoint) const;
    void updateCurrentPage();
    void scheduleRequests();
    void updateRequests();
    // A render of the page at `zoom` (tile: none for the whole page) in the view's tone.
    pdf::RenderRequest renderRequest(int pageNumber, qreal zoom, const QRect& tile, int priority) const;
    void request(const pdf::RenderRequest& request, int priority, QHash<TileKey, pdf::RenderTicket>& kept);
    qreal baseScale(int pageNumber, qreal scale) const;
    bool paintPage(QPainter& painter, int pageNumber, const QRectF& rect, const QRectF& visible);
    QRectF visibleUprightPart(int pageNumber, const QRectF& visible) const;
    QImage standIn(int pageNumber, qreal scale, const QSize& size);
    void paintThumb(QPainter& painter);
    QRectF thumbRect() const;
    void loadPageData(int pageNumber);
    std::optional<pdf::PdfLink> linkAt(QPointF viewPoint) const;
    void followLink(const pdf::PdfLink& link);
    void selectTo(int pageNumber, int index);
    void storeSelection();
    // `page`: the page being gone to, which is the current page where the view comes to rest.
    void scrollTo(QPointF target, bool animate, int page = 0);
    // The wheel one page at a time: true when it turned the page or stays at the page's end.
    bool wheelTurns(int deltaY);

    PageViewOptions _options;
    QPointer<PdfViewerController> _controller;
    pdf::PdfDocumentPtr _document;
    QByteArray _password;
    QString _errorText;
    bool _openRequested = false;
    bool _opening = false;
    // The view is at its start position: from here on, what it shows is the reading position.
    bool _restored = false;
    QPushButton* _retryButton = nullptr;
    ReadingMode _mode = ReadingMode::continuous;
    // One page at a time: the page shown, and the zoom to go back to on leaving that mode.
    int _shownPage = 1;
    std::optional<qreal> _zoomBeforeSingle;
    // Wheel movement against the page's end, one page at a time: a notch's worth turns the page.
    int _wheelAtEnd = 0;
    pdf::PageTone _tone = pdf::PageTone::normal;
    // A page transition: the view as it was, slid out or faded over what comes.
    QVariantAnimation _turn;
    QPixmap _turnFrom;
    int _turnDirection = 1;
    bool _turnSlides = false;
    bool _grabbing = false;
    int _rotation = 0;
    PageLayout _layout;
    qreal _zoom = 1.0;
    std::optional<int> _currentPage;
    QHash<TileKey, pdf::RenderTicket> _pending;
    // Pages scaled from another zoom's image while theirs is drawn: (page, scale × 1000).
    std::map<std::pair<int, int>, QImage> _standIns;
    QSet<TileKey> _failed;
    bool _requestsScheduled = false;
    QHash<int, std::shared_ptr<const pdf::PageText>> _texts;
    QHash<int, QList<pdf::PdfLink>> _links;
    QSet<int> _loading;
    QList<PagePainter> _painters;
    QList<PageOverlay*> _overlays;
    QVariantAnimation _scrollAnimation;
    bool _markupsShown = true;
    QVariantAnimation _flash;  // the shown area's outline, from opaque to gone
    int _flashPage = 0;
    QRectF _flashArea;
    // Where a jump to a page came to rest: while the view stays there that page is current, even
    // when a destination near its foot leaves most of the view to the next one.
    struct Landing {
        int page;
        int y;
    };
    std::optional<Landing> _landing;

    // Pointer gestures.
    enum class Drag { none, pan, select, thumb, overlay };
    Drag _drag = Drag::none;
    bool _dragPans = false;
    int _placedWidth = 0;  // the view's width at the last placing or resize
    QPointF _pressAt;
    QPoint _panFrom;
    bool _moved = false;
    int _overlayPage = 0;
    PageOverlay* _overlay = nullptr;
    std::optional<std::pair<int, int>> _anchor;  // page, character
    std::optional<std::pair<int, int>> _focus;
    QList<PageTextRanges> _selection;
    // The last double click, for a third click that selects the line.
    QPointF _doubleClickAt;
    qint64 _doubleClickTime = 0;

    QList<Position> _back;
    QList<Position> _forward;
    PageNumberField* _pageField = nullptr;

    // The page being opened, drawn straight from the file while the document's page sizes are read.
    std::optional<pdf::PagePreview> _preview;
    int _previewPage = 0;  // the page the preview shows
    bool _firstPageShown = false;

    int _paintedFrames = 0;
    int _blankFrames = 0;
};

}  // namespace pagora
