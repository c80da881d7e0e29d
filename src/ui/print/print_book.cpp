#include "ui/print/print_book.h"

#include "platform/pdf/pdf_print.h"
#include "ui/common/notice.h"
#include "ui/export/annotated_export.h"
#include "ui/pageview/pdfviewer.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

namespace pagora {

namespace {

// The most a page is drawn at when it has to be painted: a 600 dpi page is sharp on any paper,
// and one at 2400 would take a great deal of memory for nothing the eye can tell.
constexpr double paintedDpiCap = 600;

// The pages the dialog chose, in order.
QList<int> chosenPages(const QPrinter& printer, int currentPage, int pageCount) {
    QList<int> pages;
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        for (const QPageRanges::Range& range : printer.pageRanges().toRangeList())
            for (int page = std::max(1, range.from); page <= std::min(pageCount, range.to); ++page) pages << page;
        break;
    case QPrinter::CurrentPage: pages << std::clamp(currentPage, 1, pageCount); break;
    default:
        for (int page = 1; page <= pageCount; ++page) pages << page;
        break;
    }
    return pages;
}

// Hands the file to the spooler; an error for the user, or nothing. Blocks.
QString spool(const PrintJob& job, const QString& file) {
    QProcess process;
    // Arguments as a list, never through a shell: a title or a printer name is only ever a word.
    process.start(BookPrinter::spooler, {QStringLiteral("-d"), job.printerName, QStringLiteral("-n"), QString::number(job.copies),
                                         QStringLiteral("-o"), job.collate ? QStringLiteral("collate=true") : QStringLiteral("collate=false"),
                                         QStringLiteral("-t"), job.title, file});
    if (!process.waitForStarted(10000)) return QCoreApplication::translate("pagora::BookPrinter", "无法启动打印服务（%1）").arg(BookPrinter::spooler);
    process.waitForFinished(120000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return said.isEmpty() ? QCoreApplication::translate("pagora::BookPrinter", "打印机没有接受这份文档") : QCoreApplication::translate("pagora::BookPrinter", "打印机没有接受这份文档：%1").arg(said);
    }
    return {};
}

// Paints the pages into a printer the spooler cannot reach, each at the printer's resolution,
// fitted to the printable area. An error for the user, or nothing.
QString paintPages(QPrinter& printer, const QString& file, const PrintJob& job, QProgressDialog* progress) {
    QString error;
    const std::unique_ptr<pdf::PrintRenderer> renderer = pdf::PrintRenderer::open(file, job.password, &error);
    if (!renderer) return error;
    const double dpi = std::min<double>(printer.resolution(), paintedDpiCap);
    QPainter painter;
    if (!painter.begin(&printer)) return QCoreApplication::translate("pagora::BookPrinter", "无法开始打印");
    const QRectF area(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    for (qsizetype i = 0; i < job.pages.size(); ++i) {
        if (progress && progress->wasCanceled()) break;
        if (i > 0) printer.newPage();
        const QSizeF points = renderer->pageSize(job.pages[i]);
        if (points.isEmpty()) continue;
        // The page at the printer's resolution, made smaller when it does not fit the paper.
        const QSizeF natural = points * (printer.resolution() / 72.0);
        const qreal fit = std::min({1.0, area.width() / natural.width(), area.height() / natural.height()});
        const QSizeF size = natural * fit;
        const QRectF target(area.center() - QPointF(size.width(), size.height()) / 2, size);
        renderer->paintPage(painter, job.pages[i], target, dpi * fit, job.annotations);
        if (progress) {
            progress->setValue(static_cast<int>(i + 1));
            QCoreApplication::processEvents();
        }
    }
    painter.end();
    return {};
}

}  // namespace

namespace {

PageViewOptions previewOptions(const QString& file) {
    PageViewOptions options;
    options.path = file;
    options.readOnly = true;  // looked at only
    return options;
}

}  // namespace

PrintPreview::PrintPreview(const QString& file, int pages, const QString& destination, QWidget* parent)
    : QDialog(parent), _viewer(new CustomPdfViewer(previewOptions(file), nullptr, this)) {
    setObjectName(QStringLiteral("printPreview"));
    setWindowTitle(tr("打印预览"));
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    auto* about = new QLabel(tr("共 %n 页，%1", nullptr, pages).arg(destination), this);
    about->setObjectName(QStringLiteral("printPreviewSummary"));
    column->addWidget(about);
    column->addWidget(_viewer, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* print = buttons->addButton(tr("打印"), QDialogButtonBox::AcceptRole);
    print->setObjectName(QStringLiteral("printButton"));
    print->setDefault(true);
    buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    // A page and a half of the book in view, as far as the window allows.
    QSize size(760, 860);
    if (parent) size = size.boundedTo(parent->window()->size() - QSize(40, 40)).expandedTo(QSize(480, 420));
    resize(size);
    // The whole page in view, as it will lie on the paper.
    connect(_viewer, &CustomPdfViewer::documentReady, _viewer, &CustomPdfViewer::fitPage);
    _viewer->openDocument();
}

QList<int> pagesForCopies(const QList<int>& pages, int copies, bool collate) {
    QList<int> order;
    copies = std::max(1, copies);
    if (collate)
        for (int copy = 0; copy < copies; ++copy) order << pages;
    else
        for (const int page : pages)
            for (int copy = 0; copy < copies; ++copy) order << page;
    return order;
}

QString writePrintFile(const PrintJob& job, const QString& target, const std::atomic<bool>* cancel,
                       const std::function<void(int done, int total)>& progress) {
    QTemporaryDir scratch;
    QString source = job.source;
    // The reader's annotations go onto the pages as the PDF's own, where every printer draws them.
    if (job.annotations && (!job.marks.isEmpty() || job.existing == pdf::SourceAnnotations::replaceReadable)) {
        if (!scratch.isValid()) return QCoreApplication::translate("pagora::BookPrinter", "无法创建临时文件");
        const QString annotated = scratch.filePath(QStringLiteral("annotated.pdf"));
        const pdf::AnnotatedCopyResult copy =
            pdf::writeAnnotatedCopy(job.source, annotated, job.marks, job.password, {}, job.existing);
        if (!copy.written) return copy.error;
        source = annotated;
    }
    const QList<int> pages = job.pdfTarget.isEmpty() ? job.pages : pagesForCopies(job.pages, job.copies, job.collate);
    const pdf::tools::ToolResult written =
        pdf::writePrintCopy({source, job.password, {}}, pages, job.annotations, target, cancel, progress);
    return written.ok() ? QString() : written.message;
}

QCoro::Task<> BookPrinter::print(QWidget* parent, BookPtr book, QByteArray password, ArchivePtr notes, int currentPage,
                                 int pageCount) {
    if (!book || pageCount < 1) co_return;
    QPointer<QWidget> self(parent);
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(book->name);
    printer->setFromTo(1, pageCount);
    static bool withAnnotations = true;  // as chosen last, for the next print
    bool annotations = withAnnotations;
    bool accepted = false;
    if (askPrinter) {
        accepted = askPrinter(*printer, annotations);
    } else {
        QPrintDialog dialog(printer.get(), parent);
        dialog.setWindowTitle(QCoreApplication::translate("pagora::BookPrinter", "打印"));
        dialog.setMinMax(1, pageCount);
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                          QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintCurrentPage |
                          QAbstractPrintDialog::PrintShowPageSize);
        auto* options = new QWidget;
        options->setWindowTitle(QCoreApplication::translate("pagora::BookPrinter", "注释"));
        auto* column = new QVBoxLayout(options);
        auto* box = new QCheckBox(QCoreApplication::translate("pagora::BookPrinter", "打印注释（高亮、划线、笔迹、形状和文本框）"), options);
        box->setObjectName(QStringLiteral("printAnnotations"));
        box->setChecked(annotations);
        column->addWidget(box);
        column->addStretch();
        dialog.setOptionTabs({options});
        accepted = dialog.exec() == QDialog::Accepted;
        annotations = box->isChecked();
    }
    if (!accepted || !self) co_return;
    withAnnotations = annotations;

    PrintJob job;
    job.source = book->path;
    job.password = password;
    job.annotations = annotations;
    if (annotations && notes) {
        job.marks = annotationMarks(*notes, self->font());
        job.existing = existingAnnotations(*notes);
    }
    job.pages = chosenPages(*printer, currentPage, pageCount);
    job.copies = std::max(1, printer->copyCount());
    job.collate = printer->collateCopies();
    job.title = book->name;
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
        job.pdfTarget = printer->outputFileName();
    else
        job.printerName = printer->printerName();
    if (job.pages.isEmpty()) co_return;

    auto* progress = new QProgressDialog(QCoreApplication::translate("pagora::BookPrinter", "正在准备打印…"), QCoreApplication::translate("pagora::BookPrinter", "取消"), 0, static_cast<int>(job.pages.size()), self);
    progress->setWindowTitle(QCoreApplication::translate("pagora::BookPrinter", "打印"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(400);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    QPointer<QProgressDialog> watch(progress);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(progress, &QProgressDialog::canceled, progress, [cancel] { cancel->store(true); });
    auto report = [watch](int done, int total) {
        QMetaObject::invokeMethod(qApp, [watch, done, total] {
            if (!watch) return;
            watch->setMaximum(total);
            watch->setValue(done);
        }, Qt::QueuedConnection);
    };

    const bool spooled = job.pdfTarget.isEmpty() && !job.printerName.isEmpty() &&
                         !QStandardPaths::findExecutable(spooler).isEmpty();
    QString error;
    // 1. The pages to print, into a file of ours.
    auto scratch = std::make_shared<QTemporaryDir>();
    const QString file = scratch->filePath(QStringLiteral("print.pdf"));
    // Each future is made apart from its co_await: GCC 12 mishandles temporaries inside one.
    QFuture<QString> writing = QtConcurrent::run([job, file, cancel, report]() -> QString {
        if (!QFileInfo(file).dir().exists()) return QCoreApplication::translate("pagora::BookPrinter", "无法创建临时文件");
        return writePrintFile(job, file, cancel.get(), report);
    });
    error = co_await writing;
    // 2. The preview of them: paper, or the chosen file, is spent only on what the user has seen.
    if (error.isEmpty() && !cancel->load() && self) {
        if (watch) watch->hide();
        // A file holds every copy; a printer's spooler makes the copies itself.
        const int sheets = static_cast<int>(
            job.pdfTarget.isEmpty() ? job.pages.size() : pagesForCopies(job.pages, job.copies, job.collate).size());
        QPointer<PrintPreview> preview =
            new PrintPreview(file, sheets,
                             job.pdfTarget.isEmpty() ? PrintPreview::tr("将发送到打印机“%1”").arg(job.printerName)
                                                     : PrintPreview::tr("将打印到“%1”").arg(QFileInfo(job.pdfTarget).fileName()),
                             self);
        preview->open();
        // Not deleted on close: the answer reaches this coroutine through the dialog itself.
        auto answered = qCoro(preview.data(), &QDialog::finished);
        const int answer = co_await answered;
        if (preview) preview->deleteLater();
        if (answer != QDialog::Accepted || !self) {
            if (watch) watch->deleteLater();
            co_return;
        }
        if (watch) {
            watch->setLabelText(QCoreApplication::translate("pagora::BookPrinter", "正在打印…"));
            watch->setRange(0, 0);
            watch->show();
        }
    }
    // 3. To the file, the spooler, or painted for the printer.
    if (error.isEmpty() && !cancel->load() && self) {
        if (!job.pdfTarget.isEmpty()) {
            QFuture<QString> moving = QtConcurrent::run([file, target = job.pdfTarget]() -> QString {
                // The print dialog has asked before a file is replaced.
                QFile::remove(target);
                if (QFile::rename(file, target)) return {};
                return QCoreApplication::translate("pagora::BookPrinter", "无法写入 %1").arg(target);
            });
            error = co_await moving;
        } else if (spooled) {
            QFuture<QString> sending = QtConcurrent::run([job, file] { return spool(job, file); });
            error = co_await sending;
        } else {
            // No spooler for this printer: the pages painted at its resolution.
            if (watch) watch->setRange(0, static_cast<int>(job.pages.size()));
            error = paintPages(*printer, file, job, watch);
        }
    }
    if (watch) watch->deleteLater();
    if (!self || cancel->load()) co_return;
    if (!error.isEmpty()) {
        auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::translate("pagora::BookPrinter", "打印失败"), error, QMessageBox::Ok, self);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        co_return;
    }
    showNotice(self, job.pdfTarget.isEmpty() ? QCoreApplication::translate("pagora::BookPrinter", "已发送到打印机 %1").arg(job.printerName)
                                             : QCoreApplication::translate("pagora::BookPrinter", "已打印到 %1").arg(job.pdfTarget));
}

}  // namespace pagora

#include "moc_print_book.cpp"
