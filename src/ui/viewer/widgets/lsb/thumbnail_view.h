#pragma once

#include "platform/pdf/pdf_document.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QHash>
#include <QPointer>
#include <QVariantAnimation>

namespace pagora {

class ReaderViewModel;

// Every page of the book, small, in a list; the current pages outlined in blue. Only items in
// sight are drawn, at the lowest priority, and kept in a small cache of the list's own.
class ThumbnailView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int itemExtent = 256;  // 240 high plus a margin of 8 above and below
    static constexpr int boxHeight = 200;
    static constexpr int keptImages = 96;

    explicit ThumbnailView(ReaderViewModel* reader, QWidget* parent = nullptr);
    ~ThumbnailView() override;

    const QList<int>& highlightedPages() const { return _highlightedPages; }
    int pageAt(QPoint viewPoint) const;
    // The label under a page: "第 3 页".
    static QString pageLabel(int pageNumber);
    // Paints and counts the frames (for measurements).
    int paintedFrames() const { return _frames; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void _updateVisiblePages();
    void _scrollToCurrentPage();
    // The list at the current page at once, before it is first drawn: opening, it shows that
    // page's neighbours, not the first pages on the way there.
    bool placeAtCurrentPage();
    void nameAfterCurrentPage();
    void updateRange();
    void requestVisible();
    QRectF boxRect(int pageNumber) const;

    QPointer<ReaderViewModel> _reader;
    pdf::PdfDocumentPtr _document;
    QList<int> _highlightedPages;
    std::optional<int> _lastScrolledPage;
    bool _placed = false;
    QCache<int, QImage> _images{keptImages};
    QHash<int, pdf::RenderTicket> _pending;
    QVariantAnimation _scroll;
    int _frames = 0;
};

}  // namespace pagora
