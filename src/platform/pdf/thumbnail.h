#pragma once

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

}  // namespace pagora::pdf
