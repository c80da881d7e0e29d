#pragma once

#include "platform/pdf/pdf_types.h"
#include "platform/pdf/render_cache.h"

#include <QImage>
#include <QString>

#include <atomic>

namespace pagora::pdf {

struct Thumbnail {
    QImage image;   // null on failure
    QString error;  // why, for the console
};

// Renders the first page of the PDF at `path` `width` pixels wide (white background, annotations
// and form fields drawn), without the cost of a PdfDocument: one context, one page, no workers.
// Blocking: call it off the UI thread. Checks `cancelled` before each costly step.
Thumbnail renderThumbnail(const QString& path, int width, const std::atomic<bool>* cancelled = nullptr);

// A page as a reader first shows it, drawn straight from the file while the document's page sizes
// are still being read: at `zoom`, or when it is 0 at (viewWidth − 100) ÷ the first page's width,
// for the display's `devicePixelRatio`, in `tone`, sized and placed exactly as PdfDocument::render
// would draw it.
struct PagePreview {
    QImage image;  // null on failure
    qreal zoom = 0;
    QSizeF pageSize;  // points
    PageTone tone = PageTone::normal;
    OpenError error = OpenError::none;  // why there is no image, when the file could not be opened
};
PagePreview renderPagePreview(const QString& path, int pageNumber, int viewWidth, qreal devicePixelRatio, qreal zoom = 0,
                              PageTone tone = PageTone::normal, const QByteArray& password = {});

}  // namespace pagora::pdf
