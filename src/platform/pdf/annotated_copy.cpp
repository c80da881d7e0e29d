#include "platform/pdf/annotated_copy.h"

#include "platform/pdf/mupdf_support.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMap>
#include <QPolygonF>
#include <QRectF>
#include <QSet>
#include <QTemporaryFile>

#include <mupdf/pdf.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace pagora::pdf {

using detail::guarded;
using detail::guardedValue;
using detail::MuPdfError;
using detail::pdfNumber;
using Kind = AnnotationMark::Kind;

namespace {

// The PDF at `path` opened into `opened`; null, with the reason for the user in `error`, when it
// cannot be opened or is no PDF.
pdf_document* openMarkedPdf(const QString& path, const QByteArray& password, size_t storeBytes,
                            detail::OpenedDocument& opened, QString& error) {
    opened = detail::OpenedDocument::open(path, password, storeBytes);
    if (opened.error != OpenError::none) {
        error = openErrorMessage(opened.error);
        return nullptr;
    }
    pdf_document* doc = pdf_specifics(opened.ctx, opened.doc);
    if (!doc) error = openErrorMessage(OpenError::notPdf);
    return doc;
}

// Whether two paths name the same file (also through links), or the same path when neither exists.
bool sameFile(const QString& a, const QString& b) {
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists()) return first.canonicalFilePath() == second.canonicalFilePath();
    return first.absoluteFilePath() == second.absoluteFilePath();
}

// The copy is written to a temporary file beside the target and renamed over it only once
// everything is on disk.
struct SaveTarget {
    QFile* file = nullptr;
    int error = 0;  // errno of the failed write
};

void writeToTarget(fz_context* ctx, void* state, const void* data, size_t size) {
    auto* target = static_cast<SaveTarget*>(state);
    errno = 0;
    if (target->file->write(static_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
        target->error = errno ? errno : EIO;
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot write the file");
    }
}

int64_t tellTarget(fz_context*, void* state) { return static_cast<SaveTarget*>(state)->file->pos(); }

void seekTarget(fz_context* ctx, void* state, int64_t offset, int whence) {
    QFile* file = static_cast<SaveTarget*>(state)->file;
    const qint64 base = whence == SEEK_END ? file->size() : whence == SEEK_CUR ? file->pos() : 0;
    if (!file->seek(base + offset)) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek in the file");
}

void truncateTarget(fz_context* ctx, void* state) {
    QFile* file = static_cast<SaveTarget*>(state)->file;
    if (!file->resize(file->pos())) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot truncate the file");
}

// An update appended to the file reads what is already there.
fz_stream* readTarget(fz_context* ctx, void* state) {
    return fz_open_file(ctx, QFile::encodeName(static_cast<SaveTarget*>(state)->file->fileName()).constData());
}

QString writeFailure(int error, const QString& detail) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QCoreApplication::translate("pagora::pdf::AnnotatedCopy", "磁盘空间不足，文件未保存");
    case EACCES:
    case EPERM:
    case EROFS:
        return QCoreApplication::translate("pagora::pdf::AnnotatedCopy", "没有写入该文件夹的权限，文件未保存");
    default:
        return QCoreApplication::translate("pagora::pdf::AnnotatedCopy", "无法写入文件（%1），文件未保存").arg(detail);
    }
}

// A mark's own rendering is kept when MuPDF's would differ from what the reader shows: dashed and
// dotted underlines, and filled shapes whose fill and outline differ in opacity.
struct Appearance {
    QByteArray content;
    QRectF bbox;  // PDF page space
    std::optional<double> strokeAlpha;
    std::optional<double> fillAlpha;
    // How far the bbox lies outside a square's or circle's outline (its /RD), so that the shape
    // itself can be told from the rectangle.
    double shapeMargin = 0;
};

// A free text's box is roomier than the reader's text: viewers lay it out in fonts of their own,
// with a margin, and no line should wrap. textSizeIn undoes it.
QSizeF textBoxSize(QSizeF textSize, double fontSize) {
    return {textSize.width() * 1.3 + fontSize, textSize.height() + fontSize * 0.6};
}

QSizeF textSizeIn(QSizeF box, double fontSize) {
    return {std::max(0.0, (box.width() - fontSize) / 1.3), std::max(0.0, box.height() - fontSize * 0.6)};
}

// MuPDF draws a sticky note's icon this many points square, centred in the rectangle it is given:
// a rectangle of this size stays where it is put.
constexpr double noteIconSize = 18;

void toRgb(quint32 argb, float out[3]) {
    out[0] = ((argb >> 16) & 0xFF) / 255.0f;
    out[1] = ((argb >> 8) & 0xFF) / 255.0f;
    out[2] = (argb & 0xFF) / 255.0f;
}

QByteArray rgb(quint32 argb) {
    float c[3];
    toRgb(argb, c);
    return pdfNumber(c[0]) + ' ' + pdfNumber(c[1]) + ' ' + pdfNumber(c[2]);
}

double alphaOf(quint32 argb) { return (argb >> 24) / 255.0; }

QRectF boundsOf(const QList<QPointF>& points) { return QPolygonF(points).boundingRect(); }

// The closed outline of a square, circle or polygon in PDF page space, as content operators.
QByteArray outlinePath(Kind kind, const QList<QPointF>& points) {
    QByteArray path;
    if (kind == Kind::square) {
        const QRectF r = boundsOf(points);
        return pdfNumber(r.left()) + ' ' + pdfNumber(r.top()) + ' ' + pdfNumber(r.width()) + ' ' + pdfNumber(r.height()) + " re\n";
    }
    if (kind == Kind::circle) {
        const QRectF r = boundsOf(points);
        const double k = 0.5523, cx = r.center().x(), cy = r.center().y(), rx = r.width() / 2, ry = r.height() / 2;
        auto point = [](double x, double y) { return pdfNumber(x) + ' ' + pdfNumber(y) + ' '; };
        path += point(cx + rx, cy) + "m\n";
        path += point(cx + rx, cy + k * ry) + point(cx + k * rx, cy + ry) + point(cx, cy + ry) + "c\n";
        path += point(cx - k * rx, cy + ry) + point(cx - rx, cy + k * ry) + point(cx - rx, cy) + "c\n";
        path += point(cx - rx, cy - k * ry) + point(cx - k * rx, cy - ry) + point(cx, cy - ry) + "c\n";
        path += point(cx + k * rx, cy - ry) + point(cx + rx, cy - k * ry) + point(cx + rx, cy) + "c\nh\n";
        return path;
    }
    for (qsizetype i = 0; i < points.size(); ++i)
        path += pdfNumber(points[i].x()) + ' ' + pdfNumber(points[i].y()) + (i == 0 ? " m\n" : " l\n");
    return path + "h\n";
}

Appearance shapeAppearance(const AnnotationMark& mark, const QList<QPointF>& pdfPoints) {
    Appearance ap;
    const QByteArray path = outlinePath(mark.kind, pdfPoints);
    ap.fillAlpha = alphaOf(*mark.fill);
    ap.strokeAlpha = alphaOf(mark.color);
    ap.content = "q /Fill gs " + rgb(*mark.fill) + " rg\n" + path + "f\nQ\n";
    if (mark.width > 0)
        ap.content += "q /Stroke gs " + rgb(mark.color) + " RG " + pdfNumber(mark.width) + " w 1 J 1 j\n" + path + "S\nQ\n";
    const double margin = mark.width / 2 + 1;
    ap.bbox = boundsOf(pdfPoints).adjusted(-margin, -margin, margin, margin);
    if (mark.kind != Kind::polygon) ap.shapeMargin = margin - mark.width / 2;
    return ap;
}

// Dashes of 5 with gaps of 5, or dots of 2 every 4, along the bottom of every line.
Appearance underlineAppearance(const AnnotationMark& mark, const QList<QRectF>& lines) {
    Appearance ap;
    ap.strokeAlpha = alphaOf(mark.color);
    const bool dotted = mark.dash == AnnotationMark::Dash::dotted;
    const double width = dotted ? 2.0 : mark.width;
    ap.content = "q /Stroke gs " + rgb(mark.color) + " RG " + pdfNumber(width) + " w " +
                 (dotted ? QByteArray("1 J [0 4] 0 d\n") : QByteArray("0 J [5 5] 0 d\n"));
    QRectF bbox;
    for (const QRectF& line : lines) {
        ap.content += pdfNumber(line.left()) + ' ' + pdfNumber(line.top()) + " m " + pdfNumber(line.right()) + ' ' + pdfNumber(line.top()) + " l S\n";
        bbox |= line;
    }
    ap.content += "Q\n";
    ap.bbox = bbox.adjusted(-width - 1, -width - 1, width + 1, width + 1);
    return ap;
}

// Puts the appearance in place of the one MuPDF made, with the rectangle it covers.
void setAppearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot, const Appearance& ap) {
    const fz_rect bbox = fz_make_rect(ap.bbox.left(), ap.bbox.top(), ap.bbox.right(), ap.bbox.bottom());
    fz_buffer* buffer = nullptr;
    pdf_obj* resources = nullptr;
    pdf_obj* xobject = nullptr;
    fz_var(buffer);
    fz_var(resources);
    fz_var(xobject);
    fz_try(ctx) {
        buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(ap.content.constData()),
                                                static_cast<size_t>(ap.content.size()));
        resources = pdf_new_dict(ctx, doc, 1);
        pdf_obj* states = pdf_dict_put_dict(ctx, resources, PDF_NAME(ExtGState), 2);
        if (ap.strokeAlpha) {
            pdf_obj* stroke = pdf_dict_puts_dict(ctx, states, "Stroke", 2);
            pdf_dict_put_real(ctx, stroke, PDF_NAME(CA), *ap.strokeAlpha);
            pdf_dict_put_real(ctx, stroke, PDF_NAME(ca), *ap.strokeAlpha);
        }
        if (ap.fillAlpha) {
            pdf_obj* fill = pdf_dict_puts_dict(ctx, states, "Fill", 2);
            pdf_dict_put_real(ctx, fill, PDF_NAME(CA), *ap.fillAlpha);
            pdf_dict_put_real(ctx, fill, PDF_NAME(ca), *ap.fillAlpha);
        }
        xobject = pdf_new_xobject(ctx, doc, bbox, fz_identity, resources, buffer);
        pdf_obj* obj = pdf_annot_obj(ctx, annot);
        pdf_obj* dict = pdf_dict_put_dict(ctx, obj, PDF_NAME(AP), 1);
        pdf_dict_put(ctx, dict, PDF_NAME(N), xobject);
        pdf_dict_put_rect(ctx, obj, PDF_NAME(Rect), bbox);
        if (ap.shapeMargin > 0) {
            pdf_obj* differences = pdf_new_array(ctx, doc, 4);
            pdf_dict_puts_drop(ctx, obj, "RD", differences);
            for (int i = 0; i < 4; ++i) pdf_array_push_real(ctx, differences, ap.shapeMargin);
        }
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, buffer);
        pdf_drop_obj(ctx, resources);
        pdf_drop_obj(ctx, xobject);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

// A page's text lines as boxes of characters in PDF page space.
using TextLines = std::vector<std::vector<QRectF>>;

TextLines readLines(fz_context* ctx, fz_document* doc, int index) {
    TextLines out;
    fz_page* page = nullptr;
    fz_stext_page* text = nullptr;
    fz_matrix pdfToFitz = fz_identity;
    try {
        guarded(ctx, [&] {
            // This document is never saved: the page's annotations are dropped before loading it (see
            // loadWithoutAnnotations).
            if (pdf_document* pdf = pdf_specifics(ctx, doc))
                pdf_dict_del(ctx, pdf_lookup_page_obj(ctx, pdf, index), PDF_NAME(Annots));
            page = fz_load_page(ctx, doc, index);
            if (pdf_page* pdfPage = pdf_page_from_fz_page(ctx, page)) pdf_page_transform(ctx, pdfPage, nullptr, &pdfToFitz);
            fz_stext_options options{};
            text = fz_new_stext_page_from_page(ctx, page, &options);
        });
    } catch (const MuPdfError&) {
        // Text that cannot be read: the markers keep their boxes.
    }
    const fz_matrix fitzToPdf = fz_invert_matrix(pdfToFitz);
    for (fz_stext_block* block = text ? text->first_block : nullptr; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            std::vector<QRectF> boxes;
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                const fz_rect r = fz_transform_rect(fz_rect_from_quad(ch->quad), fitzToPdf);
                if (r.x1 > r.x0 && r.y1 > r.y0) boxes.emplace_back(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1));
            }
            if (!boxes.empty()) out.push_back(std::move(boxes));
        }
    }
    fz_drop_stext_page(ctx, text);
    fz_drop_page(ctx, page);
    return out;
}

// Reads the text of the pages with markups on a thread of its own, with a document of its own, a
// page ahead of the one adding the marks: reading text costs as much as everything else together.
class LineReader {
public:
    LineReader(const QString& path, const QByteArray& password, std::vector<int> pages)
        : _pages(std::move(pages)), _thread([this, path, password] { run(path, password); }) {}
    ~LineReader() {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _thread.join();
    }

    // The lines of page `index` (0-based), waiting for them; none when they could not be read.
    TextLines take(int index) {
        std::unique_lock lock(_mutex);
        _ready.wait(lock, [&] { return _done || _lines.count(index) > 0; });
        const auto it = _lines.find(index);
        if (it == _lines.end()) return {};
        TextLines lines = std::move(it->second);
        _lines.erase(it);
        return lines;
    }

private:
    void run(const QString& path, const QByteArray& password) {
        detail::OpenedDocument opened = detail::OpenedDocument::open(path, password, FZ_STORE_DEFAULT / 4);
        for (const int index : _pages) {
            {
                std::lock_guard lock(_mutex);
                if (_stop || !opened.doc || opened.error != OpenError::none) break;
            }
            TextLines lines = readLines(opened.ctx, opened.doc, index);
            std::lock_guard lock(_mutex);
            _lines[index] = std::move(lines);
            _ready.notify_all();
        }
        std::lock_guard lock(_mutex);
        _done = true;
        _ready.notify_all();
    }

    std::vector<int> _pages;
    std::mutex _mutex;
    std::condition_variable _ready;
    std::map<int, TextLines> _lines;
    bool _stop = false;
    bool _done = false;
    std::thread _thread;  // last: it starts once everything above is made
};

// The marked text line by line: the characters of each line whose middle lies in the marker's box.
// Without text there (a scan), the box itself.
QList<QRectF> markedLines(const QRectF& box, const TextLines& text) {
    QList<QRectF> lines;
    const QRectF area = box.adjusted(-0.5, -0.5, 0.5, 0.5);
    for (const std::vector<QRectF>& line : text) {
        QRectF covered;
        for (const QRectF& ch : line)
            if (area.contains(ch.center())) covered |= ch;
        if (covered.isEmpty()) continue;
        // Characters of one visual line can come in several MuPDF lines (a change of font).
        bool merged = false;
        for (QRectF& known : lines) {
            const double overlap = std::min(known.bottom(), covered.bottom()) - std::max(known.top(), covered.top());
            if (overlap > 0.5 * std::min(known.height(), covered.height())) {
                known |= covered;
                merged = true;
                break;
            }
        }
        if (!merged) lines.append(covered);
    }
    if (lines.isEmpty()) lines.append(box);
    return lines;
}

fz_point toFitz(QPointF p, const fz_matrix& pdfToFitz) {
    return fz_transform_point(fz_make_point(static_cast<float>(p.x()), static_cast<float>(p.y())), pdfToFitz);
}

// A line box in PDF page space as a quad: upper corners first, as the text reads.
fz_quad quadOf(const QRectF& line, const fz_matrix& pdfToFitz) {
    fz_quad q;
    q.ul = toFitz(QPointF(line.left(), line.bottom()), pdfToFitz);
    q.ur = toFitz(QPointF(line.right(), line.bottom()), pdfToFitz);
    q.ll = toFitz(QPointF(line.left(), line.top()), pdfToFitz);
    q.lr = toFitz(QPointF(line.right(), line.top()), pdfToFitz);
    return q;
}

enum pdf_annot_type annotType(const AnnotationMark& mark) {
    switch (mark.kind) {
    case Kind::highlight: return PDF_ANNOT_HIGHLIGHT;
    case Kind::underline: return PDF_ANNOT_UNDERLINE;
    case Kind::squiggly: return PDF_ANNOT_SQUIGGLY;
    case Kind::strikeOut: return PDF_ANNOT_STRIKE_OUT;
    case Kind::ink: return PDF_ANNOT_INK;
    case Kind::square: return PDF_ANNOT_SQUARE;
    case Kind::circle: return PDF_ANNOT_CIRCLE;
    case Kind::line:
    case Kind::arrow: return PDF_ANNOT_LINE;
    case Kind::polygon: return PDF_ANNOT_POLYGON;
    case Kind::freeText: return PDF_ANNOT_FREE_TEXT;
    case Kind::note: return PDF_ANNOT_TEXT;
    }
    return PDF_ANNOT_INK;
}

bool isMarkup(Kind kind) {
    return kind == Kind::highlight || kind == Kind::underline || kind == Kind::squiggly || kind == Kind::strikeOut;
}

// Everything one mark needs, prepared before MuPDF is called (its errors unwind with longjmp).
struct Prepared {
    std::vector<fz_point> points;  // fitz page space
    std::vector<fz_quad> quads;
    fz_rect rect{};
    float color[3]{};
    float fill[3]{};
    bool hasFill = false;
    float opacity = 1;
    QByteArray text;
    QByteArray comment;
    bool chinese = false;
    std::optional<Appearance> appearance;
};

void addMark(fz_context* ctx, pdf_document* doc, pdf_page* page, const AnnotationMark& mark, const Prepared& p) {
    guarded(ctx, [&] {
        pdf_annot* annot = pdf_create_annot(ctx, page, annotType(mark));
        fz_try(ctx) {
            // A text box's /C would be its background: its colour is the text's, set below.
            if (mark.kind != Kind::freeText) pdf_set_annot_color(ctx, annot, 3, p.color);
            pdf_set_annot_opacity(ctx, annot, p.opacity);
            if (mark.kind != Kind::freeText && !p.comment.isEmpty())
                pdf_set_annot_contents(ctx, annot, p.comment.constData());
            switch (mark.kind) {
            case Kind::highlight:
            case Kind::underline:
            case Kind::squiggly:
            case Kind::strikeOut:
                pdf_set_annot_quad_points(ctx, annot, static_cast<int>(p.quads.size()), p.quads.data());
                break;
            case Kind::ink: {
                const int count = static_cast<int>(p.points.size());
                pdf_set_annot_border(ctx, annot, static_cast<float>(mark.width));
                pdf_set_annot_ink_list(ctx, annot, 1, &count, p.points.data());
                break;
            }
            case Kind::square:
            case Kind::circle:
                pdf_set_annot_border(ctx, annot, static_cast<float>(mark.width));
                pdf_set_annot_rect(ctx, annot, p.rect);
                if (p.hasFill) pdf_set_annot_interior_color(ctx, annot, 3, p.fill);
                break;
            case Kind::line:
            case Kind::arrow:
                pdf_set_annot_border(ctx, annot, static_cast<float>(mark.width));
                pdf_set_annot_line(ctx, annot, p.points[0], p.points[1]);
                pdf_set_annot_line_ending_styles(ctx, annot, PDF_ANNOT_LE_NONE,
                                                 mark.kind == Kind::arrow ? PDF_ANNOT_LE_OPEN_ARROW : PDF_ANNOT_LE_NONE);
                break;
            case Kind::polygon:
                pdf_set_annot_border(ctx, annot, static_cast<float>(mark.width));
                pdf_set_annot_vertices(ctx, annot, static_cast<int>(p.points.size()), p.points.data());
                if (p.hasFill) pdf_set_annot_interior_color(ctx, annot, 3, p.fill);
                break;
            case Kind::freeText:
                pdf_set_annot_rect(ctx, annot, p.rect);
                pdf_set_annot_contents(ctx, annot, p.text.constData());
                // Chinese text is then set in a Chinese font, not a Japanese one.
                if (p.chinese) pdf_set_annot_language(ctx, annot, FZ_LANG_zh_Hans);
                pdf_set_annot_default_appearance(ctx, annot, "Helv", static_cast<float>(mark.fontSize), 3, p.color);
                pdf_set_annot_border(ctx, annot, 0);
                break;
            case Kind::note:
                pdf_set_annot_rect(ctx, annot, p.rect);
                // MuPDF opens a new note's pop-up by the corner of the page where it first puts the
                // icon: it belongs beside the icon.
                pdf_set_annot_popup(ctx, annot, fz_make_rect(p.rect.x1, p.rect.y0, p.rect.x1 + 200, p.rect.y0 + 100));
                break;
            }
            pdf_update_annot(ctx, annot);
            if (p.appearance) setAppearance(ctx, doc, annot, *p.appearance);
        }
        fz_always(ctx) pdf_drop_annot(ctx, annot);
        fz_catch(ctx) fz_rethrow(ctx);
    });
}

// Loads a page with its own annotations set aside (`kept`): MuPDF would otherwise resolve every
// link on it, and in a long book with named destinations that means reading much of the file,
// all for nothing here.
pdf_page* loadWithoutAnnotations(fz_context* ctx, pdf_document* doc, int index, pdf_obj** kept) {
    pdf_page* page = nullptr;
    try {
        guarded(ctx, [&] {
            pdf_obj* object = pdf_lookup_page_obj(ctx, doc, index);
            *kept = pdf_keep_obj(ctx, pdf_dict_get(ctx, object, PDF_NAME(Annots)));
            if (*kept) pdf_dict_del(ctx, object, PDF_NAME(Annots));
            page = pdf_load_page(ctx, doc, index);
        });
    } catch (...) {
        pdf_drop_obj(ctx, *kept);
        *kept = nullptr;
        throw;
    }
    return page;
}

// The page's own annotations back in place, the new ones after them (drawn on top).
void putBackAnnotations(fz_context* ctx, pdf_page* page, pdf_obj* kept) {
    if (!kept) return;
    pdf_obj* added = nullptr;
    try {
        guarded(ctx, [&] {
            added = pdf_keep_obj(ctx, pdf_dict_get(ctx, page->obj, PDF_NAME(Annots)));
            pdf_obj* existing = pdf_resolve_indirect(ctx, kept);
            const int count = pdf_array_len(ctx, existing) + pdf_array_len(ctx, added);
            pdf_obj* all = pdf_dict_put_array(ctx, page->obj, PDF_NAME(Annots), count);
            for (int i = 0; i < pdf_array_len(ctx, existing); ++i) pdf_array_push(ctx, all, pdf_array_get(ctx, existing, i));
            for (int i = 0; i < pdf_array_len(ctx, added); ++i) pdf_array_push(ctx, all, pdf_array_get(ctx, added, i));
        });
    } catch (...) {
        pdf_drop_obj(ctx, added);
        throw;
    }
    pdf_drop_obj(ctx, added);
}

// Takes the annotations readAnnotations would read off every page (see SourceAnnotations). Throws
// MuPdfError.
void leaveOutReadable(fz_context* ctx, pdf_document* doc);

}  // namespace

AnnotatedCopyResult writeAnnotatedCopy(const QString& source, const QString& target, const QList<AnnotationMark>& marks,
                                       const QByteArray& password, const AnnotatedCopyProgress& progress,
                                       SourceAnnotations existing) {
    AnnotatedCopyResult result;
    if (sameFile(source, target)) {
        result.error =
            QCoreApplication::translate("pagora::pdf::AnnotatedCopy", "不能覆盖原文件，请换一个文件名或位置");
        return result;
    }
    detail::FileStamp before;
    detail::checkFile(source, &before);
    detail::OpenedDocument opened;
    pdf_document* doc = openMarkedPdf(source, password, FZ_STORE_DEFAULT, opened, result.error);
    if (!doc) return result;
    fz_context* ctx = opened.ctx;

    QMap<int, QList<const AnnotationMark*>> byPage;
    for (const AnnotationMark& mark : marks) byPage[mark.pageNumber].append(&mark);
    const int total = static_cast<int>(byPage.size()) + 1;
    std::vector<int> markupPages;
    for (auto it = byPage.cbegin(); it != byPage.cend(); ++it)
        if (std::any_of(it.value().begin(), it.value().end(), [](const AnnotationMark* m) {
                return isMarkup(m->kind) && m->lines.isEmpty();
            }))
            markupPages.push_back(it.key() - 1);
    std::optional<LineReader> lineReader;
    if (!markupPages.empty()) lineReader.emplace(source, password, std::move(markupPages));
    int done = 0;
    try {
        // Left out first, so that the pages with marks put back only what is kept.
        if (existing == SourceAnnotations::replaceReadable) leaveOutReadable(ctx, doc);
        // Only the pages with marks are looked at: a long book's page tree is never walked whole
        // (unless the source's own annotations are left out).
        const int pageCount = guardedValue<int>(ctx, [&] { return pdf_count_pages(ctx, doc); });
        for (auto it = byPage.cbegin(); it != byPage.cend(); ++it) {
            const int index = it.key() - 1;
            if (index >= 0 && index < pageCount) {
                pdf_obj* kept = nullptr;
                pdf_page* page = loadWithoutAnnotations(ctx, doc, index, &kept);
                try {
                    fz_matrix pdfToFitz = fz_identity;
                    guarded(ctx, [&] { pdf_page_transform(ctx, page, nullptr, &pdfToFitz); });
                    const PageGeometry pageGeometry = detail::pageObjectGeometry(ctx, page->obj);
                    std::optional<TextLines> text;
                    for (const AnnotationMark* mark : it.value()) {
                        if (mark->points.isEmpty()) continue;
                        QList<QPointF> pdfPoints;
                        pdfPoints.reserve(mark->points.size());
                        for (const QPointF& point : mark->points)
                            pdfPoints.append(mark->space == AnnotationMark::Space::pdf ? point
                                                                                      : pageGeometry.pageToPdf(point));
                        Prepared prepared;
                        toRgb(mark->color, prepared.color);
                        prepared.comment = mark->comment.toUtf8();
                        prepared.opacity = static_cast<float>(alphaOf(mark->color));
                        if (mark->fill && alphaOf(*mark->fill) > 0) {
                            prepared.hasFill = true;
                            toRgb(*mark->fill, prepared.fill);
                            // A program that draws the shape anew from its dictionary uses one
                            // opacity for all of it: that of the fill, if it is the lighter, so
                            // that the text under a translucent fill stays readable there too. Our
                            // own appearance keeps the outline's and the fill's each.
                            prepared.opacity = std::min(prepared.opacity, static_cast<float>(alphaOf(*mark->fill)));
                        }
                        for (const QPointF& point : std::as_const(pdfPoints)) prepared.points.push_back(toFitz(point, pdfToFitz));
                        const QRectF box = boundsOf(pdfPoints);
                        if (isMarkup(mark->kind)) {
                            if (pdfPoints.size() < 2) continue;
                            // Line boxes given with the mark are the reader's own: the copy marks
                            // exactly what the reader shows. A single box is split over the text.
                            QList<QRectF> lines;
                            for (const QRectF& line : mark->lines) lines << line.normalized();
                            if (lines.isEmpty()) {
                                if (!text) text = lineReader->take(index);
                                lines = markedLines(box, *text);
                            }
                            for (const QRectF& line : lines) prepared.quads.push_back(quadOf(line, pdfToFitz));
                            if (mark->kind == Kind::underline && mark->dash != AnnotationMark::Dash::solid)
                                prepared.appearance = underlineAppearance(*mark, lines);
                        } else if (mark->kind == Kind::ink || mark->kind == Kind::line || mark->kind == Kind::arrow ||
                                   mark->kind == Kind::polygon || mark->kind == Kind::square ||
                                   mark->kind == Kind::circle) {
                            if (pdfPoints.size() < 2) continue;
                            if (mark->kind == Kind::square || mark->kind == Kind::circle) {
                                // The outline is drawn on the shape's edge: half of it lies outside.
                                const double half = mark->width / 2;
                                prepared.rect = fz_transform_rect(fz_make_rect(box.left() - half, box.top() - half,
                                                                               box.right() + half, box.bottom() + half),
                                                                  pdfToFitz);
                            }
                            const bool closed = mark->kind == Kind::square || mark->kind == Kind::circle ||
                                                mark->kind == Kind::polygon;
                            if (closed && prepared.hasFill && alphaOf(*mark->fill) != alphaOf(mark->color))
                                prepared.appearance = shapeAppearance(*mark, pdfPoints);
                        } else if (mark->kind == Kind::freeText) {
                            if (mark->text.isEmpty()) continue;
                            const QSizeF room = textBoxSize(mark->textSize, mark->fontSize);
                            // In PDF page space y grows upwards: the top-left corner is the box's highest.
                            const QPointF corner = pdfPoints.first();
                            const QRectF pdfRect = mark->space == AnnotationMark::Space::page
                                                       ? pageGeometry.pageToPdf(QRectF(mark->points.first(), room))
                                                       : QRectF(QPointF(corner.x(), corner.y() - room.height()), room);
                            prepared.rect = fz_transform_rect(
                                fz_make_rect(pdfRect.left(), pdfRect.top(), pdfRect.right(), pdfRect.bottom()), pdfToFitz);
                            prepared.text = mark->text.toUtf8();
                            prepared.chinese = std::any_of(mark->text.begin(), mark->text.end(), [](QChar c) {
                                return c.script() == QChar::Script_Han;
                            });
                        } else if (mark->kind == Kind::note) {
                            const QPointF corner = pdfPoints.first();
                            prepared.rect = fz_transform_rect(fz_make_rect(corner.x(), corner.y() - noteIconSize,
                                                                           corner.x() + noteIconSize, corner.y()),
                                                              pdfToFitz);
                        }
                        addMark(ctx, doc, page, *mark, prepared);
                    }
                    putBackAnnotations(ctx, page, kept);
                } catch (...) {
                    fz_drop_page(ctx, &page->super);
                    pdf_drop_obj(ctx, kept);
                    throw;
                }
                fz_drop_page(ctx, &page->super);
                pdf_drop_obj(ctx, kept);
            }
            if (progress) progress(++done, total);
        }
    } catch (const MuPdfError& error) {
        result.error = QCoreApplication::translate("pagora::pdf::AnnotatedCopy", "无法添加注释（%1）")
                           .arg(QString::fromUtf8(error.what()));
        return result;
    }

    const QFileInfo targetInfo(target);
    QTemporaryFile file(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() + QStringLiteral(".XXXXXX"));
    if (!file.open()) {
        result.error = writeFailure(errno, file.errorString());
        return result;
    }
    SaveTarget state{&file};
    // The additions are appended to a copy of the original's own bytes (MuPDF copies them), as PDF
    // editors save: the book stays byte for byte what it was (signatures stay valid) and little is
    // written. A file that needed repair is written anew.
    const bool append = guardedValue<int>(ctx, [&] { return pdf_can_be_saved_incrementally(ctx, doc); }) != 0;
    fz_output* out = nullptr;
    try {
        guarded(ctx, [&] {
            out = fz_new_output(ctx, 1 << 16, &state, writeToTarget, nullptr, nullptr);
            out->tell = tellTarget;
            out->seek = seekTarget;
            out->as_stream = readTarget;
            out->truncate = truncateTarget;
            pdf_write_options options = pdf_default_write_options;
            options.do_incremental = append;
            pdf_write_document(ctx, doc, out, &options);
            fz_close_output(ctx, out);
        });
    } catch (const MuPdfError& error) {
        if (out) fz_drop_output(ctx, out);
        result.error = state.error
                           ? writeFailure(state.error, file.errorString())
                           : QCoreApplication::translate("pagora::pdf::AnnotatedCopy", "无法写入文件（%1），文件未保存")
                                 .arg(QString::fromUtf8(error.what()));
        return result;
    }
    fz_drop_output(ctx, out);
    errno = 0;
    if (!file.flush() || ::fsync(file.handle()) != 0) {
        result.error = writeFailure(errno, file.errorString());
        return result;
    }
    // The bytes copied must be the ones MuPDF read: a file rewritten meanwhile would not match.
    detail::FileStamp after;
    if (append && (detail::checkFile(source, &after) != OpenError::none || after.key() != before.key())) {
        result.error = QCoreApplication::translate("pagora::pdf::AnnotatedCopy", "原文件在导出时被修改，请重试");
        return result;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        result.error = writeFailure(errno, QString::fromLocal8Bit(std::strerror(errno)));
        return result;
    }
    file.setAutoRemove(false);
    if (progress) progress(total, total);
    result.written = true;
    return result;
}

namespace {

// A file can name one long path many times over, at little cost to its size: reading stops after
// this many points.
constexpr qsizetype maxReadPoints = qsizetype(1) << 22;

struct AnnotationReading {
    ReadAnnotations result;
    qsizetype budget = maxReadPoints;  // points still to be read
};

pdf_obj* entryOf(fz_context* ctx, pdf_obj* dict, pdf_obj* key) {
    return guardedValue<pdf_obj*>(ctx, [&] { return pdf_dict_get(ctx, dict, key); });
}

// The numbers of a PDF array; none when it is not an array of finite numbers, or longer than `limit`.
std::optional<std::vector<double>> numbersOf(fz_context* ctx, pdf_obj* array, qsizetype limit) {
    const int count = guardedValue<int>(ctx, [&] { return pdf_is_array(ctx, array) ? pdf_array_len(ctx, array) : -1; });
    if (count < 0 || count > limit) return std::nullopt;
    std::vector<double> values(static_cast<size_t>(count));
    bool numbers = true;
    guarded(ctx, [&] {
        for (int i = 0; i < count && numbers; ++i) {
            pdf_obj* item = pdf_array_get(ctx, array, i);
            numbers = pdf_is_number(ctx, item);
            values[static_cast<size_t>(i)] = pdf_to_real(ctx, item);
        }
    });
    const bool finite = std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
    if (!numbers || !finite) return std::nullopt;
    return values;
}

std::optional<QRectF> rectOf(const std::optional<std::vector<double>>& v) {
    if (!v || v->size() != 4) return std::nullopt;
    const std::vector<double>& r = *v;
    return QRectF(QPointF(r[0], r[1]), QPointF(r[2], r[3])).normalized();
}

// Grey, RGB or CMYK components as ARGB; none for any other count (an empty /C: no colour).
std::optional<quint32> argbOf(const std::optional<std::vector<double>>& components, double alpha) {
    if (!components) return std::nullopt;
    const std::vector<double>& c = *components;
    double r = 0, g = 0, b = 0;
    switch (c.size()) {
    case 1: r = g = b = c[0]; break;
    case 3: r = c[0], g = c[1], b = c[2]; break;
    case 4: r = (1 - c[0]) * (1 - c[3]), g = (1 - c[1]) * (1 - c[3]), b = (1 - c[2]) * (1 - c[3]); break;
    default: return std::nullopt;
    }
    const auto byte = [](double v) { return static_cast<quint32>(std::clamp(std::lround(v * 255), 0L, 255L)); };
    return byte(alpha) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// The box a square, circle or free text is drawn in: the rectangle less its /RD.
QRectF innerRect(fz_context* ctx, pdf_obj* annot, const QRectF& rect) {
    const auto rd = numbersOf(ctx, guardedValue<pdf_obj*>(ctx, [&] { return pdf_dict_gets(ctx, annot, "RD"); }), 4);
    if (!rd || rd->size() != 4 || std::any_of(rd->begin(), rd->end(), [](double v) { return v < 0; })) return rect;
    const QRectF inner = rect.adjusted((*rd)[0], (*rd)[1], -(*rd)[2], -(*rd)[3]);
    return inner.width() >= 0 && inner.height() >= 0 ? inner : rect;
}

std::optional<Kind> kindOfSubtype(const QByteArray& subtype) {
    static const std::map<QByteArray, Kind> kinds = {
        {"Highlight", Kind::highlight}, {"Underline", Kind::underline}, {"Squiggly", Kind::squiggly},
        {"StrikeOut", Kind::strikeOut}, {"Ink", Kind::ink},
        // A polyline is an open path with no inside, as a stroke of the pen is; a polygon would
        // close it.
        {"PolyLine", Kind::ink}, {"Square", Kind::square}, {"Circle", Kind::circle}, {"Line", Kind::line},
        {"Polygon", Kind::polygon}, {"FreeText", Kind::freeText}, {"Text", Kind::note},
    };
    const auto it = kinds.find(subtype);
    return it == kinds.end() ? std::nullopt : std::optional<Kind>(it->second);
}

QList<QPointF> pointsOf(const std::vector<double>& numbers) {
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(numbers.size() / 2));
    for (size_t i = 0; i + 1 < numbers.size(); i += 2) points.append(QPointF(numbers[i], numbers[i + 1]));
    return points;
}

void keep(AnnotationReading& reading, AnnotationMark mark) {
    reading.budget -= mark.points.size() + mark.lines.size() + 1;
    reading.result.marks.append(std::move(mark));
}

// Reads one annotation into `reading`. Throws MuPdfError for a damaged one.
void readAnnotation(fz_context* ctx, pdf_obj* annot, int pageNumber, AnnotationReading& reading) {
    char subtype[32] = {};
    int flags = 0;
    guarded(ctx, [&] {
        if (!pdf_is_dict(ctx, annot)) return;
        fz_strlcpy(subtype, pdf_to_name(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype))), sizeof subtype);
        flags = pdf_dict_get_int(ctx, annot, PDF_NAME(F));
    });
    const QByteArray type(subtype);
    // Links, form fields and pop-ups (a comment's window) are the document's, not a reader's marks.
    if (type.isEmpty() || type == "Link" || type == "Widget" || type == "Popup") return;
    if (flags & PDF_ANNOT_IS_HIDDEN) return;
    const std::optional<Kind> kind = kindOfSubtype(type);
    if (!kind) {
        ++reading.result.unsupported;
        return;
    }
    const std::optional<QRectF> rect = rectOf(numbersOf(ctx, entryOf(ctx, annot, PDF_NAME(Rect)), 4));
    if (!rect) return;
    const qsizetype limit = 2 * reading.budget;

    double opacity = 1;
    double width = 1;
    const char* contents = nullptr;
    guarded(ctx, [&] {
        pdf_obj* ca = pdf_dict_get(ctx, annot, PDF_NAME(CA));
        if (pdf_is_number(ctx, ca)) opacity = pdf_to_real(ctx, ca);
        pdf_obj* w = pdf_dict_getp(ctx, annot, "BS/W");
        if (!pdf_is_number(ctx, w)) w = pdf_array_get(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Border)), 2);
        if (pdf_is_number(ctx, w)) width = pdf_to_real(ctx, w);
        contents = pdf_dict_get_text_string(ctx, annot, PDF_NAME(Contents));
    });
    opacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
    width = std::isfinite(width) ? std::max(width, 0.0) : 1.0;
    // The copy keeps a filled shape's outline and fill opacities apart in its own appearance (see
    // shapeAppearance), where /CA holds only the lighter of the two.
    double strokeAlpha = opacity;
    double fillAlpha = opacity;
    if (*kind == Kind::square || *kind == Kind::circle || *kind == Kind::polygon)
        guarded(ctx, [&] {
            pdf_obj* states = pdf_dict_getp(ctx, annot, "AP/N/Resources/ExtGState");
            pdf_obj* stroke = pdf_dict_getp(ctx, states, "Stroke/CA");
            pdf_obj* fill = pdf_dict_getp(ctx, states, "Fill/ca");
            if (pdf_is_number(ctx, stroke)) strokeAlpha = pdf_to_real(ctx, stroke);
            if (pdf_is_number(ctx, fill)) fillAlpha = pdf_to_real(ctx, fill);
        });
    strokeAlpha = std::isfinite(strokeAlpha) ? std::clamp(strokeAlpha, 0.0, 1.0) : opacity;
    fillAlpha = std::isfinite(fillAlpha) ? std::clamp(fillAlpha, 0.0, 1.0) : opacity;

    AnnotationMark mark;
    mark.kind = *kind;
    mark.pageNumber = pageNumber;
    mark.space = AnnotationMark::Space::pdf;
    mark.width = width;
    mark.comment = QString::fromUtf8(contents);
    mark.comment.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Without a colour of its own a mark shows no outline; a note's icon is yellow.
    const auto color = argbOf(numbersOf(ctx, entryOf(ctx, annot, PDF_NAME(C)), 4), strokeAlpha);
    mark.color = color.value_or(*kind == Kind::note ? argbOf(std::vector<double>{1, 1, 0}, strokeAlpha).value() : 0);

    switch (*kind) {
    case Kind::highlight:
    case Kind::underline:
    case Kind::squiggly:
    case Kind::strikeOut: {
        const auto quads = numbersOf(ctx, entryOf(ctx, annot, PDF_NAME(QuadPoints)), limit);
        if (!quads || quads->empty() || quads->size() % 8 != 0) return;
        const QList<QPointF> corners = pointsOf(*quads);
        QRectF all;
        for (qsizetype i = 0; i < corners.size(); i += 4) {
            mark.lines.append(boundsOf(corners.mid(i, 4)));
            all |= mark.lines.last();
        }
        mark.points = {all.topLeft(), all.bottomRight()};
        keep(reading, std::move(mark));
        return;
    }
    case Kind::ink: {
        if (type == "PolyLine") {
            const auto vertices = numbersOf(ctx, entryOf(ctx, annot, PDF_NAME(Vertices)), limit);
            if (!vertices || vertices->size() < 4 || vertices->size() % 2 != 0) return;
            mark.points = pointsOf(*vertices);
            keep(reading, std::move(mark));
            return;
        }
        pdf_obj* paths = entryOf(ctx, annot, PDF_NAME(InkList));
        const int count = guardedValue<int>(ctx, [&] { return pdf_array_len(ctx, paths); });
        for (int i = 0; i < count && reading.budget > 0; ++i) {
            pdf_obj* path = guardedValue<pdf_obj*>(ctx, [&] { return pdf_array_get(ctx, paths, i); });
            const auto numbers = numbersOf(ctx, path, 2 * reading.budget);
            // A single point draws nothing.
            if (!numbers || numbers->size() < 4 || numbers->size() % 2 != 0) continue;
            AnnotationMark stroke = mark;
            stroke.points = pointsOf(*numbers);
            keep(reading, std::move(stroke));
        }
        return;
    }
    case Kind::square:
    case Kind::circle: {
        // The outline runs along the inside of the box, half of its width from the edge.
        const QRectF box = innerRect(ctx, annot, *rect);
        const double half = std::min({width / 2, box.width() / 2, box.height() / 2});
        const QRectF shape = box.adjusted(half, half, -half, -half);
        mark.points = {shape.topLeft(), shape.bottomRight()};
        mark.fill = argbOf(numbersOf(ctx, entryOf(ctx, annot, PDF_NAME(IC)), 4), fillAlpha);
        keep(reading, std::move(mark));
        return;
    }
    case Kind::line:
    case Kind::arrow: {
        const auto ends = numbersOf(ctx, entryOf(ctx, annot, PDF_NAME(L)), 4);
        if (!ends || ends->size() != 4) return;
        mark.points = pointsOf(*ends);
        char endings[2][32] = {};
        guarded(ctx, [&] {
            pdf_obj* styles = pdf_dict_get(ctx, annot, PDF_NAME(LE));
            for (int i = 0; i < 2; ++i)
                fz_strlcpy(endings[i], pdf_to_name(ctx, pdf_array_get(ctx, styles, i)), sizeof endings[i]);
        });
        const auto arrowhead = [](const char* name) {
            return !std::strcmp(name, "OpenArrow") || !std::strcmp(name, "ClosedArrow");
        };
        if (arrowhead(endings[0]) || arrowhead(endings[1])) {
            mark.kind = Kind::arrow;
            // An arrow's head is at its second end.
            if (!arrowhead(endings[1])) std::swap(mark.points[0], mark.points[1]);
        }
        keep(reading, std::move(mark));
        return;
    }
    case Kind::polygon: {
        const auto vertices = numbersOf(ctx, entryOf(ctx, annot, PDF_NAME(Vertices)), limit);
        if (!vertices || vertices->size() < 4 || vertices->size() % 2 != 0) return;
        mark.points = pointsOf(*vertices);
        mark.fill = argbOf(numbersOf(ctx, entryOf(ctx, annot, PDF_NAME(IC)), 4), fillAlpha);
        keep(reading, std::move(mark));
        return;
    }
    case Kind::freeText: {
        mark.text = mark.comment;
        mark.comment.clear();
        if (mark.text.isEmpty()) return;
        // The text's colour and size are in its default appearance; its /C is a background.
        const char* appearance = nullptr;
        guarded(ctx, [&] { appearance = pdf_dict_get_text_string(ctx, annot, PDF_NAME(DA)); });
        const char* font = nullptr;
        float size = 0;
        int n = 0;
        float components[4] = {};
        try {
            guarded(ctx, [&] { pdf_parse_default_appearance(ctx, appearance, &font, &size, &n, components); });
        } catch (const MuPdfError&) {
            n = 0;
            size = 0;
        }
        if (std::isfinite(size) && size > 0) mark.fontSize = size;
        const std::vector<double> textColour(components, components + std::clamp(n, 0, 4));
        mark.color = argbOf(textColour, opacity).value_or(argbOf(std::vector<double>{0}, opacity).value());
        const QRectF box = innerRect(ctx, annot, *rect);
        mark.points = {QPointF(box.left(), box.bottom())};
        mark.textSize = textSizeIn(box.size(), mark.fontSize);
        keep(reading, std::move(mark));
        return;
    }
    case Kind::note:
        mark.points = {QPointF(rect->left(), rect->bottom())};
        keep(reading, std::move(mark));
        return;
    }
}

struct PageAnnotations {
    pdf_obj* page = nullptr;
    pdf_obj* annots = nullptr;
    int count = 0;
};

// A page's list of annotations: none when the page cannot be found or has no list.
PageAnnotations annotationsOfPage(fz_context* ctx, pdf_document* doc, int index) {
    PageAnnotations found;
    try {
        guarded(ctx, [&] {
            found.page = pdf_lookup_page_obj(ctx, doc, index);
            found.annots = pdf_dict_get(ctx, found.page, PDF_NAME(Annots));
            found.count = pdf_array_len(ctx, found.annots);
        });
    } catch (const MuPdfError&) {
        return {};  // a page that cannot be found has nothing to read
    }
    return found;
}

// A page tree whose counts lie claims more pages than the file has objects.
int pagesToRead(fz_context* ctx, pdf_document* doc) {
    return guardedValue<int>(ctx, [&] { return std::min(pdf_count_pages(ctx, doc), pdf_xref_len(ctx, doc)); });
}

void leaveOutReadable(fz_context* ctx, pdf_document* doc) {
    const int pages = pagesToRead(ctx, doc);
    for (int index = 0; index < pages; ++index) {
        const PageAnnotations found = annotationsOfPage(ctx, doc, index);
        pdf_obj* page = found.page;
        pdf_obj* annots = found.annots;
        const int count = found.count;
        if (count == 0) continue;
        // What readAnnotations would make a mark of goes, decided the same way: hidden and damaged
        // annotations were never imported, so they stay rather than be lost.
        std::vector<bool> leave(static_cast<size_t>(count), false);
        QSet<int> left;    // object numbers of the annotations left out
        QSet<int> popups;  // and of their pop-ups
        for (int i = 0; i < count; ++i) {
            AnnotationReading probe;
            pdf_obj* annot = nullptr;
            try {
                annot = guardedValue<pdf_obj*>(ctx, [&] { return pdf_array_get(ctx, annots, i); });
                readAnnotation(ctx, annot, index + 1, probe);
            } catch (const MuPdfError&) {
                continue;
            }
            if (probe.result.marks.isEmpty()) continue;
            leave[static_cast<size_t>(i)] = true;
            int number = 0;
            int popup = 0;
            guarded(ctx, [&] {
                number = pdf_to_num(ctx, annot);
                popup = pdf_to_num(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Popup)));
            });
            if (number) left.insert(number);
            if (popup) popups.insert(popup);
        }
        if (std::find(leave.begin(), leave.end(), true) == leave.end()) continue;
        guarded(ctx, [&] {
            // A pop-up names its annotation as /Parent, its annotation it as /Popup: either will do.
            for (int i = 0; i < count; ++i) {
                pdf_obj* annot = pdf_array_get(ctx, annots, i);
                const bool popup = pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Popup));
                if (leave[static_cast<size_t>(i)] || !popup) continue;
                const int parent = pdf_to_num(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Parent)));
                leave[static_cast<size_t>(i)] =
                    popups.contains(pdf_to_num(ctx, annot)) || (parent && left.contains(parent));
            }
            // A list of the page's own: the old one may be shared with other pages.
            pdf_obj* kept = pdf_new_array(ctx, doc, count);
            fz_try(ctx) {
                for (int i = 0; i < count; ++i)
                    if (!leave[static_cast<size_t>(i)]) pdf_array_push(ctx, kept, pdf_array_get(ctx, annots, i));
                pdf_dict_put(ctx, page, PDF_NAME(Annots), kept);
            }
            fz_always(ctx) pdf_drop_obj(ctx, kept);
            fz_catch(ctx) fz_rethrow(ctx);
        });
    }
}

}  // namespace

ReadAnnotations readAnnotations(const QString& path, const QByteArray& password) {
    AnnotationReading reading;
    ReadAnnotations& result = reading.result;
    detail::OpenedDocument opened;
    pdf_document* doc = openMarkedPdf(path, password, FZ_STORE_DEFAULT / 4, opened, result.error);
    if (!doc) return result;
    fz_context* ctx = opened.ctx;
    int pages = 0;
    try {
        pages = pagesToRead(ctx, doc);
    } catch (const MuPdfError&) {
        result.error = openErrorMessage(OpenError::damaged);
        return result;
    }
    for (int index = 0; index < pages && reading.budget > 0; ++index) {
        const PageAnnotations found = annotationsOfPage(ctx, doc, index);
        pdf_obj* annots = found.annots;
        const int count = found.count;
        // An annotation listed twice on a page is one.
        QSet<int> seen;
        for (int i = 0; i < count && reading.budget > 0; ++i) {
            try {
                pdf_obj* annot = nullptr;
                int number = 0;
                guarded(ctx, [&] {
                    annot = pdf_array_get(ctx, annots, i);
                    number = pdf_to_num(ctx, annot);
                });
                if (number > 0) {
                    if (seen.contains(number)) continue;
                    seen.insert(number);
                }
                readAnnotation(ctx, annot, index + 1, reading);
            } catch (const MuPdfError&) {
                // A damaged annotation is passed over; the others are read.
            }
        }
    }
    return std::move(reading.result);
}

}  // namespace pagora::pdf
