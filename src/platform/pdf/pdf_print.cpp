/*
 * Gives two ways to put chosen pages on paper: writing them as a new PDF, or painting them as
 * pixels through a QPainter. The first checks the request, copies page after page into a fresh
 * document, strips annotations if asked, then saves. The second keeps an opened document and its
 * page sizes between calls; painting a page records it once into a display list and replays that
 * list for one horizontal band after another. MuPDF calls that can fail sit inside guarded, whose
 * MuPdfError becomes a result or false here, so callers see no MuPdfError from them.
 */
#include "platform/pdf/pdf_print.h"

#include "platform/pdf/mupdf_support.h"
#include "platform/pdf/pdf_tools_support.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pagora::pdf {

using detail::guarded;
using detail::MuPdfError;

namespace {

// A copied page's annotations, but for its form fields and links (what a page printed without
// annotations still shows, or does not show but should keep working in a printed file).
void keepFieldsAndLinks(fz_context* ctx, pdf_document* doc, int index) {
    guarded(ctx, [&] {
        pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, index), PDF_NAME(Annots));
        // Runs from the last entry to the first, since a deletion shifts the later entries down
        // and a forward loop would skip one. A page without annotations has length 0 and is left
        // as it is; an entry without a subtype matches neither name and is removed.
        for (int i = pdf_array_len(ctx, annots) - 1; i >= 0; --i) {
            pdf_obj* subtype = pdf_dict_get(ctx, pdf_array_get(ctx, annots, i), PDF_NAME(Subtype));
            if (!pdf_name_eq(ctx, subtype, PDF_NAME(Widget)) && !pdf_name_eq(ctx, subtype, PDF_NAME(Link)))
                pdf_array_delete(ctx, annots, i);
        }
    });
}

}  // namespace

tools::ToolResult writePrintCopy(const tools::Input& input, const QList<int>& pages, bool annotations,
                                 const QString& target, const std::atomic<bool>* cancel,
                                 const tools::Progress& progress) {
    namespace support = tools::detail;
    using tools::ToolError;
    tools::ToolResult result;
    if (support::refuseSameAsInput({input.path}, {target}, result)) return result;
    if (pages.isEmpty()) {
        support::fail(result, ToolError::invalidOptions, support::tr("没有要打印的页面"));
        return result;
    }
    support::Job job(cancel, progress);
    if (!job.start(result)) return result;
    fz_context* ctx = job.ctx();
    pdf_document* doc = job.open(input, result);
    if (!doc) return result;
    int pageCount = 0;
    try {
        pageCount = support::pageCountOf(ctx, doc);
    } catch (const MuPdfError& error) {
        support::fail(result, ToolError::damaged, support::failedMessage(error));
        return result;
    }
    // The whole list is checked before an output document exists, so one bad number refuses the
    // job before a page is copied.
    for (const int page : pages) {
        if (page >= 1 && page <= pageCount) continue;
        support::fail(result, ToolError::pageOutOfRange,
                      support::tr("第 %1 页超出范围（共 %2 页）").arg(page).arg(pageCount));
        return result;
    }

    // Three pages make a total of 4: three steps in the loop, and the last is left for the save,
    // reported by finish() only when it succeeds.
    job.setTotal(static_cast<int>(pages.size()) + 1);
    pdf_document* out = job.create(result);
    if (!out) return result;
    try {
        support::PageCopier copier(ctx, out);
        for (const int page : pages) {
            // Cancelling here returns before saveAtomically is reached, so nothing is written to
            // the target.
            if (job.stopIfCancelled(result)) return result;
            // Page numbers are 1-based and the copier takes 0-based ones. The returned index is
            // the copy's place in `out`, so the stripping below edits the copy and leaves the
            // input document alone.
            const int index = copier.append(doc, page - 1);
            if (!annotations) keepFieldsAndLinks(ctx, out, index);
            job.step();
        }
        // Both calls come after the loop, when the chosen pages are all in `out`.
        copier.finish();
        copier.copyForm(doc);
    } catch (const MuPdfError& error) {
        support::fail(result, ToolError::failed, support::failedMessage(error));
        return result;
    }
    if (support::saveAtomically(ctx, out, target, support::defaultWriteOptions(), cancel, result)) job.finish();
    return result;
}

// ---- Painting

namespace {

// Beyond this width at the asked resolution a page is not drawn: no printer has such a sheet.
constexpr int maxPrintWidth = 1 << 16;
// Wide pages are drawn in lower bands, so that no band's image grows beyond this.
constexpr qint64 maxBandPixels = qint64(1) << 23;

// What painting one page holds from MuPDF, dropped however it ends.
struct PrintedPage {
    explicit PrintedPage(fz_context* c) : ctx(c) {}
    // Also runs when painting returns early, so members may still be null, which MuPDF's drop
    // functions accept. The device goes before the pixmap or list it writes to.
    ~PrintedPage() {
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_display_list(ctx, list);
        fz_drop_page(ctx, page);
    }
    PrintedPage(const PrintedPage&) = delete;
    PrintedPage& operator=(const PrintedPage&) = delete;

    fz_context* ctx;
    fz_page* page = nullptr;
    fz_display_list* list = nullptr;
    // Serves first as the recording device, then as the drawing device of each band; it is null
    // whenever none is open.
    fz_device* device = nullptr;
    fz_pixmap* pixmap = nullptr;
};

}  // namespace

struct PrintRenderer::State {
    detail::OpenedDocument opened;
    QList<PageGeometry> pages;
};

PrintRenderer::PrintRenderer(std::unique_ptr<State> state) : _state(std::move(state)) {}

PrintRenderer::~PrintRenderer() = default;

std::unique_ptr<PrintRenderer> PrintRenderer::open(const QString& path, const QByteArray& password, QString* error) {
    auto state = std::make_unique<State>();
    auto refuse = [error](OpenError why) {
        if (error) *error = openErrorMessage(why);
        return std::unique_ptr<PrintRenderer>();
    };
    // Pages are drawn one after the other: fonts and images they share stay in the store between them.
    state->opened = detail::OpenedDocument::open(path, password, FZ_STORE_DEFAULT);
    if (state->opened.error != OpenError::none) return refuse(state->opened.error);
    // MuPDF opens other formats too; this is null for a document that is not a PDF, and painting
    // relies on PDF-only calls.
    if (!pdf_specifics(state->opened.ctx, state->opened.doc)) return refuse(OpenError::notPdf);
    try {
        // The pages the reader shows, so that page numbers agree with it.
        state->pages = detail::readGeometry(state->opened.ctx, state->opened.doc);
    } catch (const MuPdfError&) {
        return refuse(OpenError::damaged);
    }
    // An opened renderer therefore has at least one page.
    if (state->pages.isEmpty()) return refuse(OpenError::damaged);
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<PrintRenderer>(new PrintRenderer(std::move(state)));
}

int PrintRenderer::pageCount() const {
    return static_cast<int>(_state->pages.size());
}

QSizeF PrintRenderer::pageSize(int page) const {
    if (page < 1 || page > pageCount()) return {};
    return _state->pages[page - 1].size();
}

bool PrintRenderer::paintPage(QPainter& painter, int page, const QRectF& target, double dpi, bool annotations) {
    // A valid target has width and height above zero, which keeps both scale factors below
    // positive.
    if (page < 1 || page > pageCount() || !std::isfinite(dpi) || dpi <= 0 || !target.isValid()) return false;
    fz_context* ctx = _state->opened.ctx;
    fz_document* doc = _state->opened.doc;
    PrintedPage held(ctx);
    // PDF units are 72 to the inch: at 300 dpi the factor is about 4.167, so a page 595 x 842
    // points becomes 2480 x 3509 pixels after rounding outwards.
    const fz_matrix scale = fz_scale(static_cast<float>(dpi / 72), static_cast<float>(dpi / 72));
    fz_irect whole{};
    try {
        guarded(ctx, [&] {
            held.page = fz_load_page(ctx, doc, page - 1);
            const fz_rect bounds = fz_bound_page(ctx, held.page);
            whole = fz_round_rect(fz_transform_rect(bounds, scale));
            // Recorded once, drawn band by band. "Print" usage: annotations and optional content
            // are what the file asks for on paper, not on screen.
            pdf_page* pdfPage = pdf_page_from_fz_page(ctx, held.page);
            // Recorded in unscaled page units; `scale` is applied only at replay.
            held.list = fz_new_display_list(ctx, bounds);
            held.device = fz_new_list_device(ctx, held.list);
            pdf_run_page_contents_with_usage(ctx, pdfPage, held.device, fz_identity, "Print", nullptr);
            if (annotations) pdf_run_page_annots_with_usage(ctx, pdfPage, held.device, fz_identity, "Print", nullptr);
            pdf_run_page_widgets_with_usage(ctx, pdfPage, held.device, fz_identity, "Print", nullptr);
            // Closing finishes the recording and must precede the drop. The pointer is then
            // cleared so that the destructor does not drop the device again.
            fz_close_device(ctx, held.device);
            fz_drop_device(ctx, held.device);
            held.device = nullptr;
        });
    } catch (const MuPdfError&) {
        return false;
    }
    const int width = whole.x1 - whole.x0;
    const int height = whole.y1 - whole.y0;
    if (width <= 0 || height <= 0 || width > maxPrintWidth) return false;
    // A width of 2480 would allow 3382 rows and is capped at bandHeight, 512. Above 16384 pixels
    // the pixel limit takes over: a width of 65536 gives 128 rows.
    const int rows = static_cast<int>(std::clamp<qint64>(maxBandPixels / width, 1, bandHeight));
    const double xScale = target.width() / width;
    const double yScale = target.height() / height;

    // Starts at whole.y0, which need not be 0. The last band may be shorter: 3509 rows make six
    // bands of 512 and one of 437.
    for (int top = whole.y0; top < whole.y1; top += rows) {
        const fz_irect band{whole.x0, top, whole.x1, std::min(top + rows, whole.y1)};
        try {
            guarded(ctx, [&] {
                // The pixmap carries the band's own page coordinates, so the same `scale` serves
                // every band without a shift.
                held.pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), band, nullptr, 0);
                // The pixmap has no alpha and starts with undefined contents; this fill is the
                // white paper.
                fz_clear_pixmap_with_value(ctx, held.pixmap, 0xFF);
                held.device = fz_new_draw_device(ctx, fz_identity, held.pixmap);
                fz_run_display_list(ctx, held.list, held.device, scale, fz_rect_from_irect(band), nullptr);
                fz_close_device(ctx, held.device);
                fz_drop_device(ctx, held.device);
                held.device = nullptr;
            });
        } catch (const MuPdfError&) {
            return false;
        }
        const int bandRows = band.y1 - band.y0;
        // The pixmap's rows may be padded: the image takes them with their stride, then owns a copy.
        const QImage image = QImage(fz_pixmap_samples(ctx, held.pixmap), width, bandRows,
                                    static_cast<qsizetype>(fz_pixmap_stride(ctx, held.pixmap)), QImage::Format_RGB888)
                                 .copy();
        // Released before the next band, so one band's pixmap is held at a time; clearing the
        // pointer prevents a second drop if a later band fails.
        fz_drop_pixmap(ctx, held.pixmap);
        held.pixmap = nullptr;
        if (image.isNull()) return false;
        // Measured from the page's top rather than summed band by band, so rounding does not build
        // up: with yScale 2, the band starting at row 512 lands 1024 below target.top().
        const QRectF place(target.left(), target.top() + (top - whole.y0) * yScale, width * xScale, bandRows * yScale);
        painter.drawImage(place, image);
    }
    return true;
}

}  // namespace pagora::pdf
