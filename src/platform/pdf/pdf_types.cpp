#include "platform/pdf/pdf_types.h"

namespace pagora::pdf {

PageGeometry::PageGeometry(QSizeF size, int rotation, QTransform pdfToPage)
    : _size(size), _rotation(rotation), _pdfToPage(pdfToPage), _pageToPdf(pdfToPage.inverted()) {}

QTransform PageGeometry::pageToDisplay(const QRectF& displayedPage) const {
    const qreal sx = _size.width() > 0 ? displayedPage.width() / _size.width() : 1.0;
    const qreal sy = _size.height() > 0 ? displayedPage.height() / _size.height() : 1.0;
    return QTransform(sx, 0, 0, sy, displayedPage.left(), displayedPage.top());
}

QPointF PageGeometry::displayToPage(QPointF point, const QRectF& displayedPage) const {
    return pageToDisplay(displayedPage).inverted().map(point);
}

QRectF PageGeometry::pdfToDisplay(const QRectF& pdfRect, const QRectF& displayedPage) const {
    return pageToDisplay(displayedPage).mapRect(pdfToPage(pdfRect));
}

QPointF PageGeometry::displayToPdf(QPointF point, const QRectF& displayedPage) const {
    return pageToPdf(displayToPage(point, displayedPage));
}

QString openErrorMessage(OpenError error) {
    switch (error) {
    case OpenError::none: return {};
    case OpenError::fileMissing: return QStringLiteral("文件不存在");
    case OpenError::notAFile: return QStringLiteral("所选路径不是文件");
    case OpenError::unreadable: return QStringLiteral("无法读取文件，请检查文件权限");
    case OpenError::notPdf: return QStringLiteral("不是 PDF 文件");
    case OpenError::damaged: return QStringLiteral("PDF 文件已损坏，无法打开");
    case OpenError::passwordRequired: return QStringLiteral("此 PDF 需要密码");
    case OpenError::wrongPassword: return QStringLiteral("密码错误");
    }
    return {};
}

}  // namespace pagora::pdf
