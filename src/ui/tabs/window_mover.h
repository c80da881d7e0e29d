#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace pagora {

// Lets the user drag the frameless window by the empty parts of the widgets it is attached to.
// Uses the window system's own move where it offers one, and moves the window itself otherwise.
class WindowMover : public QObject {
    Q_OBJECT
public:
    // Whether the point (in the widget's coordinates) is empty, i.e. may start a move.
    using EmptyTest = std::function<bool(QWidget* widget, QPoint position)>;

    explicit WindowMover(QObject* parent = nullptr);
    void attach(QWidget* widget, EmptyTest isEmpty = {});

signals:
    void toggleMaximizeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isEmptyAt(QWidget* widget, QPoint position) const;

    QList<std::pair<QPointer<QWidget>, EmptyTest>> _targets;
    QPointer<QWidget> _movingWindow;
    QPoint _pressGlobal;
    QPoint _windowStart;
};

}  // namespace pagora
