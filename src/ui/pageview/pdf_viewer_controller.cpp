#include "ui/pageview/pdf_viewer_controller.h"

namespace pagora {

void PdfViewerController::attach(pdf::PdfDocumentPtr document, std::optional<int> pageNumber) {
    _document = std::move(document);
    _pageNumber = pageNumber;
    emit readyChanged();
}

void PdfViewerController::detach() {
    if (!_document) return;
    _document.reset();
    _pageNumber.reset();
    emit readyChanged();
}

void PdfViewerController::goToPage(int pageNumber) {
    if (isReady()) emit goToPageRequested(pageNumber);
}

void PdfViewerController::goToDest(const pdf::PdfDest& dest) {
    if (isReady()) emit goToDestRequested(dest);
}

void PdfViewerController::zoomUp() {
    if (isReady()) emit zoomUpRequested();
}

void PdfViewerController::zoomDown() {
    if (isReady()) emit zoomDownRequested();
}

}  // namespace pagora

#include "moc_pdf_viewer_controller.cpp"
