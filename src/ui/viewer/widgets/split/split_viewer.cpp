#include "ui/viewer/widgets/split/split_viewer.h"

#include "theme/app_theme.h"
#include "ui/common/glyph_button.h"
#include "ui/common/icon.h"
#include "ui/common/open_dialog.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/viewer/vm/reader_vm.h"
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

QLabel* glyphLabel(const QString& glyph, int size, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(glyph, parent);
    label->setFont(iconFont(size));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    return label;
}

QLabel* plainLabel(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

// The right area's prompts: an icon, lines of text, a button.
QWidget* prompt(const QString& glyph, const QColor& colour, const QStringList& lines, const QStringList& styles,
                const QString& buttonText, const std::function<void()>& action, QWidget* parent) {
    auto* area = new QWidget(parent);
    area->setAutoFillBackground(true);
    QPalette fill = area->palette();
    fill.setColor(QPalette::Window, themeColor("surface"));
    area->setPalette(fill);
    auto* column = new QVBoxLayout(area);
    column->addStretch(1);
    column->addWidget(glyphLabel(glyph, 64, colour, area));
    column->addSpacing(16);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) column->addSpacing(8);
        column->addWidget(plainLabel(lines[i], styles[i], area));
    }
    column->addSpacing(24);
    auto* button = new QPushButton(buttonText, area);
    button->setObjectName(QStringLiteral("promptButton"));
    button->setIcon(glyphIcon(QStringLiteral("folder_open"), Qt::white, 16, area->devicePixelRatioF()));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 18px;"
                                         " padding: 8px 18px; font-size: 13px; }")
                              .arg(themeColor("primary").name()));
    QObject::connect(button, &QPushButton::clicked, area, action);
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return area;
}

QString chooseWithDialog(QWidget* parent) {
    return chooseFileToOpen(parent, QStringLiteral("选择文档"), QStringLiteral("PDF / Markdown (*.pdf *.md)"));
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
    QPalette half = header->palette();
    QColor surface = themeColor("surface");
    half.setColor(QPalette::Window, surface);
    header->setPalette(half);
    auto* bar = new QHBoxLayout(header);
    bar->setContentsMargins(8, 4, 8, 4);
    _choose->setObjectName(QStringLiteral("chooseSecondDocument"));
    _choose->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _choose->setIcon(glyphIcon(QStringLiteral("folder_open"), themeColor("primary"), 16, devicePixelRatioF()));
    _choose->setAutoRaise(true);
    _choose->setCursor(Qt::PointingHandCursor);
    _choose->setStyleSheet(QStringLiteral("QToolButton { font-size: 12px; color: %1; }").arg(themeColor("primary").name()));
    connect(_choose, &QToolButton::clicked, this, &SplitPdfViewer::_selectSecondDocument);
    bar->addWidget(_choose);
    bar->addSpacing(8);
    _typeIcon->setObjectName(QStringLiteral("secondDocumentType"));
    _typeIcon->setFont(iconFont(16));
    bar->addWidget(_typeIcon);
    bar->addSpacing(4);
    _name->setObjectName(QStringLiteral("secondDocumentName"));
    _name->setTextFormat(Qt::PlainText);
    _name->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(themeColor("onSurface").name()));
    _name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(_name, 1);
    bar->addStretch(0);
    QToolButton* close = glyphButton(QStringLiteral("closeSplit"), QStringLiteral("close"), QStringLiteral("关闭分屏"), header,
                                     themeColor("onSurface"), 16);
    connect(close, &QToolButton::clicked, this, [this] {
        if (_reader) _reader->toggleSplitViewMode();
    });
    bar->addWidget(close);
    column->addWidget(header);

    _splitter->setHandleWidth(5);
    _splitter->setChildrenCollapsible(false);
    _splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: %1; }"
                                            "QSplitter::handle:hover, QSplitter::handle:pressed { background: %2; }")
                                 .arg(QStringLiteral("rgba(%1, %2, %3, 77)")
                                          .arg(themeColor("onSurface").red())
                                          .arg(themeColor("onSurface").green())
                                          .arg(themeColor("onSurface").blue()),
                                      themeColor("primary").name()));
    _splitter->addWidget(mainView);
    column->addWidget(_splitter, 1);
    connect(reader, &ReaderViewModel::changed, this, &SplitPdfViewer::refresh);
    refresh();
}

SplitPdfViewer::~SplitPdfViewer() {
    // The views going with this one still notify the reader state; this one hears no more.
    if (_reader) disconnect(_reader, nullptr, this, nullptr);
}

CustomPdfViewer* SplitPdfViewer::releaseMainView(QWidget* newParent) {
    CustomPdfViewer* view = _main;
    if (view) view->setParent(newParent);
    _main = nullptr;
    return view;
}

void SplitPdfViewer::_selectSecondDocument() {
    const QString path = chooseFile ? chooseFile(this) : chooseWithDialog(this);
    if (path.isEmpty() || !_reader) return;  // cancelled
    _reader->setSecondDocument(path);
}

void SplitPdfViewer::refresh() {
    if (!_reader) return;
    const std::optional<QString>& path = _reader->secondDocumentPath();
    _choose->setText(path ? QStringLiteral("更换文档") : QStringLiteral("选择第二个文档"));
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
        _name->setText(_name->fontMetrics().elidedText(name, Qt::ElideRight, std::max(40, _name->width())));
        _name->setToolTip(*path);
    }
    // The right area follows the chosen file; anything else keeps it as it is.
    const QString wanted = path.value_or(QString());
    if (_second && wanted == _shownPath) return;
    _shownPath = wanted;
    QWidget* old = _second;
    _second = buildSecondArea();
    // In the old one's place: the divider stays where the user left it.
    if (old) {
        _splitter->replaceWidget(1, _second);
        delete old;
    } else {
        _splitter->addWidget(_second);
    }
}

void SplitPdfViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_halved || _splitter->width() <= 0) return;
    _halved = true;  // both halves at the start; the divider is the user's afterwards
    const int half = (_splitter->width() - _splitter->handleWidth()) / 2;
    _splitter->setSizes({half, half});
}

PageViewOptions SplitPdfViewer::besideOptions(const QString& path) {
    PageViewOptions options;
    options.path = path;
    options.readOnly = true;
    options.document.workers = 1;
    options.document.cacheBytes = besideImageBudget;
    return options;
}

QWidget* SplitPdfViewer::buildSecondArea() {
    const std::optional<QString>& path = _reader->secondDocumentPath();
    const std::function<void()> choose = [this] { _selectSecondDocument(); };
    if (!path) {
        return prompt(QStringLiteral("insert_drive_file"), QColor(0x9E, 0x9E, 0x9E),
                      {QStringLiteral("请选择要在此区域显示的文档"), QStringLiteral("支持的格式: PDF, Markdown")},
                      {QStringLiteral("color: #808080; font-size: 14px;"), QStringLiteral("color: #808080; font-size: 12px;")},
                      QStringLiteral("选择文档"), choose, this);
    }
    const QString suffix = QFileInfo(*path).suffix().toLower();
    if (suffix == QLatin1String("md")) return new MarkdownViewer(*path, this);
    if (suffix == QLatin1String("pdf")) {
        auto* view = new CustomPdfViewer(besideOptions(*path), &_reader->secondViewerController, this);
        view->setObjectName(QStringLiteral("secondaryPdfViewer"));
        view->openDocument();
        return view;
    }
    return prompt(QStringLiteral("error"), QColor(0xD3, 0x2F, 0x2F),
                  {QStringLiteral("不支持的文件类型: %1").arg(suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix)},
                  {QStringLiteral("color: #D32F2F; font-size: 14px;")}, QStringLiteral("选择其他文档"), choose, this);
}

}  // namespace pagora

#include "moc_split_viewer.cpp"
