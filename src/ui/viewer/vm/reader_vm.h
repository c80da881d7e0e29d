#pragma once

#include "domain/models/book/book.h"
#include "platform/preferences/app_settings.h"
#include "ui/pageview/pdf_viewer_controller.h"

#include <QObject>

#include <optional>

namespace pagora {

namespace pdf {
class PdfTextSearcher;
}

enum class SecondDocumentType { none, pdf, markdown, unsupported };

// The reading state of one reader tab. Where the book is read (page, zoom, place in the page,
// rotation, mode) lives on the shelf's own Book and is written only here: the page view reports
// to these setters, and every change is announced by `placeChanged` for the shelf to keep.
class ReaderViewModel : public QObject {
    Q_OBJECT
public:
    explicit ReaderViewModel(BookPtr book, QObject* parent = nullptr);
    ~ReaderViewModel() override;

    BookPtr currentBook;
    PdfViewerController viewerController;
    PdfViewerController secondViewerController;

    bool isSearching() const { return _isSearching; }
    // Created on first use, bound to the main view's document.
    pdf::PdfTextSearcher& textSearcher();
    // The book's own mode, else the settings' (read when the tab opens). A mode chosen is the
    // book's from then on.
    ReadingMode readingMode() const { return _readingMode; }
    void setReadingMode(ReadingMode mode);
    // 连续 → 双页 → 单页 → 连续.
    void cycleReadingMode();
    bool isDoublePageMode() const { return _readingMode == ReadingMode::doublePage; }
    // On: pages in pairs; off again: the mode the book had before them.
    void setDoublePageMode(bool on);
    bool isSplitViewMode() const { return _isSplitViewMode; }
    const std::optional<QString>& secondDocumentPath() const { return _secondDocumentPath; }

    // The view shows `page` now.
    void setCurrentPage(int page);
    // The view's zoom and the points from the page's top to the view's top. In single-page mode
    // the page is always fitted to the view, so only the offset is kept there.
    void setPlaceInPage(double zoom, double offset, bool fitted);
    // Degrees clockwise: 0, 90, 180 or 270.
    void setRotation(int degrees);
    // Goes to `page` whether or not the view has its document yet: before that, the view opens
    // there (or goes there once ready).
    void goToPage(int page, Travel travel = Travel::jump);
    void goToNextPage();
    void goToPreviousPage();
    void zoomUp();
    void zoomDown();
    void toggleSearch(const QString& query);
    void _performSearch(const QString& query);
    void toggleSplitViewMode();
    void setSecondDocument(const QString& path);
    std::optional<QString> getSecondDocumentName() const;
    SecondDocumentType getSecondDocumentType() const;
    // The tab is closing: let go of the searcher and tell nobody anything any more.
    void dispose();

signals:
    void changed();
    // The book's reading place, zoom, rotation or mode changed.
    void placeChanged();

private:
    void _update() { emit changed(); }
    void goBy(int step);

    bool _isSearching = false;
    pdf::PdfTextSearcher* _textSearcher = nullptr;
    ReadingMode _readingMode = ReadingMode::continuous;
    ReadingMode _beforeDouble = ReadingMode::continuous;
    bool _isSplitViewMode = false;
    std::optional<QString> _secondDocumentPath;
    bool _disposed = false;
    struct PendingPage {
        int page;
        Travel travel;
    };
    std::optional<PendingPage> _pendingPage;
    int _matchRequests = 0;
};

}  // namespace pagora
