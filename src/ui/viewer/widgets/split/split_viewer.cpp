/*
 * Shows a second document beside the book's own view, in a splitter under a header for choosing
 * it. A chosen path goes to the reader model, not straight to a widget: the model's `changed`
 * signal runs `refresh`, which updates the header and, when the path differs from `_shownPath`,
 * swaps in what `buildSecondArea` makes (a Markdown viewer, a PDF view or a prompt). The book's
 * view is on loan at splitter index 0 until `releaseMainView` gives it back; the second area sits
 * at index 1.
 */
#include "ui/viewer/widgets/split/split_viewer.h"

#include "theme/app_theme.h"
#include "ui/common/glyph_button.h"
#include "ui/common/icon.h"
#include "ui/common/open_dialog.h"
#include "ui/common/tint.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/viewer/vm/reader_vm.h"
#include "ui/common/look.h"
#include "ui/viewer/widgets/split/markdown_viewer.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace pagora {

namespace {

// One line of a prompt: its text in the current language, its size and its colour's role.
struct PromptLine {
    // A function and not a string, so that the text can be translated again when the language
    // changes.
    std::function<QString()> text;
    int pixelSize;
    const char* role;
};

// The right area's prompts: an icon, lines of text, a button, in the current theme and language.
QWidget* prompt(const QString& glyph, const char* glyphRole, const QList<PromptLine>& lines,
                const std::function<QString()>& buttonText, const std::function<void()>& action, QWidget* parent) {
    auto* area = new QWidget(parent);
    // Without this the Window colour set below would not be painted.
    area->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(area);
    column->addStretch(1);
    auto* icon = new QLabel(glyph, area);
    icon->setFont(iconFont(64));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addSpacing(16);
    QList<QLabel*> labels;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) column->addSpacing(8);
        auto* label = new QLabel(area);
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        column->addWidget(label);
        labels << label;
    }
    column->addSpacing(24);
    auto* button = new QPushButton(area);
    button->setObjectName(QStringLiteral("promptButton"));
    button->setCursor(Qt::PointingHandCursor);
    // `area` is the context object, so the connection ends with the prompt.
    QObject::connect(button, &QPushButton::clicked, area, action);
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The labels and the button get their text only here, so first display and later changes of
    // look share one path. The capture is by value because `lines` and the functions are the
    // caller's temporaries, gone once `prompt` returns. `labels` and `lines` run in parallel:
    // label i shows line i.
    followLook(area, [=] {
        QPalette fill = area->palette();
        fill.setColor(QPalette::Window, themeColor("surface"));
        area->setPalette(fill);
        icon->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor(glyphRole).name()));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            labels[i]->setText(lines[i].text());
            labels[i]->setStyleSheet(
                QStringLiteral("color: %1; font-size: %2px;").arg(themeColor(lines[i].role).name()).arg(lines[i].pixelSize));
        }
        button->setText(buttonText());
        button->setIcon(glyphIcon(QStringLiteral("folder_open"), themeColor("onPrimary"), 16, area->devicePixelRatioF()));
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px;"
                                             " padding: 8px 18px; font-size: 13px; }")
                                  .arg(themeColor("primary").name(), themeColor("onPrimary").name()));
    });
    return area;
}

}  // namespace

SplitPdfViewer::SplitPdfViewer(ReaderViewModel* reader, CustomPdfViewer* mainView, QWidget* parent)
    : QWidget(parent), _reader(reader), _main(mainView), _splitter(new QSplitter(Qt::Horizontal, this)),
      _choose(new QToolButton(this)), _typeIcon(new QLabel(this)), _name(new QLabel(this)) {
    setObjectName(QStringLiteral("splitPdfViewer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("splitHeader"));
    header->setAutoFillBackground(true);
    auto* bar = new QHBoxLayout(header);
    bar->setContentsMargins(8, 4, 8, 4);
    _choose->setObjectName(QStringLiteral("chooseSecondDocument"));
    _choose->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _choose->setAutoRaise(true);
    _choose->setCursor(Qt::PointingHandCursor);
    connect(_choose, &QToolButton::clicked, this, &SplitPdfViewer::_selectSecondDocument);
    bar->addWidget(_choose);
    bar->addSpacing(8);
    _typeIcon->setObjectName(QStringLiteral("secondDocumentType"));
    _typeIcon->setFont(iconFont(16));
    bar->addWidget(_typeIcon);
    bar->addSpacing(4);
    _name->setObjectName(QStringLiteral("secondDocumentName"));
    _name->setTextFormat(Qt::PlainText);
    // The label's size hint is ignored across the width, so a long file name cannot force the
    // window wider; `refresh` shortens the text to the room there is.
    _name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(_name, 1);
    bar->addStretch(0);
    QToolButton* close = glyphButton(QStringLiteral("closeSplit"), QStringLiteral("close"), QString(), header, "onSurface", 16);
    connect(close, &QToolButton::clicked, this, [this] {
        // Only the mode is switched here; this widget does not close itself.
        if (_reader) _reader->toggleSplitViewMode();
    });
    bar->addWidget(close);
    column->addWidget(header);

    _splitter->setHandleWidth(5);
    // Neither half can be dragged down to nothing.
    _splitter->setChildrenCollapsible(false);
    // Added first, so the book's view has index 0 and the second area, added by `refresh`, gets
    // index 1.
    _splitter->addWidget(mainView);
    column->addWidget(_splitter, 1);
    followLook(this, [this, header, close] {
        QPalette half = header->palette();
        half.setColor(QPalette::Window, themeColor("surface"));
        header->setPalette(half);
        _choose->setIcon(glyphIcon(QStringLiteral("folder_open"), themeColor("primary"), 16, devicePixelRatioF()));
        _choose->setStyleSheet(QStringLiteral("QToolButton { font-size: 12px; color: %1; }").arg(themeColor("primary").name()));
        _name->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(themeColor("onSurface").name()));
        close->setToolTip(tr("关闭分屏"));
        _splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: %1; }"
                                                "QSplitter::handle:hover, QSplitter::handle:pressed { background: %2; }")
                                     .arg(cssTint("onSurface", 0.3), themeColor("primary").name()));
        // The button's text is translated too, and depends on the reader as well as on the
        // language.
        nameChooser();
    });
    connect(reader, &ReaderViewModel::changed, this, &SplitPdfViewer::refresh);
    // `changed` has not fired yet, so this call makes the first second area.
    refresh();
}

void SplitPdfViewer::nameChooser() {
    if (_reader) _choose->setText(_reader->secondDocumentPath() ? tr("更换文档") : tr("选择第二个文档"));
}

// Child widgets are deleted by the QWidget destructor, which runs after this body. A `changed`
// sent at that point would call `refresh` on an object whose own members are already gone.
SplitPdfViewer::~SplitPdfViewer() {
    // The views going with this one still notify the reader state; this one hears no more.
    if (_reader) disconnect(_reader, nullptr, this, nullptr);
}

// Taking a new parent moves the view out of the splitter, so it is not deleted along with this
// widget. Qt hides a widget whose parent changes, so the caller has to show it again. Null comes
// back when the view was released before or has been destroyed.
CustomPdfViewer* SplitPdfViewer::releaseMainView(QWidget* newParent) {
    CustomPdfViewer* view = _main;
    if (view) view->setParent(newParent);
    _main = nullptr;
    return view;
}

// Nothing is shown from here: the path is stored in the reader, and the second area follows
// through `refresh`. The reader is tested after the choice, as it may have gone while the chooser
// was open.
void SplitPdfViewer::_selectSecondDocument() {
    const QString path =
        chooseFile ? chooseFile(this) : chooseFileToOpen(this, tr("选择文档"), QStringLiteral("PDF / Markdown (*.pdf *.md)"));
    if (path.isEmpty() || !_reader) return;  // cancelled
    _reader->setSecondDocument(path);
}

// Runs on each `changed` of the reader, whatever changed, so it must be cheap when the path is the
// same: the header is written anew, but the second area, with its scroll position and loaded
// pages, is left alone.
void SplitPdfViewer::refresh() {
    if (!_reader) return;
    const std::optional<QString>& path = _reader->secondDocumentPath();
    nameChooser();
    const SecondDocumentType type = _reader->getSecondDocumentType();
    _typeIcon->setVisible(path.has_value());
    _name->setVisible(path.has_value());
    if (path) {
        const auto [glyph, colour] = type == SecondDocumentType::pdf        ? std::pair("picture_as_pdf", QColor(0xD3, 0x2F, 0x2F))
                                     : type == SecondDocumentType::markdown ? std::pair("description", QColor(0x19, 0x76, 0xD2))
                                                                            : std::pair("help", QColor(0xF5, 0x7C, 0x00));
        _typeIcon->setText(QLatin1String(glyph));
        _typeIcon->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
        const QString name = _reader->getSecondDocumentName().value_or(QString());
        // Shortened to the label's present width, but to no less than 40 pixels: a label squeezed
        // to 10 still gets text for 40. The full path is in the tooltip.
        _name->setText(_name->fontMetrics().elidedText(name, Qt::ElideRight, std::max(40, _name->width())));
        _name->setToolTip(*path);
    }
    // The right area follows the chosen file; anything else keeps it as it is.
    const QString wanted = path.value_or(QString());
    // `_second` is tested as well because with no document `wanted` is empty, just like the
    // initial `_shownPath`; comparing paths alone would leave the right side without its first
    // prompt.
    if (_second && wanted == _shownPath) return;
    _shownPath = wanted;
    QWidget* old = _second;
    _second = buildSecondArea();
    // In the old one's place: the divider stays where the user left it.
    if (old) {
        // `replaceWidget` gives the new widget the old one's geometry but does not delete the old
        // one, hence the `delete` after it.
        _splitter->replaceWidget(1, _second);
        delete old;
    } else {
        _splitter->addWidget(_second);
    }
}

void SplitPdfViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Waits for the first resize at which the splitter has a width, since halves of nothing would
    // be lost. With a width of 1005 and the handle's 5, each side gets 500.
    if (_halved || _splitter->width() <= 0) return;
    _halved = true;  // both halves at the start; the divider is the user's afterwards
    const int half = (_splitter->width() - _splitter->handleWidth()) / 2;
    _splitter->setSizes({half, half});
}

// The budget of 24 << 20 is 25,165,824 bytes. Being static, it needs no viewer to be asked for the
// options.
PageViewOptions SplitPdfViewer::besideOptions(const QString& path) {
    PageViewOptions options;
    options.path = path;
    options.readOnly = true;
    options.document.workers = 1;
    options.document.cacheBytes = besideImageBudget;
    return options;
}

// Needs a live `_reader`; `refresh` checks that before calling. The result is parented to this
// widget and then taken over by the splitter.
QWidget* SplitPdfViewer::buildSecondArea() {
    const std::optional<QString>& path = _reader->secondDocumentPath();
    const std::function<void()> choose = [this] { _selectSecondDocument(); };
    if (!path) {
        return prompt(QStringLiteral("insert_drive_file"), "outline",
                      {{[] { return tr("请选择要在此区域显示的文档"); }, 14, "outline"},
                       {[] { return tr("支持的格式: PDF, Markdown"); }, 12, "outline"}},
                      [] { return tr("选择文档"); }, choose, this);
    }
    // The suffix alone decides, in lower case and from the last dot on: "Notes.MD" and "a.b.md"
    // both open as Markdown.
    const QString suffix = QFileInfo(*path).suffix().toLower();
    if (suffix == QLatin1String("md")) return new MarkdownViewer(*path, this);
    if (suffix == QLatin1String("pdf")) {
        // The controller is a member of the reader, not of this view, so code holding the reader
        // can reach the second document through it.
        auto* view = new CustomPdfViewer(besideOptions(*path), &_reader->secondViewerController, this);
        view->setObjectName(QStringLiteral("secondaryPdfViewer"));
        view->openDocument();
        return view;
    }
    // "x.txt" is reported as ".txt"; a file without a suffix leaves that place in the message
    // blank.
    const QString dotted = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
    return prompt(QStringLiteral("error"), "error", {{[dotted] { return tr("不支持的文件类型: %1").arg(dotted); }, 14, "error"}},
                  [] { return tr("选择其他文档"); }, choose, this);
}

}  // namespace pagora

#include "moc_split_viewer.cpp"
