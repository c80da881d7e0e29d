#pragma once

#include "ui/common/form_widgets.h"
#include "ui/common/shortcuts.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QHBoxLayout;

class QScrollArea;
class QToolButton;
class QSlider;
class QVBoxLayout;

namespace pagora {

namespace settings {
// An entry of the settings navigation (the dashboard's rail has entries of its own).
struct NavItem {
    QString label;
    QString icon;  // Material glyph
};
}  // namespace settings

// A navigation row of the settings screen; it shows its label in the interface language.
class NavItemWidget : public Tappable {
    Q_OBJECT
public:
    NavItemWidget(settings::NavItem item, QWidget* parent = nullptr);
    const settings::NavItem& item() const { return _item; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    settings::NavItem _item;
};

// An on/off switch.
class SettingSwitch : public QWidget {
    Q_OBJECT
public:
    explicit SettingSwitch(bool on, QWidget* parent = nullptr);
    bool isOn() const { return _on; }
    void setOn(bool on);
    QSize sizeHint() const override { return {44, 24}; }

signals:
    void toggled(bool on);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool _on;
};

// A choice shown as a small picture with its caption below (theme tiles, reading modes, page
// colours) or as a colour swatch. `label` names the choice (and the widget); the caption is the
// label in the interface language.
class PictureOption : public Tappable {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&, const QRectF&)>;
    enum Kind { theme, readingMode, colour };
    // Room around the picture for the ring of the chosen one.
    static constexpr int ringRoom = 5;
    PictureOption(Kind kind, QString label, QColor colour, Painter preview, QWidget* parent = nullptr);
    const QString& label() const { return _label; }
    QColor swatchColour() const { return _colour; }
    void setCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind _kind;
    QString _label;
    QString _caption;
    QColor _colour;
    Painter _preview;
};

// Takes the next key combination pressed while it has the focus, before any shortcut can.
class KeyRecorder : public QLabel {
    Q_OBJECT
public:
    explicit KeyRecorder(QWidget* parent = nullptr);

signals:
    // Backspace gives an empty sequence: no keys.
    void recorded(const QKeySequence& keys);
    // Escape, or the focus gone elsewhere.
    void cancelled();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// A row of the shortcut table: the action, its keys, and the pencil that records new ones. Keys
// another action has are refused, naming that action.
class ShortcutRow : public QWidget {
    Q_OBJECT
public:
    ShortcutRow(Shortcut action, QWidget* parent = nullptr);
    Shortcut action() const { return _action; }
    void record();
    bool isRecording() const;
    QString problem() const;
    KeyRecorder* recorder() const { return _recorder; }

private:
    void showKeys();
    void take(const QKeySequence& keys);

    Shortcut _action;
    QHBoxLayout* _layout;
    QWidget* _caps = nullptr;
    KeyRecorder* _recorder;
    QLabel* _problem;
    QToolButton* _edit;
};

// The program's settings in five sections, with a navigation list that jumps between them and
// follows the scrolling. Each control shows its setting (AppSettings) and changes it at once;
// "恢复默认设置" restores every default after asking; "完成" closes the screen.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget* parent = nullptr);
    ~SettingsScreen() override;

    const QString& selectedSection() const { return _selectedSection; }
    const QList<settings::NavItem>& navItems() const { return _navItems; }
    QScrollArea* scrollArea() const { return _scroll; }
    QWidget* sectionHeading(const QString& label) const { return _sectionKeys.value(label); }
    NavItemWidget* navWidget(const QString& label) const;
    QSlider* zoomSlider() const { return _zoomSlider; }
    QLabel* zoomValue() const { return _zoomValueLabel; }

    void selectNav(const QString& label);
    void _scrollToSection(const QString& label);
    void _updateSelectedSection();
    // "Ctrl + O" as key caps with "+" between them ("/" between two sequences).
    static QWidget* _buildShortcutKey(const QString& keys, QWidget* parent);
    // Key sequences as _buildShortcutKey shows them: "Ctrl + Y / Ctrl + Shift + Z".
    static QString keysText(const QList<QKeySequence>& sequences);
    // Asks whether to restore every default (a question box unless set, as tests do).
    std::function<bool(QWidget*)> confirmReset;

signals:
    void changed();
    // "完成": the screen is done with.
    void done();

private:
    QWidget* _buildGeneralSettingsContent(QWidget* parent);
    QWidget* _buildReadingSettingsContent(QWidget* parent);
    QWidget* _buildAnnotationSettingsContent(QWidget* parent);
    QWidget* _buildPerformanceSettingsContent(QWidget* parent);
    QWidget* _buildShortcutSettingsContent(QWidget* parent);
    QWidget* _buildShortcutCategory(Shortcut first, QWidget* parent);
    QWidget* settingSection(const char* title, const char* description, QWidget* control, QWidget* parent);
    // A row of round buttons, one chosen: `labels` are the choices' texts as written here, in order.
    QWidget* radioRow(const QList<const char*>& labels, std::function<int()> current, std::function<void(int)> choose,
                      const QString& name, QWidget* parent, bool translated = true);
    // A row of picture tiles, one chosen.
    QWidget* pictureChoices(PictureOption::Kind kind, const QList<const char*>& labels, std::function<int()> current,
                            std::function<void(int)> choose,
                            std::function<void(const QString&, QPainter&, const QRectF&)> preview, QWidget* parent);
    void refreshNav();
    // Every control shows its setting again (after a change made elsewhere, or the defaults).
    void showSettings();
    void resetToDefaults();

    QString _selectedSection = QStringLiteral("常规");
    bool _scrollingToTap = false;  // the scroll under way is the one a tap on the list asked for
    // A heading this close to the column's top counts as reached.
    static constexpr int sectionLine = 24;
    const QList<settings::NavItem> _navItems{{QStringLiteral("常规"), QStringLiteral("tune")},
                                   {QStringLiteral("阅读"), QStringLiteral("menu_book")},
                                   {QStringLiteral("批注"), QStringLiteral("edit")},
                                   {QStringLiteral("性能"), QStringLiteral("speed")},
                                   {QStringLiteral("快捷键"), QStringLiteral("keyboard")}};
    QMap<QString, QPointer<QWidget>> _sectionKeys;
    QList<NavItemWidget*> _nav;
    QScrollArea* _scroll;
    QVariantAnimation _scrollAnimation;
    QSlider* _zoomSlider = nullptr;
    QLabel* _zoomValueLabel = nullptr;
    QList<std::function<void()>> _showSettings;  // one per control
    bool _showing = false;  // controls are being set from the settings, not by the user
};

}  // namespace pagora
