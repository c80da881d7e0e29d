/*
 * Collects PDFs, lets each be limited to some pages, puts them in order and merges them into one
 * file. _files is the model and the FileItem rows are throwaway views of it: refresh rebuilds them
 * all after a file is added, read, removed or moved. Typing in a row's range field instead writes
 * back to _files and updates only the totals, so the row being edited survives. Files enter
 * through setInputFiles, and readFile later fills in page count and password, or drops the entry.
 * startMerge passes copies of the entries to a ToolJob, and showTotals decides when merging is
 * allowed.
 */
#include "ui/pdftools/pdf_merge_screen.h"

#include "theme/app_theme.h"
#include "ui/common/drop_reorder.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"
#include "ui/common/notice.h"
#include "ui/common/tint.h"
#include "ui/pdftools/pdf_tool_forms.h"
#include "ui/pdftools/tool_job.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QMessageBox>
#include <QMimeData>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pagora {

namespace {

// The label's text is the icon's name, which the icon font draws as a symbol.
QLabel* glyph(const QString& name, QWidget* parent) {
    auto* label = new QLabel(name, parent);
    label->setFont(iconFont(20));
    return label;
}

// The mark of a PDF file, red in either theme.
const QColor pdfRed = QColor(0xD3, 0x2F, 0x2F);

}  // namespace

// Works on its own copy of the file. The screen's entry is reached only through the signals, so a
// change made here must be emitted to take effect in the merge.
FileItem::FileItem(PDFFile file, QWidget* parent)
    : QWidget(parent), _file(std::move(file)), _handle(nullptr), _range(new QLineEdit(this)), _rangeError(new QLabel(this)) {
    setObjectName(QStringLiteral("fileItem"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 8, 8);
    row->setSpacing(8);
    _handle = glyph(QStringLiteral("drag_indicator"), this);
    _handle->setObjectName(QStringLiteral("dragHandle"));
    _handle->setCursor(Qt::OpenHandCursor);
    row->addWidget(_handle);
    QLabel* mark = glyph(QStringLiteral("picture_as_pdf"), this);
    mark->setStyleSheet(QStringLiteral("color: %1;").arg(pdfRed.name()));
    row->addWidget(mark);
    auto* text = new QVBoxLayout();
    text->setSpacing(2);
    auto* name = new QLabel(_file.name, this);
    name->setObjectName(QStringLiteral("fileName"));
    auto* detail = new QLabel(this);
    detail->setObjectName(QStringLiteral("fileDetail"));
    text->addWidget(name);
    text->addWidget(detail);
    _range->setObjectName(QStringLiteral("pageRange"));
    // Set before textChanged is connected, so that rebuilding a row does not report its old ranges
    // as a new edit.
    _range->setText(_file.ranges);
    // Ranges are checked against the page count, so the field stays disabled until the file has
    // been read.
    _range->setEnabled(_file.pages > 0);
    _rangeError->setObjectName(QStringLiteral("rangeError"));
    _rangeError->setWordWrap(true);
    // Plain text keeps Qt from reading anything in the message as markup.
    _rangeError->setTextFormat(Qt::PlainText);
    text->addWidget(_range);
    text->addWidget(_rangeError);
    connect(_range, &QLineEdit::textChanged, this, [this](const QString& ranges) {
        // Stored first, because checkRange reads the ranges from _file and not from the field.
        _file.ranges = ranges;
        checkRange();
        emit rangesEdited(ranges);
    });
    row->addLayout(text, 1);
    auto* remove = new QToolButton(this);
    remove->setObjectName(QStringLiteral("deleteButton"));
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this, &FileItem::deleteRequested);
    row->addWidget(remove);
    // Everything that depends on theme colours or translated text is set in this callback, so
    // running it again brings the whole row up to date, including the range message.
    followLook(this, [this, name, detail, remove] {
        _handle->setToolTip(tr("拖动以调整顺序"));
        _handle->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor("outline").name()));
        name->setStyleSheet(QStringLiteral("font-weight: 500; font-size: 14px; color: %1;").arg(themeColor("onSurface").name()));
        detail->setText(detailLine(_file));
        detail->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(themeColor("outline").name()));
        _range->setPlaceholderText(tr("全部页面，或如 1,3,5-7"));
        _range->setToolTip(tr("要合并的页面"));
        _rangeError->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(themeColor("error").name()));
        checkRange();
        remove->setToolTip(tr("删除"));
        remove->setIcon(glyphIcon(QStringLiteral("delete"), themeColor("onSurfaceVariant"), 20, devicePixelRatioF()));
        remove->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 16px; padding: 6px; }"
                                             "QToolButton:hover { background: %1; }")
                                  .arg(cssTint("error", 0.1)));
    });
}

// An empty result means there is nothing to complain about: the pages are not known yet, the field
// is blank, which stands for all pages, or the parser gave no message.
QString FileItem::rangeError() const {
    if (_file.pages <= 0 || _file.ranges.trimmed().isEmpty()) return {};
    return pdf::tools::parseRanges(_file.ranges, _file.pages).message;
}

void FileItem::checkRange() {
    const QString error = rangeError();
    _rangeError->setText(error);
    _rangeError->setVisible(!error.isEmpty());
}

// Takes megabytes of 1024 * 1024 bytes. 0.5 gives "512.0 KB" and 1.5 gives "1.5 MB", while exactly
// 0 falls through to "0.0 MB".
QString FileItem::sizeText(double megabytes) {
    // Small files in KB, so that they do not all read "0.0 MB".
    if (megabytes > 0 && megabytes < 1) return QStringLiteral("%1 KB").arg(megabytes * 1024, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(megabytes, 0, 'f', 1);
}

// A page count of zero or less marks a file that is still being read. Otherwise tr fills in %n and
// arg fills in %1, so 2 MB with 3 pages reads "2.0 MB • 3 页".
QString FileItem::detailLine(const PDFFile& file) {
    if (file.pages <= 0) return tr("正在读取…");
    return tr("%1 • %n 页", nullptr, file.pages).arg(sizeText(file.size));
}

void FileItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(themeColor("outlineVariant"), 1));
    painter.setBrush(themeColor("surface"));
    // The half-pixel inset centres the one-pixel pen on whole pixels, which keeps the straight
    // edges sharp and the border inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// _list, _rows, _merge and _panel start as null and are made along the way. showRows and
// showTotals use them, so both are first called at the very end.
PDFMergeScreen::PDFMergeScreen(QWidget* parent)
    : QWidget(parent), _list(nullptr), _rows(nullptr), _outputName(new QLineEdit(this)),
      _locationBox(valueBox(QStringLiteral("locationBox"), this)), _count(new QLabel(this)), _pages(new QLabel(this)),
      _size(new QLabel(this)), _estimate(new QLabel(this)), _merge(nullptr), _panel(nullptr) {
    setObjectName(QStringLiteral("pdfMergeScreen"));
    setAcceptDrops(true);
    QHBoxLayout* halves = formHalves(this, QStringLiteral("transform"), [] { return tr("PDF 文件合并"); });
    QWidget* panel = halves->parentWidget();

    auto* left = new QVBoxLayout();
    auto* heading = new QHBoxLayout();
    heading->addWidget(withText(formHeading(QString(), panel), [] { return tr("文件列表"); }));
    heading->addStretch(1);
    QPushButton* add = withText(outlinedButton(QString(), panel), [] { return tr("添加文件"); });
    add->setObjectName(QStringLiteral("addFiles"));
    connect(add, &QPushButton::clicked, this, [this] {
        const QStringList paths = QFileDialog::getOpenFileNames(this, tr("添加 PDF 文件"), _saveLocation.value_or(QDir::homePath()),
                                                                tr("PDF 文件 (*.pdf)"));
        // Empty after a cancelled dialog, in which case setInputFiles changes nothing.
        setInputFiles(paths);
    });
    followLook(add, [add] { add->setIcon(glyphIcon(QStringLiteral("add"), themeColor("primary"), 16, add->devicePixelRatioF())); });
    heading->addWidget(add);
    left->addLayout(heading);
    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    _list = new QWidget();
    _rows = new QVBoxLayout(_list);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(8);
    // The stretch stays the last item and pushes the rows to the top. showRows inserts in front of
    // it, and rows skips it because it has no widget.
    _rows->addStretch(1);
    scroll->setWidget(_list);
    left->addWidget(scroll, 1);
    halves->addLayout(left, 1);

    auto* right = new QVBoxLayout();
    right->setSpacing(10);
    right->addWidget(withText(formHeading(QString(), panel), [] { return tr("合并设置"); }));
    addOutputFields(right, _outputName, _locationBox, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, tr("选择保存位置"), _saveLocation.value_or(QDir::homePath()));
        // A cancelled dialog keeps the folder chosen before.
        if (folder.isEmpty()) return;
        _saveLocation = folder;
        showTotals();
    }, panel);
    connect(_outputName, &QLineEdit::textChanged, this, [this] { showTotals(); });
    right->addSpacing(14);
    right->addWidget(withText(formHeading(QString(), panel), [] { return tr("文件信息"); }));
    auto* info = new QFrame(panel);
    info->setObjectName(QStringLiteral("infoPanel"));
    followLook(info, [info] {
        info->setStyleSheet(QStringLiteral("QFrame#infoPanel { background: %1; border-radius: 8px; }").arg(cssTint("primary", 0.05)));
    });
    auto* cells = new QGridLayout(info);
    cells->setContentsMargins(16, 14, 16, 14);
    cells->setSpacing(14);
    cells->addWidget(_buildInfoItem([] { return tr("总文件数"); }, _count, info), 0, 0);
    cells->addWidget(_buildInfoItem([] { return tr("总页数"); }, _pages, info), 0, 1);
    cells->addWidget(_buildInfoItem([] { return tr("总大小"); }, _size, info), 1, 0);
    cells->addWidget(_buildInfoItem([] { return tr("预计合并后大小"); }, _estimate, info), 1, 1);
    right->addWidget(info);
    right->addStretch(1);
    _merge = withText(filledButton(QString(), panel), [] { return tr("开始合并"); });
    _merge->setObjectName(QStringLiteral("mergeButton"));
    connect(_merge, &QPushButton::clicked, this, &PDFMergeScreen::startMerge);
    _panel = new ToolJobPanel(panel);
    // The merge button is disabled while the panel is busy, so the totals are worked out again at
    // the end of a job to release it.
    connect(_panel, &ToolJobPanel::jobFinished, this, [this] { showTotals(); });
    right->addWidget(_panel);
    addFormFooter(right, this, _merge, panel);
    halves->addLayout(right, 1);
    showRows();
    // Last, because showTotals uses _merge without a null check. It runs through followLook since
    // the totals are translated texts as well.
    followLook(this, [this] { showTotals(); });
}

// The value label already exists as a child of the screen and is moved into the cell here. The
// screen keeps its pointer and goes on writing the text, while the cell owns the label.
QWidget* PDFMergeScreen::_buildInfoItem(ShownText label, QLabel* value, QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = withText(new QLabel(cell), std::move(label));
    value->setParent(cell);
    followLook(cell, [caption, value] {
        caption->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; background: transparent;").arg(themeColor("outline").name()));
        value->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 500; color: %1; background: transparent;")
                                 .arg(themeColor("onSurface").name()));
    });
    column->addWidget(caption);
    column->addWidget(value);
    return cell;
}

// Reads the rows from the layout, so their order is the one shown, which showRows makes the same
// as that of _files.
QList<FileItem*> PDFMergeScreen::rows() const {
    QList<FileItem*> shown;
    for (int i = 0; i < _rows->count(); ++i)
        if (auto* row = qobject_cast<FileItem*>(_rows->itemAt(i)->widget())) shown << row;
    return shown;
}

QStringList PDFMergeScreen::infoValues() const { return {_count->text(), _pages->text(), _size->text(), _estimate->text()}; }

// Skips paths that are not PDFs and files already listed. The absolute path is the key by which
// rows, removals and finished reads find their entry, so it has to stay unique in _files.
void PDFMergeScreen::setInputFiles(const QStringList& paths) {
    bool added = false;
    for (const QString& given : paths) {
        if (!isPdfPath(given)) continue;
        const QString path = QFileInfo(given).absoluteFilePath();
        if (std::any_of(_files.begin(), _files.end(), [&](const PDFFile& f) { return f.path == path; })) continue;
        PDFFile file;
        file.path = path;
        file.name = QFileInfo(path).fileName();
        // Bytes to megabytes: 3145728 bytes give 3.0.
        file.size = QFileInfo(path).size() / (1024.0 * 1024.0);
        // The output beside the first file.
        if (!_saveLocation) _saveLocation = QFileInfo(path).absolutePath();
        // The entry goes in before the read starts, as readFile looks it up by path when it
        // resumes and gives up if it is not there.
        _files << file;
        added = true;
        readFile(path);
    }
    if (added) refresh();
}

// The path is taken by value because the coroutine outlives the call: a reference to the caller's
// loop variable would dangle after the first suspension.
QCoro::Task<> PDFMergeScreen::readFile(QString path) {
    QPointer<PDFMergeScreen> self(this);
    OpenedPdf opened = co_await openForTool(QPointer<QWidget>(this), path);
    // The screen may have been destroyed during the wait, so no member may be touched before this
    // test.
    if (!self) co_return;
    // Looked up only now, since entries may have been added, moved or removed in the meantime. An
    // iterator or index from before the wait could point to another file or to none.
    const auto entry = std::find_if(_files.begin(), _files.end(), [&](const PDFFile& f) { return f.path == path; });
    if (entry == _files.end()) co_return;
    if (!opened.document) {
        // A file that could not be opened leaves the list, with a notice only if there is an error
        // text. The notice comes before the erase because it still needs the entry's name.
        if (!opened.error.isEmpty()) showNotice(this, QStringLiteral("%1: %2").arg(entry->name, opened.error));
        _files.erase(entry);
    } else {
        entry->pages = opened.document->pageCount();
        entry->password = opened.password;
    }
    refresh();
}

// Empty as long as the folder or the name is missing, which both startMerge and showTotals take as
// not ready.
QString PDFMergeScreen::outputFile() const {
    if (!_saveLocation || _outputName->text().trimmed().isEmpty()) return {};
    return outputPath(*_saveLocation, _outputName->text());
}

void PDFMergeScreen::startMerge() {
    const QString target = outputFile();
    if (target.isEmpty() || _panel->isBusy()) return;
    // Canonical paths resolve links and "..", so an input is recognised under another spelling
    // too. A target that does not exist yet has an empty canonical path and so matches no existing
    // input.
    const bool isInput = std::any_of(_files.begin(), _files.end(), [&](const PDFFile& f) {
        return QFileInfo(f.path).canonicalFilePath() == QFileInfo(target).canonicalFilePath();
    });
    // An input named as the output is refused by the merge itself, in its own words.
    if (!isInput && QFileInfo::exists(target) &&
        QMessageBox::question(this, tr("文件已存在"), tr("“%1”已存在，要替换它吗？").arg(QFileInfo(target).fileName())) != QMessageBox::Yes)
        return;
    QList<pdf::tools::Input> inputs;
    // List order is merge order, and the range text goes along unparsed. The job gets copies, so
    // later edits to the list do not reach a merge that has begun.
    for (const PDFFile& file : _files) inputs.append({file.path, file.password, file.ranges});
    auto* job = new ToolJob([inputs, target](const std::atomic<bool>* cancel, const pdf::tools::Progress& progress) {
        return pdf::tools::merge(inputs, target, cancel, progress);
    }, this);
    _panel->track(job);
    // The panel has the job by now, so this call reads its busy state for the merge button.
    showTotals();
}

void PDFMergeScreen::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() && !droppedPdfs(event->mimeData()->urls()).isEmpty()) event->acceptProposedAction();
}

void PDFMergeScreen::dropEvent(QDropEvent* event) {
    // Filters the URLs again, because a drag is accepted as soon as one of them is a PDF and the
    // drop may hold other files too.
    const QStringList paths = droppedPdfs(event->mimeData()->urls());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    setInputFiles(paths);
}

void PDFMergeScreen::removeFile(const QString& path) {
    for (qsizetype i = 0; i < _files.size(); ++i)
        if (_files[i].path == path) {
            _files.removeAt(i);
            // One match is enough, as setInputFiles keeps paths unique. If the file is still being
            // read, readFile finds no entry afterwards and stops.
            break;
        }
    refresh();
}

void PDFMergeScreen::reorder(int oldIndex, int newIndex) {
    // The rows are rebuilt only when the helper returns true, so a drop that it does not carry out
    // leaves them as they are.
    if (moveToDropIndex(_files, oldIndex, newIndex)) refresh();
}

void PDFMergeScreen::refresh() {
    // Named after the first file, until the user names it.
    if (!_files.isEmpty() && (_outputName->text().isEmpty() || _outputName->text() == _defaultName)) {
        // _defaultName remembers the last suggestion. While the field still holds it, the name
        // follows whichever file is first: "report.pdf" gives "report-合并.pdf", and dragging
        // another file to the top renames the output. Text typed by the user differs from it and
        // is kept, but clearing the field brings the suggestion back.
        _defaultName = tr("%1-合并.pdf").arg(QFileInfo(_files.first().path).completeBaseName());
        _outputName->setText(_defaultName);
    }
    showRows();
    showTotals();
}

void PDFMergeScreen::showRows() {
    // The rows, by name, in the list's order.
    for (FileItem* row : rows()) {
        _rows->removeWidget(row);
        // Deletion has to wait for the event loop: a click on a row's delete button leads here
        // through that row's own signal, so the row and the path captured by its handler are still
        // in use.
        row->deleteLater();
    }
    for (int i = 0; i < _files.size(); ++i) {
        auto* row = new FileItem(_files[i], _list);
        // Handlers capture the path and not the index, which would go stale once the files are
        // reordered.
        const QString path = _files[i].path;
        connect(row, &FileItem::deleteRequested, this, [this, path] { removeFile(path); });
        connect(row, &FileItem::rangesEdited, this, [this, path](const QString& ranges) {
            for (PDFFile& file : _files)
                if (file.path == path) file.ranges = ranges;
            // Deliberately not refresh, which would replace the row and its field in the middle of
            // typing.
            showTotals();
        });
        row->handle()->installEventFilter(this);
        // After the old rows are gone only the stretch is left in the layout, so index i puts the
        // rows in list order above it.
        _rows->insertWidget(i, row);
    }
}

// Besides the four figures this sets the state of the merge button and the shown folder, so it
// also has to run when the name, the folder or the job changes. Every file must have been read and
// have valid ranges before merging is enabled.
void PDFMergeScreen::showTotals() {
    double totalSize = 0;
    double estimate = 0;
    int totalPages = 0;
    bool ready = !_files.isEmpty();
    for (const PDFFile& file : _files) {
        totalSize += file.size;
        // An unread file counts toward the total size but adds no pages or estimate. Skipping it
        // also avoids dividing by a page count of zero below.
        if (file.pages <= 0) {
            ready = false;
            continue;
        }
        // The pages taken, and the file's share of its size for them.
        int taken = file.pages;
        if (!file.ranges.trimmed().isEmpty()) {
            const pdf::tools::RangeParse parsed = pdf::tools::parseRanges(file.ranges, file.pages);
            if (parsed.error == pdf::tools::ToolError::none) taken = static_cast<int>(parsed.pages.size());
            else ready = false;
        }
        totalPages += taken;
        // Assumes that pages weigh the same: "1-3" of a 10-page, 4 MB file adds 3 pages and 4 *
        // 0.3 = 1.2 MB. The cap keeps the share at the whole file if the parsed list is longer
        // than the file.
        estimate += file.size * std::min(1.0, taken / static_cast<double>(file.pages));
    }
    _count->setText(tr("%n 个文件", nullptr, static_cast<int>(_files.size())));
    _pages->setText(tr("%n 页", nullptr, totalPages));
    _size->setText(FileItem::sizeText(totalSize));
    // Shown 5 percent below the sum of the shares, so 1.2 MB becomes 1.14 and reads "1.1 MB".
    _estimate->setText(FileItem::sizeText(estimate * 0.95));
    _merge->setEnabled(ready && !outputFile().isEmpty() && !(_panel && _panel->isBusy()));
    showValue(_locationBox, _saveLocation.value_or(QString()), tr("选择保存位置"));
}

int PDFMergeScreen::dropIndexAt(const QPoint& globalPos) const {
    // Rows are measured in the coordinates of _list, so the global point is mapped into it first.
    // The qualifier is needed because this method hides the free function of the same name.
    return pagora::dropIndexAt(rows(), _list->mapFromGlobal(globalPos).y());
}

// Turns a press and release on a row's handle into a move. Events of other watched objects go to
// the base class, as do presses and releases of other buttons.
bool PDFMergeScreen::eventFilter(QObject* watched, QEvent* event) {
    auto* row = watched->parent() ? qobject_cast<FileItem*>(watched->parent()) : nullptr;
    if (!row || watched != row->handle()) return QWidget::eventFilter(watched, event);
    // The cast holds only for mouse events, so the pointer may be used only inside the mouse cases
    // below.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton) break;
        _dragged = row;
        row->handle()->setCursor(Qt::ClosedHandCursor);
        return true;
    case QEvent::MouseButtonRelease: {
        // A release counts only for the row whose handle took the press. Qt sends it to the
        // pressed widget even when the pointer is over another row by then, so the drop place
        // comes from the global position.
        if (mouse->button() != Qt::LeftButton || _dragged != row) break;
        _dragged = nullptr;
        // Both indexes are worked out now, while the rows still stand where the user saw them, and
        // are passed by value to the queued call.
        const int oldIndex = static_cast<int>(rows().indexOf(row));
        const int dropIndex = dropIndexAt(mouse->globalPosition().toPoint());
        // After this event: the rows are made again by the reordering.
        QMetaObject::invokeMethod(this, [this, oldIndex, dropIndex] { reorder(oldIndex, dropIndex); }, Qt::QueuedConnection);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace pagora

#include "moc_pdf_merge_screen.cpp"
