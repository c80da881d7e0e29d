/*
 * Draws one page straight from a PDF file into a QImage, either as a small picture of the first
 * page or as the page a reader is about to see. Both paths open the file in a MuPDF context of
 * their own, measure the page, refuse unusable sizes and let MuPDF write into the image's own
 * memory. The preview also records the page once and may split the drawing between two threads,
 * which needs lock callbacks that outlive the context. MuPDF objects are held in plain pointers
 * and dropped by hand before returning.
 */
#include "platform/pdf/thumbnail.h"

#include "platform/pdf/mupdf_support.h"
#include "platform/pdf/page_tone.h"

#include <QThread>

#include <atomic>
#include <mutex>
#include <cmath>
#include <thread>

namespace pagora::pdf {

using detail::guarded;
using detail::MuPdfError;

namespace {

constexpr size_t thumbnailStoreBytes = 16u << 20;

// MuPDF's locks for a context shared by two threads.
struct SharedLocks {
    std::mutex mutexes[FZ_LOCK_MAX];
    // MuPDF gets this object's address as user data, so the object must stay where it was built;
    // its mutexes keep it from being copied or moved. The lambdas capture nothing because they
    // must convert to C function pointers.
    fz_locks_context context{this, [](void* user, int lock) { static_cast<SharedLocks*>(user)->mutexes[lock].lock(); },
                             [](void* user, int lock) { static_cast<SharedLocks*>(user)->mutexes[lock].unlock(); }};
};

// Rows [top, bottom) of the page's render into `image`, whose row 0 is the render's top.
bool drawBand(fz_context* ctx, fz_display_list* list, const fz_matrix& ctm, const fz_irect& box, QImage& image, int top,
              int bottom, PageTone tone) {
    // These start null and live outside the guarded body, so that the drops at the end also work
    // when MuPDF fails halfway; its drop functions accept null.
    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    fz_device* toned = nullptr;
    bool drawn = false;
    detail::fillWithPaper(image.scanLine(top), image.width(), bottom - top, static_cast<int>(image.bytesPerLine()), tone);
    // The error is caught in here because this also runs on a helper thread, where an escaping
    // exception would end the program.
    try {
        guarded(ctx, [&] {
            // Wraps the image's rows instead of allocating. Without alpha a pixel takes 3 bytes,
            // as in RGB888, and the stride comes from the image because QImage pads its rows: 101
            // pixels are 303 bytes, but a row takes 304.
            pixmap = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), image.width(), bottom - top, nullptr, 0,
                                             static_cast<int>(image.bytesPerLine()), image.scanLine(top));
            pixmap->x = box.x0;
            // Places the band within the whole scaled page, so that one matrix serves both bands:
            // with box.y0 at 0 and top at 500, the band's first row is page row 500.
            pixmap->y = box.y0 + top;
            device = fz_new_draw_device(ctx, fz_identity, pixmap);
            if (tone != PageTone::normal)
                toned = detail::newToneDevice(ctx, device, tone,
                                              fz_make_irect(box.x0, box.y0 + top, box.x1, box.y0 + bottom));
            fz_run_display_list(ctx, list, toned ? toned : device, ctm, fz_infinite_rect, nullptr);
            // The tone device draws through the other one, so it is closed while that is still
            // open.
            if (toned) fz_close_device(ctx, toned);
            fz_close_device(ctx, device);
        });
        drawn = true;
    } catch (const MuPdfError& error) {
        qCWarning(detail::pdfLog) << "a page preview cannot be drawn:" << error.what();
    }
    fz_drop_device(ctx, toned);
    fz_drop_device(ctx, device);
    fz_drop_pixmap(ctx, pixmap);
    return drawn;
}

}  // namespace

// A call stopped through `cancelled` returns with neither image nor error. The flag is read after
// opening and after measuring; once drawing has begun it runs to its end.
Thumbnail renderThumbnail(const QString& path, int width, const std::atomic<bool>* cancelled) {
    auto stopped = [cancelled] { return cancelled && cancelled->load(); };
    Thumbnail result;
    if (width <= 0 || width > 4096) {
        result.error = QStringLiteral("invalid thumbnail width");
        return result;
    }
    detail::OpenedDocument opened = detail::OpenedDocument::open(path, {}, thumbnailStoreBytes);
    if (opened.error != OpenError::none) {
        result.error = openErrorMessage(opened.error);
        return result;
    }
    if (stopped()) return result;
    fz_context* ctx = opened.ctx;
    fz_page* page = nullptr;
    fz_rect bounds{};
    try {
        guarded(ctx, [&] {
            page = detail::loadPage(ctx, opened.doc, 0);
            bounds = fz_bound_page(ctx, page);
        });
    } catch (const MuPdfError& error) {
        fz_drop_page(ctx, page);
        result.error = QString::fromUtf8(error.what());
        return result;
    }
    const double pageWidth = bounds.x1 - bounds.x0;
    const double pageHeight = bounds.y1 - bounds.y0;
    // Keeps the page's proportions, rounded up: 200 wide for a page of 612 x 792 gives 258.8, so
    // 259 rows. A page without width gives 0, which is refused next.
    const double height = pageWidth > 0 ? std::ceil(width * pageHeight / pageWidth) : 0;
    // Written as a negation so that NaN, which fails every comparison, is refused as well.
    if (!(height >= 1 && height <= 8 * 4096) || stopped()) {
        fz_drop_page(ctx, page);
        if (!stopped()) result.error = QStringLiteral("the page has no usable size");
        return result;
    }
    QImage image(width, static_cast<int>(height), QImage::Format_RGB888);
    const float scale = static_cast<float>(width / pageWidth);
    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    try {
        guarded(ctx, [&] {
            pixmap = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), image.width(), image.height(), nullptr, 0,
                                             static_cast<int>(image.bytesPerLine()), image.bits());
            fz_clear_pixmap_with_value(ctx, pixmap, 0xFF);
            // The translation applies first: a page x becomes (x - x0) * scale, so the page's
            // corner lands on pixel 0 even when its box does not start at 0.
            const fz_matrix ctm = fz_pre_translate(fz_scale(scale, scale), -bounds.x0, -bounds.y0);
            device = fz_new_draw_device(ctx, ctm, pixmap);
            fz_run_page(ctx, page, device, fz_identity, nullptr);
            fz_close_device(ctx, device);
        });
        // The move hands over the same pixel memory. The pixmap only borrows it, so dropping the
        // pixmap afterwards leaves the pixels alone.
        result.image = std::move(image);
    } catch (const MuPdfError& error) {
        result.error = QString::fromUtf8(error.what());
    }
    fz_drop_device(ctx, device);
    fz_drop_pixmap(ctx, pixmap);
    fz_drop_page(ctx, page);
    return result;
}

// When the file opens but the page cannot be loaded or its size is refused, `error` stays none and
// only the null image tells.
PagePreview renderPagePreview(const QString& path, int pageNumber, int viewWidth, qreal devicePixelRatio, qreal zoom,
                              PageTone tone, const QByteArray& password) {
    PagePreview preview;
    SharedLocks locks;  // first: the context uses them until it goes
    detail::OpenedDocument opened = detail::OpenedDocument::open(path, password, thumbnailStoreBytes, &locks.context);
    preview.error = opened.error;
    if (opened.error != OpenError::none) return preview;
    fz_context* ctx = opened.ctx;
    fz_page* first = nullptr;
    fz_page* page = nullptr;
    fz_rect firstBounds{};
    fz_rect bounds{};
    try {
        guarded(ctx, [&] {
            const int count = fz_count_pages(ctx, opened.doc);
            first = detail::loadPage(ctx, opened.doc, 0);
            firstBounds = fz_bound_page(ctx, first);
            // Page numbers count from 1 and are clamped: of 10 pages, number 0 loads index 0 and
            // number 50 loads index 9.
            page = detail::loadPage(ctx, opened.doc, std::clamp(pageNumber, 1, count) - 1);
            bounds = fz_bound_page(ctx, page);
        });
    } catch (const MuPdfError&) {
        fz_drop_page(ctx, page);
        fz_drop_page(ctx, first);
        return preview;
    }
    fz_drop_page(ctx, first);
    const qreal firstWidth = firstBounds.x1 - firstBounds.x0;
    // With a view 1324 wide and a first page of 612 points, the fitted zoom is 1224 / 612 = 2.
    if (zoom > 0) preview.zoom = zoom;
    else preview.zoom = firstWidth > 0 ? std::clamp((viewWidth - 100) / firstWidth, 0.1, 8.0) : 1.0;
    preview.pageSize = QSizeF(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0);
    preview.tone = tone;
    // The size and origin PdfDocument::renderRect and its renders use.
    const float scale = static_cast<float>(preview.zoom * devicePixelRatio);
    // The small subtraction keeps a rounding error from adding a column: 612 points at 1.5 are 918
    // pixels, and 918.0001 must not become 919.
    const int width = static_cast<int>(std::ceil(static_cast<float>(preview.pageSize.width()) * scale - 0.001f));
    const int height = static_cast<int>(std::ceil(static_cast<float>(preview.pageSize.height()) * scale - 0.001f));
    // The area limit is 67,108,864 pixels, about 201 MB at 3 bytes each; the side limits alone
    // would let through four times as many.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || qint64(width) * height > (qint64(1) << 26)) {
        fz_drop_page(ctx, page);
        return preview;
    }
    QImage image(width, height, QImage::Format_RGB888);
    const fz_matrix ctm = fz_scale(scale, scale);
    const fz_irect box = fz_round_rect(fz_transform_rect(bounds, ctm));
    // The page is read once into a display list; its lower half is drawn from it on another
    // processor while this one draws the upper half into the same image.
    fz_display_list* list = nullptr;
    try {
        guarded(ctx, [&] { list = fz_new_display_list_from_page(ctx, page); });
    } catch (const MuPdfError&) {
        fz_drop_page(ctx, page);
        return preview;
    }
    // A height of 1001 splits into rows 0 to 499 and 500 to 1000, so the bands share no row. With
    // one processor or fewer than 256 rows, the first band is the whole page.
    const int split = QThread::idealThreadCount() > 1 && height >= 256 ? height / 2 : height;
    // A context may be used by one thread at a time, so the helper needs a clone, which can come
    // back null.
    fz_context* helper = split < height ? fz_clone_context(ctx) : nullptr;
    bool lowerDrawn = !helper && split == height;
    std::thread lower;
    if (helper) lower = std::thread([&] { lowerDrawn = drawBand(helper, list, ctm, box, image, split, height, tone); });
    const bool upperDrawn = drawBand(ctx, list, ctm, box, image, 0, split, tone);
    // The join comes before lowerDrawn is read and before the clone and the list, both used by the
    // helper, are dropped.
    if (lower.joinable()) lower.join();
    if (helper) fz_drop_context(helper);
    else if (split < height) lowerDrawn = drawBand(ctx, list, ctm, box, image, split, height, tone);  // no clone: here
    if (upperDrawn && lowerDrawn) {
        image.setDevicePixelRatio(devicePixelRatio);
        preview.image = std::move(image);
    }
    fz_drop_display_list(ctx, list);
    fz_drop_page(ctx, page);
    return preview;
}

}  // namespace pagora::pdf
