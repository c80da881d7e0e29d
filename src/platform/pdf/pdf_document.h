#pragma once

#include "platform/pdf/page_text.h"
#include "platform/pdf/pdf_types.h"
#include "platform/pdf/render_cache.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QColor>
#include <QImage>
#include <QObject>

#include <functional>
#include <memory>

class QThread;

namespace pagora::pdf {

namespace detail {
struct JobControl;
struct DocumentState;
struct ScanRun;
}  // namespace detail

// The order in which queued work runs: visible pages first, then text the user waits for,
// then pages around the visible ones, then search.
namespace Priority {
inline constexpr int visible = 100;
inline constexpr int text = 80;
inline constexpr int prefetch = 50;
inline constexpr int thumbnail = 20;
inline constexpr int search = 10;
}  // namespace Priority

struct RenderRequest {
    int pageNumber = 1;
    qreal zoom = 1.0;
    qreal devicePixelRatio = 1.0;
    QRect tile;  // device pixels within the whole page at zoom x ratio; null for the whole page
    int priority = Priority::visible;
    bool keep = true;  // false: the image is not kept in the document's cache (the caller keeps its own)
    PageTone tone = PageTone::normal;
};

// What white paper becomes in `tone`: the ground drawn under a page before its image comes.
QColor pagePaper(PageTone tone);

// A queued or running render: it can be re-prioritised, or cancelled when no longer wanted (a
// cancelled render never calls back).
class RenderTicket {
public:
    RenderTicket() = default;
    void cancel();
    void setPriority(int priority);
    bool isValid() const { return static_cast<bool>(_control); }

private:
    friend class PdfDocument;
    explicit RenderTicket(std::shared_ptr<detail::JobControl> control) : _control(std::move(control)) {}
    std::shared_ptr<detail::JobControl> _control;
};

// A running scan of every page's text (see PdfDocument::scanText).
class TextScan {
public:
    TextScan() = default;
    void cancel();

private:
    friend class PdfDocument;
    explicit TextScan(std::shared_ptr<detail::ScanRun> run) : _run(std::move(run)) {}
    std::shared_ptr<detail::ScanRun> _run;
};

struct OpenOptions {
    int workers = 0;  // 0: as many as the machine has cores, at most two
    qint64 cacheBytes = RenderCache::defaultBudget;
};

// An open PDF. Its pages are rendered and read on worker threads; results reach its home thread
// (the thread given to openBlocking, or the one that called open) through queued calls. Use and
// destroy it on that thread (the UI thread); it may be opened on any.
class PdfDocument {
public:
    using Options = OpenOptions;
    struct OpenResult {
        std::shared_ptr<PdfDocument> document;
        OpenError error = OpenError::none;
    };

    // The largest image one render makes: larger pages are drawn as tiles.
    static constexpr int maxImageSide = 16384;
    static constexpr qint64 maxImagePixels = qint64(1) << 26;

    // Opens the file and reads every page's size. `home` is the thread that will use the document.
    // Never throws and never blocks on a path: every failure is an error value.
    static OpenResult openBlocking(const QString& path, const QByteArray& password = {}, Options options = {},
                                   QThread* home = nullptr);
    // The same, off the calling thread.
    static QCoro::Task<OpenResult> open(QString path, QByteArray password = {}, Options options = {});

    // Whether `path` is a readable regular file that starts like a PDF; never blocks on the path.
    static OpenError checkFile(const QString& path);

    // Forgets the page sizes kept from earlier openings (they make opening a known file instant).
    static void forgetKnownPages();

    // Closing returns at once: queued work is dropped (futures finish as failed), running work is
    // aborted, and no callback runs any more; the workers stop and free their memory in the
    // background.
    ~PdfDocument();
    // Blocks until every closed document has been torn down (for tests and measurements).
    static void waitForClosed();
    // For the program to call once at start: MuPDF's large buffers (pixmaps, decoded images,
    // display lists) come and go with every page, and glibc, which raises its mmap threshold after
    // each such free, would keep them in the heaps of the worker threads; a fixed threshold
    // returns them to the system.
    static void limitHeapGrowth();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    const QString& path() const;
    int pageCount() const;
    const QList<PageGeometry>& pages() const;
    const PageGeometry& geometry(int pageNumber) const;
    int workerCount() const;
    // Blocks until every worker has the document open; for measurements.
    bool waitUntilWorkersReady(int timeoutMs = 30000);

    // The whole page in device pixels at `scale` (zoom x device pixel ratio); tiles lie within it.
    // Empty for a scale that is not a positive number; bounded for absurdly large pages.
    QRect renderRect(int pageNumber, qreal scale) const;
    std::optional<QImage> cachedImage(const RenderRequest& request) const;
    // The whole-page image in `tone` held for the page that comes closest to `scale` (the smallest
    // one at least as sharp, else the sharpest), to show scaled while the right one is drawn.
    std::optional<QImage> bestCachedImage(int pageNumber, qreal scale, PageTone tone = PageTone::normal) const;

    // Whether renders draw the pages' own markup annotations (highlights, ink, shapes, free text,
    // notes: the kinds readAnnotations reads); off once the reader has taken them into its notes
    // and draws them itself. Other annotations and form fields are drawn either way. Renders
    // asked for from now on follow it; images made before stay cached under their own setting.
    void setMarkupsShown(bool shown);
    bool markupsShown() const;
    // Keeps an image drawn elsewhere (a preview of the page) as the render of `request`, when it
    // has that render's size.
    void adoptImage(const RenderRequest& request, const QImage& image);
    // Renders on a worker; `done` runs on this document's thread with the image (RGB888, device
    // pixel ratio set), or with a null image when the page cannot be drawn (a MuPDF error, an
    // image beyond maxImageSide or maxImagePixels, no worker could open the file). It does not run
    // when the ticket was cancelled, `receiver` is gone, or the document was closed. An invalid
    // ticket means nothing was queued (a page out of range, an empty tile).
    RenderTicket render(const RenderRequest& request, QObject* receiver, std::function<void(const QImage&)> done);
    RenderCache& cache();

    // A page's text with character boxes, loaded once and shared; null if it cannot be read (a
    // page without text gives an empty text).
    QFuture<std::shared_ptr<const PageText>> pageText(int pageNumber);
    // Nothing when the outline or the page's links cannot be read; an empty list when there are none.
    QFuture<std::optional<QList<OutlineNode>>> outline();
    QFuture<std::optional<QList<PdfLink>>> links(int pageNumber);

    // Reads every page's text on the workers and runs `matcher` there; `deliver` gets the results
    // on this document's thread in page order, with the number of the last page they cover, as
    // runs of pages complete (batched to the pace the thread takes them). A page that cannot be
    // read counts as one without text. Page texts are kept, so a second scan reads nothing again.
    using Matcher = std::function<QList<PdfTextMatch>(int pageNumber, const QString& text)>;
    using Delivery = std::function<void(int lastPageNumber, const QList<PdfTextMatch>& matches)>;
    TextScan scanText(Matcher matcher, QObject* receiver, Delivery deliver);

private:
    explicit PdfDocument(std::unique_ptr<detail::DocumentState> state);
    std::unique_ptr<detail::DocumentState> _state;
};

using PdfDocumentPtr = std::shared_ptr<PdfDocument>;

}  // namespace pagora::pdf
