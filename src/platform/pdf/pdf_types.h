#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <optional>

namespace pagora::pdf {

// Three coordinate systems meet here:
// - PDF page space: the PDF's own user space of a page; origin bottom-left, y up, points.
// - page space: the page as displayed (rotation applied); origin top-left, y down, points.
// - a displayed page rectangle: page space scaled to where the page is shown, in pixels.
class PageGeometry {
public:
    PageGeometry() = default;
    // `pdfToPage` maps PDF page space to page space; `size` is the page's size in page space.
    PageGeometry(QSizeF size, int rotation, QTransform pdfToPage);

    QSizeF size() const { return _size; }  // points, rotation applied
    int rotation() const { return _rotation; }  // 0, 90, 180 or 270

    QPointF pdfToPage(QPointF point) const { return _pdfToPage.map(point); }
    QRectF pdfToPage(const QRectF& rect) const { return _pdfToPage.mapRect(rect); }
    QPointF pageToPdf(QPointF point) const { return _pageToPdf.map(point); }
    QRectF pageToPdf(const QRectF& rect) const { return _pageToPdf.mapRect(rect); }
    const QTransform& pdfToPageTransform() const { return _pdfToPage; }

    // Page space to a displayed page rectangle and back.
    QTransform pageToDisplay(const QRectF& displayedPage) const;
    QPointF displayToPage(QPointF point, const QRectF& displayedPage) const;
    QRectF pdfToDisplay(const QRectF& pdfRect, const QRectF& displayedPage) const;
    QPointF displayToPdf(QPointF point, const QRectF& displayedPage) const;

    friend bool operator==(const PageGeometry& a, const PageGeometry& b) {
        return a._size == b._size && a._rotation == b._rotation && a._pdfToPage == b._pdfToPage;
    }

private:
    QSizeF _size;
    int _rotation = 0;
    QTransform _pdfToPage;
    QTransform _pageToPdf;
};

// A place in the document: a page (1-based) and, when the PDF gives one, a point in page space.
struct PdfDest {
    int pageNumber = 1;
    std::optional<QPointF> point;
};

struct OutlineNode {
    QString title;
    std::optional<PdfDest> dest;
    QList<OutlineNode> children;
};

struct PdfLink {
    QRectF rect;  // page space
    QString url;  // empty for links inside the document
    std::optional<PdfDest> dest;
};

// `notAFile`: a folder, pipe or device; `unreadable`: no permission, or reading failed.
enum class OpenError { none, fileMissing, notAFile, unreadable, notPdf, damaged, passwordRequired, wrongPassword };

// A message for the user, in the program's language.
QString openErrorMessage(OpenError error);

}  // namespace pagora::pdf

namespace pagora::pdf {

// A line of a page's text that a search match touches.
struct TextFragment {
    int index = 0;   // where the line starts in the page text
    int length = 0;
    QString text;
};

// One occurrence of a search query: characters [start, end) of its page's text.
struct PdfTextMatch {
    int pageNumber = 1;
    int start = 0;
    int end = 0;
    QList<TextFragment> fragments;
    int startOffset = 0;  // where the match starts in the first fragment
    int endOffset = 0;    // where it ends in the last fragment
};

}  // namespace pagora::pdf
