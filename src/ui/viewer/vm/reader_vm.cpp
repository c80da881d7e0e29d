/*
 * Keeps the reading state of one tab and stands between the page view and the Book. Reports from
 * the view come in through the setters, which write the Book and emit placeChanged only when a
 * value differs; requests go out through viewerController. A page asked for before the document is
 * ready waits in _pendingPage until readyChanged. The text searcher is built on first use and
 * follows that same signal to stay on the current document.
 */
#include "ui/viewer/vm/reader_vm.h"

#include "platform/pdf/text_searcher.h"
#include "utils/console.h"
#include "utils/logger.h"
#include "utils/when_ready.h"

#include <QFileInfo>

#include <utility>

namespace pagora {

namespace {

// Text that matches none of the three names gives nullopt, which lets the constructor fall back to
// the settings' mode.
std::optional<ReadingMode> modeOf(const QString& stored) {
    if (stored == Book::singlePage) return ReadingMode::singlePage;
    if (stored == Book::doublePage) return ReadingMode::doublePage;
    if (stored == Book::continuous) return ReadingMode::continuous;
    return std::nullopt;
}

// Continuous leaves the switch and shares the last return, which also covers a value outside the
// enum.
QString storedMode(ReadingMode mode) {
    switch (mode) {
    case ReadingMode::singlePage: return Book::singlePage;
    case ReadingMode::doublePage: return Book::doublePage;
    case ReadingMode::continuous: break;
    }
    return Book::continuous;
}

}  // namespace

ReaderViewModel::ReaderViewModel(BookPtr book, QObject* parent)
    : QObject(parent), currentBook(std::move(book)),
      _readingMode(modeOf(currentBook->readingMode).value_or(AppSettings::instance().readingMode())) {
    connect(&viewerController, &PdfViewerController::readyChanged, this, [this] {
        // The signal also marks the document going away. Nothing is copied then, so the Book keeps
        // its last page count.
        if (!viewerController.isReady()) return;
        // The shelf's card tells how far into the book the reader is: it needs the page count.
        currentBook->totalPages = viewerController.pageCount();
        // A page asked for while the document was still opening is gone to once it is there.
        if (const std::optional<PendingPage> pending = std::exchange(_pendingPage, std::nullopt);
            pending && viewerController.pageNumber() != pending->page)
            viewerController.goToPage(pending->page, pending->travel);
    });
}

ReaderViewModel::~ReaderViewModel() = default;

pdf::PdfTextSearcher& ReaderViewModel::textSearcher() {
    if (!_textSearcher) {
        _textSearcher = new pdf::PdfTextSearcher(this);
        // The document may have opened long before the first search, so it is set once here; the
        // connection below only covers later changes.
        _textSearcher->setDocument(viewerController.document());
        connect(&viewerController, &PdfViewerController::readyChanged, _textSearcher,
                [this] { _textSearcher->setDocument(viewerController.document()); });
        connect(_textSearcher, &pdf::PdfTextSearcher::changed, this, &ReaderViewModel::_update);
        connect(_textSearcher, &pdf::PdfTextSearcher::goToMatchRequested, this, [this](const pdf::PdfTextMatch& match) {
            // To the match itself, a little below the view's top and in sight sideways, once its page's
            // text is at hand.
            // Keys pressed faster than pages' texts come: only the latest match is gone to, however
            // the texts arrive.
            const int request = ++_matchRequests;
            whenReady(_textSearcher->loadText(match.pageNumber), this,
                      [this, match, request](std::shared_ptr<const pdf::PageText> text) {
                          // Say matches 1 and 2 are asked for and the text for 1 comes last: 1
                          // differs from the counter's 2, so the late answer is dropped.
                          if (request != _matchRequests) return;
                          const std::optional<QRectF> box = text ? text->boundsOf(match.start, match.end) : std::nullopt;
                          // Without text or a box for the range, the right page is still shown,
                          // only not the exact spot.
                          if (!box) {
                              viewerController.goToPage(match.pageNumber, Travel::jump);
                              return;
                          }
                          // The target lies 72 above the match but never above the page: a box top
                          // of 300 gives 228, one of 50 gives 0.
                          viewerController.goToDest(
                              {match.pageNumber, QPointF(box->left(), std::max(0.0, box->top() - 72))});
                      });
        });
    }
    return *_textSearcher;
}

void ReaderViewModel::setReadingMode(ReadingMode mode) {
    if (mode == _readingMode) return;
    // Because an unchanged mode has already returned, this never stores doublePage. A tab that
    // opens in double-page mode goes back to the default, continuous.
    if (mode == ReadingMode::doublePage) _beforeDouble = _readingMode;
    _readingMode = mode;
    // The Book is written before the signals, so a listener that reads it sees the new mode.
    currentBook->readingMode = storedMode(mode);
    emit placeChanged();
    emit changed();
}

void ReaderViewModel::cycleReadingMode() {
    switch (_readingMode) {
    case ReadingMode::continuous: setReadingMode(ReadingMode::doublePage); break;
    case ReadingMode::doublePage: setReadingMode(ReadingMode::singlePage); break;
    case ReadingMode::singlePage: setReadingMode(ReadingMode::continuous); break;
    }
}

void ReaderViewModel::setDoublePageMode(bool on) {
    if (on == isDoublePageMode()) return;
    setReadingMode(on ? ReadingMode::doublePage : _beforeDouble);
}

void ReaderViewModel::setCurrentPage(int page) {
    if (page == currentBook->lastReadPage) return;
    currentBook->lastReadPage = page;
    emit placeChanged();
    emit changed();
}

// While the page is fitted the zoom is ignored, so the last zoom chosen in another mode survives.
// Only placeChanged is emitted: scrolling does not make listeners of changed refresh.
void ReaderViewModel::setPlaceInPage(double zoom, double offset, bool fitted) {
    const bool zoomMoves = !fitted && zoom != currentBook->lastReadZoom;
    if (!zoomMoves && offset == currentBook->lastReadOffset) return;
    if (zoomMoves) currentBook->lastReadZoom = zoom;
    currentBook->lastReadOffset = offset;
    emit placeChanged();
}

void ReaderViewModel::setRotation(int degrees) {
    if (degrees == currentBook->rotation) return;
    currentBook->rotation = degrees;
    emit placeChanged();
}

void ReaderViewModel::goToPage(int page, Travel travel) {
    if (viewerController.isReady()) {
        viewerController.goToPage(page, travel);  // the view clamps it and reports where it went
        return;
    }
    // Not open yet: the view opens at the book's page, or goes there when it is ready.
    _pendingPage = PendingPage{page, travel};
    // The Book's page moves at once, although nothing is shown yet, because goBy counts from it
    // until the view is ready.
    if (page != currentBook->lastReadPage) {
        currentBook->lastReadPage = page;
        currentBook->lastReadOffset = 0;  // the top of the page asked for, not the old page's place
        emit placeChanged();
    }
    emit changed();
}

void ReaderViewModel::goBy(int step) {
    const std::optional<int> shown = viewerController.pageNumber();
    if (!shown) {
        // From page 5, two quick steps forward ask for 6 and then 7, and the later request
        // replaces the pending one. Only the lower end is held here, at page 1.
        goToPage(std::max(1, currentBook->lastReadPage + step), Travel::step);
        return;
    }
    viewerController.goToPage(*shown + step);  // the view clamps
    emit changed();
}

void ReaderViewModel::goToNextPage() { goBy(1); }

void ReaderViewModel::goToPreviousPage() { goBy(-1); }

void ReaderViewModel::zoomUp() {
    viewerController.zoomUp();
    emit changed();
}

void ReaderViewModel::zoomDown() {
    viewerController.zoomDown();
    emit changed();
}

// An empty query ends the searching state without touching the searcher, so none is created just
// for that.
void ReaderViewModel::toggleSearch(const QString& query) {
    _isSearching = !query.isEmpty();
    if (!query.isEmpty()) _performSearch(query);
    emit changed();
}

void ReaderViewModel::_performSearch(const QString& query) { textSearcher().startTextSearch(query); }

void ReaderViewModel::toggleSplitViewMode() {
    _isSplitViewMode = !_isSplitViewMode;
    emit changed();
}

void ReaderViewModel::setSecondDocument(const QString& path) {
    _secondDocumentPath = path;
    emit changed();
}

std::optional<QString> ReaderViewModel::getSecondDocumentName() const {
    if (!_secondDocumentPath) return std::nullopt;
    // Either separator: a path may come from another system.
    const qsizetype cut = std::max(_secondDocumentPath->lastIndexOf(QLatin1Char('/')),
                                   _secondDocumentPath->lastIndexOf(QLatin1Char('\\')));
    // A missing separator gives -1, so a bare name is kept whole from 0. In "C:\docs\a.pdf" the
    // last separator is at 7 and the name starts at 8.
    return _secondDocumentPath->mid(cut + 1);
}

SecondDocumentType ReaderViewModel::getSecondDocumentType() const {
    const std::optional<QString> name = getSecondDocumentName();
    if (!name) return SecondDocumentType::none;
    // Endings are compared in lower case, so "Notes.MD" counts as markdown.
    const QString lower = name->toLower();
    if (lower.endsWith(QLatin1String(".pdf"))) return SecondDocumentType::pdf;
    if (lower.endsWith(QLatin1String(".md"))) return SecondDocumentType::markdown;
    return SecondDocumentType::unsupported;
}

void ReaderViewModel::dispose() {
    if (_disposed) return;
    _disposed = true;
    logger().i(QStringLiteral("ReaderViewModel dispose"));
    try {
        // Cuts what the searcher reports to this object, so late match requests are no longer
        // acted on. The searcher itself is deleted with its parent.
        if (_textSearcher) disconnect(_textSearcher, nullptr, this, nullptr);
        consolePrint(QStringLiteral("ReaderViewModel 所有资源已释放"));
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("ReaderViewModel dispose错误: ") + QString::fromUtf8(error.what()));
    }
    // Comes last and is not undone: from here on changed and placeChanged reach nobody, even if a
    // setter still writes the Book.
    blockSignals(true);
}

}  // namespace pagora

#include "moc_reader_vm.cpp"
