#include "ui/settings/settings_screen.h"

#include "theme/app_theme.h"
#include "ui/common/form_widgets.h"
#include "ui/common/glyph_button.h"
#include "ui/common/icon.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace pagora {

namespace {

QColor withAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

QLabel* text(const QString& value, const QString& style, QWidget* parent) {
    auto* label = new QLabel(value, parent);
    label->setStyleSheet(style);
    return label;
}

QFrame* thinRule(QWidget* parent) {
    auto* rule = new QFrame(parent);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(themeColor("outlineVariant").name()));
    return rule;
}

}  // namespace

NavItemWidget::NavItemWidget(settings::NavItem item, QWidget* parent) : Tappable(parent), _item(std::move(item)) {
    setObjectName(QStringLiteral("nav_") + _item.label);
    setFixedHeight(44);
    setCursor(Qt::PointingHandCursor);
}

void NavItemWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = themeColor("primary");
    const QRectF row = QRectF(rect()).adjusted(8, 2, -8, -2);
    if (isSelected()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(primary, 0.1));
        painter.drawRoundedRect(row, 8, 8);
    }
    const QColor ink = isSelected() ? primary : themeColor("onSurface");
    drawIcon(painter, QRectF(row.left() + 10, row.top(), 24, row.height()), _item.icon, 20, ink);
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(isSelected() ? QFont::Medium : QFont::Normal);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(row.adjusted(44, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, _item.label);
}

SettingSwitch::SettingSwitch(bool on, QWidget* parent) : QWidget(parent), _on(on) {
    setFixedSize(44, 24);
    setCursor(Qt::PointingHandCursor);
}

void SettingSwitch::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    _on = !_on;
    update();
    emit toggled(_on);
}

void SettingSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_on ? themeColor("primary") : themeColor("surfaceContainerHighest"));
    if (!isEnabled()) painter.setOpacity(0.5);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(_on ? width() - 21 : 3, 3, 18, 18));
}

PictureOption::PictureOption(Kind kind, QString label, QColor colour, Painter preview, QWidget* parent)
    : Tappable(parent), _kind(kind), _label(std::move(label)), _colour(colour), _preview(std::move(preview)) {
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("option_") + _label);
    if (kind == theme) setFixedSize(124, 118);
    else if (kind == readingMode) setFixedSize(94, 148);
    else setFixedSize(44, 44);
}

void PictureOption::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = themeColor("primary");
    if (_kind == colour) {
        const QRectF swatch(6, 6, 32, 32);
        if (isSelected()) {
            // A glow of the same colour, then a white ring.
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(_colour, 0.5));
            painter.drawEllipse(swatch.adjusted(-5, -5, 5, 5));
        }
        painter.setBrush(_colour);
        painter.setPen(isSelected() ? QPen(Qt::white, 2) : Qt::NoPen);
        painter.drawEllipse(swatch);
        return;
    }
    const QSizeF size = _kind == theme ? QSizeF(120, 90) : QSizeF(90, 120);
    const QRectF tile(2, 2, size.width(), size.height());
    QPainterPath clip;
    clip.addRoundedRect(tile, 6, 6);
    painter.save();
    painter.setClipPath(clip);
    if (_kind == readingMode) painter.fillRect(tile, Qt::white);
    _preview(painter, tile);
    painter.restore();
    if (isSelected()) painter.setPen(QPen(primary, 2));
    else if (_kind == readingMode) painter.setPen(QPen(themeColor("outlineVariant"), 1));
    else painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(tile, 6, 6);
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(isSelected() ? QFont::Medium : QFont::Normal);
    painter.setFont(font);
    painter.setPen(themeColor("onSurface"));
    painter.drawText(QRectF(0, tile.bottom() + 4, width(), height() - tile.bottom() - 4), Qt::AlignCenter, _label);
}

SettingsScreen::SettingsScreen(QWidget* parent) : QWidget(parent), _scroll(new QScrollArea(this)) {
    setObjectName(QStringLiteral("settingsScreen"));
    setAutoFillBackground(true);
    QPalette fill = palette();
    fill.setColor(QPalette::Window, themeColor("surfaceContainerLow"));
    setPalette(fill);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 32);
    column->setSpacing(6);
    column->addWidget(text(QStringLiteral("设置"), QStringLiteral("font-size: 26px; font-weight: 500; color: %1;").arg(themeColor("primary").name()), this));
    column->addWidget(text(QStringLiteral("自定义您的PDF阅读器以获得最佳体验"), QStringLiteral("font-size: 14px; color: #6B6B6B;"), this));
    column->addSpacing(14);
    QFrame* panel = formPanel(this);
    column->addWidget(panel, 1);
    auto* sides = new QHBoxLayout(panel);
    sides->setContentsMargins(0, 0, 0, 0);
    sides->setSpacing(0);

    auto* nav = new QWidget(panel);
    nav->setFixedWidth(200);
    nav->setObjectName(QStringLiteral("settingsNav"));
    nav->setAttribute(Qt::WA_StyledBackground);
    nav->setStyleSheet(QStringLiteral("#settingsNav { border-right: 1px solid %1; }").arg(themeColor("outlineVariant").name()));
    auto* navColumn = new QVBoxLayout(nav);
    navColumn->setContentsMargins(0, 16, 0, 16);
    navColumn->setSpacing(4);
    for (const settings::NavItem& item : _navItems) {
        auto* row = new NavItemWidget(item, nav);
        connect(row, &NavItemWidget::tapped, this, [this, label = item.label] { selectNav(label); });
        navColumn->addWidget(row);
        _nav << row;
    }
    navColumn->addStretch(1);
    sides->addWidget(nav);

    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("settingsContent"));
    auto* options = new QVBoxLayout(content);
    options->setContentsMargins(32, 24, 32, 32);
    options->setSpacing(0);
    const std::pair<QString, QString> headings[] = {
        {QStringLiteral("常规设置"), QString()}, {QStringLiteral("阅读设置"), QString()}, {QStringLiteral("批注设置"), QString()},
        {QStringLiteral("性能设置"), QString()}, {QStringLiteral("快捷键设置"), QStringLiteral("自定义常用操作的快捷键")}};
    const auto build = [this, content](int section) -> QWidget* {
        switch (section) {
        case 0: return _buildGeneralSettingsContent(content);
        case 1: return _buildReadingSettingsContent(content);
        case 2: return _buildAnnotationSettingsContent(content);
        case 3: return _buildPerformanceSettingsContent(content);
        default: return _buildShortcutSettingsContent(content);
        }
    };
    for (int i = 0; i < 5; ++i) {
        if (i > 0) options->addSpacing(48);
        auto* heading = new QWidget(content);
        heading->setObjectName(QStringLiteral("sectionTitle"));
        auto* lines = new QVBoxLayout(heading);
        lines->setContentsMargins(0, 0, 0, 12);
        lines->setSpacing(4);
        lines->addWidget(text(headings[i].first, QStringLiteral("font-size: 20px; font-weight: 500;"), heading));
        if (!headings[i].second.isEmpty())
            lines->addWidget(text(headings[i].second, QStringLiteral("font-size: 13px; color: #6B6B6B;"), heading));
        options->addWidget(heading);
        _sectionKeys.insert(_navItems[i].label, heading);
        options->addWidget(build(i));
    }
    options->addSpacing(32);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    QPushButton* reset = outlinedButton(QStringLiteral("恢复默认设置"), content);
    reset->setObjectName(QStringLiteral("resetButton"));
    // Every change is kept as it is made: the button only closes the screen.
    QPushButton* save = filledButton(QStringLiteral("完成"), content);
    save->setObjectName(QStringLiteral("saveButton"));
    connect(save, &QPushButton::clicked, this, &SettingsScreen::done);
    buttons->addWidget(reset);
    buttons->addWidget(save);
    options->addLayout(buttons);
    options->addStretch(1);
    _scroll->setWidget(content);
    sides->addWidget(_scroll, 1);

    _scrollAnimation.setDuration(300);
    _scrollAnimation.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&_scrollAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The scroll a tap asked for leaves the tapped section highlighted.
        const bool was = std::exchange(_scrollingToTap, true);
        _scroll->verticalScrollBar()->setValue(value.toInt());
        _scrollingToTap = was;
    });
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &SettingsScreen::_updateSelectedSection);
    refreshNav();
}

SettingsScreen::~SettingsScreen() { disconnect(_scroll->verticalScrollBar(), nullptr, this, nullptr); }

NavItemWidget* SettingsScreen::navWidget(const QString& label) const {
    for (NavItemWidget* row : _nav)
        if (row->item().label == label) return row;
    return nullptr;
}

void SettingsScreen::refreshNav() {
    for (NavItemWidget* row : std::as_const(_nav)) row->setSelected(row->item().label == _selectedSection);
}

void SettingsScreen::selectNav(const QString& label) {
    _selectedSection = label;
    refreshNav();
    _scrollToSection(label);
}

void SettingsScreen::_scrollToSection(const QString& label) {
    QWidget* heading = _sectionKeys.value(label);
    if (!heading) return;
    QScrollBar* bar = _scroll->verticalScrollBar();
    const int target = std::clamp(heading->mapTo(_scroll->widget(), QPoint(0, 0)).y(), 0, bar->maximum());
    _scrollAnimation.stop();
    _scrollAnimation.setStartValue(bar->value());
    _scrollAnimation.setEndValue(target);
    _scrollAnimation.start();
}

void SettingsScreen::_updateSelectedSection() {
    if (!_scroll->widget() || _scrollingToTap) return;
    QString candidate;
    const QScrollBar* bar = _scroll->verticalScrollBar();
    for (const settings::NavItem& item : _navItems) {
        QWidget* heading = _sectionKeys.value(item.label);
        if (!heading) continue;
        // The section whose heading has reached the top of the column; at the column's end, the
        // last one, whose heading can never get there.
        if (heading->mapTo(_scroll->viewport(), QPoint(0, 0)).y() <= sectionLine || bar->value() >= bar->maximum())
            candidate = item.label;
    }
    if (candidate.isEmpty() || candidate == _selectedSection) return;
    _selectedSection = candidate;
    refreshNav();
}

QWidget* SettingsScreen::settingSection(const QString& title, const QString& description, QWidget* control, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(6);
    column->addWidget(text(title, QStringLiteral("font-size: 15px; font-weight: 500;"), block));
    column->addWidget(text(description, QStringLiteral("font-size: 13px; color: #6B6B6B;"), block));
    column->addSpacing(6);
    control->setParent(block);
    column->addWidget(control);
    column->addSpacing(12);
    column->addWidget(thinRule(block));
    return block;
}

QWidget* SettingsScreen::radioRow(const QStringList& labels, const QString& current, std::function<void(const QString&)> set,
                                  const QString& name, QWidget* parent) {
    // Only the round button reacts; its label beside it does not.
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* group = new QButtonGroup(row);
    for (const QString& label : labels) {
        auto* button = new QRadioButton(row);
        button->setObjectName(QStringLiteral("radio_") + label);
        button->setChecked(label == current);
        group->addButton(button);
        connect(button, &QRadioButton::toggled, this, [this, set, label](bool on) {
            if (!on) return;
            set(label);
            emit changed();
        });
        layout->addWidget(button);
        layout->addWidget(text(label, QStringLiteral("font-size: 14px;"), row));
        layout->addSpacing(18);
    }
    layout->addStretch(1);
    return row;
}

QWidget* SettingsScreen::pictureChoices(PictureOption::Kind kind, const QStringList& labels, const QString& current,
                                        std::function<void(const QString&)> set,
                                        std::function<void(const QString&, QPainter&, const QRectF&)> preview, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto tiles = std::make_shared<QList<PictureOption*>>();
    for (const QString& label : labels) {
        auto* tile = new PictureOption(kind, label, {}, [preview, label](QPainter& painter, const QRectF& area) {
            preview(label, painter, area);
        }, row);
        tile->setSelected(label == current);
        connect(tile, &PictureOption::tapped, this, [this, set, label, tiles] {
            set(label);
            for (PictureOption* each : std::as_const(*tiles)) each->setSelected(each->label() == label);
            emit changed();
        });
        layout->addWidget(tile);
        tiles->append(tile);
    }
    layout->addStretch(1);
    return row;
}

QWidget* SettingsScreen::_buildGeneralSettingsContent(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(settingSection(QStringLiteral("语言"), QStringLiteral("选择应用界面语言"),
                                     radioRow({QStringLiteral("中文"), QStringLiteral("English")}, _language,
                                              [this](const QString& v) { _language = v; }, QStringLiteral("languageChoice"), box),
                                     box));
    QWidget* themes = pictureChoices(PictureOption::theme, {QStringLiteral("浅色"), QStringLiteral("深色")}, _theme,
                                     [this](const QString& v) { _theme = v; },  // the program's colours stay as they are
                                     [](const QString& name, QPainter& painter, const QRectF& area) {
        const bool dark = name == QStringLiteral("深色");
        painter.fillRect(area, dark ? QColor::fromRgba(0xFF1E1E1E) : QColor(Qt::white));
        painter.fillRect(QRectF(area.left(), area.top(), area.width(), 24), themeColor("primary"));
        const QColor line = dark ? withAlpha(Qt::white, 0.2) : withAlpha(themeColor("outlineVariant"), 0.5);
        const qreal widths[] = {area.width() - 16, 60, 40};
        for (int i = 0; i < 3; ++i) painter.fillRect(QRectF(area.left() + 8, area.top() + 32 + i * 16, widths[i], 8), line);
    }, box);
    column->addWidget(settingSection(QStringLiteral("主题"), QStringLiteral("选择应用界面主题"), themes, box));

    // Start-up rows react anywhere on the row.
    auto* startup = new QWidget(box);
    startup->setObjectName(QStringLiteral("startupChoice"));
    auto* startupColumn = new QVBoxLayout(startup);
    startupColumn->setContentsMargins(0, 0, 0, 0);
    auto* startupGroup = new QButtonGroup(startup);
    for (const QString& label : {QStringLiteral("打开主页"), QStringLiteral("打开最后阅读的文档"), QStringLiteral("显示打开文件对话框")}) {
        auto* button = new QRadioButton(label, startup);
        button->setObjectName(QStringLiteral("radio_") + label);
        button->setChecked(label == _startupBehavior);
        startupGroup->addButton(button);
        connect(button, &QRadioButton::toggled, this, [this, label](bool on) {
            if (!on) return;
            _startupBehavior = label;
            emit changed();
        });
        startupColumn->addWidget(button);
    }
    column->addWidget(settingSection(QStringLiteral("启动设置"), QStringLiteral("设置应用启动时的行为"), startup, box));
    auto* updates = new SettingSwitch(_autoCheckUpdates, box);
    updates->setObjectName(QStringLiteral("autoCheckUpdates"));
    connect(updates, &SettingSwitch::toggled, this, [this](bool on) {
        _autoCheckUpdates = on;
        emit changed();
    });
    column->addWidget(settingSection(QStringLiteral("自动检查更新"), QStringLiteral("应用启动时自动检查新版本"), updates, box));
    // Nothing is collected or sent: the switch says so, off and out of reach.
    auto* usage = new SettingSwitch(false, box);
    usage->setObjectName(QStringLiteral("collectUsageData"));
    usage->setEnabled(false);
    column->addWidget(settingSection(QStringLiteral("匿名使用数据收集"), QStringLiteral("Pagora 不收集任何使用数据"), usage, box));
    return box;
}

QWidget* SettingsScreen::_buildReadingSettingsContent(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* modes = pictureChoices(PictureOption::readingMode, {QStringLiteral("单页"), QStringLiteral("双页"), QStringLiteral("连续")},
                                    _readingMode, [this](const QString& v) { _readingMode = v; },
                                    [](const QString& name, QPainter& painter, const QRectF& area) {
        const QColor block = themeColor("surfaceContainerHigh");
        const QRectF inner = area.adjusted(10, 10, -10, -10);
        if (name == QStringLiteral("单页")) {
            painter.fillRect(inner, block);
        } else if (name == QStringLiteral("双页")) {
            const qreal half = (inner.width() - 6) / 2;
            painter.fillRect(QRectF(inner.left(), inner.top(), half, inner.height()), block);
            painter.fillRect(QRectF(inner.left() + half + 6, inner.top(), half, inner.height()), block);
        } else {
            const qreal third = (inner.height() - 12) / 3;
            for (int i = 0; i < 3; ++i) painter.fillRect(QRectF(inner.left(), inner.top() + i * (third + 6), inner.width(), third), block);
        }
    }, box);
    column->addWidget(settingSection(QStringLiteral("默认阅读模式"), QStringLiteral("设置打开文档时的默认显示方式"), modes, box));

    // The slider counts in tens, so it stops at every multiple of 10.
    auto* zoom = new QWidget(box);
    auto* zoomColumn = new QVBoxLayout(zoom);
    zoomColumn->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout();
    top->addWidget(text(QStringLiteral("缩放级别"), QStringLiteral("font-size: 14px;"), zoom));
    top->addStretch(1);
    _zoomValueLabel = text(QString(), QStringLiteral("font-size: 14px; font-weight: 500;"), zoom);
    _zoomValueLabel->setObjectName(QStringLiteral("zoomValue"));
    top->addWidget(_zoomValueLabel);
    zoomColumn->addLayout(top);
    _zoomSlider = new QSlider(Qt::Horizontal, zoom);
    _zoomSlider->setObjectName(QStringLiteral("zoomSlider"));
    _zoomSlider->setRange(5, 20);
    _zoomSlider->setPageStep(1);
    _zoomSlider->setValue(static_cast<int>(_zoomLevel / 10));
    _zoomSlider->setTickPosition(QSlider::TicksBelow);
    _zoomSlider->setTickInterval(1);
    zoomColumn->addWidget(_zoomSlider);
    auto* marks = new QHBoxLayout();
    marks->addWidget(text(QStringLiteral("50%"), QStringLiteral("font-size: 12px; color: #8A8A8A;"), zoom));
    marks->addStretch(1);
    marks->addWidget(text(QStringLiteral("100%"), QStringLiteral("font-size: 12px; color: #8A8A8A;"), zoom));
    marks->addStretch(1);
    marks->addWidget(text(QStringLiteral("200%"), QStringLiteral("font-size: 12px; color: #8A8A8A;"), zoom));
    zoomColumn->addLayout(marks);
    const auto showZoom = [this] { _zoomValueLabel->setText(QStringLiteral("%1%").arg(static_cast<int>(_zoomLevel))); };
    showZoom();
    connect(_zoomSlider, &QSlider::valueChanged, this, [this, showZoom](int tens) {
        _zoomLevel = tens * 10;
        showZoom();
        emit changed();
    });
    column->addWidget(settingSection(QStringLiteral("默认缩放比例"), QStringLiteral("设置文档的默认显示大小"), zoom, box));
    column->addWidget(settingSection(
        QStringLiteral("翻页动画"), QStringLiteral("设置翻页时的过渡效果"),
        radioRow({QStringLiteral("滑动"), QStringLiteral("淡入淡出"), QStringLiteral("无动画")}, _pageTransition,
                 [this](const QString& v) { _pageTransition = v; }, QStringLiteral("transitionChoice"), box),
        box));
    return box;
}

QWidget* SettingsScreen::_buildAnnotationSettingsContent(QWidget* parent) {
    auto* swatches = new QWidget(parent);
    swatches->setObjectName(QStringLiteral("colourSwatches"));
    auto* row = new QHBoxLayout(swatches);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QRgb colours[] = {0xFFFFA726, 0xFFFFD54F, 0xFFEF5350, 0xFF42A5F5, 0xFF5C6BC0, 0xFF66BB6A, 0xFF78909C};
    for (int i = 0; i < 7; ++i) {
        auto* swatch = new PictureOption(PictureOption::colour, QString::number(i), QColor::fromRgba(colours[i]), {}, swatches);
        swatch->setSelected(i == 0);  // the first stays chosen: tapping a colour changes nothing yet
        row->addWidget(swatch);
    }
    row->addStretch(1);
    return settingSection(QStringLiteral("默认批注颜色"), QStringLiteral("设置批注工具的默认颜色"), swatches, parent);
}

QWidget* SettingsScreen::_buildPerformanceSettingsContent(QWidget* parent) {
    return settingSection(QStringLiteral("预加载页数"), QStringLiteral("设置当前页面前后预加载的页数"),
                          radioRow({QStringLiteral("1页"), QStringLiteral("3页"), QStringLiteral("5页")},
                                   QStringLiteral("%1页").arg(_preloadPages),
                                   [this](const QString& v) { _preloadPages = v.left(1).toInt(); },
                                   QStringLiteral("preloadChoice"), parent),
                          parent);
}

QWidget* SettingsScreen::_buildShortcutSettingsContent(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* table = new QFrame(box);
    table->setObjectName(QStringLiteral("shortcutTable"));
    table->setStyleSheet(QStringLiteral("QFrame#shortcutTable { border: 1px solid %1; border-radius: 8px; }").arg(themeColor("outlineVariant").name()));
    auto* rows = new QVBoxLayout(table);
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
    const std::pair<QString, std::pair<QString, QString>> entries[] = {
        {QStringLiteral("文件操作"), {QStringLiteral("打开文件"), QStringLiteral("Ctrl + O")}},
        {QStringLiteral("导航操作"), {QStringLiteral("上一页"), QStringLiteral("←")}},
        {QStringLiteral("视图操作"), {QStringLiteral("全屏模式"), QStringLiteral("F11")}},
        {QStringLiteral("批注操作"), {QStringLiteral("高亮文本"), QStringLiteral("Ctrl + H")}},
    };
    for (const auto& [category, item] : entries) {
        rows->addWidget(_buildShortcutCategory(category, table));
        rows->addWidget(_buildShortcutItem(item.first, item.second, table));
    }
    column->addWidget(table);
    auto* add = new QPushButton(QStringLiteral("添加自定义快捷键"), box);
    add->setObjectName(QStringLiteral("addShortcut"));
    add->setFlat(true);
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 0; text-align: left; }").arg(themeColor("primary").name()));
    column->addWidget(add, 0, Qt::AlignLeft);
    return box;
}

QWidget* SettingsScreen::_buildShortcutCategory(const QString& title, QWidget* parent) {
    auto* row = text(title, QStringLiteral("QLabel { font-weight: 500; font-size: 14px; padding: 10px 14px; background: %1; }")
                                .arg(themeColor("surfaceContainerHigh").name()),
                     parent);
    row->setObjectName(QStringLiteral("shortcutCategory"));
    return row;
}

QWidget* SettingsScreen::_buildShortcutItem(const QString& action, const QString& keys, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("shortcutItem"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 8, 8, 8);
    layout->addWidget(text(action, QStringLiteral("font-size: 14px;"), row));
    layout->addStretch(1);
    layout->addWidget(_buildShortcutKey(keys, row));
    QToolButton* edit = glyphButton(QStringLiteral("editShortcut"), QStringLiteral("edit"), QStringLiteral("编辑"), row,
                                    QColor(0x8A, 0x8A, 0x8A), 16);
    layout->addWidget(edit);
    return row;
}

QWidget* SettingsScreen::_buildShortcutKey(const QString& keys, QWidget* parent) {
    auto* caps = new QWidget(parent);
    caps->setObjectName(QStringLiteral("shortcutKeys"));
    auto* layout = new QHBoxLayout(caps);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const QStringList parts = keys.split(QStringLiteral(" + "));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) layout->addWidget(text(QStringLiteral("+"), QStringLiteral("color: #8A8A8A;"), caps));
        auto* cap = text(parts[i], QStringLiteral("QLabel { font-family: monospace; font-size: 12px; padding: 2px 7px; border: 1px solid %1;"
                                                  " border-radius: 4px; background: %2; }")
                                       .arg(themeColor("outlineVariant").name(), themeColor("surfaceContainerHigh").name()),
                         caps);
        cap->setObjectName(QStringLiteral("keyCap"));
        layout->addWidget(cap);
    }
    return caps;
}

}  // namespace pagora

#include "moc_settings_screen.cpp"
