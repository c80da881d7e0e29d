#pragma once

#include "platform/pdf/page_text.h"
#include "platform/pdf/text_searcher.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;

namespace pagora {

class ReaderViewModel;

// Page texts for the result rows: a page is read once however many rows show its matches, and let
// go when the last of them goes.
class PdfPageTextCache {
public:
    explicit PdfPageTextCache(pdf::PdfTextSearcher* searcher) : _searcher(searcher) {}

    using Ready = std::function<void(std::shared_ptr<const pdf::PageText>)>;
    // `ready` runs with the text (null if it cannot be read), at once when it is held already.
    void loadText(int pageNumber, QObject* receiver, Ready ready);
    void releaseText(int pageNumber);
    bool holds(int pageNumber) const { return _entries.contains(pageNumber); }
    int loads() const { return _loads; }

private:
    struct Entry {
        std::shared_ptr<const pdf::PageText> text;
        int count = 0;
        bool loaded = false;
        QList<std::pair<QPointer<QObject>, Ready>> waiting;
    };
    QPointer<pdf::PdfTextSearcher> _searcher;
    QHash<int, std::shared_ptr<Entry>> _entries;
    int _loads = 0;
};

// The result rows: a header "第 {p} 页" before each page's matches, then one row per match with
// the line around it, the match on yellow; 50 high each. Built as matches stream in.
class TextSearchView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int rowHeight = 50;

    TextSearchView(ReaderViewModel* reader, QWidget* parent = nullptr);
    ~TextSearchView() override;

    const QList<int>& items() const { return _items; }
    QToolButton* previousButton() const { return _previous; }
    QToolButton* nextButton() const { return _next; }
    // "第 3 / 57 个" while a match is current, "共 57 个" before; "未找到匹配项" after a search
    // that found nothing.
    QString countText() const;
    PdfPageTextCache& pageTextStore() { return _pageTexts; }
    // The line of `text` around the match, as (before, match, after).
    static std::tuple<QString, QString, QString> lineAround(const pdf::PdfTextMatch& match, const QString& text);
    // The header before a page's matches: "第 3 页".
    static QString pageHeader(int pageNumber);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _searchResultUpdated();
    void _conditionScrollPosition();
    void updateButtons();
    void updateRange();
    void holdVisibleTexts();
    void nameAfterFirstHeader();

    QPointer<ReaderViewModel> _reader;
    pdf::PdfTextSearcher* _searcher;
    std::optional<int> _searchSession;
    QList<int> _items;
    QList<int> _matchRow;
    PdfPageTextCache _pageTexts;
    QSet<int> _heldPages;  // pages whose text the rows in sight hold
    QHash<int, std::shared_ptr<const pdf::PageText>> _texts;
    QProgressBar* _progress;
    QToolButton* _previous;
    QToolButton* _next;
    QLabel* _count;
    QVariantAnimation _scroll;
};

// F3 and Shift+F3 through the search's matches, from where the reader is: the first step after a
// search, or after the reader has moved to another page, goes to the first match at or after the
// page in view (forward) or to the last one before it (back); further steps go match by match.
class MatchStepper {
public:
    // `step`: +1 forward, -1 back.
    void step(pdf::PdfTextSearcher& searcher, std::optional<int> pageInView, int step);

private:
    // The match this stepper went to, with the page in view when it did: the view reaches the
    // match a moment later, and a step before it does goes on from that match.
    std::optional<std::pair<int, int>> _stepped;  // match index, page in view
    int _session = -1;
};

// The search panel: the field, then (while a query is active) the results.
class SearchPanel : public QWidget {
    Q_OBJECT
public:
    SearchPanel(ReaderViewModel* reader, QWidget* parent = nullptr);
    QLineEdit* field() const { return _field; }
    TextSearchView* results() const { return _results; }

private:
    void follow();

    QPointer<ReaderViewModel> _reader;
    QLineEdit* _field;
    TextSearchView* _results;
};

}  // namespace pagora
