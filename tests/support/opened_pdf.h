#pragma once

// A PDF as MuPDF itself reads it, for checking what the program wrote: opened with a context of
// its own, authenticated with the password given, and its pages' text.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace pagora::test {

class OpenedPdf {
public:
    explicit OpenedPdf(const QString& path, const QByteArray& password = {}) {
        ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
        fz_register_document_handlers(ctx);
        const QByteArray local = QFile::encodeName(path);
        fz_try(ctx) {
            doc = pdf_open_document(ctx, local.constData());
            needsPassword = pdf_needs_password(ctx, doc);
            if (needsPassword || !password.isEmpty())
                authentication = pdf_authenticate_password(ctx, doc, password.constData());
        }
        fz_catch(ctx) error = QString::fromUtf8(fz_caught_message(ctx));
    }
    virtual ~OpenedPdf() {
        pdf_drop_document(ctx, doc);
        fz_drop_context(ctx);
    }
    OpenedPdf(const OpenedPdf&) = delete;
    OpenedPdf& operator=(const OpenedPdf&) = delete;

    // Opened, and authenticated when it needs a password.
    bool readable() const { return doc && error.isEmpty() && (!needsPassword || authentication); }
    int pageCount() { return pdf_count_pages(ctx, doc); }
    bool mayPrint() { return fz_has_permission(ctx, &doc->super, FZ_PERMISSION_PRINT); }

    // Page `index`'s text in MuPDF's reading order; empty when it cannot be read.
    QString text(int index) {
        QString out;
        fz_stext_page* page = nullptr;
        fz_buffer* buffer = nullptr;
        fz_try(ctx) {
            fz_stext_options options{};
            page = fz_new_stext_page_from_page_number(ctx, &doc->super, index, &options);
            buffer = fz_new_buffer_from_stext_page(ctx, page);
            out = QString::fromUtf8(fz_string_from_buffer(ctx, buffer));
        }
        fz_always(ctx) {
            fz_drop_buffer(ctx, buffer);
            fz_drop_stext_page(ctx, page);
        }
        fz_catch(ctx) out.clear();
        return out;
    }

    fz_context* ctx = nullptr;
    pdf_document* doc = nullptr;
    QString error;  // why it could not be opened
    bool needsPassword = false;
    int authentication = 0;  // MuPDF's: 2 user, 4 owner
};

}  // namespace pagora::test
