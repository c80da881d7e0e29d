#pragma once

#include "domain/models/book/book.h"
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
    bool isDoublePageMode() const { return _isDoublePageMode; }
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
    bool _isDoublePageMode = false;
    bool _isSplitViewMode = false;
    std::optional<QString> _secondDocumentPath;
    bool _disposed = false;
};

}  // namespace pagora
