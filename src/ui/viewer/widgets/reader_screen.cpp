#include "ui/viewer/widgets/reader_screen.h"

#include "data/repositories/archive/archive_repository.h"
#include "platform/pdf/text_searcher.h"
#include "theme/app_theme.h"
#include "platform/preferences/app_settings.h"
#include "ui/common/full_screen.h"
#include "ui/common/look.h"
#include "ui/common/shortcuts.h"
#include "ui/common/notice.h"
#include "ui/export/annotated_export.h"
#include "ui/export/annotation_import.h"
#include "ui/overlay_canvas/vm/drawing_vm.h"
#include "ui/overlay_canvas/widgets/drawing_overlay.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "ui/overlay_marker/widgets/marker_overlay.h"
#include "ui/overlay_marker/widgets/selection_controls.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/print/print_book.h"
#include "ui/viewer/vm/outline.h"
#include "ui/viewer/vm/reader_vm.h"
#include "ui/viewer/vm/side_vm.h"
#include "ui/viewer/widgets/lsb/left_expanded_sidebar.h"
#include "ui/viewer/widgets/lsb/bookmark_panel.h"
#include "ui/viewer/widgets/lsb/left_folded_sidebar.h"
#include "ui/viewer/widgets/lsb/search_panel.h"
#include "ui/viewer/widgets/rsb/book_chat.h"
#include "ui/viewer/widgets/rsb/right_sidebar.h"
#include "ui/viewer/widgets/split/split_viewer.h"
#include "ui/viewer/widgets/topbar/top_bar.h"
#include "utils/logger.h"
#include "utils/when_ready.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>
#include <QLabel>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace pagora {

namespace {

const QColor searchYellow(255, 235, 59, 128);
const QColor currentOrange(255, 152, 0, 128);
const QColor citedBlue(65, 105, 225, 70);
constexpr int citationShownMs = 3000;

// The search's matches on one page, the current one in orange.
void paintSearchMatches(QPainter& painter, const pdf::PdfTextSearcher& searcher, const pdf::PageText* text,
                        int pageNumber, const QRectF& page, qreal zoom) {
    const QList<pdf::PdfTextMatch>& matches = searcher.matches();
    if (matches.isEmpty() || !text) return;
    const std::optional<int> current = searcher.currentIndex();
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const pdf::PdfTextMatch& match = matches[i];
        if (match.pageNumber != pageNumber) continue;
        for (const QRectF& box : text->lineBoxesOf(match.start, match.end))
            painter.fillRect(QRectF(page.topLeft() + box.topLeft() * zoom, box.size() * zoom),
                             current && *current == i ? currentOrange : searchYellow);
    }
}

PageViewOptions bookView(const Book& book, ReadingMode mode) {
    PageViewOptions options;
    options.path = book.path;
    options.startPage = book.lastReadPage;
    // A book read before opens at its own zoom; one never opened at the settings' default zoom.
    const std::optional<int> percent = AppSettings::instance().defaultZoomPercent();
    options.startZoom = book.lastReadZoom > 0 ? book.lastReadZoom : percent ? *percent / 100.0 : 0;
    options.startOffset = book.lastReadOffset;
    options.rotation = book.rotation;
    options.mode = mode;
    return options;
}

}  // namespace

ReaderScreeninner::ReaderScreeninner(BookPtr book, ReaderViewModel* reader, MarkerViewModel* markers,
                                     DrawingViewModel* drawing, SideViewModel* side, OutlineViewModel* outline,
                                     QWidget* parent)
    : QWidget(parent), _book(std::move(book)), _reader(reader), _markers(markers),
      _viewer(new CustomPdfViewer(bookView(*_book, reader->readingMode()), &reader->viewerController, this)),
      _readingArea(new QWidget(this)) {
    setAutoFillBackground(true);  // the window itself is translucent
    followLook(this, [this] {
        QPalette p = palette();
        p.setColor(QPalette::Window, themeColor("surfaceContainerLow"));
        setPalette(p);
    });

    // The page view reports to the reader state and the selection store before anyone else hears.
    connect(_viewer, &CustomPdfViewer::currentPageChanged, reader, &ReaderViewModel::setCurrentPage);
    connect(_viewer, &CustomPdfViewer::selectionChanged, markers,
            [viewer = _viewer, markers] { markers->selectedTextRanges = viewer->selection(); });  // stored without notifying
    connect(_viewer, &CustomPdfViewer::previousPageRequested, reader, &ReaderViewModel::goToPreviousPage);
    connect(_viewer, &CustomPdfViewer::nextPageRequested, reader, &ReaderViewModel::goToNextPage);
    connect(_viewer, &CustomPdfViewer::rotationChanged, reader, &ReaderViewModel::setRotation);
    // Where inside its page and at what zoom the book is left, for the next opening.
    connect(_viewer, &CustomPdfViewer::viewMoved, reader, [viewer = _viewer, reader] {
        if (!viewer->currentPageNumber()) return;  // not yet where it opens: nothing to keep
        reader->setPlaceInPage(viewer->zoom(), viewer->topPosition().offset,
                               viewer->readingMode() == ReadingMode::singlePage);
    });
    connect(reader, &ReaderViewModel::changed, _viewer, [viewer = _viewer, reader] {
        viewer->setReadingMode(reader->readingMode());
        viewer->viewport()->update();  // the search marks
    });
    connect(markers, &MarkerViewModel::changed, _viewer->viewport(), qOverload<>(&QWidget::update));
    // The pages draw the PDF's own annotations but while the notes hold them (an import undone
    // gives the drawing back to the pages).
    connect(markers, &MarkerViewModel::changed, this, [this] {
        if (_markers && _markers->archive())
            _viewer->setMarkupsShown(_markers->pdfAnnotations() != Archive::PdfAnnotations::imported);
    });

    // Queued: the notes may be read before this screen has finished building itself.
    connect(markers, &MarkerViewModel::damageFound, this, &ReaderScreeninner::showNotesDamage, Qt::QueuedConnection);
    markers->loadArchive(_book);  // not waited for: the notes appear when they are read
    // The PDF's own annotations, once both the notes and the document are there.
    connect(markers, &MarkerViewModel::notesLoaded, this, [this] { followPdfAnnotations(); }, Qt::QueuedConnection);
    connect(&reader->viewerController, &PdfViewerController::readyChanged, this, [this] { followPdfAnnotations(); },
            Qt::QueuedConnection);
    reader->currentBook = _book;
    // Opening the book is reading it: the card's "last reading" date follows.
    _book->lastReadTime = LocalDateTime::now();
    logger().i(QStringLiteral("currentPage: %1").arg(_book->lastReadPage));

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* leftStrip = new LeftFoldedSidebar(reader, side, _viewer, this);
    row->addWidget(leftStrip);
    auto* expanded = new LeftExpandedSideBar(side, outline, reader, markers, this);
    expanded->importAnnotations = [this] { importPdfAnnotations(); };
    row->addWidget(expanded);
    auto* area = new QVBoxLayout(_readingArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->addWidget(_viewer);
    row->addWidget(_readingArea, 1);
    // The assistant's view of the book: it lives, and indexes, as long as the tab.
    _bookChat = new BookChat(_book->path, this);
    _bookChat->currentPage = [viewer = _viewer] { return viewer->currentPageNumber().value_or(0); };
    _bookChat->selection = [viewer = _viewer] {
        const QList<PageTextRanges> selected = viewer->selection();
        return std::make_pair(viewer->selectedText(), selected.isEmpty() ? 0 : selected.first().pageNumber);
    };
    connect(_bookChat, &BookChat::citationOpened, this, &ReaderScreeninner::showCitation);
    auto* rightPanel = new RSideBar(side, this, _bookChat);
    row->addWidget(rightPanel);
    auto* rightStrip = new RightSidebar(side, this);
    row->addWidget(rightStrip);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new TopBar(reader, markers, drawing, this);
    connect(bar, &TopBar::exportRequested, this, &ReaderScreeninner::exportAnnotated);
    connect(bar, &TopBar::printRequested, this, &ReaderScreeninner::printBook);
    connect(bar, &TopBar::toolRequested, this, [this](const QString& tool) {
        if (openTool) openTool(tool, _book->path);
    });
    column->addWidget(bar);
    column->addLayout(row, 1);
    // Full screen is for the pages alone.
    for (QWidget* chrome : std::initializer_list<QWidget*>{bar, leftStrip, expanded, rightPanel, rightStrip}) hideInFullScreen(chrome);
    // Search matches first, then the annotations: markups painted on their pages, right-click areas
    // over them, the strokes, and the card over a selection.
    _viewer->addPagePainter([viewer = _viewer, reader](QPainter& painter, int page, const QRectF& rect, qreal zoom) {
        paintSearchMatches(painter, reader->textSearcher(), viewer->loadedPageText(page).get(), page, rect, zoom);
    });
    _viewer->addPagePainter([viewer = _viewer, markers](QPainter& painter, int page, const QRectF& rect, qreal) {
        markers->paintMarkers(painter, rect, page, viewer->document()->geometry(page), viewer->loadedPageText(page).get());
    });
    _viewer->addPageOverlay(new MarkerOverlayBuilder(
        _viewer, markers, [drawing = QPointer(drawing)] { return drawing && drawing->isDrawingMode(); }));
    // Strokes above the markups; while drawing, the pages take the pointer first.
    _viewer->addPageOverlay(new DrawingOverlay(_viewer, markers, drawing));
    auto* card = new CustomTextSelectionControls(_viewer, markers);
    // "问AI": the assistant opens with the selection quoted.
    connect(card, &CustomTextSelectionControls::askRequested, this, [this, side](const QString& text, int page) {
        _bookChat->askAbout(text, page);
        if (!side->isRightOpen() || side->rightPanel() != RightPanel::aiChat) side->toggleROutline(RightPanel::aiChat);
    });
    // A cited passage, marked for a moment after its citation is followed.
    _viewer->addPagePainter([this](QPainter& painter, int page, const QRectF& rect, qreal zoom) {
        if (!_cited || _cited->page != page || _cited->end <= _cited->start) return;
        const std::shared_ptr<const pdf::PageText> text = _viewer->loadedPageText(page);
        if (!text) return;
        for (const QRectF& box : text->lineBoxesOf(_cited->start, _cited->end))
            painter.fillRect(QRectF(rect.topLeft() + box.topLeft() * zoom, box.size() * zoom), citedBlue);
    });

    // The reader's keys, as the settings give them (the defaults in the comments): the search panel
    // with its field focused, the next and previous match, the selection highlighted with the
    // current highlight settings, a copy of the book with its annotations, and so on.
    const auto bind = [this](Shortcut action, std::function<void()> run) {
        Shortcuts::bind(action, this, std::move(run), Qt::WidgetWithChildrenShortcut);
    };
    bind(Shortcut::find, [this, side] {  // Ctrl+F
        if (!side->isLeftOpen() || side->leftPanel() != LeftPanel::search) side->toggleOutline(LeftPanel::search);
        if (auto* panel = findChild<SearchPanel*>()) {
            panel->field()->setFocus(Qt::ShortcutFocusReason);
            panel->field()->selectAll();
        }
    });
    // F3, Shift+F3: from the page in view.
    const auto stepper = std::make_shared<MatchStepper>();
    bind(Shortcut::findNext, [reader, stepper] {
        stepper->step(reader->textSearcher(), reader->viewerController.pageNumber(), 1);
    });
    bind(Shortcut::findPrevious, [reader, stepper] {
        stepper->step(reader->textSearcher(), reader->viewerController.pageNumber(), -1);
    });
    bind(Shortcut::highlight, [this, markers] {                                             // Ctrl+H
        if (_viewer->selection().isEmpty()) return;
        markers->applyMark(MarkerType::highlight);
        _viewer->clearSelection();  // its tint over the highlight would hide the highlight's colour
    });
    bind(Shortcut::exportAnnotated, [this] { exportAnnotated(); });  // Ctrl+Shift+S
    bind(Shortcut::print, [this] { printBook(); });                    // Ctrl+P
    bind(Shortcut::addBookmark, [this, markers, outline, reader] {     // Ctrl+D
        if (!addBookmarkHere(*markers, *outline, *reader)) return;
        showNotice(this, tr("已添加书签：%1").arg(markers->bookmarks().last().name));
    });
    // Zoom: in, out, 100 %, the page's width, the whole page (Ctrl+=, Ctrl+-, Ctrl+0, Ctrl+1, Ctrl+2).
    bind(Shortcut::zoomIn, [this] { _viewer->zoomUp(); });
    bind(Shortcut::zoomOut, [this] { _viewer->zoomDown(); });
    bind(Shortcut::actualSize, [this] { _viewer->setZoomKeepingTop(1.0); });
    bind(Shortcut::fitWidth, [this] { _viewer->fitWidth(); });
    bind(Shortcut::fitPage, [this] { _viewer->fitPage(); });
    // A page number to go to (Ctrl+G); back and forward after a jump (Alt+←, Alt+→).
    bind(Shortcut::goToPage, [this] { _viewer->askPageNumber(); });
    bind(Shortcut::goBack, [this] { _viewer->goBack(); });
    bind(Shortcut::goForward, [this] { _viewer->goForward(); });
    const auto turn = [this](int step) {
        if (_viewer->readingMode() == ReadingMode::singlePage) _viewer->turnPage(step);
        else if (const auto page = _viewer->currentPageNumber())
            _viewer->goToPage(std::clamp(*page + step, 1, _viewer->document()->pageCount()));
    };
    bind(Shortcut::previousPage, [turn] { turn(-1); });
    bind(Shortcut::nextPage, [turn] { turn(1); });
    // The pages turned a quarter clockwise, or back (Ctrl+R, Ctrl+Shift+R).
    bind(Shortcut::rotateClockwise, [this] { _viewer->setRotation(_viewer->rotation() + 90); });
    bind(Shortcut::rotateCounterclockwise, [this] { _viewer->setRotation(_viewer->rotation() - 90); });
    bind(Shortcut::undo, [markers] { markers->undo(); });  // Ctrl+Z
    bind(Shortcut::redo, [markers] { markers->redo(); });  // Ctrl+Y, Ctrl+Shift+Z
    // No keys until the user gives some: the split view, the page colour, the drawing tools.
    bind(Shortcut::splitView, [reader] { reader->toggleSplitViewMode(); });
    bind(Shortcut::pageColor, [] {
        AppSettings& settings = AppSettings::instance();
        settings.setPageColor(static_cast<PageColor>((static_cast<int>(settings.pageColor()) + 1) % 3));
    });
    bind(Shortcut::hand, [drawing] {
        const bool on = !drawing->isHandMode();
        drawing->setEraserMode();
        drawing->setHandMode(on);
    });
    const std::pair<Shortcut, ToolType> tools[] = {{Shortcut::pen, ToolType::pen},     {Shortcut::markerPen, ToolType::marker},
                                                   {Shortcut::shape, ToolType::shape}, {Shortcut::textBox, ToolType::text},
                                                   {Shortcut::eraser, ToolType::eraser}, {Shortcut::lasso, ToolType::lasso}};
    for (const auto& [action, tool] : tools) {
        bind(action, [drawing, tool = tool] {
            drawing->switchTool(tool);
            drawing->setDrawingMode(true);
        });
    }

    // The outline, once the document is there, for the outline panel.
    connect(_viewer, &CustomPdfViewer::documentReady, this, [this, outline = QPointer<OutlineViewModel>(outline)] {
        whenReady(_viewer->document()->outline(), this, [outline](std::optional<QList<pdf::OutlineNode>> nodes) {
            if (outline && nodes) outline->setOutline(std::move(*nodes));
        });
    });
    _viewer->openDocument();
    connect(reader, &ReaderViewModel::changed, this, &ReaderScreeninner::followSplit);
    followSplit();
}

namespace {

QString askExportPath(QWidget* parent, const QString& proposed) {
    QFileDialog dialog(parent, QCoreApplication::translate("pagora::ReaderScreeninner", "导出带注释的 PDF"), proposed,
                       QCoreApplication::translate("pagora::ReaderScreeninner", "PDF 文件 (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(proposed);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first() : QString();
}

}  // namespace

QCoro::Task<> ReaderScreeninner::exportAnnotated() {
    if (_exporting || !_markers) co_return;
    if (!_markers->archive()) {
        showNotice(this, tr("注释尚未读取完毕，请稍后再试"));
        co_return;
    }
    QPointer<ReaderScreeninner> self(this);
    _exporting = true;
    const QString proposed = proposedExportPath(*_book);
    const QString target = chooseExportPath ? chooseExportPath(this, proposed) : askExportPath(this, proposed);
    if (!self) co_return;
    if (target.isEmpty() || !_markers || !_markers->archive()) {
        _exporting = false;
        co_return;
    }
    QList<pdf::AnnotationMark> marks = annotationMarks(*_markers->archive(), font());
    // Shown only when the export takes more than a moment (a long book, many pages of notes).
    auto* progress = new QProgressDialog(tr("正在导出带注释的 PDF…"), QString(), 0, 0, this);
    progress->setWindowTitle(tr("导出带注释的 PDF"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(400);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setValue(0);
    QPointer<QProgressDialog> watch(progress);
    const QByteArray password = _viewer->password();
    std::function<void(int, int)> step = [watch](int done, int total) {
        if (!watch) return;
        watch->setMaximum(total);
        watch->setValue(done);
    };
    // Built apart from the co_await: GCC 12 mishandles temporaries inside it.
    QCoro::Task<pdf::AnnotatedCopyResult> writing =
        exportAnnotatedCopy(_book->path, target, std::move(marks), password, progress, std::move(step),
                            existingAnnotations(*_markers->archive()));
    const pdf::AnnotatedCopyResult result = co_await writing;
    if (watch) watch->deleteLater();
    if (!self) co_return;
    _exporting = false;
    if (result.written) {
        // From damaged notes, the copy holds what could be read: said, so that it does not pass for
        // a whole one (the command line says the same).
        const QString left = _markers ? _markers->omissionNotice() : QString();
        const QString message = tr("已导出：%1").arg(QFileInfo(target).fileName()) + (left.isEmpty() ? QString() : QLatin1Char('\n') + left);
        showNotice(this, message);
        emit exportFinished(true, message);
    } else {
        exportFailed(result.error);
    }
}

void ReaderScreeninner::printBook() {
    const pdf::PdfDocumentPtr document = _viewer->document();
    if (!document || !_markers) return;
    BookPrinter::print(this, _book, _viewer->password(), _markers->archive() ? _markers->archive()->snapshot() : nullptr,
                       _viewer->currentPageNumber().value_or(1), document->pageCount());
}

void ReaderScreeninner::exportFailed(const QString& why) {
    auto* box = new QMessageBox(QMessageBox::Warning, tr("导出失败"), why, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    emit exportFinished(false, why);
}

QFrame* ReaderScreeninner::addBanner(const QString& name, const QString& text, const char* ground, const char* ink) {
    auto* area = qobject_cast<QVBoxLayout*>(_readingArea->layout());
    if (!area || findChild<QFrame*>(name)) return nullptr;
    auto* banner = new QFrame(_readingArea);
    banner->setObjectName(name);
    banner->setAutoFillBackground(true);
    followLook(banner, [banner, ground, ink] {
        QPalette p = banner->palette();
        p.setColor(QPalette::Window, themeColor(ground));
        p.setColor(QPalette::WindowText, themeColor(ink));
        banner->setPalette(p);
    });
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 8, 8, 8);
    auto* label = new QLabel(text, banner);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);  // a path in it can be copied
    row->addWidget(label, 1);
    area->insertWidget(0, banner);
    return banner;
}

QPushButton* ReaderScreeninner::addBannerButton(QFrame* banner, std::function<QString()> text) {
    auto* button = new QPushButton(banner);
    followLook(button, [button, text = std::move(text)] { button->setText(text()); });
    button->setCursor(Qt::PointingHandCursor);
    static_cast<QHBoxLayout*>(banner->layout())->addWidget(button, 0, Qt::AlignTop);
    return button;
}

void ReaderScreeninner::showNotesDamage() {
    if (!_markers) return;
    if (auto* shown = findChild<QFrame*>(QStringLiteral("notesDamage"))) {
        shown->setObjectName(QString());  // its place goes to the bar that tells the notes as they are now
        shown->deleteLater();
    }
    if (!_markers->notesDamaged()) return;
    QFrame* banner = addBanner(QStringLiteral("notesDamage"), _markers->damageNotice(), "errorContainer", "onErrorContainer");
    if (!banner) return;
    // Either choice keeps every copy there is; until one is made the bar comes back at each opening.
    const bool earlier = _markers->earlierCopyOffered();
    QPushButton* keep = addBannerButton(banner, [earlier] { return earlier ? tr("保留现在的笔记") : tr("保留恢复的内容"); });
    keep->setObjectName(QStringLiteral("keepRecoveredNotes"));
    keep->setToolTip(earlier ? tr("不再提示这个副本，副本仍然保留") : tr("把读出的记录写成笔记文件，损坏的原文件仍然保留"));
    QPushButton* back = addBannerButton(banner, [earlier] { return earlier ? tr("取回副本") : tr("恢复原文件"); });
    back->setObjectName(QStringLiteral("takeBackNotes"));
    back->setToolTip(earlier ? tr("用副本作为笔记文件，现在的笔记另存一份")
                             : tr("把另存的原文件放回原处重新读取（例如手工修好之后），其间的修改另存一份"));
    connect(keep, &QPushButton::clicked, this, [this, banner] {
        banner->setObjectName(QString());
        banner->deleteLater();
        if (_markers) _markers->keepRecovered();
    });
    connect(back, &QPushButton::clicked, this, [this, banner] {
        banner->setObjectName(QString());
        banner->deleteLater();
        if (_markers) _markers->takeBackKeptCopy();  // tells again what it finds (damageFound)
    });
}

QCoro::Task<> ReaderScreeninner::followPdfAnnotations() {
    if (_pdfAnnotationsFollowed || !_markers || !_markers->archive() || !_viewer->document()) co_return;
    _pdfAnnotationsFollowed = true;
    switch (_markers->pdfAnnotations()) {
    case Archive::PdfAnnotations::imported: _viewer->setMarkupsShown(false); co_return;
    case Archive::PdfAnnotations::declined: co_return;
    case Archive::PdfAnnotations::undecided: break;
    }
    QPointer<ReaderScreeninner> self(this);
    QFuture<pdf::ReadAnnotations> reading = QtConcurrent::run(pdf::readAnnotations, _book->path, _viewer->password());
    const pdf::ReadAnnotations read = co_await reading;
    if (!self || !_markers || read.marks.isEmpty() || _markers->pdfAnnotations() != Archive::PdfAnnotations::undecided)
        co_return;
    _pdfMarks = read.marks;
    const int count = static_cast<int>(read.marks.size());
    QFrame* banner = addBanner(QStringLiteral("pdfAnnotations"),
                               tr("这个 PDF 带有 %n 条其他程序做的注释。导入后可以像自己的注释一样编辑、查找和导出。", nullptr, count),
                               "secondaryContainer", "onSecondaryContainer");
    if (!banner) co_return;
    QPushButton* take = addBannerButton(banner, [count] { return tr("导入此 PDF 中的 %n 条注释", nullptr, count); });
    take->setObjectName(QStringLiteral("importPdfAnnotations"));
    QPushButton* leave = addBannerButton(banner, [] { return tr("不导入"); });
    leave->setObjectName(QStringLiteral("declinePdfAnnotations"));
    connect(take, &QPushButton::clicked, this, [this, banner] {
        banner->deleteLater();
        importPdfAnnotations();
    });
    connect(leave, &QPushButton::clicked, this, [this, banner] {
        banner->deleteLater();
        if (_markers) _markers->declinePdfAnnotations();
    });
}

QCoro::Task<> ReaderScreeninner::importPdfAnnotations() {
    if (!_markers || !_markers->archive() || !_viewer->document()) co_return;
    if (_markers->pdfAnnotations() == Archive::PdfAnnotations::imported) {
        showNotice(this, tr("此 PDF 中的注释已经导入"));
        co_return;
    }
    QPointer<ReaderScreeninner> self(this);
    QList<pdf::AnnotationMark> marks = _pdfMarks;
    if (marks.isEmpty()) {
        QFuture<pdf::ReadAnnotations> reading = QtConcurrent::run(pdf::readAnnotations, _book->path, _viewer->password());
        const pdf::ReadAnnotations read = co_await reading;
        if (!self || !_markers || !_viewer->document()) co_return;
        if (!read.error.isEmpty()) {
            showNotice(this, read.error);
            co_return;
        }
        marks = read.marks;
    }
    if (marks.isEmpty()) {
        showNotice(this, tr("此 PDF 中没有可导入的注释"));
        co_return;
    }
    if (_markers->pdfAnnotations() == Archive::PdfAnnotations::imported) co_return;  // brought in meanwhile
    const pdf::PdfDocumentPtr document = _viewer->document();
    const ImportedRecords records = importedRecords(marks, [&document](int page) { return document->geometry(page); });
    _markers->adoptImported(records.markers, records.strokes);
    _viewer->setMarkupsShown(false);
    _pdfMarks.clear();
    if (auto* banner = findChild<QFrame*>(QStringLiteral("pdfAnnotations"))) banner->deleteLater();
    showNotice(this, tr("已导入 %n 条注释", nullptr, records.count()));
}

void ReaderScreeninner::showCitation(const chat::CitationTarget& target) {
    if (!_viewer->document() || target.page < 1 || target.page > _viewer->document()->pageCount()) return;
    _cited = target;
    const int shown = ++_citationsShown;
    _viewer->jump([this, target] { _viewer->goToPage(target.page, false); });
    // The mark's few seconds count from when it can be drawn, not from the click: a page whose
    // text comes late would otherwise show it for a moment or not at all.
    const auto fadeLater = [this, shown] {
        QTimer::singleShot(citationShownMs, this, [this, shown] {
            if (shown != _citationsShown) return;  // a later citation keeps its own time
            _cited.reset();
            _viewer->viewport()->update();
        });
    };
    _viewer->viewport()->update();
    if (target.end <= target.start) {
        fadeLater();
        return;
    }
    // The passage's first line near the view's top, once the page's text is known.
    whenReady(_viewer->document()->pageText(target.page), this,
              [this, target, shown, fadeLater](std::shared_ptr<const pdf::PageText> text) {
                  if (shown != _citationsShown) return;
                  fadeLater();
                  if (!text) return;
                  const QList<QRectF> boxes = text->lineBoxesOf(target.start, target.end);
                  if (!boxes.isEmpty()) _viewer->goToPosition({target.page, boxes.first().top() - 24}, false);
                  _viewer->viewport()->update();
              });
}

void ReaderScreeninner::followSplit() {
    if (!_reader || _reader->isSplitViewMode() == (_split != nullptr)) return;
    const std::optional<int> page = _viewer->currentPageNumber();
    QLayout* area = _readingArea->layout();
    if (_reader->isSplitViewMode()) {
        area->removeWidget(_viewer);
        _split = new SplitPdfViewer(_reader, _viewer, _readingArea);
        area->addWidget(_split);
    } else {
        area->removeWidget(_split);
        _split->releaseMainView(_readingArea);
        area->addWidget(_viewer);
        _viewer->show();
        delete _split;
        _split = nullptr;
    }
    // The same page, whatever width the view now has.
    if (page) QTimer::singleShot(0, _viewer, [viewer = _viewer, page] { viewer->goToPage(*page, false); });
    _viewer->setFocus();
}

void ReaderScreeninner::mousePressEvent(QMouseEvent* event) {
    // The mouse's back and forward buttons anywhere in the tab (the page view takes its own).
    if (event->button() == Qt::BackButton) _viewer->goBack();
    else if (event->button() == Qt::ForwardButton) _viewer->goForward();
    else QWidget::mousePressEvent(event);
}

ReaderScreeninner::~ReaderScreeninner() {
    // The views going with this screen still notify the reader state; this screen hears no more.
    if (_reader) disconnect(_reader, nullptr, this, nullptr);
    logger().i(QStringLiteral("ReaderScreeninner dispose"));
}

ReaderScreen::ReaderScreen(BookPtr book, QWidget* parent)
    : QWidget(parent), _book(book), _reader(std::make_unique<ReaderViewModel>(book)),
      _markers(std::make_unique<MarkerViewModel>(std::make_unique<ArchiveRepository>())),
      _drawing(std::make_unique<DrawingViewModel>()),
      _side(std::make_unique<SideViewModel>()), _outline(std::make_unique<OutlineViewModel>()) {
    setAutoFillBackground(true);
    followLook(this, [this] {
        QPalette p = palette();
        p.setColor(QPalette::Window, themeColor("surfaceContainerLow"));
        setPalette(p);
    });
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    setAcceptDrops(true);
}

ReaderScreen::~ReaderScreen() {
    if (!_inner) return;  // never shown: nothing was opened
    delete _inner;        // the view lets its document go (closing returns at once)
    _reader->dispose();
    _drawing->dispose();
    _markers->dispose();  // saves the notes
    emit closed();
}

namespace {

// The local files among dropped data.
QStringList droppedFiles(const QMimeData* data) {
    QStringList paths;
    if (!data) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

bool hasSuffix(const QString& path, QLatin1String suffix) {
    return QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) == 0;
}

}  // namespace

// Where a drop of `data` at `at` goes: the split view's second area (a single PDF or Markdown
// file over it), or new tabs (the PDFs among the files); nothing for anything else.
struct ReaderScreen::DropTarget {
    bool second = false;
    QStringList paths;
};

ReaderScreen::DropTarget ReaderScreen::dropTarget(const QMimeData* data, QPoint at) const {
    DropTarget target;
    const QStringList files = droppedFiles(data);
    SplitPdfViewer* split = _inner ? _inner->split() : nullptr;
    QWidget* second = split ? split->secondArea() : nullptr;
    if (second && files.size() == 1 && second->rect().contains(second->mapFrom(this, at)) &&
        (hasSuffix(files.first(), QLatin1String("pdf")) || hasSuffix(files.first(), QLatin1String("md")))) {
        target.second = true;
        target.paths = files;
        return target;
    }
    for (const QString& path : files)
        if (hasSuffix(path, QLatin1String("pdf"))) target.paths << path;
    return target;
}

void ReaderScreen::dragEnterEvent(QDragEnterEvent* event) {
    if (dropTarget(event->mimeData(), event->position().toPoint()).paths.isEmpty()) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ReaderScreen::dragMoveEvent(QDragMoveEvent* event) {
    if (dropTarget(event->mimeData(), event->position().toPoint()).paths.isEmpty()) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ReaderScreen::dropEvent(QDropEvent* event) {
    const DropTarget target = dropTarget(event->mimeData(), event->position().toPoint());
    if (target.paths.isEmpty()) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (target.second) _reader->setSecondDocument(target.paths.first());
    else emit openRequested(target.paths);
}

void ReaderScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_inner) return;
    _inner = new ReaderScreeninner(_book, _reader.get(), _markers.get(), _drawing.get(), _side.get(), _outline.get(), this);
    layout()->addWidget(_inner);
    _inner->show();  // now, so that focus given to the tab reaches it
    // Focus given to the tab goes to its pages.
    _inner->setFocusProxy(_inner->viewer());
    setFocusProxy(_inner);
}

}  // namespace pagora

#include "moc_reader_screen.cpp"
