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

// The reading state of one reader tab. The current page is the shelf's own Book's lastReadPage.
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

    void setCurrentPage(int page);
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
};

}  // namespace pagora
