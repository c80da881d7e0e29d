#pragma once

// Printing. The reader prints by writing the chosen pages as a PDF (vector content, with fonts and
// images shared) and handing it to the system's spooler, or keeping it as the user's "print to
// file" result; where no spooler takes PDF, PrintRenderer paints the pages at the printer's
// resolution.

#include "platform/pdf/pdf_tools.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <memory>

class QPainter;

namespace pagora::pdf {

// Writes `pages` (1-based, in print order; a page named again is printed again) of `input` into a
// new PDF at `target`, made of page copies as the page tools make them (see
// tools::detail::PageCopier): resources shared, links within the chosen pages kept, form fields
// kept. Without `annotations`, a page keeps only its form fields and links: it prints as its
// content alone. Otherwise each page is as it is.
// Errors, threads, cancellation and writing as for the tools (pdf_tools.h): a page outside the
// document is ToolError::pageOutOfRange, no pages ToolError::invalidOptions, a target naming the
// input ToolError::sameAsInput. Progress counts the pages, and the writing as one step more.
// Blocks; call it off the UI thread.
tools::ToolResult writePrintCopy(const tools::Input& input, const QList<int>& pages, bool annotations,
                                 const QString& target, const std::atomic<bool>* cancel = nullptr,
                                 const tools::Progress& progress = {});

// Paints pages for a printer that does not take PDF, as the printed page shows them: annotations
// and form fields as the file asks for print (those not flagged for printing are left out, as a
// PDF printer would), optional content as set for printing.
// Thread: one at a time; it has a MuPDF context of its own, so several may run at once.
class PrintRenderer {
public:
    // Pages are drawn this many device pixels high at a time, so that a large page at a printer's
    // resolution never needs one image of the whole page.
    static constexpr int bandHeight = 512;

    // Null, with a message for the user in `error` (may be null), when the file cannot be opened.
    // The password is never put into the message.
    static std::unique_ptr<PrintRenderer> open(const QString& path, const QByteArray& password, QString* error);
    ~PrintRenderer();
    PrintRenderer(const PrintRenderer&) = delete;
    PrintRenderer& operator=(const PrintRenderer&) = delete;

    int pageCount() const;
    // Page `page` (1-based) in points, as displayed (its rotation applied); empty outside the document.
    QSizeF pageSize(int page) const;

    // Paints page `page` (1-based) into `painter`, filling `target` (the painter's device pixels):
    // drawn at `dpi` on white, in bands at most bandHeight device pixels high (lower for very wide
    // pages), each scaled onto its part of `target` (not at all when `target` is the page's size at
    // `dpi`). Form fields are always drawn, annotations only with `annotations`. False for a page
    // outside the document, one absurdly wide at `dpi` (nothing painted then), or one MuPDF fails
    // to draw (the bands drawn before the failure stay).
    bool paintPage(QPainter& painter, int page, const QRectF& target, double dpi, bool annotations);

private:
    struct State;
    explicit PrintRenderer(std::unique_ptr<State> state);
    std::unique_ptr<State> _state;
};

}  // namespace pagora::pdf
