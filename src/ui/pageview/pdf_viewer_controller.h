#pragma once

#include "platform/pdf/pdf_document.h"

#include <QObject>
#include <QRectF>

#include <functional>
#include <optional>

namespace pagora {

// How the view gets somewhere: a jump (a link, the outline, a search result, a page typed in) can
// be gone back from; a step (turning a page, scrolling) cannot.
enum class Travel { step, jump };

// Drives one page view from outside (the reader state, the sidebars): the current page, zoom
// steps, going to a page or a destination. It holds no widget: the view it belongs to reports to
// it and carries out its requests. Every request before the view has its document is ignored.
class PdfViewerController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Called by the view when it has (or no longer has) its document; `shownPage` tells the page
    // it shows, asked each time (the view's page is the only one kept).
    void attach(pdf::PdfDocumentPtr document, std::function<std::optional<int>()> shownPage);
    void detach();

    bool isReady() const { return static_cast<bool>(_document); }
    const pdf::PdfDocumentPtr& document() const { return _document; }
    std::optional<int> pageNumber() const { return isReady() && _shownPage ? _shownPage() : std::nullopt; }
    int pageCount() const { return _document ? _document->pageCount() : 0; }

    void goToPage(int pageNumber, Travel travel = Travel::step);
    void goToDest(const pdf::PdfDest& dest, Travel travel = Travel::jump);
    // Jumps to a place on a page (page space) and flashes it for a moment: an annotation found
    // in a list, say.
    void showArea(int pageNumber, const QRectF& pageArea);
    void zoomUp();
    void zoomDown();

signals:
    // The document came or went.
    void readyChanged();
    // For the view.
    void goToPageRequested(int pageNumber, pagora::Travel travel);
    void goToDestRequested(const pdf::PdfDest& dest, pagora::Travel travel);
    void showAreaRequested(int pageNumber, const QRectF& pageArea);
    void zoomUpRequested();
    void zoomDownRequested();

private:
    pdf::PdfDocumentPtr _document;
    std::function<std::optional<int>()> _shownPage;
};

}  // namespace pagora
