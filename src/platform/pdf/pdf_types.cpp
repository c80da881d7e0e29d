/*
 * Converts coordinates between a PDF page and its place on screen, and turns open errors into
 * translated text. Conversions go through page space: the stored matrices cover the PDF side,
 * while the display side is rebuilt from the rectangle given to each call. No zoom or scroll state
 * is kept.
 */
#include "platform/pdf/pdf_types.h"

#include <QCoreApplication>

namespace pagora::pdf {

PageGeometry::PageGeometry(QSizeF size, int rotation, QTransform pdfToPage)
    : _size(size), _rotation(rotation), _pdfToPage(pdfToPage), _pageToPdf(pdfToPage.inverted()) {}

QTransform PageGeometry::pageToDisplay(const QRectF& displayedPage) const {
    // A 600-point-wide page shown 300 pixels wide at left 20 gives 0.5, so x = 100 lands on 70. An
    // empty size falls back to 1.0, avoiding division by zero.
    const qreal sx = _size.width() > 0 ? displayedPage.width() / _size.width() : 1.0;
    const qreal sy = _size.height() > 0 ? displayedPage.height() / _size.height() : 1.0;
    return QTransform(sx, 0, 0, sy, displayedPage.left(), displayedPage.top());
}

QPointF PageGeometry::displayToPage(QPointF point, const QRectF& displayedPage) const {
    // A zero-width or zero-height rectangle has no inverse; Qt then returns the identity, so the
    // point comes back unchanged.
    return pageToDisplay(displayedPage).inverted().map(point);
}

QRectF PageGeometry::pdfToDisplay(const QRectF& pdfRect, const QRectF& displayedPage) const {
    return pageToDisplay(displayedPage).mapRect(pdfToPage(pdfRect));
}

QPointF PageGeometry::displayToPdf(QPointF point, const QRectF& displayedPage) const {
    return pageToPdf(displayToPage(point, displayedPage));
}

QString openErrorMessage(OpenError error) {
    // The context must match the one in each QT_TRANSLATE_NOOP, which marks the literals for
    // extraction, or lookup returns the source text.
    const auto shown = [](const char* text) { return QCoreApplication::translate("pagora::pdf::OpenError", text); };
    switch (error) {
    case OpenError::none: return {};
    case OpenError::fileMissing:
        return shown(QT_TRANSLATE_NOOP("pagora::pdf::OpenError", "文件不存在"));
    case OpenError::notAFile:
        return shown(QT_TRANSLATE_NOOP("pagora::pdf::OpenError", "所选路径不是文件"));
    case OpenError::unreadable:
        return shown(QT_TRANSLATE_NOOP("pagora::pdf::OpenError", "无法读取文件，请检查文件权限"));
    case OpenError::notPdf:
        return shown(QT_TRANSLATE_NOOP("pagora::pdf::OpenError", "不是 PDF 文件"));
    case OpenError::damaged:
        return shown(QT_TRANSLATE_NOOP("pagora::pdf::OpenError", "PDF 文件已损坏，无法打开"));
    case OpenError::passwordRequired:
        return shown(QT_TRANSLATE_NOOP("pagora::pdf::OpenError", "此 PDF 需要密码"));
    case OpenError::wrongPassword:
        return shown(QT_TRANSLATE_NOOP("pagora::pdf::OpenError", "密码错误"));
    }
    return {};
}

}  // namespace pagora::pdf
