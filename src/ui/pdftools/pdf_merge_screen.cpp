#include "ui/pdftools/pdf_merge_screen.h"

#include "theme/app_theme.h"
#include "ui/common/drop_reorder.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"
#include "ui/common/tint.h"
#include "ui/pdftools/pdf_tool_forms.h"

#include <QFrame>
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

#include <numeric>

namespace pagora {

namespace {

QLabel* glyph(const QString& name, QWidget* parent) {
    auto* label = new QLabel(name, parent);
    label->setFont(iconFont(20));
    return label;
}

// The mark of a PDF file, red in either theme.
const QColor pdfRed = QColor(0xD3, 0x2F, 0x2F);

}  // namespace

FileItem::FileItem(PDFFile file, QWidget* parent) : QWidget(parent), _file(std::move(file)), _handle(nullptr) {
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
    row->addLayout(text, 1);
    auto* remove = new QToolButton(this);
    remove->setObjectName(QStringLiteral("deleteButton"));
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this, &FileItem::deleteRequested);
    row->addWidget(remove);
    followLook(this, [this, name, detail, remove] {
        _handle->setToolTip(tr("拖动以调整顺序"));
        _handle->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor("outline").name()));
        name->setStyleSheet(QStringLiteral("font-weight: 500; font-size: 14px; color: %1;").arg(themeColor("onSurface").name()));
        detail->setText(detailLine(_file));
        detail->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(themeColor("outline").name()));
        remove->setToolTip(tr("删除"));
        remove->setIcon(glyphIcon(QStringLiteral("delete"), themeColor("onSurfaceVariant"), 20, devicePixelRatioF()));
        remove->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 16px; padding: 6px; }"
                                             "QToolButton:hover { background: %1; }")
                                  .arg(cssTint("error", 0.1)));
    });
}

QString FileItem::detailLine(const PDFFile& file) {
    QString size = QString::number(file.size, 'g', 15);
    if (!size.contains(QLatin1Char('.')) && !size.contains(QLatin1Char('e'))) size += QStringLiteral(".0");
    return tr("%1 MB • %n 页", nullptr, file.pages).arg(size);
}

void FileItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(themeColor("outlineVariant"), 1));
    painter.setBrush(themeColor("surface"));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

PDFMergeScreen::PDFMergeScreen(QWidget* parent)
    : QWidget(parent), _list(nullptr), _rows(nullptr), _outputName(new QLineEdit(this)),
      _locationBox(valueBox(QStringLiteral("locationBox"), this)), _count(new QLabel(this)), _pages(new QLabel(this)),
      _size(new QLabel(this)), _estimate(new QLabel(this)), _merge(nullptr) {
    setObjectName(QStringLiteral("pdfMergeScreen"));
    QHBoxLayout* halves = formHalves(this, QStringLiteral("transform"), [] { return tr("PDF 文件合并"); });
    QWidget* panel = halves->parentWidget();

    auto* left = new QVBoxLayout();
    auto* heading = new QHBoxLayout();
    heading->addWidget(withText(formHeading(QString(), panel), [] { return tr("文件列表"); }));
    heading->addStretch(1);
    QPushButton* add = withText(outlinedButton(QString(), panel), [] { return tr("添加文件"); });
    add->setObjectName(QStringLiteral("addFiles"));  // a form only: no files to add yet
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
    _rows->addStretch(1);
    scroll->setWidget(_list);
    left->addWidget(scroll, 1);
    halves->addLayout(left, 1);

    auto* right = new QVBoxLayout();
    right->setSpacing(10);
    right->addWidget(withText(formHeading(QString(), panel), [] { return tr("合并设置"); }));
    addOutputFields(right, _outputName, _locationBox, [this] {
        _saveLocation = QStringLiteral("/Documents/PDFs");
        refresh();
    }, panel);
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
    addFormFooter(right, this, _merge, panel);
    halves->addLayout(right, 1);
    showRows();
    followLook(this, [this] { showTotals(); });
}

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

QList<FileItem*> PDFMergeScreen::rows() const {
    QList<FileItem*> shown;
    for (int i = 0; i < _rows->count(); ++i)
        if (auto* row = qobject_cast<FileItem*>(_rows->itemAt(i)->widget())) shown << row;
    return shown;
}

QStringList PDFMergeScreen::infoValues() const { return {_count->text(), _pages->text(), _size->text(), _estimate->text()}; }

void PDFMergeScreen::removeFile(const QString& name) {
    for (qsizetype i = 0; i < _files.size(); ++i)
        if (_files[i].name == name) {
            _files.removeAt(i);
            break;
        }
    refresh();
}

void PDFMergeScreen::reorder(int oldIndex, int newIndex) {
    if (moveToDropIndex(_files, oldIndex, newIndex)) refresh();
}

void PDFMergeScreen::refresh() {
    showRows();
    showTotals();
}

void PDFMergeScreen::showRows() {
    // The rows, by name, in the list's order.
    for (FileItem* row : rows()) {
        _rows->removeWidget(row);
        row->deleteLater();
    }
    for (int i = 0; i < _files.size(); ++i) {
        auto* row = new FileItem(_files[i], _list);
        const QString name = _files[i].name;
        connect(row, &FileItem::deleteRequested, this, [this, name] { removeFile(name); });
        row->handle()->installEventFilter(this);
        _rows->insertWidget(i, row);
    }
}

void PDFMergeScreen::showTotals() {
    const double totalSize = std::accumulate(_files.begin(), _files.end(), 0.0, [](double sum, const PDFFile& f) { return sum + f.size; });
    const int totalPages = std::accumulate(_files.begin(), _files.end(), 0, [](int sum, const PDFFile& f) { return sum + f.pages; });
    _count->setText(tr("%n 个文件", nullptr, static_cast<int>(_files.size())));
    _pages->setText(tr("%n 页", nullptr, totalPages));
    _size->setText(QStringLiteral("%1 MB").arg(totalSize, 0, 'f', 1));
    _estimate->setText(QStringLiteral("%1 MB").arg(totalSize * 0.95, 0, 'f', 1));
    _merge->setEnabled(!_files.isEmpty());
    showValue(_locationBox, _saveLocation.value_or(QString()), tr("选择保存位置"));
}

int PDFMergeScreen::dropIndexAt(const QPoint& globalPos) const {
    return pagora::dropIndexAt(rows(), _list->mapFromGlobal(globalPos).y());
}

bool PDFMergeScreen::eventFilter(QObject* watched, QEvent* event) {
    auto* row = watched->parent() ? qobject_cast<FileItem*>(watched->parent()) : nullptr;
    if (!row || watched != row->handle()) return QWidget::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton) break;
        _dragged = row;
        row->handle()->setCursor(Qt::ClosedHandCursor);
        return true;
    case QEvent::MouseButtonRelease: {
        if (mouse->button() != Qt::LeftButton || _dragged != row) break;
        _dragged = nullptr;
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
