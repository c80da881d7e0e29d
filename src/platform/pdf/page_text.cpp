/*
 * Answers questions about a page's characters by walking two parallel sequences, the string and
 * one box per UTF-16 code unit, in which an index means the same character. The constructor makes
 * their lengths equal, and the methods index the boxes on the strength of that. Range queries are
 * first clamped to the text, then merge the boxes that have an area. The PDF-space variants run
 * the page-space query and convert its result through the geometry. Nothing changes after
 * construction, so queries may come in any order.
 */
#include "platform/pdf/page_text.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pagora::pdf {

namespace {

bool hasArea(const PageText::Box& b) { return b[2] > b[0] && b[3] > b[1]; }

QRectF toRect(const PageText::Box& b) { return QRectF(QPointF(b[0], b[1]), QPointF(b[2], b[3])); }

}  // namespace

PageText::PageText(int pageNumber, QString text, std::vector<Box> boxes, PageGeometry geometry)
    : _pageNumber(pageNumber), _text(std::move(text)), _boxes(std::move(boxes)), _geometry(std::move(geometry)) {
    // A short box list is padded with empty boxes and a long one is cut, so an index valid for the
    // text is valid for the boxes too.
    _boxes.resize(static_cast<size_t>(_text.size()), Box{0, 0, 0, 0});
}

// `start` is limited first because it is the lower bound for `end`. On a text of 10 characters,
// (-2, 50) becomes (0, 10) and the reversed (8, 3) becomes the empty (8, 8).
std::pair<int, int> PageText::clamp(int start, int end) const {
    const int size = static_cast<int>(_text.size());
    start = std::clamp(start, 0, size);
    end = std::clamp(end, start, size);
    return {start, end};
}

QString PageText::textOf(int start, int end) const {
    std::tie(start, end) = clamp(start, end);
    return _text.mid(start, end - start);
}

QString PageText::textInPdfBoxes(const QList<QRectF>& pdfBoxes) const {
    QList<QRectF> boxes;
    QRectF around;
    for (const QRectF& box : pdfBoxes) {
        // The letters' boxes are in page space, so the markup's boxes are converted once, up
        // front; their union gives a cheap first test for each letter.
        boxes << _geometry.pdfToPage(box);
        around |= boxes.last();
    }
    QString found;
    bool lastTaken = false;  // the letter before this one is in `found`
    for (qsizetype i = 0; i < _text.size(); ++i) {
        const Box& b = _boxes[static_cast<size_t>(i)];
        if (!hasArea(b)) {
            // The letters after the first of a ligature ("fi") have no box of their own: they go
            // with the first.
            if (lastTaken && _text[i] != QLatin1Char('\n')) {
                found += _text[i];
                continue;
            }
            if (!found.isEmpty() && !found.endsWith(QLatin1Char(' '))) found += QLatin1Char(' ');
            lastTaken = false;
            continue;
        }
        lastTaken = false;
        // The middle alone decides: a letter from x 10 to 20 has its middle at 15, so a markup
        // ending at 14 leaves it out and one ending at 16 takes it.
        const QPointF middle((b[0] + b[2]) / 2.0, (b[1] + b[3]) / 2.0);
        if (!around.contains(middle)) continue;
        if (std::any_of(boxes.cbegin(), boxes.cend(), [&middle](const QRectF& box) { return box.contains(middle); })) {
            found += _text[i];
            lastTaken = true;
        }
    }
    // Trims the space that a line break after the last letter leaves behind.
    return found.simplified();
}

QRectF PageText::charBox(int index) const {
    if (index < 0 || index >= _text.size()) return {};
    const Box& b = _boxes[static_cast<size_t>(index)];
    return hasArea(b) ? toRect(b) : QRectF();
}

std::optional<QRectF> PageText::boundsOf(int start, int end) const {
    std::tie(start, end) = clamp(start, end);
    std::optional<QRectF> bounds;
    for (int i = start; i < end; ++i) {
        const Box& b = _boxes[static_cast<size_t>(i)];
        if (!hasArea(b)) continue;
        bounds = bounds ? bounds->united(toRect(b)) : toRect(b);
    }
    return bounds;
}

std::optional<QRectF> PageText::pdfBoundsOf(int start, int end) const {
    const std::optional<QRectF> bounds = boundsOf(start, end);
    if (!bounds) return std::nullopt;
    return _geometry.pageToPdf(*bounds);
}

// Lines are told apart by "\n" in the text, not by position. A line without a boxed character in
// the range adds no rectangle, so the list can be shorter than the number of lines touched.
QList<QRectF> PageText::lineBoxesOf(int start, int end) const {
    std::tie(start, end) = clamp(start, end);
    QList<QRectF> lines;
    std::optional<QRectF> current;
    for (int i = start; i < end; ++i) {
        if (_text.at(i) == QLatin1Char('\n')) {
            if (current) lines << *current;
            current.reset();
            continue;
        }
        const Box& b = _boxes[static_cast<size_t>(i)];
        if (!hasArea(b)) continue;
        current = current ? current->united(toRect(b)) : toRect(b);
    }
    // The last line of the range may have no "\n" after it to close it.
    if (current) lines << *current;
    return lines;
}

QList<QRectF> PageText::pdfLineBoxesOf(int start, int end) const {
    QList<QRectF> lines = lineBoxesOf(start, end);
    for (QRectF& line : lines) line = _geometry.pageToPdf(line);
    return lines;
}

int PageText::charIndexAt(QPointF point) const {
    // The nearest line first (vertical distance), then the nearest character on it.
    int best = -1;
    double bestDy = std::numeric_limits<double>::max();
    double bestDx = std::numeric_limits<double>::max();
    for (size_t i = 0; i < _boxes.size(); ++i) {
        const Box& b = _boxes[i];
        if (!hasArea(b)) continue;
        // How far the point lies outside the box on each axis, 0 within it: for a box from x 10 to
        // 20, a point at 7 gives 3, at 15 gives 0 and at 24 gives 4.
        const double dx = std::max({double(b[0]) - point.x(), 0.0, point.x() - double(b[2])});
        const double dy = std::max({double(b[1]) - point.y(), 0.0, point.y() - double(b[3])});
        // On a full tie the earlier character stays.
        if (dy < bestDy || (dy == bestDy && dx < bestDx)) {
            best = static_cast<int>(i);
            bestDy = dy;
            bestDx = dx;
            if (dx == 0 && dy == 0) break;
        }
    }
    return best;
}

// An index outside the text comes back unclamped as an empty range.
std::pair<int, int> PageText::wordRangeAt(int index) const {
    const int size = static_cast<int>(_text.size());
    if (index < 0 || index >= size) return {index, index};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, _text);
    finder.setPosition(index);
    // On a boundary the word starts at `index` itself; searching back would land on the word
    // before. In "one two", index 5 gives [4, 7), and so does index 4.
    int start = finder.isAtBoundary() ? index : static_cast<int>(finder.toPreviousBoundary());
    // The backward search moved the finder, so the forward one has to start from `index` again.
    finder.setPosition(index);
    int end = static_cast<int>(finder.toNextBoundary());
    if (start < 0) start = 0;
    // The finder gives -1 when it has no boundary; the range then still holds the character asked
    // for.
    if (end <= index) end = index + 1;
    return {start, end};
}

}  // namespace pagora::pdf
