#pragma once

#include "platform/pdf/pdf_document.h"

#include <QObject>
#include <QTimer>

#include <optional>

namespace pagora::pdf {

// Full-text search over one document: a case-insensitive plain substring search of every page's
// text, pages in order. A query waits 500 ms before it runs, so that typing restarts the wait;
// the query last searched is not searched again. Matches stream in page by page; a new query
// cancels the running one and clears the old matches first.
class PdfTextSearcher : public QObject {
    Q_OBJECT
public:
    static constexpr int searchDelayMs = 500;

    explicit PdfTextSearcher(QObject* parent = nullptr);
    ~PdfTextSearcher() override;

    // The document to search; null while it is not ready (a search then finds nothing).
    void setDocument(PdfDocumentPtr document);
    const PdfDocumentPtr& document() const { return _document; }

    void startTextSearch(const QString& query);

    const QList<PdfTextMatch>& matches() const { return _matches; }
    std::optional<int> currentIndex() const { return _currentIndex; }
    bool isSearching() const { return _isSearching; }
    std::optional<int> searchingPageNumber() const { return _searchingPage; }
    std::optional<int> totalPageCount() const { return _totalPages; }
    // Increases with every search started, so that a list knows when a new query began.
    int searchSession() const { return _searchSession; }
    const QString& searchedQuery() const { return _searchedQuery; }

    void goToNextMatch();
    void goToPreviousMatch();
    void goToMatchOfIndex(int index);

    QFuture<std::shared_ptr<const PageText>> loadText(int pageNumber);

    // Non-overlapping case-insensitive occurrences of `query` in `text`, left to right.
    static QList<PdfTextMatch> findMatches(int pageNumber, const QString& text, const QString& query);

signals:
    void changed();
    // The view should bring this match into sight.
    void goToMatchRequested(const pagora::pdf::PdfTextMatch& match);

private:
    void runSearch(const QString& query);
    void receivePages(int session, int lastPageNumber, const QList<PdfTextMatch>& found);
    void stopScan();

    PdfDocumentPtr _document;
    QTimer _delay;
    QString _pendingQuery;
    QString _searchedQuery;
    TextScan _scan;
    QList<PdfTextMatch> _matches;
    std::optional<int> _currentIndex;
    bool _isSearching = false;
    std::optional<int> _searchingPage;
    std::optional<int> _totalPages;
    int _searchSession = 0;
};

}  // namespace pagora::pdf
