#include "ui/viewer/widgets/rsb/right_sidebar.h"

#include "theme/app_theme.h"
#include "ui/home/widgets/icon.h"
#include "ui/viewer/vm/side_vm.h"
#include "ui/viewer/widgets/lsb/side_panel_look.h"
#include "ui/viewer/widgets/rsb/ai_chat_view.h"
#include "ui/viewer/widgets/rsb/translator.h"

#include <QGraphicsOpacityEffect>
#include <QToolButton>
#include <QVBoxLayout>

namespace pagora {

RightSidebar::RightSidebar(SideViewModel* side, QWidget* parent) : QWidget(parent), _content(new QWidget(this)) {
    setObjectName(QStringLiteral("rightFoldedSidebar"));
    setFixedWidth(foldedWidth);
    setAttribute(Qt::WA_Hover);
    auto* layout = new QVBoxLayout(_content);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(2);
    const std::pair<const char*, int> panels[] = {{"translate", 0}, {"smart_toy", 1}};
    for (const auto& [icon, code] : panels) {
        auto* button = new QToolButton(_content);
        button->setObjectName(QStringLiteral("rightPanel_%1").arg(code));
        button->setText(QLatin1String(icon));
        button->setFont(iconFont(16));
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedSize(30, 30);
        button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; border-radius: 6px; }"
                                             "QToolButton:hover { background: rgba(0, 0, 0, 18); }")
                                  .arg(themeColor("onSurface").name()));
        connect(button, &QToolButton::clicked, side, [side, code = code] { side->toggleROutline(code); });
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);

    // While folded the buttons are there, but invisible.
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
}

void RightSidebar::setHovered(bool hovered) {
    if (hovered == _isHovered) return;
    _isHovered = hovered;
    _animation.setDirection(hovered ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (_animation.state() != QAbstractAnimation::Running) _animation.start();
}

void RightSidebar::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovered(true);
}

void RightSidebar::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(false);
}

void RightSidebar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The buttons stay put while the strip widens from the right.
    _content->setGeometry(0, 0, openWidth, height());
}

void RightSidebar::paintEvent(QPaintEvent*) { paintSidePanel(this, Qt::LeftEdge); }

RSideBar::RSideBar(SideViewModel* side, QWidget* parent) : QWidget(parent), _side(side), _layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("rightExpandedSideBar"));
    setFixedWidth(panelWidth);
    _layout->setContentsMargins(8, 8, 8, 8);
    connect(side, &SideViewModel::changed, this, &RSideBar::rebuild);
    rebuild();
}

void RSideBar::rebuild() {
    if (!_side) return;
    const int wanted = _side->isRightOpen() ? _side->rightPanel() : -1;
    setVisible(wanted == 0 || wanted == 1);
    if (wanted == _shown) return;  // the same panel keeps its state
    _shown = wanted;
    delete _content;
    _content = nullptr;
    if (wanted == 0) _content = new Translator({}, this);
    else if (wanted == 1) _content = new AiChatView(QStringLiteral("user123"), QStringLiteral("ai_assistant"), {}, {}, this);
    if (_content) _layout->addWidget(_content);
}

void RSideBar::paintEvent(QPaintEvent*) { paintSidePanel(this, Qt::LeftEdge); }

}  // namespace pagora
