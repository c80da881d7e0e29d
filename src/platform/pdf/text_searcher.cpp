/*
 * Turns typed queries into a growing list of matches in the current document. A query first waits
 * in a timer that a newer one restarts; then a scan of the document applies the static matcher to
 * page texts and hands the finds back in batches, which are appended and announced through the
 * change signal. A session number, raised by each search and each change of document, marks late
 * batches of an earlier search so that they are dropped.
 */
#include "platform/pdf/text_searcher.h"

namespace pagora::pdf {

namespace {

// Lowercase one UTF-16 unit at a time, so that indices into the folded text are indices into
// the original.
QString foldCase(const QString& text) {
    // Lowercasing the whole string could change its length: U+0130 becomes two units, which would
    // shift every later match by one.
    QString folded(text.size(), Qt::Uninitialized);
    QChar* out = folded.data();
    for (qsizetype i = 0; i < text.size(); ++i) out[i] = text.at(i).toLower();
    return folded;
}

// Returns the line holding `position`, without its newline; a newline belongs to the line it ends.
// In "ab\ncd", position 3 finds the newline at 2, so the line starts at 3 and is 2 long: "cd".
// Position 0 is handled apart because lastIndexOf takes -1 as the last character.
TextFragment lineAround(const QString& text, int position) {
    const int start = position > 0 ? static_cast<int>(text.lastIndexOf(QLatin1Char('\n'), position - 1)) + 1 : 0;
    int end = static_cast<int>(text.indexOf(QLatin1Char('\n'), position));
    if (end < 0) end = static_cast<int>(text.size());
    return {start, end - start, text.mid(start, end - start)};
}

}  // namespace

PdfTextSearcher::PdfTextSearcher(QObject* parent) : QObject(parent) {
    _delay.setSingleShot(true);
    _delay.setInterval(searchDelayMs);
    connect(&_delay, &QTimer::timeout, this, [this] { runSearch(_pendingQuery); });
}

PdfTextSearcher::~PdfTextSearcher() { stopScan(); }

void PdfTextSearcher::setDocument(PdfDocumentPtr document) {
    if (document == _document) return;
    // Another document: nothing of the old search holds any more.
    _delay.stop();
    stopScan();
    _document = std::move(document);
    // Without this, the query last searched in the old document would be refused as nothing new in
    // the new one.
    _searchedQuery.clear();
    _pendingQuery.clear();
    _matches.clear();
    _currentIndex.reset();
    _isSearching = false;
    _searchingPage.reset();
    _totalPages.reset();
    ++_searchSession;
    emit changed();
}

void PdfTextSearcher::startTextSearch(const QString& query) {
    if (query.isEmpty() || query == _searchedQuery) {
        // Nothing new to look for; a query typed in between is dropped.
        _delay.stop();
        return;
    }
    _pendingQuery = query;
    _delay.start();
}

void PdfTextSearcher::stopScan() {
    _scan.cancel();
    _scan = TextScan();
}

void PdfTextSearcher::runSearch(const QString& query) {
    stopScan();
    ++_searchSession;
    _matches.clear();
    _currentIndex.reset();
    _searchingPage.reset();
    if (!_document) {
        // Not ready: nothing is found, and the next change of the query tries again.
        _isSearching = false;
        _totalPages.reset();
        emit changed();
        return;
    }
    _searchedQuery = query;
    _totalPages = _document->pageCount();
    _isSearching = _document->pageCount() > 0;
    emit changed();  // the old matches are gone before the first new ones arrive
    if (!_isSearching) return;

    const QString folded = foldCase(query);
    const int session = _searchSession;
    // The matcher carries its own copy of the folded query and touches no member, so it does not
    // depend on what the searcher does meanwhile.
    _scan = _document->scanText(
        [folded](int pageNumber, const QString& text) { return findMatches(pageNumber, text, folded); }, this,
        [this, session](int lastPageNumber, const QList<PdfTextMatch>& found) {
            receivePages(session, lastPageNumber, found);
        });
}

void PdfTextSearcher::receivePages(int session, int lastPageNumber, const QList<PdfTextMatch>& found) {
    if (session != _searchSession) return;
    _matches += found;
    _searchingPage = lastPageNumber;
    // The batch that reaches the last page ends the search, even if it brings no matches.
    if (lastPageNumber >= _totalPages.value_or(0)) {
        _isSearching = false;
        _scan = TextScan();
    }
    emit changed();
}

QList<PdfTextMatch> PdfTextSearcher::findMatches(int pageNumber, const QString& text, const QString& query) {
    QList<PdfTextMatch> found;
    if (query.isEmpty()) return found;
    const QString foldedText = foldCase(text);
    const QString foldedQuery = foldCase(query);
    qsizetype from = 0;
    while (true) {
        const qsizetype at = foldedText.indexOf(foldedQuery, from, Qt::CaseSensitive);
        if (at < 0) break;
        PdfTextMatch match;
        match.pageNumber = pageNumber;
        match.start = static_cast<int>(at);
        match.end = static_cast<int>(at + foldedQuery.size());
        // The lines the match spans, from the one it starts on to the one it ends on.
        TextFragment line = lineAround(text, match.start);
        match.startOffset = match.start - line.index;
        match.fragments << line;
        // A match that runs past its line's end takes in the following lines too; the + 1 steps
        // over the newline. For "b\nc" in "ab\ncd" the match is 1 to 4: the first line ends at 2,
        // the next starts at 3, and both startOffset and endOffset become 1.
        while (line.index + line.length < match.end && line.index + line.length < text.size()) {
            line = lineAround(text, line.index + line.length + 1);
            match.fragments << line;
        }
        match.endOffset = match.end - match.fragments.constLast().index;
        found << match;
        // Going on behind the match keeps matches apart: "aa" is found once in "aaa". As the query
        // is not empty, each round moves forward.
        from = at + foldedQuery.size();
    }
    return found;
}

void PdfTextSearcher::goToNextMatch() {
    if (_matches.isEmpty()) return;
    // A search selects no match by itself, so the first step goes to match 0. At the last match
    // nothing happens; there is no wrapping.
    if (!_currentIndex) {
        goToMatchOfIndex(0);
    } else if (*_currentIndex < _matches.size() - 1) {
        goToMatchOfIndex(*_currentIndex + 1);
    }
}

void PdfTextSearcher::goToPreviousMatch() {
    if (_currentIndex && *_currentIndex >= 1) goToMatchOfIndex(*_currentIndex - 1);
}

void PdfTextSearcher::goToMatchOfIndex(int index) {
    if (index < 0 || index >= _matches.size()) return;
    // Set before the signals, so that their receivers already read the new index.
    _currentIndex = index;
    emit goToMatchRequested(_matches.at(index));
    emit changed();
}

QFuture<std::shared_ptr<const PageText>> PdfTextSearcher::loadText(int pageNumber) {
    if (!_document) return QtFuture::makeReadyFuture(std::shared_ptr<const PageText>());
    return _document->pageText(pageNumber);
}

}  // namespace pagora::pdf

#include "moc_text_searcher.cpp"
