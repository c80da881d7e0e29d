#include "ui/viewer/widgets/lsb/left_folded_sidebar.h"

#include "theme/app_theme.h"
#include "ui/viewer/widgets/lsb/side_panel_look.h"
#include "ui/home/widgets/icon.h"
#include "ui/viewer/vm/reader_vm.h"
#include "ui/viewer/vm/side_vm.h"
#include "ui/viewer/widgets/pdfviewer.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace pagora {

namespace {

QToolButton* iconButton(const QString& name, const QString& icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(icon);
    button->setFont(iconFont(16));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(30, 30);
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; border-radius: 6px; }"
                                         "QToolButton:hover { background: rgba(0, 0, 0, 18); }")
                              .arg(themeColor("onSurface").name()));
    return button;
}

QLabel* smallLabel(const QString& name, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(colour.name()));
    return label;
}

}  // namespace

LeftFoldedSidebar::LeftFoldedSidebar(ReaderViewModel* reader, SideViewModel* side, CustomPdfViewer* viewer, QWidget* parent)
    : QWidget(parent), _reader(reader), _viewer(viewer), _content(new QWidget(this)),
      _page(smallLabel(QStringLiteral("pageNumber"), themeColor("onSurface"), _content)),
      _zoom(smallLabel(QStringLiteral("zoomPercent"), QColor::fromRgba(0xFF18181B), _content)),
      _layout(iconButton(QStringLiteral("pageLayout"), QString(), _content)) {
    setObjectName(QStringLiteral("leftFoldedSidebar"));
    setFixedWidth(foldedWidth);
    setAttribute(Qt::WA_Hover);
    _zoom->setContentsMargins(0, 0, 0, 0);

    auto* layout = new QVBoxLayout(_content);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(2);
    auto add = [&](QWidget* widget) { layout->addWidget(widget, 0, Qt::AlignHCenter); };
    const std::pair<const char*, int> panels[] = {{"search", 4}, {"toc", 0}, {"grid_view", 3}};
    for (const auto& [icon, code] : panels) {
        QToolButton* button = iconButton(QStringLiteral("panel_%1").arg(code), QLatin1String(icon), _content);
        connect(button, &QToolButton::clicked, side, [side, code = code] { side->toggleOutline(code); });
        add(button);
    }
    layout->addStretch();
    auto* separator = new QWidget(_content);
    separator->setFixedSize(20, 1);
    separator->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 77);"));
    add(separator);
    layout->addSpacing(16);
    QToolButton* previous = iconButton(QStringLiteral("previousPage"), QStringLiteral("keyboard_arrow_up"), _content);
    connect(previous, &QToolButton::clicked, reader, &ReaderViewModel::goToPreviousPage);
    add(previous);
    layout->addSpacing(4);
    add(_page);
    layout->addSpacing(4);
    QToolButton* next = iconButton(QStringLiteral("nextPage"), QStringLiteral("keyboard_arrow_down"), _content);
    connect(next, &QToolButton::clicked, reader, &ReaderViewModel::goToNextPage);
    add(next);
    layout->addSpacing(16);
    QToolButton* out = iconButton(QStringLiteral("zoomOut"), QStringLiteral("zoom_out"), _content);
    connect(out, &QToolButton::clicked, reader, &ReaderViewModel::zoomDown);
    add(out);
    add(_zoom);
    QToolButton* in = iconButton(QStringLiteral("zoomIn"), QStringLiteral("zoom_in"), _content);
    connect(in, &QToolButton::clicked, reader, &ReaderViewModel::zoomUp);
    add(in);
    layout->addSpacing(16);
    connect(_layout, &QToolButton::clicked, reader, [reader] { reader->setDoublePageMode(!reader->isDoublePageMode()); });
    add(_layout);
    layout->addSpacing(16);

    // While folded the content is there, but invisible.
    auto* opacity = new QGraphicsOpacityEffect(_content);
    opacity->setOpacity(0);
    _content->setGraphicsEffect(opacity);
    _animation.setDuration(200);
    _animation.setEasingCurve(QEasingCurve::InOutCubic);
    _animation.setStartValue(0.0);
    _animation.setEndValue(1.0);
    connect(&_animation, &QVariantAnimation::valueChanged, this, [this, opacity](const QVariant& value) {
        const qreal t = value.toReal();
        setFixedWidth(qRound(foldedWidth + (openWidth - foldedWidth) * t));
        opacity->setOpacity(t);
    });

    connect(reader, &ReaderViewModel::changed, this, &LeftFoldedSidebar::refresh);
    if (viewer) connect(viewer, &CustomPdfViewer::zoomChanged, this, &LeftFoldedSidebar::refresh);
    refresh();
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

void LeftFoldedSidebar::setHovered(bool hovered) {
    if (hovered == _isHovered) return;
    _isHovered = hovered;
    _animation.setDirection(hovered ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (_animation.state() != QAbstractAnimation::Running) _animation.start();
}

void LeftFoldedSidebar::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovered(true);
}

void LeftFoldedSidebar::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(false);
}

void LeftFoldedSidebar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _content->setGeometry(0, 0, openWidth, height());
}

void LeftFoldedSidebar::paintEvent(QPaintEvent*) { paintSidePanel(this); }

}  // namespace pagora
