/*
 * Builds the settings page: section names on the left and, on the right, one scrolling column with
 * all five sections, plus the small widgets they are made of. Each section builder creates its
 * controls, and most add a closure to _showSettings that copies the stored value back into the
 * control. A user's change goes straight into AppSettings and out as changed(), while showSettings
 * runs the closures with _showing set so that showing a value does not store it again. Tapping a
 * name animates the scroll bar, and scrolling by hand moves the highlight, with _scrollingToTap
 * keeping the two apart. Shortcut rows work with Shortcuts instead and refresh on its signal.
 */
#include "ui/settings/settings_screen.h"

#include "platform/preferences/app_settings.h"
#include "theme/app_theme.h"
#include "ui/common/form_widgets.h"
#include "ui/common/glyph_button.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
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

// The colour is taken by value, so the caller's own colour keeps its alpha.
QColor withAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

// Lets the free helpers here translate in SettingsScreen's context, the one its QT_TR_NOOP strings
// are collected under. Member functions of the other widget classes must still write
// SettingsScreen::tr, because their own inherited tr is found first.
QString tr(const char* source) { return SettingsScreen::tr(source); }

// Text styles, in the colours of the current theme.
QString plainStyle(int pixels, int weight = 400) {
    // The colour is read when the function runs, so the string is right only for the theme of that
    // moment. That is why the label helpers below take a function that makes the style and not a
    // finished string.
    return QStringLiteral("font-size: %1px; font-weight: %2; color: %3;").arg(pixels).arg(weight).arg(themeColor("onSurface").name());
}
QString mutedStyle(int pixels) {
    return QStringLiteral("font-size: %1px; color: %2;").arg(pixels).arg(themeColor("onSurfaceVariant").name());
}

// A label whose text (written here, shown translated) and style follow the language and the theme.
QLabel* text(const char* source, std::function<QString()> style, QWidget* parent) {
    // The label starts empty and gets both text and style from the one closure, so a change of
    // language or theme goes through the same path as the first showing.
    auto* label = new QLabel(parent);
    // source is kept as a bare pointer and read again at each change of look, so it has to be a
    // string literal or something else that outlives the label.
    followLook(label, [label, source, style] {
        label->setText(tr(source));
        label->setStyleSheet(style());
    });
    return label;
}

// A label showing a text that is the same in every language (a number, a key name).
QLabel* fixedText(const QString& value, std::function<QString()> style, QWidget* parent) {
    // Only the style is set again with the look. A text put in later with setText therefore stays,
    // which the zoom percentage in the reading section relies on.
    auto* label = new QLabel(value, parent);
    followLook(label, [label, style] { label->setStyleSheet(style()); });
    return label;
}

// A line one pixel high made of a frame's background, so its colour can follow the theme through
// the style sheet.
QFrame* thinRule(QWidget* parent) {
    auto* rule = new QFrame(parent);
    rule->setFixedHeight(1);
    followLook(rule, [rule] { rule->setStyleSheet(QStringLiteral("background: %1;").arg(themeColor("outlineVariant").name())); });
    return rule;
}

// The seven colours offered for annotations.
constexpr QRgb annotationColours[] = {0xFFFFA726, 0xFFFFD54F, 0xFFEF5350, 0xFF42A5F5, 0xFF5C6BC0, 0xFF66BB6A, 0xFF78909C};

}  // namespace

// The object name is made from the untranslated label and stays the same in every language. From
// here on _item is used, since the parameter has been moved from.
NavItemWidget::NavItemWidget(settings::NavItem item, QWidget* parent) : Tappable(parent), _item(std::move(item)) {
    setObjectName(QStringLiteral("nav_") + _item.label);
    setFixedHeight(44);
    setCursor(Qt::PointingHandCursor);
    // The accessible name holds the translated label, and paintEvent draws that same string. The
    // temporary UTF-8 bytes live until the end of the statement, long enough for tr to read them.
    followLook(this, [this] { setAccessibleName(SettingsScreen::tr(_item.label.toUtf8().constData())); });
}

// Draws the whole row by hand: a tinted rounded background when selected, then icon and label in
// one ink. The row is 44 pixels high and inset by 2 above and below, which leaves a band of 40.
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
    // The icon's box runs from 10 to 34 pixels inside the row and the label starts at 44, so 10
    // pixels stay free between them.
    drawIcon(painter, QRectF(row.left() + 10, row.top(), 24, row.height()), _item.icon, 20, ink);
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(isSelected() ? QFont::Medium : QFont::Normal);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(row.adjusted(44, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, accessibleName());
}

// The size is tied to the drawing: a height of 24 with corners of radius 12 gives round ends, and
// the thumb's position is worked out from the width.
SettingSwitch::SettingSwitch(bool on, QWidget* parent) : QWidget(parent), _on(on) {
    setFixedSize(44, 24);
    setCursor(Qt::PointingHandCursor);
}

// Sets the state without emitting toggled, unlike a click. showSettings can therefore call it
// freely without the value being stored again.
void SettingSwitch::setOn(bool on) {
    if (on == _on) return;
    _on = on;
    update();
}

// Acts on release and only inside the widget, so a press can be taken back by dragging off before
// letting go. The state is changed before the signal goes out, so a listener that looks at the
// switch sees the new one.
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
    // Set before the track is drawn, so a disabled switch shows both track and thumb at half
    // strength.
    if (!isEnabled()) painter.setOpacity(0.5);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
    painter.setBrush(_on ? themeColor("onPrimary") : themeColor("surfaceContainerLowest"));
    // The thumb is 18 pixels wide with 3 to spare: off it starts at x = 3, on at 44 - 21 = 23,
    // ending at 41.
    painter.drawEllipse(QRectF(_on ? width() - 21 : 3, 3, 18, 18));
}

// A tile that can be tapped, drawn as a colour swatch or as a small picture with a caption. The
// label names the object and does not change; the caption starts as the same text and is replaced
// by the translated one through setCaption.
PictureOption::PictureOption(Kind kind, QString label, QColor colour, Painter preview, QWidget* parent)
    : Tappable(parent), _kind(kind), _label(std::move(label)), _caption(_label), _colour(colour), _preview(std::move(preview)) {
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("option_") + _label);
    setAccessibleName(_caption);
    // The sizes go with the pictures in paintEvent: 120 x 90 for a theme and 90 x 120 for a
    // reading mode, each with 10 pixels more in width and 34 more in height for the ring and the
    // caption. Change them together.
    if (kind == theme) setFixedSize(130, 124);
    else if (kind == readingMode) setFixedSize(100, 154);
    else setFixedSize(44, 44);
}

// The object name is left alone, so the tile can still be found after a change of language. Only
// swatches get a tooltip, as they draw no caption of their own.
void PictureOption::setCaption(const QString& caption) {
    _caption = caption;
    setAccessibleName(caption);
    setToolTip(_kind == colour ? caption : QString());
    update();
}

// Swatches are drawn and done with first. The picture kinds then go through clip, preview, ring
// and caption, in that order.
void PictureOption::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = themeColor("primary");
    if (_kind == colour) {
        // The circle covers 6 to 38 of the 44 pixel square. The ring lies 4 pixels further out and
        // its pen is 2 wide, so it reaches from 1 to 43 and is not cut off.
        const QRectF swatch(6, 6, 32, 32);
        if (isSelected()) {
            // A ring in the text colour a little way out: it reads on either theme's panel.
            painter.setPen(QPen(themeColor("onSurface"), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(swatch.adjusted(-4, -4, 4, 4));
        }
        painter.setBrush(_colour);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(swatch);
        // Swatches are built with an empty preview, so they have to leave before _preview is
        // called below.
        return;
    }
    const QSizeF size = _kind == theme ? QSizeF(120, 90) : QSizeF(90, 120);
    // The picture is moved in by ringRoom to leave space for the selection ring. The ring's outer
    // edge lies 4 pixels outside the picture, so ringRoom must not be smaller than that.
    const QRectF tile(ringRoom, ringRoom, size.width(), size.height());
    QPainterPath clip;
    clip.addRoundedRect(tile, 6, 6);
    // The state is saved because the clip must be gone before the ring is drawn: the ring lies
    // outside the tile and would be clipped away. Whatever pen or brush the preview sets is undone
    // as well.
    painter.save();
    painter.setClipPath(clip);
    // Reading mode previews may paint only the blocks on a page, so the white paper is laid down
    // here first.
    if (_kind == readingMode) painter.fillRect(tile, Qt::white);
    _preview(painter, tile);
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    if (isSelected()) {
        // Around the picture, apart from it on the panel: against a white page a light accent
        // (the dark theme's) would hardly show.
        painter.setPen(QPen(primary, 2));
        painter.drawRoundedRect(tile.adjusted(-3, -3, 3, 3), 8, 8);
    } else if (_kind == readingMode) {
        // A page that is not selected gets a thin edge on the picture itself. Theme pictures get
        // none.
        painter.setPen(QPen(themeColor("outlineVariant"), 1));
        painter.drawRoundedRect(tile, 6, 6);
    }
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(isSelected() ? QFont::Medium : QFont::Normal);
    painter.setFont(font);
    painter.setPen(themeColor("onSurface"));
    // The caption takes what is left below the picture, starting 4 pixels under it, and is centred
    // across the full width of the tile.
    painter.drawText(QRectF(0, tile.bottom() + 4, width(), height() - tile.bottom() - 4), Qt::AlignCenter, _caption);
}

// Stands in a shortcut row while new keys are awaited. It ends in one of two signals, recorded
// with the keys (empty to clear them) or cancelled, and leaves it to the row to hide it.
KeyRecorder::KeyRecorder(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("keyRecorder"));
    // A label takes no keyboard focus by default, and without focus no key press would arrive
    // here.
    setFocusPolicy(Qt::StrongFocus);
    followLook(this, [this] {
        setText(SettingsScreen::tr("请按下新的快捷键（Esc 取消，Backspace 清除）"));
        setStyleSheet(QStringLiteral("QLabel { font-size: 12px; padding: 3px 8px; border: 1px dashed %1; border-radius: 4px; color: %2; }")
                          .arg(themeColor("primary").name(), themeColor("primary").name()));
    });
}

bool KeyRecorder::event(QEvent* event) {
    // Every key is this widget's while it records: no shortcut of the window acts on it.
    if (event->type() == QEvent::ShortcutOverride) {
        // Qt sends this event before it tries the shortcuts. Once it is accepted, the key comes on
        // as an ordinary press and reaches keyPressEvent; otherwise pressing keys already in use
        // would run their action instead of recording them.
        event->accept();
        return true;
    }
    return QLabel::event(event);
}

void KeyRecorder::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Modifiers are not looked at, so Shift+Esc cancels too and no combination with Esc can be
    // recorded.
    if (key == Qt::Key_Escape) {
        emit cancelled();
        return;
    }
    // Only Backspace on its own clears the keys. Ctrl+Backspace falls through and is recorded as a
    // combination.
    if (key == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier) {
        emit recorded(QKeySequence());
        return;
    }
    // A modifier alone is the start of a combination, not one.
    if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_unknown)
        return;
    // Keeps the four modifiers a shortcut is made of and drops the rest, such as the keypad flag,
    // so a 5 on the keypad records the same keys as a 5 in the main row.
    Qt::KeyboardModifiers modifiers = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    emit recorded(QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key))));
}

// Clicking elsewhere while recording counts as a cancel.
void KeyRecorder::focusOutEvent(QFocusEvent* event) {
    QLabel::focusOutEvent(event);
    // Hiding the recorder takes its focus away too, but by then it is no longer visible. Without
    // this test showKeys, which hides it, would be called again through cancelled.
    if (isVisible()) emit cancelled();
}

// One action with its keys and an edit button. The row shows either the key caps or the recorder,
// and the message label comes up beside the recorder when keys are refused. From left to right the
// order is name, stretch, caps, message, recorder, edit button; the caps are put in later by
// showKeys.
ShortcutRow::ShortcutRow(Shortcut action, QWidget* parent)
    : QWidget(parent), _action(action), _layout(new QHBoxLayout(this)), _recorder(new KeyRecorder(this)), _problem(new QLabel(this)) {
    setObjectName(QStringLiteral("shortcutItem"));
    // Holds the action's id, which does not depend on the language, so a row can be told apart
    // from the others without reading its text.
    setProperty("action", QLatin1String(Shortcuts::info(action).id));
    _layout->setContentsMargins(14, 8, 8, 8);
    auto* label = new QLabel(this);
    followLook(label, [label, action] {
        label->setText(Shortcuts::labelOf(action));
        label->setStyleSheet(plainStyle(14));
    });
    _layout->addWidget(label);
    _layout->addStretch(1);
    _problem->setObjectName(QStringLiteral("shortcutProblem"));
    followLook(_problem, [this] { _problem->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(themeColor("error").name())); });
    _problem->hide();
    _layout->addWidget(_problem);
    // Hidden explicitly, because isRecording goes by whether the recorder is hidden and a new row
    // has to start as not recording.
    _recorder->hide();
    _layout->addWidget(_recorder);
    _edit = glyphButton(QStringLiteral("editShortcut"), QStringLiteral("edit"), QString(), this, QColor(0x8A, 0x8A, 0x8A), 16);
    followLook(_edit, [this] { _edit->setToolTip(SettingsScreen::tr("编辑")); });
    connect(_edit, &QToolButton::clicked, this, &ShortcutRow::record);
    _layout->addWidget(_edit);
    connect(_recorder, &KeyRecorder::recorded, this, &ShortcutRow::take);
    connect(_recorder, &KeyRecorder::cancelled, this, &ShortcutRow::showKeys);
    // Keys are named in the interface language ("左方向", "Left").
    const auto refresh = [this] {
        // A change elsewhere must not take the recorder away while the user is pressing keys.
        // Nothing is lost by skipping it, since accepted keys and a cancel both end in showKeys,
        // which reads the keys afresh.
        if (!isRecording()) showKeys();
    };
    connect(&Shortcuts::instance(), &Shortcuts::changed, this, refresh);
    followLook(this, refresh);
}

// Asks relative to the row, so the answer is right even while the row itself or the whole screen
// is not shown.
bool ShortcutRow::isRecording() const { return _recorder->isVisibleTo(this); }
// Empty unless the message is up, even though the label may still hold the text of an earlier
// refusal.
QString ShortcutRow::problem() const { return _problem->isVisibleTo(this) ? _problem->text() : QString(); }

// Turns the row from showing keys to recording. The caps are only hidden here; showKeys deletes
// and rebuilds them when the recording ends.
void ShortcutRow::record() {
    if (_caps) _caps->hide();
    _problem->hide();
    // Shown before it is given the focus, since a hidden widget cannot hold it.
    _recorder->show();
    _recorder->setFocus(Qt::OtherFocusReason);
}

// Ends any recording and rebuilds the caps from what Shortcuts holds now, so it serves equally
// after a success, a cancel or a change made elsewhere.
void ShortcutRow::showKeys() {
    _recorder->hide();
    _problem->hide();
    // Deleting the widget also takes it out of the layout and the row. The pointer is null the
    // first time, which delete allows, and both branches below set it anew.
    delete _caps;
    const QList<QKeySequence> keys = Shortcuts::instance().keysOf(_action);
    if (keys.isEmpty()) {
        auto* none = new QLabel(this);
        followLook(none, [none] {
            none->setText(SettingsScreen::tr("无"));
            none->setStyleSheet(mutedStyle(13));
        });
        _caps = none;
    } else {
        _caps = SettingsScreen::_buildShortcutKey(SettingsScreen::keysText(keys), this);
    }
    // The place is looked up from the message label, so the keys always land just left of it.
    _layout->insertWidget(_layout->indexOf(_problem), _caps);
    // A child made after its parent is already on screen starts hidden, so it has to be shown
    // here.
    _caps->show();
}

// Receives what the recorder took, an empty sequence included when the user cleared the keys.
void ShortcutRow::take(const QKeySequence& keys) {
    // assign gives back the action that already has the keys, or nothing when they were accepted.
    // On a refusal the recorder is left visible, so the user can try another combination at once.
    if (const auto other = Shortcuts::instance().assign(_action, keys)) {
        // Refused: say whose keys they are, and go on listening.
        _problem->setText(SettingsScreen::tr("“%1”已用于“%2”").arg(keys.toString(QKeySequence::NativeText), Shortcuts::labelOf(*other)));
        _problem->show();
        return;
    }
    showKeys();
}

// Builds everything at once, not section by section on demand. The end of the constructor depends
// on the rest: showSettings can fill in only those controls whose closures have been added, and
// the scroll handler needs the headings in place.
SettingsScreen::SettingsScreen(QWidget* parent) : QWidget(parent), _scroll(new QScrollArea(this)) {
    setObjectName(QStringLiteral("settingsScreen"));
    setAutoFillBackground(true);
    followLook(this, [this] {
        QPalette fill = palette();
        fill.setColor(QPalette::Window, themeColor("surfaceContainerLow"));
        setPalette(fill);
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 32);
    column->setSpacing(6);
    column->addWidget(text(QT_TR_NOOP("设置"), [] {
        return QStringLiteral("font-size: 26px; font-weight: 500; color: %1;").arg(themeColor("primary").name());
    }, this));
    column->addWidget(text(QT_TR_NOOP("自定义您的PDF阅读器以获得最佳体验"), [] { return mutedStyle(14); }, this));
    column->addSpacing(14);
    QFrame* panel = formPanel(this);
    column->addWidget(panel, 1);
    auto* sides = new QHBoxLayout(panel);
    sides->setContentsMargins(0, 0, 0, 0);
    sides->setSpacing(0);

    auto* nav = new QWidget(panel);
    nav->setFixedWidth(200);
    nav->setObjectName(QStringLiteral("settingsNav"));
    // Without this attribute a plain QWidget does not paint the border its style sheet asks for.
    nav->setAttribute(Qt::WA_StyledBackground);
    followLook(nav, [nav] {
        nav->setStyleSheet(QStringLiteral("#settingsNav { border-right: 1px solid %1; }").arg(themeColor("outlineVariant").name()));
    });
    auto* navColumn = new QVBoxLayout(nav);
    navColumn->setContentsMargins(0, 16, 0, 16);
    navColumn->setSpacing(4);
    for (const settings::NavItem& item : _navItems) {
        auto* row = new NavItemWidget(item, nav);
        // The untranslated label is the key shared by the row, _sectionKeys and _selectedSection.
        // It is copied into the closure, so the closure does not depend on the loop's reference.
        connect(row, &NavItemWidget::tapped, this, [this, label = item.label] { selectNav(label); });
        navColumn->addWidget(row);
        _nav << row;
    }
    navColumn->addStretch(1);
    sides->addWidget(nav);

    _scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, and with no horizontal bar anything too wide
    // would be out of reach, hence the wrapped descriptions.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("settingsContent"));
    auto* options = new QVBoxLayout(content);
    options->setContentsMargins(32, 24, 32, 32);
    options->setSpacing(0);
    // The navigation's labels, for the translation catalogue.
    static const char* const navLabels[] = {QT_TR_NOOP("常规"), QT_TR_NOOP("阅读"), QT_TR_NOOP("批注"), QT_TR_NOOP("性能"),
                                            QT_TR_NOOP("快捷键")};
    Q_UNUSED(navLabels);
    // These stand in the same order as _navItems and the cases of build below, because one index
    // picks from all three. The second text is null for a section without a subtitle.
    const std::pair<const char*, const char*> headings[] = {
        {QT_TR_NOOP("常规设置"), nullptr}, {QT_TR_NOOP("阅读设置"), nullptr}, {QT_TR_NOOP("批注设置"), nullptr},
        {QT_TR_NOOP("性能设置"), nullptr}, {QT_TR_NOOP("快捷键设置"), QT_TR_NOOP("自定义常用操作的快捷键")}};
    const auto build = [this, content](int section) -> QWidget* {
        switch (section) {
        case 0: return _buildGeneralSettingsContent(content);
        case 1: return _buildReadingSettingsContent(content);
        case 2: return _buildAnnotationSettingsContent(content);
        case 3: return _buildPerformanceSettingsContent(content);
        default: return _buildShortcutSettingsContent(content);
        }
    };
    // Uses _navItems by index, so it must hold at least these five sections. A new section needs
    // an entry there, a heading, a case in build and a higher bound here.
    for (int i = 0; i < 5; ++i) {
        if (i > 0) options->addSpacing(48);
        auto* heading = new QWidget(content);
        heading->setObjectName(QStringLiteral("sectionTitle"));
        auto* lines = new QVBoxLayout(heading);
        lines->setContentsMargins(0, 0, 0, 12);
        lines->setSpacing(4);
        lines->addWidget(text(headings[i].first, [] { return plainStyle(20, 500); }, heading));
        if (headings[i].second) lines->addWidget(text(headings[i].second, [] { return mutedStyle(13); }, heading));
        options->addWidget(heading);
        // The heading widget itself marks where its section begins, both for scrolling to it and
        // for finding the section in view.
        _sectionKeys.insert(_navItems[i].label, heading);
        options->addWidget(build(i));
    }
    options->addSpacing(32);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    QPushButton* reset = outlinedButton(QString(), content);
    reset->setObjectName(QStringLiteral("resetButton"));
    connect(reset, &QPushButton::clicked, this, &SettingsScreen::resetToDefaults);
    // Every change is kept as it is made: the button only closes the screen.
    QPushButton* save = filledButton(QString(), content);
    save->setObjectName(QStringLiteral("saveButton"));
    // One closure names both buttons. It can hold the pointer to the other one because both belong
    // to the same content widget.
    followLook(save, [reset, save] {
        reset->setText(tr("恢复默认设置"));
        save->setText(tr("完成"));
    });
    connect(save, &QPushButton::clicked, this, &SettingsScreen::done);
    buttons->addWidget(reset);
    buttons->addWidget(save);
    options->addLayout(buttons);
    options->addStretch(1);
    _scroll->setWidget(content);
    sides->addWidget(_scroll, 1);

    _scrollAnimation.setDuration(300);
    _scrollAnimation.setEasingCurve(QEasingCurve::InOutCubic);
    // setValue emits the bar's valueChanged before it returns, so the flag is up exactly while
    // _updateSelectedSection would be called by this animation. The earlier value is put back
    // afterwards, so scrolling by hand moves the highlight again.
    connect(&_scrollAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The scroll a tap asked for leaves the tapped section highlighted.
        const bool was = std::exchange(_scrollingToTap, true);
        _scroll->verticalScrollBar()->setValue(value.toInt());
        _scrollingToTap = was;
    });
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &SettingsScreen::_updateSelectedSection);
    // A setting changed elsewhere (the reader's page colour button, restored defaults) shows here.
    connect(&AppSettings::instance(), &AppSettings::changed, this, &SettingsScreen::showSettings);
    // Runs last, when each builder has added its closures, and gives the controls their first
    // values.
    showSettings();
    refreshNav();
}

// The child widgets are deleted by the base class, after this class's own members are gone. A
// scroll bar changing its value at that stage would otherwise run _updateSelectedSection on
// destroyed members.
SettingsScreen::~SettingsScreen() { disconnect(_scroll->verticalScrollBar(), nullptr, this, nullptr); }

// Looks a row up by its untranslated label; null when there is none.
NavItemWidget* SettingsScreen::navWidget(const QString& label) const {
    for (NavItemWidget* row : _nav)
        if (row->item().label == label) return row;
    return nullptr;
}

// Selects the row that matches _selectedSection and clears the others, so two rows are not
// highlighted at once.
void SettingsScreen::refreshNav() {
    for (NavItemWidget* row : std::as_const(_nav)) row->setSelected(row->item().label == _selectedSection);
}

// Copies the stored settings into the controls. Checking a button or moving the slider emits the
// same signals as a user's action, and the handlers return early while _showing is set. Any
// control added with such a signal needs that test as well.
void SettingsScreen::showSettings() {
    // The earlier value is kept and put back, so a call made inside another does not lower the
    // guard before the outer one has finished.
    const bool was = std::exchange(_showing, true);
    for (const auto& show : std::as_const(_showSettings)) show();
    _showing = was;
}

void SettingsScreen::resetToDefaults() {
    // confirmReset, when set, answers in place of the message box. Otherwise the lambda is called
    // on the spot, and exec holds this function until the box is closed.
    const bool sure = confirmReset ? confirmReset(this) : [this] {
        QMessageBox box(QMessageBox::Question, tr("恢复默认设置"), tr("所有设置（包括快捷键）都将恢复为默认值。"),
                        QMessageBox::NoButton, this);
        QPushButton* restore = box.addButton(tr("恢复"), QMessageBox::AcceptRole);
        // Cancel is the default button, so pressing Enter does not throw the settings away.
        box.setDefaultButton(box.addButton(tr("取消"), QMessageBox::RejectRole));
        box.exec();
        // Compares with the one button that means yes, so closing the box in any other way counts
        // as no.
        return box.clickedButton() == restore;
    }();
    if (!sure) return;
    // The controls are not touched here. They follow through the constructor's connection from
    // AppSettings::changed to showSettings.
    AppSettings::instance().restoreDefaults();
    emit changed();
}

// The highlight is set before the scroll starts and holds during it. This matters for a short last
// section: its heading may be unable to reach the top, and going by position alone could highlight
// the section above it.
void SettingsScreen::selectNav(const QString& label) {
    _selectedSection = label;
    refreshNav();
    _scrollToSection(label);
}

void SettingsScreen::_scrollToSection(const QString& label) {
    QWidget* heading = _sectionKeys.value(label);
    // A label without a section leaves the scroll position as it is.
    if (!heading) return;
    QScrollBar* bar = _scroll->verticalScrollBar();
    // Measured within the content and not the viewport, so the present scroll position plays no
    // part. The clamp handles sections near the end: a heading at 1800 with a maximum of 1500
    // scrolls to 1500.
    const int target = std::clamp(heading->mapTo(_scroll->widget(), QPoint(0, 0)).y(), 0, bar->maximum());
    // A second tap during the movement stops it first, and the new run starts from where the bar
    // stands now, so the page does not jump back.
    _scrollAnimation.stop();
    _scrollAnimation.setStartValue(bar->value());
    _scrollAnimation.setEndValue(target);
    _scrollAnimation.start();
}

// Runs at each change of the scroll bar and moves the highlight to the section the user is looking
// at.
void SettingsScreen::_updateSelectedSection() {
    // While the animation moves the bar the tapped section stays chosen, so this must not work out
    // another one.
    if (!_scroll->widget() || _scrollingToTap) return;
    const QScrollBar* bar = _scroll->verticalScrollBar();
    // The section in view: the first whose heading shows in the upper half of the column (it fills
    // most of what is shown, or begins at its top); with none there, the one whose heading has gone
    // above, which still fills the column. At the column's ends, the first and the last.
    const int middle = std::max(sectionLine, _scroll->viewport()->height() / 2);
    QString above;
    QString shown;
    for (const settings::NavItem& item : _navItems) {
        QWidget* heading = _sectionKeys.value(item.label);
        if (!heading) continue;
        const int y = heading->mapTo(_scroll->viewport(), QPoint(0, 0)).y();
        // above is overwritten by each later heading that has gone past the top, so the last one
        // remains; shown is filled once, so the first remains. With a viewport 800 high, headings
        // at 250 and 380 both count as in view and the one at 250 wins. This needs _navItems in
        // the order the sections stand on the page.
        if (y < -sectionLine) above = item.label;
        else if (y <= middle && shown.isEmpty()) shown = item.label;
    }
    QString candidate = shown.isEmpty() ? above : shown;
    // A short last section may never bring its heading high enough, so the end of the column
    // chooses it outright. The test for a maximum above 0 leaves out a column that does not scroll
    // at all.
    if (bar->value() >= bar->maximum() && bar->maximum() > 0 && !_navItems.isEmpty()) candidate = _navItems.last().label;
    // Comes after the test for the end, so the first section wins when everything fits and the bar
    // is at both ends at once.
    if (bar->value() <= bar->minimum() && !_navItems.isEmpty()) candidate = _navItems.first().label;
    // With nothing found the present highlight is kept, and an unchanged section costs no update
    // of the rows.
    if (candidate.isEmpty() || candidate == _selectedSection) return;
    _selectedSection = candidate;
    refreshNav();
}

// The common frame of a setting: title, muted description, control and a rule below. title and
// description are kept as pointers by the labels, so they must be literals.
QWidget* SettingsScreen::settingSection(const char* title, const char* description, QWidget* control, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(6);
    column->addWidget(text(title, [] { return plainStyle(15, 500); }, block));
    QLabel* about = text(description, [] { return mutedStyle(13); }, block);
    about->setObjectName(QStringLiteral("description"));
    about->setWordWrap(true);
    column->addWidget(about);
    column->addSpacing(6);
    // The control becomes a child of the block whatever parent it was made with, and is deleted
    // with it.
    control->setParent(block);
    column->addWidget(control);
    column->addSpacing(12);
    column->addWidget(thinRule(block));
    return block;
}

// The index ties everything together: label i has button id i, choose(i) stores it and current()
// returns it. Callers that cast the index to an enum must therefore list their labels in the order
// of its values. With translated false the captions are shown as written.
QWidget* SettingsScreen::radioRow(const QList<const char*>& labels, std::function<int()> current, std::function<void(int)> choose,
                                  const QString& name, QWidget* parent, bool translated) {
    // Only the round button reacts; its label beside it does not.
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* group = new QButtonGroup(row);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QRadioButton(row);
        button->setObjectName(QStringLiteral("radio_") + QString::fromUtf8(labels[i]));
        // The id is given explicitly so that group->button(current()) finds the right button
        // later.
        group->addButton(button, i);
        connect(button, &QRadioButton::toggled, this, [this, choose, i](bool on) {
            // toggled also comes from the button that is being switched off, and from showSettings
            // checking one. Neither is a choice by the user.
            if (!on || _showing) return;
            choose(i);
            emit changed();
        });
        layout->addWidget(button);
        QLabel* caption = translated ? text(labels[i], [] { return plainStyle(14); }, row)
                                     : fixedText(QString::fromUtf8(labels[i]), [] { return plainStyle(14); }, row);
        // Shown as it is in every interface language: a language's own name for itself.
        if (!translated) caption->setProperty("untranslated", true);
        // The round button has no text of its own, so it borrows the caption's for screen readers.
        // The line after repeats this when the look changes, so the name follows the language.
        button->setAccessibleName(caption->text());
        followLook(caption, [button, caption] { button->setAccessibleName(caption->text()); });
        layout->addWidget(caption);
        layout->addSpacing(18);
    }
    layout->addStretch(1);
    // An index without a button gives null and leaves the row as it was. Checking one button
    // clears the others, because the group is exclusive.
    _showSettings << [group, current] {
        if (QAbstractButton* chosen = group->button(current())) chosen->setChecked(true);
    };
    return row;
}

// Like radioRow, with pictures in place of buttons and the same rule about the order of the
// labels. preview gets the untranslated label and decides by it what to paint.
QWidget* SettingsScreen::pictureChoices(PictureOption::Kind kind, const QList<const char*>& labels, std::function<int()> current,
                                        std::function<void(int)> choose,
                                        std::function<void(const QString&, QPainter&, const QRectF&)> preview, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    QList<PictureOption*> tiles;
    for (int i = 0; i < labels.size(); ++i) {
        // The tile and its preview keep this source text and only the caption is translated, so
        // comparing names in a preview works in every language.
        const QString label = QString::fromUtf8(labels[i]);
        auto* tile = new PictureOption(kind, label, {}, [preview, label](QPainter& painter, const QRectF& area) {
            preview(label, painter, area);
        }, row);
        followLook(tile, [tile, source = labels[i]] { tile->setCaption(tr(source)); });
        connect(tile, &PictureOption::tapped, this, [this, choose, i] {
            choose(i);
            // Tiles belong to no exclusive group, so tapping one does not clear the others.
            // Running the closures again moves the mark to whatever is now stored.
            showSettings();
            emit changed();
        });
        layout->addWidget(tile);
        tiles << tile;
    }
    layout->addStretch(1);
    // Each tile is compared with the stored index, so when that index matches no tile, none is
    // marked.
    _showSettings << [tiles, current] {
        for (int i = 0; i < tiles.size(); ++i) tiles[i]->setSelected(i == current());
    };
    return row;
}

// The lists of choices here are cast to and from enums by index, so their order has to match the
// enum values. The closures hold settings by reference, so that object must live as long as the
// screen.
QWidget* SettingsScreen::_buildGeneralSettingsContent(QWidget* parent) {
    AppSettings& settings = AppSettings::instance();
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    // Each language is named in its own language, whichever is shown.
    QWidget* languages = radioRow({"中文", "English"}, [&settings] { return static_cast<int>(settings.language()); },
                                  [&settings](int i) { settings.setLanguage(static_cast<InterfaceLanguage>(i)); },
                                  QStringLiteral("languageChoice"), box, false);
    column->addWidget(settingSection(QT_TR_NOOP("语言"), QT_TR_NOOP("选择应用界面语言"), languages, box));

    QWidget* themes = pictureChoices(PictureOption::theme, {QT_TR_NOOP("浅色"), QT_TR_NOOP("深色"), QT_TR_NOOP("跟随系统")},
                                     [&settings] { return static_cast<int>(settings.theme()); },
                                     [&settings](int i) { settings.setTheme(static_cast<ThemeChoice>(i)); },
                                     [](const QString& name, QPainter& painter, const QRectF& area) {
        // Paints one small window, or half of one: a background and three bars standing for text,
        // at 32, 48 and 64 pixels from the top.
        const auto paintTheme = [&painter](const QRectF& part, bool dark) {
            painter.fillRect(part, dark ? QColor::fromRgba(0xFF1E1E1E) : QColor(Qt::white));
            const QColor line = dark ? withAlpha(Qt::white, 0.2) : withAlpha(QColor::fromRgba(0xFFD1D1D1), 0.5);
            // Each bar is cut to fit its part. On the full tile, 120 wide, they are 104, 60 and 40
            // long; on a half of 60 they become 44, 44 and 40.
            const qreal widths[] = {part.width() - 16, 60, 40};
            for (int i = 0; i < 3; ++i)
                painter.fillRect(QRectF(part.left() + 8, part.top() + 32 + i * 16, std::min(widths[i], part.width() - 16), 8), line);
        };
        if (name == QStringLiteral("跟随系统")) {
            // Half light, half dark.
            paintTheme(QRectF(area.left(), area.top(), area.width() / 2, area.height()), false);
            paintTheme(QRectF(area.center().x(), area.top(), area.width() / 2, area.height()), true);
        } else {
            paintTheme(area, name == QStringLiteral("深色"));
        }
        // The title bar goes on last, across both halves, and its height of 24 ends above the
        // first text bar.
        painter.fillRect(QRectF(area.left(), area.top(), area.width(), 24), QColor::fromRgba(0xFF6750A4));
    }, box);
    column->addWidget(settingSection(QT_TR_NOOP("主题"), QT_TR_NOOP("选择应用界面主题"), themes, box));

    // Start-up rows react anywhere on the row.
    auto* startup = new QWidget(box);
    startup->setObjectName(QStringLiteral("startupChoice"));
    auto* startupColumn = new QVBoxLayout(startup);
    startupColumn->setContentsMargins(0, 0, 0, 0);
    // The buttons carry their own text here, unlike radioRow, so a click on the words counts as
    // well.
    auto* startupGroup = new QButtonGroup(startup);
    const char* const startupLabels[] = {QT_TR_NOOP("打开主页"), QT_TR_NOOP("打开最后阅读的文档"), QT_TR_NOOP("显示打开文件对话框")};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(startup);
        button->setObjectName(QStringLiteral("radio_") + QString::fromUtf8(startupLabels[i]));
        followLook(button, [button, source = startupLabels[i]] { button->setText(tr(source)); });
        startupGroup->addButton(button, i);
        connect(button, &QRadioButton::toggled, this, [this, &settings, i](bool on) {
            if (!on || _showing) return;
            settings.setStartupBehavior(static_cast<StartupBehavior>(i));
            emit changed();
        });
        startupColumn->addWidget(button);
    }
    // The stored value has to be 0, 1 or 2: an id without a button would give null here, and this
    // closure does not test for it as radioRow's does.
    _showSettings << [startupGroup, &settings] { startupGroup->button(static_cast<int>(settings.startupBehavior()))->setChecked(true); };
    column->addWidget(settingSection(QT_TR_NOOP("启动设置"), QT_TR_NOOP("设置应用启动时的行为"), startup, box));

    // Updates are looked for only at an address the user gives: none is built in.
    auto* updates = new QWidget(box);
    auto* updatesColumn = new QVBoxLayout(updates);
    updatesColumn->setContentsMargins(0, 0, 0, 0);
    auto* updatesSwitch = new SettingSwitch(settings.autoCheckUpdates(), updates);
    updatesSwitch->setObjectName(QStringLiteral("autoCheckUpdates"));
    connect(updatesSwitch, &SettingSwitch::toggled, this, [this, &settings](bool on) {
        settings.setAutoCheckUpdates(on);
        emit changed();
    });
    updatesColumn->addWidget(updatesSwitch);
    auto* feed = new QLineEdit(updates);
    feed->setObjectName(QStringLiteral("updateFeedUrl"));
    feed->setClearButtonEnabled(true);
    feed->setMaximumWidth(460);
    followLook(feed, [feed] { feed->setPlaceholderText(tr("更新地址（未设置：不检查更新）")); });
    // editingFinished comes with Enter or when the field loses the focus, so a half-typed address
    // is not stored at each key.
    connect(feed, &QLineEdit::editingFinished, this, [this, feed, &settings] {
        settings.setUpdateFeedUrl(feed->text());
        emit changed();
    });
    updatesColumn->addWidget(feed);
    QLabel* feedState = text(QT_TR_NOOP("未设置更新地址，不会检查更新。"), [] { return mutedStyle(12); }, updates);
    feedState->setObjectName(QStringLiteral("feedState"));
    updatesColumn->addWidget(feedState);
    _showSettings << [updatesSwitch, feed, feedState, &settings] {
        updatesSwitch->setOn(settings.autoCheckUpdates());
        // Any change of a setting can run this closure. While the field has the focus its text is
        // left alone, or what the user is typing would be replaced by the stored address.
        if (!feed->hasFocus()) feed->setText(settings.updateFeedUrl());
        // The note is up only while no address is stored, which is when its words are true.
        feedState->setVisible(settings.updateFeedUrl().isEmpty());
    };
    column->addWidget(settingSection(QT_TR_NOOP("自动检查更新"), QT_TR_NOOP("应用启动时检查新版本，每天最多一次"), updates, box));
    // Nothing is collected or sent: the switch says so, off and out of reach.
    auto* usage = new SettingSwitch(false, box);
    usage->setObjectName(QStringLiteral("collectUsageData"));
    // A disabled widget gets no mouse events, and nothing listens to this switch or sets it, so it
    // stays off and is drawn faded.
    usage->setEnabled(false);
    column->addWidget(settingSection(QT_TR_NOOP("匿名使用数据收集"), QT_TR_NOOP("Pagora 不收集任何使用数据"), usage, box));
    return box;
}

// The mode, page colour and page turn choices are cast by index as in the general section; the
// zoom is built by hand because two radio buttons and a slider share one stored value.
QWidget* SettingsScreen::_buildReadingSettingsContent(QWidget* parent) {
    AppSettings& settings = AppSettings::instance();
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* modes = pictureChoices(PictureOption::readingMode, {QT_TR_NOOP("单页"), QT_TR_NOOP("双页"), QT_TR_NOOP("连续")},
                                    [&settings] { return static_cast<int>(settings.readingMode()); },
                                    [&settings](int i) { settings.setReadingMode(static_cast<ReadingMode>(i)); },
                                    [](const QString& name, QPainter& painter, const QRectF& area) {
        const QColor block = QColor::fromRgba(0xFFEDEDED);
        // The tile of 90 x 120 leaves 70 x 100 inside the margins.
        const QRectF inner = area.adjusted(10, 10, -10, -10);
        if (name == QStringLiteral("单页")) {
            painter.fillRect(inner, block);
        } else if (name == QStringLiteral("双页")) {
            // Two pages with a gap of 6 between them: (70 - 6) / 2 = 32 wide each.
            const qreal half = (inner.width() - 6) / 2;
            painter.fillRect(QRectF(inner.left(), inner.top(), half, inner.height()), block);
            painter.fillRect(QRectF(inner.left() + half + 6, inner.top(), half, inner.height()), block);
        } else {
            // Three pages one above the other with two gaps of 6: (100 - 12) / 3, about 29 high
            // each.
            const qreal third = (inner.height() - 12) / 3;
            for (int i = 0; i < 3; ++i) painter.fillRect(QRectF(inner.left(), inner.top() + i * (third + 6), inner.width(), third), block);
        }
    }, box);
    column->addWidget(settingSection(QT_TR_NOOP("默认阅读模式"), QT_TR_NOOP("打开没有自己阅读模式的文档时使用"), modes, box));

    QWidget* colours = pictureChoices(PictureOption::readingMode, {QT_TR_NOOP("正常"), QT_TR_NOOP("夜间"), QT_TR_NOOP("护眼")},
                                      [&settings] { return static_cast<int>(settings.pageColor()); },
                                      [&settings](int i) { settings.setPageColor(static_cast<PageColor>(i)); },
                                      [](const QString& name, QPainter& painter, const QRectF& area) {
        // A page of text in each colouring.
        const bool night = name == QStringLiteral("夜间");
        const bool sepia = name == QStringLiteral("护眼");
        // Fills the whole tile, covering the white that PictureOption lays down for reading mode
        // pictures.
        painter.fillRect(area, night ? QColor(0x1E, 0x1E, 0x1E) : sepia ? QColor(0xF4, 0xEC, 0xD8) : QColor(Qt::white));
        const QColor ink = night ? QColor(0xD8, 0xD8, 0xD8) : sepia ? QColor(0x5B, 0x46, 0x36) : QColor(0x30, 0x30, 0x30);
        // Seven lines of text 14 pixels apart, every third one 40 long and the others 66 on a tile
        // 90 wide. The last ends at 103 from the top, just above the red line, which starts at
        // 104.
        for (int i = 0; i < 7; ++i)
            painter.fillRect(QRectF(area.left() + 12, area.top() + 14 + i * 14, i % 3 == 2 ? 40 : area.width() - 24, 5), ink);
        painter.fillRect(QRectF(area.left() + 12, area.bottom() - 16, 30, 5), QColor(0xE5, 0x39, 0x35));  // a red link stays red
    }, box);
    colours->setObjectName(QStringLiteral("pageColorChoice"));
    column->addWidget(settingSection(QT_TR_NOOP("页面颜色"), QT_TR_NOOP("夜间反转明暗并保留色彩，护眼使用暖色纸张；文件本身不会改变"), colours, box));

    // "适合宽度", or a zoom between 50 and 200 % in steps of ten.
    auto* zoom = new QWidget(box);
    auto* zoomColumn = new QVBoxLayout(zoom);
    zoomColumn->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout();
    auto* fitWidth = new QRadioButton(zoom);
    fitWidth->setObjectName(QStringLiteral("fitWidthChoice"));
    followLook(fitWidth, [fitWidth] { fitWidth->setText(tr("适合宽度")); });
    auto* percent = new QRadioButton(zoom);
    percent->setObjectName(QStringLiteral("zoomPercentChoice"));
    followLook(percent, [percent] { percent->setText(tr("缩放级别")); });
    // The group makes the two buttons exclude each other. No ids are needed, as each button has
    // its own handler below.
    auto* zoomGroup = new QButtonGroup(zoom);
    zoomGroup->addButton(fitWidth);
    zoomGroup->addButton(percent);
    top->addWidget(fitWidth);
    top->addSpacing(18);
    top->addWidget(percent);
    top->addStretch(1);
    _zoomValueLabel = fixedText(QString(), [] { return plainStyle(14, 500); }, zoom);
    _zoomValueLabel->setObjectName(QStringLiteral("zoomValue"));
    top->addWidget(_zoomValueLabel);
    zoomColumn->addLayout(top);
    _zoomSlider = new QSlider(Qt::Horizontal, zoom);
    _zoomSlider->setObjectName(QStringLiteral("zoomSlider"));
    // The slider counts in tens of percent, so one step is 10 % and a position of 12 means 120 %.
    // Code that reads or sets it has to multiply or divide by ten.
    _zoomSlider->setRange(AppSettings::minZoomPercent / 10, AppSettings::maxZoomPercent / 10);
    _zoomSlider->setPageStep(1);
    _zoomSlider->setTickPosition(QSlider::TicksBelow);
    _zoomSlider->setTickInterval(1);
    // Set before valueChanged is connected, so this starting position, 100 %, is not stored as the
    // user's choice.
    _zoomSlider->setValue(10);  // where the slider starts while the width is fitted
    zoomColumn->addWidget(_zoomSlider);
    auto* marks = new QHBoxLayout();
    const auto markStyle = [] { return QStringLiteral("font-size: 12px; color: %1;").arg(themeColor("outline").name()); };
    marks->addWidget(fixedText(QStringLiteral("50%"), markStyle, zoom));
    marks->addStretch(1);
    marks->addWidget(fixedText(QStringLiteral("100%"), markStyle, zoom));
    marks->addStretch(1);
    marks->addWidget(fixedText(QStringLiteral("200%"), markStyle, zoom));
    zoomColumn->addLayout(marks);
    // Moving the slider stores a percentage even while the width is being fitted. The radio
    // buttons and the number beside them are not set here; they come from the closure below.
    connect(_zoomSlider, &QSlider::valueChanged, this, [this, &settings](int tens) {
        if (_showing) return;
        settings.setDefaultZoomPercent(tens * 10);
        emit changed();
    });
    connect(fitWidth, &QRadioButton::toggled, this, [this, &settings](bool on) {
        if (!on || _showing) return;
        // An empty optional stands for fitting the width; a separate flag is not kept.
        settings.setDefaultZoomPercent(std::nullopt);
        emit changed();
    });
    connect(percent, &QRadioButton::toggled, this, [this, &settings](bool on) {
        if (!on || _showing) return;
        // Choosing the percentage takes whatever the slider stands at, so the setting has a real
        // value at once even if the slider was not moved.
        settings.setDefaultZoomPercent(_zoomSlider->value() * 10);
        emit changed();
    });
    // Puts the one optional into three controls: which button is checked, where the slider stands
    // and the number shown. While the width is fitted the slider stays where it was and the number
    // is blank.
    _showSettings << [this, fitWidth, percent, &settings] {
        const std::optional<int> chosen = settings.defaultZoomPercent();
        (chosen ? percent : fitWidth)->setChecked(true);
        // Whole-number division: a stored 125 would put the slider at 12 while the label still
        // says 125%.
        if (chosen) _zoomSlider->setValue(*chosen / 10);
        _zoomValueLabel->setText(chosen ? QStringLiteral("%1%").arg(*chosen) : QString());
    };
    column->addWidget(settingSection(QT_TR_NOOP("默认缩放比例"), QT_TR_NOOP("打开没有自己缩放比例的文档时使用"), zoom, box));
    column->addWidget(settingSection(
        QT_TR_NOOP("翻页动画"), QT_TR_NOOP("单页模式翻页和跳转页面时的过渡效果"),
        radioRow({QT_TR_NOOP("滑动"), QT_TR_NOOP("淡入淡出"), QT_TR_NOOP("无动画")},
                 [&settings] { return static_cast<int>(settings.pageTransition()); },
                 [&settings](int i) { settings.setPageTransition(static_cast<PageTransition>(i)); },
                 QStringLiteral("transitionChoice"), box),
        box));
    return box;
}

QWidget* SettingsScreen::_buildAnnotationSettingsContent(QWidget* parent) {
    AppSettings& settings = AppSettings::instance();
    auto* swatches = new QWidget(parent);
    swatches->setObjectName(QStringLiteral("colourSwatches"));
    auto* row = new QHBoxLayout(swatches);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    QList<PictureOption*> all;
    // The bound is the length of annotationColours and has to change along with it.
    for (int i = 0; i < 7; ++i) {
        const QColor colour = QColor::fromRgba(annotationColours[i]);
        // The index only names the object. The caption set next is the colour in hex, which a
        // swatch uses as its tooltip and accessible name.
        auto* swatch = new PictureOption(PictureOption::colour, QString::number(i), colour, {}, swatches);
        swatch->setCaption(colour.name(QColor::HexRgb).toUpper());
        // The chosen colour tapped again gives each tool its own start colour back.
        connect(swatch, &PictureOption::tapped, this, [this, swatch, &settings] {
            // The mark on the swatch decides whether this tap sets or clears the colour, so it
            // must agree with the stored setting, which the closure below sees to.
            settings.setAnnotationColor(swatch->isSelected() ? QString() : swatch->swatchColour().name(QColor::HexRgb));
            emit changed();
        });
        row->addWidget(swatch);
        all << swatch;
    }
    row->addStretch(1);
    // Compares colours as hex text without regard to case, as QColor writes small letters and the
    // stored text may differ. When no colour is stored, no swatch is marked.
    _showSettings << [all, &settings] {
        for (PictureOption* swatch : all)
            swatch->setSelected(swatch->swatchColour().name(QColor::HexRgb).compare(settings.annotationColor(), Qt::CaseInsensitive) == 0);
    };
    return settingSection(QT_TR_NOOP("默认批注颜色"), QT_TR_NOOP("新标签页中画笔、形状和文字标记的起始颜色；再次点击所选颜色，各工具使用自己的颜色"),
                          swatches, parent);
}

// The choices 1, 3 and 5 are turned into button ids by halving in whole numbers, 1 to 0, 3 to 1
// and 5 to 2, and back by i * 2 + 1. Other page counts need a different mapping in both
// directions.
QWidget* SettingsScreen::_buildPerformanceSettingsContent(QWidget* parent) {
    AppSettings& settings = AppSettings::instance();
    return settingSection(QT_TR_NOOP("预加载页数"), QT_TR_NOOP("设置当前页面前后预加载的页数"),
                          radioRow({QT_TR_NOOP("1页"), QT_TR_NOOP("3页"), QT_TR_NOOP("5页")},
                                   [&settings] { return settings.preloadPages() / 2; },  // 1, 3, 5
                                   [&settings](int i) { settings.setPreloadPages(i * 2 + 1); },
                                   QStringLiteral("preloadChoice"), parent),
                          parent);
}

// Actions that have keys get a row under their category; those without are offered in a menu that
// adds a row on demand. Each category gets its own inner layout, so a row added later lands under
// the right heading and not at the end of the table.
QWidget* SettingsScreen::_buildShortcutSettingsContent(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* table = new QFrame(box);
    table->setObjectName(QStringLiteral("shortcutTable"));
    followLook(table, [table] {
        table->setStyleSheet(QStringLiteral("QFrame#shortcutTable { border: 1px solid %1; border-radius: 8px; }").arg(themeColor("outlineVariant").name()));
    });
    auto* rows = new QVBoxLayout(table);
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
    // Each category's rows follow its heading; the actions without keys wait in the "add" list.
    QMap<QString, QVBoxLayout*> categories;
    // Makes the heading and the empty block the first time a category is met, so the categories
    // stand in the order Shortcuts::all() first names them. It holds the map by reference and must
    // not be kept beyond this function.
    const auto categoryOf = [this, table, rows, &categories](const ShortcutInfo& info) {
        const QString name = QString::fromUtf8(info.category);
        if (!categories.contains(name)) {
            rows->addWidget(_buildShortcutCategory(info.action, table));
            auto* block = new QVBoxLayout();
            block->setSpacing(0);
            rows->addLayout(block);
            categories.insert(name, block);
        }
        return categories.value(name);
    };
    QList<Shortcut> waiting;
    for (const ShortcutInfo& info : Shortcuts::all()) {
        QVBoxLayout* block = categoryOf(info);  // every category shows, in order, even while empty
        if (Shortcuts::instance().keysOf(info.action).isEmpty()) waiting << info.action;
        else block->addWidget(new ShortcutRow(info.action, table));
    }
    column->addWidget(table);
    auto* add = new QPushButton(box);
    add->setObjectName(QStringLiteral("addShortcut"));
    add->setFlat(true);
    add->setCursor(Qt::PointingHandCursor);
    followLook(add, [add] {
        add->setText(tr("添加自定义快捷键"));
        add->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 0; text-align: left; }").arg(themeColor("primary").name()));
    });
    // A row for an action that has no keys yet, ready to take them.
    auto* menu = new QMenu(add);
    menu->setObjectName(QStringLiteral("addShortcutMenu"));
    // Fills the menu anew each time it opens, so names are in the present language and actions
    // already added are gone. The list is shared through a pointer because the entries' closures
    // shorten it, and the next filling has to see that. The map is copied, as the local one ends
    // with this function.
    auto fillMenu = [menu, waiting = std::make_shared<QList<Shortcut>>(waiting), table, categories, add] {
        menu->clear();
        for (Shortcut action : std::as_const(*waiting)) {
            QAction* entry = menu->addAction(Shortcuts::categoryOf(action) + QStringLiteral(" · ") + Shortcuts::labelOf(action));
            entry->setObjectName(QLatin1String(Shortcuts::info(action).id));
            QObject::connect(entry, &QAction::triggered, table, [waiting, action, table, categories, add] {
                // The action leaves the list as soon as it is picked. If the user then cancels the
                // recording, the row stays and shows that there are no keys.
                waiting->removeAll(action);
                auto* row = new ShortcutRow(action, table);
                // The block is sure to exist: the loop above called categoryOf for each action,
                // those waiting here included.
                categories.value(QString::fromUtf8(Shortcuts::info(action).category))->addWidget(row);
                // Starts listening straight away, so picking an entry leads directly to pressing
                // the keys.
                row->record();
                add->setEnabled(!waiting->isEmpty());
            });
        }
    };
    connect(menu, &QMenu::aboutToShow, menu, fillMenu);
    // Opens the menu at the button's lower left corner; the position has to be in screen
    // coordinates.
    connect(add, &QPushButton::clicked, add, [add, menu] { menu->popup(add->mapToGlobal(QPoint(0, add->height()))); });
    column->addWidget(add, 0, Qt::AlignLeft);
    return box;
}

// Takes any action of the category, since the heading asks Shortcuts for the category's name in
// the current language through it.
QWidget* SettingsScreen::_buildShortcutCategory(Shortcut first, QWidget* parent) {
    auto* row = new QLabel(parent);
    followLook(row, [row, first] {
        row->setText(Shortcuts::categoryOf(first));
        row->setStyleSheet(QStringLiteral("QLabel { font-weight: 500; font-size: 14px; padding: 10px 14px; background: %1; color: %2; }")
                               .arg(themeColor("surfaceContainerHigh").name(), themeColor("onSurface").name()));
    });
    row->setObjectName(QStringLiteral("shortcutCategory"));
    return row;
}

// Turns key sequences into the one line that _buildShortcutKey splits up again, so the separators
// " + " and " / " must be the same in both.
QString SettingsScreen::keysText(const QList<QKeySequence>& sequences) {
    QStringList shown;
    for (const QKeySequence& sequence : sequences) {
        // Only the first combination of a sequence is shown, which is also the most a KeyRecorder
        // can record.
        const QKeyCombination combination = sequence[0];
        QStringList parts;
        Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
        Qt::Key key = combination.key();
        // Shift+Tab arrives as "Backtab": shown as the keys pressed.
        if (key == Qt::Key_Backtab) {
            key = Qt::Key_Tab;
            // Adds the Shift that Backtab implies, so the text reads "Shift + Tab" even when the
            // flag is not set.
            modifiers |= Qt::ShiftModifier;
        }
        // The modifiers come in a fixed order, so the same keys always give the same text, which
        // the test for repeats below depends on.
        if (modifiers & Qt::ControlModifier) parts << QStringLiteral("Ctrl");
        if (modifiers & Qt::AltModifier) parts << QStringLiteral("Alt");
        if (modifiers & Qt::ShiftModifier) parts << QStringLiteral("Shift");
        if (modifiers & Qt::MetaModifier) parts << QStringLiteral("Meta");
        parts << QKeySequence(key).toString(QKeySequence::NativeText);
        // Two sequences can read alike once Backtab has been rewritten, such as Backtab and
        // Shift+Tab; the second is then left out.
        if (!shown.contains(parts.join(QStringLiteral(" + ")))) shown << parts.join(QStringLiteral(" + "));
    }
    return shown.join(QStringLiteral(" / "));
}

// Draws the text from keysText as one bordered cap per key, with plain signs between them.
QWidget* SettingsScreen::_buildShortcutKey(const QString& keys, QWidget* parent) {
    auto* caps = new QWidget(parent);
    caps->setObjectName(QStringLiteral("shortcutKeys"));
    auto* layout = new QHBoxLayout(caps);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The signs between the caps are unboxed and in the outline colour, which sets them apart from
    // a "+" or "/" that is itself a key.
    const auto between = [caps](const QString& mark) {
        return fixedText(mark, [] { return QStringLiteral("color: %1;").arg(themeColor("outline").name()); }, caps);
    };
    // "Ctrl + Y / Ctrl + Shift + Z": sequences apart by "/", keys of one sequence joined by "+".
    const QStringList sequences = keys.split(QStringLiteral(" / "), Qt::SkipEmptyParts);
    for (qsizetype s = 0; s < sequences.size(); ++s) {
        // A sign goes before each sequence except the first, so there is none at either end.
        if (s > 0) layout->addWidget(between(QStringLiteral("/")));
        // Splitting with the spaces included keeps a plus key whole: "Ctrl + +" gives the caps
        // "Ctrl" and "+".
        const QStringList parts = sequences[s].split(QStringLiteral(" + "));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) layout->addWidget(between(QStringLiteral("+")));
            auto* cap = fixedText(parts[i], [] {
                return QStringLiteral("QLabel { font-family: monospace; font-size: 12px; padding: 2px 7px; border: 1px solid %1;"
                                      " border-radius: 4px; background: %2; color: %3; }")
                    .arg(themeColor("outlineVariant").name(), themeColor("surfaceContainerHigh").name(), themeColor("onSurface").name());
            }, caps);
            cap->setObjectName(QStringLiteral("keyCap"));
            layout->addWidget(cap);
        }
    }
    return caps;
}

}  // namespace pagora

#include "moc_settings_screen.cpp"
