/*
 * Relays requests to the page view as signals, and only between attach() and detach(), while a
 * document is held. Both emit readyChanged() after updating the state, so listeners already see
 * the new one.
 */
#include "ui/pageview/pdf_viewer_controller.h"

namespace pagora {

void PdfViewerController::attach(pdf::PdfDocumentPtr document, std::function<std::optional<int>()> shownPage) {
    _document = std::move(document);
    _shownPage = std::move(shownPage);
    emit readyChanged();
}

void PdfViewerController::detach() {
    // A repeated detach, or one before any document came, stays silent.
    if (!_document) return;
    _document.reset();
    _shownPage = {};
    emit readyChanged();
}

void PdfViewerController::goToPage(int pageNumber, Travel travel) {
    if (isReady()) emit goToPageRequested(pageNumber, travel);
}

void PdfViewerController::goToDest(const pdf::PdfDest& dest, Travel travel) {
    if (isReady()) emit goToDestRequested(dest, travel);
}

void PdfViewerController::showArea(int pageNumber, const QRectF& pageArea) {
    // Drops a page out of range, whereas goToPage() passes it on for the view to clamp.
    if (isReady() && pageNumber >= 1 && pageNumber <= pageCount()) emit showAreaRequested(pageNumber, pageArea);
}

void PdfViewerController::zoomUp() {
    if (isReady()) emit zoomUpRequested();
}

void PdfViewerController::zoomDown() {
    if (isReady()) emit zoomDownRequested();
}

}  // namespace pagora

#include "moc_pdf_viewer_controller.cpp"
