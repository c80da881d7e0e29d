#include "platform/pdf/mupdf_support.h"

#include <QFile>
#include <QFileInfo>

#include <mupdf/pdf.h>

#include <cmath>

namespace pagora::pdf::detail {

namespace {

void silent(void*, const char*) {}

bool looksLikePdf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return file.read(1024).contains("%PDF-");
}

}  // namespace

OpenedDocument::~OpenedDocument() {
    if (doc) fz_drop_document(ctx, doc);
    if (ctx) fz_drop_context(ctx);
}

OpenedDocument::OpenedDocument(OpenedDocument&& other) noexcept
    : ctx(std::exchange(other.ctx, nullptr)), doc(std::exchange(other.doc, nullptr)), error(other.error) {}

OpenedDocument& OpenedDocument::operator=(OpenedDocument&& other) noexcept {
    if (this != &other) {
        this->~OpenedDocument();
        ctx = std::exchange(other.ctx, nullptr);
        doc = std::exchange(other.doc, nullptr);
        error = other.error;
    }
    return *this;
}

OpenedDocument OpenedDocument::open(const QString& path, const QByteArray& password, size_t storeBytes) {
    OpenedDocument opened;
    if (!QFileInfo(path).isFile()) {
        opened.error = OpenError::fileMissing;
        return opened;
    }
    if (!looksLikePdf(path)) {
        opened.error = OpenError::notPdf;
        return opened;
    }
    // A context of its own: MuPDF's allocation lock would otherwise be shared by every thread.
    opened.ctx = fz_new_context(nullptr, nullptr, storeBytes);
    if (!opened.ctx) {
        opened.error = OpenError::damaged;
        return opened;
    }
    fz_register_document_handlers(opened.ctx);
    fz_set_warning_callback(opened.ctx, silent, nullptr);
    fz_set_error_callback(opened.ctx, silent, nullptr);

    const QByteArray localPath = QFile::encodeName(path);
    fz_context* ctx = opened.ctx;
    fz_document* doc = nullptr;
    int pages = 0;
    try {
        guarded(ctx, [&] {
            doc = fz_open_document(ctx, localPath.constData());
            if (!fz_needs_password(ctx, doc)) pages = fz_count_pages(ctx, doc);
        });
    } catch (const MuPdfError&) {
        if (doc) fz_drop_document(ctx, doc);
        opened.error = OpenError::damaged;
        return opened;
    }
    opened.doc = doc;
    if (fz_needs_password(ctx, doc)) {
        if (password.isEmpty()) {
            opened.error = OpenError::passwordRequired;
            return opened;
        }
        if (!fz_authenticate_password(ctx, doc, password.constData())) {
            opened.error = OpenError::wrongPassword;
            return opened;
        }
        try {
            guarded(ctx, [&] { pages = fz_count_pages(ctx, doc); });
        } catch (const MuPdfError&) {
            opened.error = OpenError::damaged;
            return opened;
        }
    }
    if (pages <= 0) opened.error = OpenError::damaged;
    return opened;
}

namespace {

// Appends the page objects below `node` to `out` in document order; returns the new count.
int collectPages(fz_context* ctx, pdf_obj* node, pdf_obj** out, int capacity, int count) {
    if (!node || count >= capacity || pdf_mark_obj(ctx, node)) return count;  // marked: a cycle
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    if (pdf_is_array(ctx, kids) && !pdf_name_eq(ctx, pdf_dict_get(ctx, node, PDF_NAME(Type)), PDF_NAME(Page))) {
        const int length = pdf_array_len(ctx, kids);
        for (int i = 0; i < length && count < capacity; ++i)
            count = collectPages(ctx, pdf_array_get(ctx, kids, i), out, capacity, count);
    } else {
        out[count++] = node;
    }
    pdf_unmark_obj(ctx, node);
    return count;
}

}  // namespace

QList<PageGeometry> readGeometry(fz_context* ctx, fz_document* doc) {
    pdf_document* pdf = pdf_specifics(ctx, doc);
    const int count = fz_count_pages(ctx, doc);
    std::vector<fz_rect> boxes(static_cast<size_t>(count));
    std::vector<fz_matrix> transforms(static_cast<size_t>(count));
    std::vector<int> rotations(static_cast<size_t>(count), 0);
    fz_rect* boxData = boxes.data();
    fz_matrix* transformData = transforms.data();
    int* rotationData = rotations.data();

    if (pdf) {
        std::vector<pdf_obj*> pageObjects(static_cast<size_t>(count), nullptr);
        pdf_obj** objectData = pageObjects.data();
        guarded(ctx, [&] {
            // One walk down the page tree finds every page object in order. (MuPDF's own page
            // tree map does the same but loses its page objects when dropped.)
            const int found = collectPages(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Pages"), objectData,
                                           count, 0);
            for (int i = 0; i < count; ++i) {
                // A damaged tree that the walk cannot follow: MuPDF's lookup copes with more.
                pdf_obj* page = found == count ? objectData[i] : pdf_lookup_page_obj(ctx, pdf, i);
                pdf_page_obj_transform(ctx, page, &boxData[i], &transformData[i]);
                int rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate)));
                rotate = ((rotate % 360) + 360) % 360;
                rotationData[i] = rotate - rotate % 90;
            }
        });
    } else {
        guarded(ctx, [&] {
            for (int i = 0; i < count; ++i) {
                fz_page* page = fz_load_page(ctx, doc, i);
                boxData[i] = fz_bound_page(ctx, page);
                transformData[i] = fz_identity;
                fz_drop_page(ctx, page);
            }
        });
    }

    QList<PageGeometry> geometry;
    geometry.reserve(count);
    for (int i = 0; i < count; ++i) {
        const fz_matrix& m = transforms[static_cast<size_t>(i)];
        const fz_rect bounds = fz_transform_rect(boxes[static_cast<size_t>(i)], m);
        // Page space starts at the page's top-left corner.
        const QTransform pdfToPage(m.a, m.b, m.c, m.d, m.e - bounds.x0, m.f - bounds.y0);
        geometry.append(PageGeometry(QSizeF(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0),
                                     rotations[static_cast<size_t>(i)], pdfToPage));
    }
    return geometry;
}

namespace {

void appendCodePoint(ExtractedText& out, int c, const fz_rect& box, bool withBoxes) {
    const char32_t codePoint = c > 0 && c <= 0x10FFFF ? static_cast<char32_t>(c) : U'\uFFFD';
    int units = 1;
    if (QChar::requiresSurrogates(codePoint)) {
        out.text += QChar(QChar::highSurrogate(codePoint));
        out.text += QChar(QChar::lowSurrogate(codePoint));
        units = 2;
    } else {
        out.text += QChar(static_cast<char16_t>(codePoint));
    }
    if (!withBoxes) return;
    for (int i = 0; i < units; ++i) out.boxes.push_back({box.x0, box.y0, box.x1, box.y1});
}

void appendBreak(ExtractedText& out, bool withBoxes) {
    out.text += QLatin1Char('\n');
    if (withBoxes) out.boxes.push_back({0, 0, 0, 0});
}

}  // namespace

ExtractedText extractText(fz_context* ctx, fz_document* doc, int pageIndex, bool withBoxes) {
    fz_stext_page* stext = nullptr;
    fz_page* page = nullptr;
    try {
        guarded(ctx, [&] {
            page = fz_load_page(ctx, doc, pageIndex);
            fz_stext_options options{};
            options.flags = 0;  // fixed: character indices stored with markers depend on it
            stext = fz_new_stext_page_from_page(ctx, page, &options);
        });
    } catch (const MuPdfError&) {
        fz_drop_page(ctx, page);
        throw;
    }
    // Both handles are owned from here; nothing below calls into MuPDF in a way that can throw.
    ExtractedText out;
    out.text.reserve(4096);
    if (withBoxes) out.boxes.reserve(4096);
    bool firstLine = true;
    for (fz_stext_block* block = stext ? stext->first_block : nullptr; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            if (!firstLine) appendBreak(out, withBoxes);
            firstLine = false;
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next)
                appendCodePoint(out, ch->c, fz_rect_from_quad(ch->quad), withBoxes);
        }
    }
    fz_drop_stext_page(ctx, stext);
    fz_drop_page(ctx, page);
    return out;
}

}  // namespace pagora::pdf::detail
