#pragma once

// Internal to the PDF layer: MuPDF handles and error handling. Nothing outside
// src/platform/pdf includes this file.

#include "platform/pdf/pdf_types.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <atomic>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <array>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

namespace pagora::pdf::detail {

// What the PDF layer could not do and gives up on quietly to its caller (a page not drawn).
Q_DECLARE_LOGGING_CATEGORY(pdfLog)

// A number as a content stream writes it: fixed, with three decimals.
inline QByteArray pdfNumber(double value) { return QByteArray::number(value, 'f', 3); }

class MuPdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs `body` and turns a MuPDF error into MuPdfError. MuPDF unwinds with longjmp, so `body`
// must only call C functions and must not own objects with destructors.
template <typename Body>
void guarded(fz_context* ctx, Body&& body) {
    std::string failure;
    volatile bool failed = false;  // set after MuPDF's longjmp; volatile keeps the compiler from caching it
    fz_try(ctx) { body(); }
    fz_catch(ctx) {
        failed = true;
        failure = fz_caught_message(ctx);
    }
    if (failed) throw MuPdfError(failure);
}

// What identifies a file's version without reading it: an edit changes the modification and
// change times, whatever its length.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    QByteArray key() const;
};

// Whether `path` names a readable regular file that starts like a PDF. Never blocks: a FIFO or
// device is refused before it is opened for reading.
OpenError checkFile(const QString& path, FileStamp* stamp = nullptr);

template <typename T, typename Body>
T guardedValue(fz_context* ctx, Body&& body) {
    T value{};
    guarded(ctx, [&] { value = body(); });
    return value;
}

// A context of its own plus the document opened in it. Used by one thread at a time.
class OpenedDocument {
public:
    OpenedDocument() = default;
    ~OpenedDocument();
    OpenedDocument(OpenedDocument&& other) noexcept;
    OpenedDocument& operator=(OpenedDocument&& other) noexcept;
    OpenedDocument(const OpenedDocument&) = delete;
    OpenedDocument& operator=(const OpenedDocument&) = delete;

    // Opens `path` (repairing damage where MuPDF can). `storeBytes` caps MuPDF's resource store.
    // With `locks` (which must outlive the context), the context may be cloned for other threads.
    static OpenedDocument open(const QString& path, const QByteArray& password, size_t storeBytes,
                               const fz_locks_context* locks = nullptr);

    fz_context* ctx = nullptr;
    fz_document* doc = nullptr;
    OpenError error = OpenError::none;
};

// Page sizes, rotation and transforms read from the page objects, without loading the pages.
// Page i is the page object MuPDF's own lookup finds for i, so sizes agree with what it draws; a
// page it cannot find gets a placeholder size (drawing it fails). The count is bounded by the
// page references the file really holds. Throws MuPdfError when no page can be found or the
// page tree is absurdly deep.
QList<PageGeometry> readGeometry(fz_context* ctx, fz_document* doc);

// The geometry of one page object, as readGeometry gives it (the document is left as it is).
// Throws MuPdfError.
PageGeometry pageObjectGeometry(fz_context* ctx, pdf_obj* page);

// fz_load_page, after putting right in the document (in memory) the page boxes MuPDF would take
// as written but cannot show, as readGeometry does: a reader's pages are loaded through this, so
// that they are drawn at the size their geometry gives. Runs MuPDF only (call it in a guarded block).
fz_page* loadPage(fz_context* ctx, fz_document* doc, int pageIndex);

// The outline, read without MuPDF's recursive loader (which overflows the stack on a deeply
// nested outline and maps the whole page tree). Throws MuPdfError for an outline beyond a sane
// depth or size; stops early (returning what it has) when `cancelled` turns true.
QList<OutlineNode> readOutline(fz_context* ctx, fz_document* doc, const std::atomic<bool>* cancelled = nullptr);

// The text of one page as the layer defines it: blocks and lines in MuPDF's reading order,
// lines separated by "\n", one box per UTF-16 code unit (page space; empty for "\n").
struct ExtractedText {
    QString text;
    std::vector<std::array<float, 4>> boxes;  // x0, y0, x1, y1
};
// Throws MuPdfError, also when `cookie` aborted the work.
ExtractedText extractText(fz_context* ctx, fz_document* doc, int pageIndex, bool withBoxes, fz_cookie* cookie = nullptr);

// A page's display list, recorded with `cookie` so that it can be aborted. Throws MuPdfError,
// also when aborted (an incomplete list must never be kept). Without `markups`, the page's
// annotations of the kinds a reader can take over (isReadableMarkup) are left out; the others,
// form fields among them, are drawn.
fz_display_list* recordDisplayList(fz_context* ctx, fz_document* doc, int pageIndex, fz_cookie* cookie,
                                   bool markups = true);

// The annotation kinds that are read into the reader's own notes: text markups, ink, shapes,
// lines, polygons, free text and sticky notes.
bool isReadableMarkup(enum pdf_annot_type type);

}  // namespace pagora::pdf::detail
