/*
 * Opens the document in a context of its own, counts its pages, then extracts and hands over one
 * page at a time. A failure before the loop ends the call with -1; one inside it belongs to its
 * page alone.
 */
#include "platform/pdf/page_texts.h"

#include "platform/pdf/mupdf_support.h"

namespace pagora::pdf {

using detail::guardedValue;
using detail::MuPdfError;

int readPageTexts(const QString& path, const QByteArray& password, int first, const std::atomic<bool>* cancel,
                  const std::function<bool(const PageTextRead&)>& each, OpenError* error) {
    // Text needs little of MuPDF's store: fonts, mostly.
    detail::OpenedDocument opened = detail::OpenedDocument::open(path, password, 64u << 20);
    if (opened.error != OpenError::none) {
        if (error) *error = opened.error;
        return -1;
    }
    int count = 0;
    try {
        count = guardedValue<int>(opened.ctx, [&] { return fz_count_pages(opened.ctx, opened.doc); });
    } catch (const MuPdfError&) {
        if (error) *error = OpenError::damaged;
        return -1;
    }
    // A `first` below 1 starts at page 1; one past the last page hands over nothing and still
    // returns the count.
    for (int page = std::max(first, 1); page <= count; ++page) {
        if (cancel && cancel->load(std::memory_order_relaxed)) break;
        PageTextRead read;
        read.pageNumber = page;
        read.pageCount = count;
        try {
            read.text = detail::extractText(opened.ctx, opened.doc, page - 1, false).text;
        } catch (const MuPdfError& failure) {
            read.error = QString::fromUtf8(failure.what());
            // An empty error would pass for a page that was read, so a failure without a message
            // gets one.
            if (read.error.isEmpty()) read.error = QStringLiteral("unreadable page");
        }
        if (!each(read)) break;
    }
    return count;
}

}  // namespace pagora::pdf
