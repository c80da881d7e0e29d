/*
 * Forwards page, destination and zoom requests to the attached view, and drops them while the view
 * or its document is absent.
 */
#include "ui/viewer/vm/pdf_viewer_controller.h"

#include "ui/viewer/widgets/pdfviewer.h"

namespace pagora {

void PdfViewerController::attach(CustomPdfViewer* viewer, pdf::PdfDocumentPtr document) {
    _viewer = viewer;
    _document = std::move(document);
    emit readyChanged();
}

void PdfViewerController::detach() {
    // A second detach announces nothing. The test passes while either one is still set, so a view
    // destroyed first still has its document released here.
    if (!_viewer && !_document) return;
    _viewer = nullptr;
    _document.reset();
    emit readyChanged();
}

std::optional<int> PdfViewerController::pageNumber() const {
    return isReady() ? _viewer->currentPageNumber() : std::nullopt;
}

void PdfViewerController::goToPage(int pageNumber) {
    if (isReady()) _viewer->goToPage(pageNumber);
}

void PdfViewerController::goToDest(const pdf::PdfDest& dest) {
    if (isReady()) _viewer->goToDest(dest);
}

void PdfViewerController::zoomUp() {
    if (isReady()) _viewer->zoomUp();
}

void PdfViewerController::zoomDown() {
    if (isReady()) _viewer->zoomDown();
}

}  // namespace pagora
