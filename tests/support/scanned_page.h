#pragma once

// A page of known text, typed, and the same page as a scanner gives it: drawn in grey at 300 dpi
// and kept only as a picture, for recognising it and comparing with what is known.

#include "support/pdf_builder.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <mupdf/fitz.h>

namespace pagora::test {

inline const QStringList& scanLines() {
    static const QStringList lines{
        QStringLiteral("Reading a scanned book is slow work."),
        QStringLiteral("The quick brown fox jumps over the lazy dog."),
        QStringLiteral("Pack my box with five dozen liquor jugs."),
        QStringLiteral("Searching needs text that can be found."),
    };
    return lines;
}

namespace detail {

// Letter pages holding `content` with `resources`.
inline QByteArray letterPages(PdfBuilder& pdf, const QByteArray& resources, const QByteArray& content, int pages) {
    const int catalog = pdf.reserve();
    const int root = pdf.reserve();
    const int contents = pdf.add(PdfBuilder::stream(content));
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += PdfBuilder::ref(pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(root) +
                                        " /MediaBox [0 0 612 792] /Resources " + resources + " /Contents " +
                                        PdfBuilder::ref(contents) + " >>")) +
                " ";
    pdf.set(root, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " >>");
    return pdf.build(catalog);
}

}  // namespace detail

// The known lines in 16 pt Helvetica, 30 points apart, from (72, 700).
inline QByteArray typedPage() {
    PdfBuilder pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    QByteArray content = "BT /F1 16 Tf 72 700 Td";
    for (const QString& line : scanLines()) content += " (" + line.toLatin1() + ") Tj 0 -30 Td";
    content += " ET";
    return detail::letterPages(pdf, "<< /Font << /F1 " + PdfBuilder::ref(font) + " >> >>", content, 1);
}

// Page `index` of a PDF held in memory, drawn in grey at `dpi`, as rows of bytes; empty when it
// cannot be drawn.
inline QByteArray drawnGrey(const QByteArray& pdfBytes, int index, int dpi, QSize* size) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_register_document_handlers(ctx);
    QByteArray out;
    fz_stream* stream = nullptr;
    fz_document* doc = nullptr;
    fz_pixmap* pixmap = nullptr;
    fz_try(ctx) {
        stream = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(pdfBytes.constData()),
                                static_cast<size_t>(pdfBytes.size()));
        doc = fz_open_document_with_stream(ctx, "pdf", stream);
        pixmap = fz_new_pixmap_from_page_number(ctx, doc, index, fz_scale(dpi / 72.0f, dpi / 72.0f),
                                                fz_device_gray(ctx), 0);
        for (int y = 0; y < pixmap->h; ++y)
            out.append(reinterpret_cast<const char*>(pixmap->samples + y * pixmap->stride), pixmap->w);
        *size = QSize(pixmap->w, pixmap->h);
    }
    fz_always(ctx) {
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx) out.clear();
    fz_drop_context(ctx);
    return out;
}

// `pages` pages, each nothing but a 300 dpi grey picture of the typed page.
inline QByteArray scannedPages(int pages = 1) {
    QSize size;
    const QByteArray picture = drawnGrey(typedPage(), 0, 300, &size);
    PdfBuilder pdf;
    const QByteArray packed = qCompress(picture, 6).mid(4);
    const int image = pdf.add("<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(size.width()) +
                              " /Height " + QByteArray::number(size.height()) +
                              " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length " +
                              QByteArray::number(packed.size()) + " >>\nstream\n" + packed + "\nendstream");
    return detail::letterPages(pdf, "<< /XObject << /Scan " + PdfBuilder::ref(image) + " >> >>",
                               "q 612 0 0 792 0 0 cm /Scan Do Q", pages);
}

}  // namespace pagora::test
