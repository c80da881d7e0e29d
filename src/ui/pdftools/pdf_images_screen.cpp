/*
 * Builds the form that turns a list of pictures into one PDF and runs the job that does it. The
 * list widget is itself the model: its item order is the page order, and each item carries its
 * absolute path. Dialog picks and drops both go through addImages, which also fills in an output
 * path if there is none. run copies the form's state into a ToolJob, hands it to the panel, and
 * _job stays set until the job reports back. refresh derives the button states from the list and
 * _job, so it has to follow a change to either.
 */
#include "ui/pdftools/pdf_images_screen.h"

#include "theme/app_theme.h"
#include "ui/common/form_widgets.h"
#include "ui/common/look.h"
#include "ui/pdftools/pdf_tool_forms.h"

#include <QButtonGroup>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pagora {

namespace tools = pdf::tools;

namespace {

// Lower case, because droppedImages lowers a suffix before looking it up. The filter of the add
// dialog names the same nine types, so change the two together.
const QStringList imageSuffixes{QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("gif"),
                                QStringLiteral("bmp"), QStringLiteral("jp2"),  QStringLiteral("pnm")};

// Keeps the order of the drop and leaves out remote URLs and other file types. "Scan.PNG" passes,
// since only its lowered suffix "png" is compared.
QStringList droppedImages(const QMimeData* data) {
    QStringList paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && imageSuffixes.contains(QFileInfo(url.toLocalFile()).suffix().toLower()))
            paths << url.toLocalFile();
    return paths;
}

// One radio button of the page size choice. The name is the untranslated source text, looked up
// when it is shown.
struct SizeText {
    tools::ImagePageSize size;
    const char* objectName;
    const char* name;
};

// QT_TRANSLATE_NOOP only marks the texts for extraction, as no translation can be looked up while
// statics are being set up. Its context must stay the class name, or tr() in the constructor would
// not find the entries.
const SizeText sizes[] = {
    {tools::ImagePageSize::automatic, "sizeAuto", QT_TRANSLATE_NOOP("pagora::PDFImagesScreen", "与图片同样大小")},
    {tools::ImagePageSize::a4, "sizeA4", QT_TRANSLATE_NOOP("pagora::PDFImagesScreen", "A4，宽图横放")},
    {tools::ImagePageSize::letter, "sizeLetter", QT_TRANSLATE_NOOP("pagora::PDFImagesScreen", "Letter，宽图横放")},
};

}  // namespace

// The buttons and the panel stay null until their part of the layout is built, so refresh, which
// uses _remove and _run unchecked, is first called at the end.
PDFImagesScreen::PDFImagesScreen(QWidget* parent)
    : QWidget(parent), _list(new QListWidget(this)), _sizes(new QButtonGroup(this)), _output(new QLineEdit(this)),
      _remove(nullptr), _run(nullptr), _panel(nullptr) {
    setObjectName(QStringLiteral("pdfImagesScreen"));
    setAcceptDrops(true);
    QHBoxLayout* halves = formHalves(this, QStringLiteral("image"), [] { return tr("图片转 PDF"); });
    QWidget* panel = halves->parentWidget();

    auto* left = new QVBoxLayout();
    left->setSpacing(10);
    auto* head = new QHBoxLayout();
    head->addWidget(withText(formHeading(QString(), panel), [] { return tr("图片（拖动可调整顺序）"); }), 1);
    QPushButton* add = withText(outlinedButton(QString(), panel), [] { return tr("添加图片"); });
    add->setObjectName(QStringLiteral("addImages"));
    // A cancelled dialog gives an empty list, which adds nothing and leaves the output path alone.
    connect(add, &QPushButton::clicked, this, [this] {
        addImages(QFileDialog::getOpenFileNames(this, tr("添加图片"), QDir::homePath(),
                                                tr("图片 (*.png *.jpg *.jpeg *.tif *.tiff *.gif *.bmp *.jp2 *.pnm)")));
    });
    head->addWidget(add);
    _remove = withText(outlinedButton(QString(), panel), [] { return tr("移除"); });
    _remove->setObjectName(QStringLiteral("removeImages"));
    connect(_remove, &QPushButton::clicked, this, [this] {
        // Deleting a QListWidgetItem also takes it out of its list. selectedItems returns a
        // separate list, so the loop is not disturbed by the removals.
        qDeleteAll(_list->selectedItems());
        refresh();
    });
    head->addWidget(_remove);
    left->addLayout(head);
    _list->setObjectName(QStringLiteral("imageList"));
    followLook(_list, [this] {
        _list->setStyleSheet(QStringLiteral("QListWidget { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; "
                                            "padding: 4px; } QListWidget::item { padding: 6px; }")
                                 .arg(themeColor("surface").name(), themeColor("onSurface").name(),
                                      themeColor("outlineVariant").name()));
    });
    // Dragging moves the items inside the widget itself, so no second list has to be kept in step:
    // images reads the new order from the items.
    _list->setDragDropMode(QAbstractItemView::InternalMove);
    _list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(_list, &QListWidget::itemSelectionChanged, this, [this] { refresh(); });
    left->addWidget(_list, 1);
    halves->addLayout(left, 1);

    auto* right = new QVBoxLayout();
    right->setSpacing(10);
    right->addWidget(withText(formHeading(QString(), panel), [] { return tr("页面大小"); }));
    for (const SizeText& entry : sizes) {
        auto* choice = new QRadioButton(panel);
        choice->setObjectName(QString::fromLatin1(entry.objectName));
        followLook(choice, [choice] { choice->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor("onSurface").name())); });
        // Captures the pointer rather than the loop's entry; it points to a string literal and
        // stays valid as long as the program runs.
        withText(choice, [name = entry.name] { return tr(name); });
        // The enum value serves as the button's id, which lets setPageSize find the button and run
        // cast checkedId back to the size.
        _sizes->addButton(choice, static_cast<int>(entry.size));
        right->addWidget(choice);
    }
    // Must come after the loop, since it looks up a button by id. It also makes sure that
    // checkedId names a real size from the start.
    setPageSize(tools::ImagePageSize::automatic);
    right->addSpacing(8);
    right->addWidget(withText(formHeading(QString(), panel), [] { return tr("输出文件"); }));
    auto* outputRow = new QHBoxLayout();
    _output->setObjectName(QStringLiteral("outputPath"));
    outputRow->addWidget(_output, 1);
    QPushButton* browse = withText(outlinedButton(QString(), panel), [] { return tr("浏览"); });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, tr("保存为"), outputFile(), tr("PDF 文件 (*.pdf)"));
        if (!path.isEmpty()) setOutputFile(path);
    });
    outputRow->addWidget(browse);
    right->addLayout(outputRow);
    _panel = new ToolJobPanel(panel);
    _panel->setObjectName(QStringLiteral("jobPanel"));
    right->addWidget(_panel);
    right->addStretch(1);
    _run = withText(filledButton(QString(), panel), [] { return tr("开始处理"); });
    _run->setObjectName(QStringLiteral("runButton"));
    connect(_run, &QPushButton::clicked, this, &PDFImagesScreen::run);
    addFormFooter(right, this, _run, panel);
    halves->addLayout(right, 1);
    followLook(this, [this] { _output->setPlaceholderText(tr("输出文件的路径")); });
    refresh();
}

// Appends without looking for duplicates, so a picture added twice gives two items. The item shows
// the file name alone, while the absolute path that images returns is kept under Qt::UserRole.
void PDFImagesScreen::addImages(const QStringList& paths) {
    for (const QString& path : paths) {
        auto* item = new QListWidgetItem(QFileInfo(path).fileName(), _list);
        item->setData(Qt::UserRole, QFileInfo(path).absoluteFilePath());
        item->setToolTip(QDir::toNativeSeparators(path));
    }
    // Suggests an output beside the first new picture, but only while the field is blank, so a
    // path already there is kept. "/a/scan.01.png" gives "/a/scan.01.pdf", because
    // completeBaseName cuts only the last suffix.
    if (!paths.isEmpty() && outputFile().isEmpty()) {
        const QFileInfo first(paths.first());
        setOutputFile(first.dir().filePath(first.completeBaseName() + QStringLiteral(".pdf")));
    }
    refresh();
}

QStringList PDFImagesScreen::images() const {
    QStringList paths;
    for (int i = 0; i < _list->count(); ++i) paths << _list->item(i)->data(Qt::UserRole).toString();
    return paths;
}

// The size must have a button in the group; the result of the lookup is used without a null check.
void PDFImagesScreen::setPageSize(tools::ImagePageSize size) { _sizes->button(static_cast<int>(size))->setChecked(true); }

// The field shows native separators and the rest of the code works with "/", so this and
// setOutputFile convert in opposite directions. A field holding only spaces counts as empty.
QString PDFImagesScreen::outputFile() const { return QDir::fromNativeSeparators(_output->text().trimmed()); }

void PDFImagesScreen::setOutputFile(const QString& path) { _output->setText(QDir::toNativeSeparators(path)); }

void PDFImagesScreen::refresh() {
    _remove->setEnabled(!_list->selectedItems().isEmpty());
    _run->setEnabled(!_job && _list->count() > 0);
}

// Does nothing while a job is under way, or without pictures or an output path.
void PDFImagesScreen::run() {
    if (_job || _list->count() == 0 || outputFile().isEmpty()) return;
    // Copies of the form's state, captured by value, so that the list and fields can change during
    // the job without affecting it.
    const QStringList paths = images();
    const QString target = outputFile();
    const auto size = static_cast<tools::ImagePageSize>(_sizes->checkedId());
    _job = new ToolJob([paths, target, size](const std::atomic<bool>* cancel, const tools::Progress& progress) {
        return tools::imagesToPdf(paths, target, size, cancel, progress);
    }, this);
    connect(_job, &ToolJob::finished, this, [this](const tools::ToolResult& result) {
        // Cleared before refresh, which would otherwise keep the run button disabled, and before
        // the signal, so that a listener may start the next run at once.
        _job = nullptr;
        refresh();
        emit finished(result);
    });
    _panel->track(_job);
    refresh();
}

void PDFImagesScreen::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers the drop only if the drag was accepted here, so one usable picture among the
    // dragged files is enough.
    if (!droppedImages(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void PDFImagesScreen::dropEvent(QDropEvent* event) {
    const QStringList paths = droppedImages(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    addImages(paths);
}

}  // namespace pagora

#include "moc_pdf_images_screen.cpp"
