#include "ui/viewer/widgets/lsb/left_folded_sidebar.h"

#include "theme/app_theme.h"
#include "ui/pageview/page_number_field.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/viewer/vm/reader_vm.h"
#include "ui/viewer/vm/side_vm.h"

#include <QEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace pagora {

namespace {

QLabel* smallLabel(const QString& name, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(colour.name()));
    return label;
}

}  // namespace

LeftFoldedSidebar::LeftFoldedSidebar(ReaderViewModel* reader, SideViewModel* side, CustomPdfViewer* viewer, QWidget* parent)
    : FoldedStrip(Qt::RightEdge, parent), _reader(reader), _viewer(viewer),
      _page(smallLabel(QStringLiteral("pageNumber"), themeColor("onSurface"), content())),
      _zoom(smallLabel(QStringLiteral("zoomPercent"), QColor::fromRgba(0xFF18181B), content())),
      _layout(stripButton(QStringLiteral("pageLayout"), QString(), content())) {
    setObjectName(QStringLiteral("leftFoldedSidebar"));
    _zoom->setContentsMargins(0, 0, 0, 0);

    auto* layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(2);
    auto add = [&](QWidget* widget) { layout->addWidget(widget, 0, Qt::AlignHCenter); };
    const std::pair<const char*, LeftPanel::Code> panels[] = {
        {"search", LeftPanel::search}, {"toc", LeftPanel::outline}, {"grid_view", LeftPanel::thumbnails}};
    for (const auto& [icon, code] : panels) {
        QToolButton* button = stripButton(QStringLiteral("panel_%1").arg(code), QLatin1String(icon), content());
        connect(button, &QToolButton::clicked, side, [side, code = code] { side->toggleOutline(code); });
        add(button);
    }
    layout->addStretch();
    auto* separator = new QWidget(content());
    separator->setFixedSize(20, 1);
    separator->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 77);"));
    add(separator);
    layout->addSpacing(16);
    QToolButton* previous = stripButton(QStringLiteral("previousPage"), QStringLiteral("keyboard_arrow_up"), content());
    connect(previous, &QToolButton::clicked, reader, &ReaderViewModel::goToPreviousPage);
    add(previous);
    layout->addSpacing(4);
    add(_page);
    // A click on the number turns it into a field for the page to go to.
    _page->setCursor(Qt::IBeamCursor);
    _page->setToolTip(QStringLiteral("跳转到页 (Ctrl+G)"));
    _page->installEventFilter(this);
    _pageField = new PageNumberField(content());
    connect(_pageField, &PageNumberField::chosen, this, [this](int page) {
        setHeld(false);
        if (_reader) _reader->viewerController.goToPage(page, Travel::jump);
        if (_viewer) _viewer->setFocus(Qt::OtherFocusReason);
    });
    connect(_pageField, &PageNumberField::dismissed, this, [this] { setHeld(false); });
    layout->addSpacing(4);
    QToolButton* next = stripButton(QStringLiteral("nextPage"), QStringLiteral("keyboard_arrow_down"), content());
    connect(next, &QToolButton::clicked, reader, &ReaderViewModel::goToNextPage);
    add(next);
    layout->addSpacing(16);
    QToolButton* out = stripButton(QStringLiteral("zoomOut"), QStringLiteral("zoom_out"), content());
    connect(out, &QToolButton::clicked, reader, &ReaderViewModel::zoomDown);
    add(out);
    add(_zoom);
    QToolButton* in = stripButton(QStringLiteral("zoomIn"), QStringLiteral("zoom_in"), content());
    connect(in, &QToolButton::clicked, reader, &ReaderViewModel::zoomUp);
    add(in);
    QToolButton* width = stripButton(QStringLiteral("fitWidth"), QStringLiteral("width_full"), content());
    width->setToolTip(QStringLiteral("适合宽度 (Ctrl+1)"));
    QToolButton* whole = stripButton(QStringLiteral("fitPage"), QStringLiteral("fit_screen"), content());
    whole->setToolTip(QStringLiteral("适合页面 (Ctrl+2)"));
    if (viewer) {
        connect(width, &QToolButton::clicked, viewer, &CustomPdfViewer::fitWidth);
        connect(whole, &QToolButton::clicked, viewer, &CustomPdfViewer::fitPage);
    }
    QToolButton* turn = stripButton(QStringLiteral("rotate"), QStringLiteral("rotate_right"), content());
    turn->setToolTip(QStringLiteral("顺时针旋转 (Ctrl+R)"));
    if (viewer) connect(turn, &QToolButton::clicked, viewer, [viewer] { viewer->setRotation(viewer->rotation() + 90); });
    add(width);
    add(whole);
    add(turn);
    layout->addSpacing(16);
    connect(_layout, &QToolButton::clicked, reader, [reader] { reader->setDoublePageMode(!reader->isDoublePageMode()); });
    add(_layout);
    layout->addSpacing(16);

    connect(reader, &ReaderViewModel::changed, this, &LeftFoldedSidebar::refresh);
    if (viewer) connect(viewer, &CustomPdfViewer::zoomChanged, this, &LeftFoldedSidebar::refresh);
    refresh();
}

bool LeftFoldedSidebar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _page && event->type() == QEvent::MouseButtonRelease) {
        askPageNumber();
        return true;
    }
    return FoldedStrip::eventFilter(watched, event);
}

void LeftFoldedSidebar::askPageNumber() {
    if (!_reader || !_reader->viewerController.isReady()) return;
    setHeld(true);
    _pageField->setGeometry(_page->geometry().adjusted(2, -3, -2, 3));
    _pageField->ask(_reader->currentBook->lastReadPage, _reader->viewerController.pageCount());
}

QString LeftFoldedSidebar::zoomLabel(qreal zoom) { return QStringLiteral("%1 %").arg(static_cast<int>(zoom * 100)); }

QString LeftFoldedSidebar::pageText() const { return _page->text(); }

QString LeftFoldedSidebar::zoomText() const { return _zoom->text(); }

void LeftFoldedSidebar::refresh() {
    if (!_reader) return;
    _page->setText(QString::number(_reader->currentBook->lastReadPage));
    _zoom->setText(zoomLabel(_viewer ? _viewer->zoom() : 1.0));
    _layout->setText(_reader->isDoublePageMode() ? QStringLiteral("auto_stories") : QStringLiteral("description"));
}

}  // namespace pagora

#include "moc_left_folded_sidebar.cpp"
