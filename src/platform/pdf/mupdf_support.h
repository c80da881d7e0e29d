#pragma once

// Internal to the PDF layer: MuPDF handles and error handling. Nothing outside
// src/platform/pdf includes this file.

#include "platform/pdf/pdf_types.h"

#include <QByteArray>

#include <mupdf/fitz.h>

#include <list>
#include <stdexcept>
#include <string>

namespace pagora::pdf::detail {

class MuPdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs `body` and turns a MuPDF error into MuPdfError. MuPDF unwinds with longjmp, so `body`
// must only call C functions and must not own objects with destructors.
template <typename Body>
void guarded(fz_context* ctx, Body&& body) {
    std::string failure;
    bool failed = false;
    fz_try(ctx) { body(); }
    fz_catch(ctx) {
        failed = true;
        failure = fz_caught_message(ctx);
    }
    if (failed) throw MuPdfError(failure);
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
    static OpenedDocument open(const QString& path, const QByteArray& password, size_t storeBytes);

    fz_context* ctx = nullptr;
    fz_document* doc = nullptr;
    OpenError error = OpenError::none;
};

// Page sizes, rotation and transforms read from the page objects, without loading the pages.
QList<PageGeometry> readGeometry(fz_context* ctx, fz_document* doc);

// The text of one page as the layer defines it: blocks and lines in MuPDF's reading order,
// lines separated by "\n", one box per UTF-16 code unit (page space; empty for "\n").
struct ExtractedText {
    QString text;
    std::vector<std::array<float, 4>> boxes;  // x0, y0, x1, y1
};
ExtractedText extractText(fz_context* ctx, fz_document* doc, int pageIndex, bool withBoxes);

}  // namespace pagora::pdf::detail
