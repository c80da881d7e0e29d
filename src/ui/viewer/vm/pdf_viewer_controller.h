#pragma once

#include "platform/pdf/pdf_document.h"
#include "ui/viewer/widgets/pdfviewer.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace pagora {

// Drives one PDF view from outside: the current page, zoom steps, going to a page or a
// destination. Every request before the view has its document is ignored.
class PdfViewerController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Set by the view when it has (or no longer has) its document.
    void attach(CustomPdfViewer* viewer, pdf::PdfDocumentPtr document);
    void detach();

    bool isReady() const { return _viewer && _document; }
    const pdf::PdfDocumentPtr& document() const { return _document; }
    CustomPdfViewer* viewer() const { return _viewer; }
    std::optional<int> pageNumber() const;
    int pageCount() const { return _document ? _document->pageCount() : 0; }

    void goToPage(int pageNumber);
    void goToDest(const pdf::PdfDest& dest);
    void zoomUp();
    void zoomDown();

signals:
    // The document came or went.
    void readyChanged();

private:
    QPointer<CustomPdfViewer> _viewer;
    pdf::PdfDocumentPtr _document;
};

}  // namespace pagora
