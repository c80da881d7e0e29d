#pragma once

#include "platform/pdf/pdf_types.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace pagora::pdf {

// The text of one page: one string in reading order, lines separated by "\n", and a box for
// every character (UTF-16 code unit). Character ranges [start, end) index into `text()`.
class PageText {
public:
    using Box = std::array<float, 4>;  // x0, y0, x1, y1 in page space

    PageText(int pageNumber, QString text, std::vector<Box> boxes, PageGeometry geometry);

    int pageNumber() const { return _pageNumber; }  // 1-based
    const QString& text() const { return _text; }
    const PageGeometry& geometry() const { return _geometry; }

    QString textOf(int start, int end) const;
    QRectF charBox(int index) const;  // page space; empty for line breaks
    // The box around the characters of the range, skipping empty boxes (line breaks, the
    // tails of ligatures); none when no character of the range has a box.
    std::optional<QRectF> boundsOf(int start, int end) const;      // page space
    std::optional<QRectF> pdfBoundsOf(int start, int end) const;   // PDF page space
    // One box per line that the range touches, for painting a selection (page space).
    QList<QRectF> lineBoxesOf(int start, int end) const;
    QList<QRectF> pdfLineBoxesOf(int start, int end) const;  // the same boxes in PDF page space
    // The letters whose middle lies in one of the boxes (PDF page space), in reading order, a
    // line break or gap as one space: the text under a markup.
    QString textInPdfBoxes(const QList<QRectF>& pdfBoxes) const;
    // The character nearest to a point in page space; -1 for a page without text.
    int charIndexAt(QPointF point) const;
    // The word around a character (for double-click selection), as [start, end).
    std::pair<int, int> wordRangeAt(int index) const;

private:
    std::pair<int, int> clamp(int start, int end) const;

    int _pageNumber;
    QString _text;
    std::vector<Box> _boxes;
    PageGeometry _geometry;
};

}  // namespace pagora::pdf
