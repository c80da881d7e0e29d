#pragma once

#include <QAbstractButton>

namespace pagora {

// A window button of the tab strip, its icon drawn in the strip's icon colour.
class WindowButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Icon { minimize, maximize, restore, close };

    explicit WindowButton(Icon icon, QWidget* parent = nullptr);
    Icon icon() const { return _icon; }
    void setIcon(Icon icon);
    QSize sizeHint() const override { return {46, 34}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Icon _icon;
    bool _hovered = false;
};

// The close button of one tab (tooltip "关闭").
class TabCloseButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TabCloseButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool _hovered = false;
};

// The arrow that opens the list of tabs when they do not all fit.
class OverflowButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit OverflowButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace pagora
