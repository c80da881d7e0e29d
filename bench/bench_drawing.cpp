// Drawing with the pen on a page of pgfmanual.pdf that already holds 2,000 strokes of 200 points,
// at 150 %: the time of each frame while a 500-point stroke is drawn (the pointer's move handled
// and the page under it painted), against painting every stroke of the page in each frame, and
// the time the page's strokes take to appear (drawn on a worker while the window goes on); then
// the time of each frame while a lasso selection of 500 strokes is turned by its handle.
// Prints "figure NAME VALUE UNIT" lines.

#include "ui/overlay_canvas/painters/canvas_painter.h"
#include "ui/overlay_canvas/vm/drawing_vm.h"
#include "ui/overlay_canvas/vm/handlers/lasso_handler.h"
#include "ui/overlay_canvas/widgets/drawing_overlay.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/viewer/widgets/reader_screen.h"

#include "bench_support.h"

#include <QApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace pagora;
using pagora::bench::millisecondsOf;
using pagora::bench::useFoldersIn;
using pagora::bench::waitFor;

namespace {

constexpr int page = 10;

// Random scribbles over the page, in page space.
QList<StrokePtr> scribbles(QSizeF size, int count, int points) {
    // The fixed seed makes every run of the benchmark draw the same strokes, so figures from
    // different runs can be compared.
    QRandomGenerator random(7);
    QList<StrokePtr> strokes;
    for (int s = 0; s < count; ++s) {
        QPointF at(random.bounded(size.width()), random.bounded(size.height()));
        QList<QPointF> line;
        for (int i = 0; i < points; ++i) {
            // Each step moves by -3 up to 3 in both directions: a draw of 4.5 gives 1.5. Nothing
            // clamps the walk, so a stroke that starts near an edge can leave the given area.
            at += QPointF(random.bounded(6.0) - 3, random.bounded(6.0) - 3);
            line << at;
        }
        StrokePaint paint;
        paint.color = 0xFF2196F3;
        paint.style = PaintingStyle::stroke;
        paint.strokeWidth = 1;
        paint.cap = StrokeCap::round;
        paint.join = StrokeJoin::round;
        // Every stroke is stamped with the constant page, so a caller that puts them on another
        // page must rewrite pageNumber, as the lasso part does.
        strokes << std::make_shared<Stroke>(line, page, paint, std::make_shared<Pen>());
    }
    return strokes;
}

}  // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    useFoldersIn(home.path());
    QApplication app(argc, argv);
    const QString pgf = pagora::bench::requireDocument(QStringLiteral("pgfmanual.pdf"));
    if (pgf.isEmpty()) return 1;
    auto book = std::make_shared<Book>(QStringLiteral("b0000000000000000000000000000001"), QStringLiteral("pgfmanual"),
                                       pgf, QString());
    book->lastReadPage = page;
    ReaderScreen screen(book);
    screen.resize(1100, 800);
    screen.show();
    CustomPdfViewer* viewer = screen.inner()->viewer();
    QWidget* viewport = viewer->viewport();
    // Both are needed next: the document for the page's size, and the archive to put the strokes
    // in.
    waitFor([&] { return viewer->isReady() && screen.markers().archive(); });

    const QSizeF size = viewer->document()->geometry(page).size();
    const QList<StrokePtr> strokes = scribbles(size, 2000, 200);
    screen.markers().archive()->strokes.set(page, strokes);
    viewer->setZoom(1.5, QPointF(0, 0));
    viewer->goToPage(page, false);
    // The page itself drawn, and the strokes' layer made (on its worker), before drawing starts.
    bool layered = false;
    // Connected before the waits below run the event loop, so the signal can't slip by unseen.
    // Layers of other pages are ignored, and once set the flag stays set.
    QObject::connect(&viewer->findChild<DrawingOverlay*>()->canvas(), &CanvasPainter::layerReady,
                     [&](int done) { layered = layered || done == page; });
    waitFor([&] {
        viewport->repaint();
        return viewer->document()->cachedImage({page, viewer->zoom(), viewport->devicePixelRatioF(), QRect(),
                                                pdf::Priority::visible}).has_value();
    });
    waitFor([&] { return layered; });
    viewport->repaint();

    screen.drawing().switchTool(ToolType::pen);
    const QRectF shown = viewer->pageRectInView(page) & QRectF(viewport->rect());
    // The stroke runs 400 pixels to the right (500 steps of 0.8), so starting 200 left of the
    // centre makes it end 200 right of it. Its wave stays within 60 pixels of the starting height.
    const QPointF start = shown.center() - QPointF(200, 100);
    // Delivers the event straight to the viewport and returns once it is handled, so a handler's
    // work falls inside the caller's timing. A move names no button of its own; the ones held down
    // go in the buttons argument.
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    std::vector<double> frames;
    for (int i = 1; i <= 500; ++i) {
        const QPointF at = start + QPointF(i * 0.8, 60 * std::sin(i / 20.0));
        frames.push_back(millisecondsOf([&] {
            send(QEvent::MouseMove, at, Qt::LeftButton);
            // Moving the pointer only posts a request to repaint. Sending it here puts the
            // painting inside the timed frame; without it mainly the handling of the move would be
            // measured.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            QCoreApplication::processEvents();
        }));
    }
    send(QEvent::MouseButtonRelease, start + QPointF(400, 0), Qt::NoButton);
    // One stroke more than before shows that the events really drew. Otherwise the figure would
    // describe frames in which nothing happened.
    if (screen.markers().archive()->strokes.value(page).size() != strokes.size() + 1) {
        std::fprintf(stderr, "the stroke was not drawn on page %d\n", page);
        return 1;
    }
    std::printf("figure pen_frame_p95_ms %.2f ms\n", bench::percentile(frames, 0.95));
    std::fflush(stdout);

    // For comparison: every stroke of the page painted in each frame, at the same size.
    const QRectF pageRect(QPointF(0, 0), size * 1.5);
    QImage target(pageRect.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> direct;
    for (int i = 0; i < 5; ++i) {
        // Clearing the image is left out of the time, which covers only setting up the painter and
        // drawing the strokes.
        target.fill(Qt::white);
        direct.push_back(millisecondsOf([&] {
            QPainter painter(&target);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(1.5, 1.5);
            CanvasPainter::drawStrokes(painter, strokes);
        }));
    }
    std::fprintf(stderr, "  painting the page's 2,000 strokes in each frame would take %.1f ms\n", bench::median(direct));

    // Turning a lasso selection of 500 strokes of 100 points, on a page of its own, by its handle.
    constexpr int lassoPage = page + 2;
    // The strokes start within a square of 300 and are then shifted by (150, 200), so their starts
    // lie from 150 to 450 across and from 200 to 500 down. The lasso's square, 100 to 500 by 150
    // to 550, leaves them 50 on each side to wander.
    QList<StrokePtr> cluster = scribbles(QSizeF(300, 300), 500, 100);
    for (const StrokePtr& stroke : cluster) {
        stroke->pageNumber = lassoPage;
        for (QPointF& p : stroke->points) p += QPointF(150, 200);
    }
    screen.markers().archive()->strokes.set(lassoPage, cluster);
    viewer->goToPage(lassoPage, false);
    waitFor([&] {
        viewport->repaint();
        return viewer->document()->cachedImage({lassoPage, viewer->zoom(), viewport->devicePixelRatioF(), QRect(),
                                                pdf::Priority::visible}).has_value();
    });
    screen.drawing().switchTool(ToolType::lasso);
    screen.drawing().setDrawingMode(true);
    // Turns a point in page space into viewport pixels, which the mouse events need. At zoom 1.5
    // the point (100, 150) lies 150 right of and 225 below the page's corner. The page's rectangle
    // is asked for on each call, so scrolling is followed.
    const auto inView = [&](QPointF pagePoint) { return viewer->pageRectInView(lassoPage).topLeft() + pagePoint * viewer->zoom(); };
    // Around the whole cluster.
    const QList<QPointF> around{{100, 150}, {500, 150}, {500, 550}, {100, 550}, {100, 150}};
    send(QEvent::MouseButtonPress, inView(around.first()), Qt::LeftButton);
    for (const QPointF& corner : around) send(QEvent::MouseMove, inView(corner), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, inView(around.last()), Qt::NoButton);
    // The cast gives null if another kind of handler is current. The pointer is borrowed from the
    // tool manager, so the tool must not be switched before its last use below.
    const auto* lasso = dynamic_cast<const LassoHandler*>(screen.drawing().toolManager()->currentHandler().get());
    // All 500 strokes must be caught, or the figure would time the turning of a smaller selection.
    // The check also comes before selectionRect is read.
    if (!lasso || lasso->selection().selectedStrokes.size() != cluster.size()) {
        std::fprintf(stderr, "the lasso caught %lld strokes of %lld\n",
                     static_cast<long long>(lasso ? lasso->selection().selectedStrokes.size() : 0),
                     static_cast<long long>(cluster.size()));
        return 1;
    }
    viewport->repaint();
    // Centre and radius are taken once, before the drag, so the pointer follows a fixed circle
    // however the selection changes meanwhile.
    const QPointF centre = lasso->selection().selectionRect->center();
    const QPointF handle = lasso->selection().handleAt(ControlPoint::rotate);
    const qreal radius = QLineF(centre, handle).length();
    send(QEvent::MouseButtonPress, inView(handle), Qt::LeftButton);
    std::vector<double> turning;
    for (int i = 1; i <= 120; ++i) {
        // With y pointing down, -90 degrees is straight above the centre and 0 is to its right.
        // The 120 steps cover that quarter turn at 0.75 degrees each; step 60 stands at -45
        // degrees.
        const qreal angle = -M_PI / 2 + M_PI / 2 * i / 120;
        const QPointF at = inView(centre + radius * QPointF(std::cos(angle), std::sin(angle)));
        turning.push_back(millisecondsOf([&] {
            send(QEvent::MouseMove, at, Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            QCoreApplication::processEvents();
        }));
    }
    // The release falls where the last step ended, at angle 0, so it adds no further turn.
    send(QEvent::MouseButtonRelease, inView(centre + QPointF(radius, 0)), Qt::NoButton);
    std::printf("figure lasso_turn_frame_p95_ms %.2f ms\n", bench::percentile(turning, 0.95));
    std::fprintf(stderr, "  lasso turn: median frame %.2f ms over %zu frames\n", bench::median(turning), turning.size());
    screen.drawing().setHandMode(true);
    return 0;
}
