#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QWidget;

namespace pagora {

// Resizing a window that has no native frame: the pointer near an edge or corner shows the
// resize cursor, and a drag there resizes the window. Full screen: F11 (unless changed) goes in
// and out, Escape goes out; the window comes back maximised if it was.
class WindowFrame : public QObject {
    Q_OBJECT
public:
    static constexpr int borderWidth = 6;

    explicit WindowFrame(QWidget* window);

    // Which edges a point (in window coordinates) is near; none when the window is maximised.
    static Qt::Edges edgesAt(QPoint position, QSize windowSize, int border = borderWidth);

    void setFullScreen(bool on);
    // Whether the window was maximised when it went full screen.
    bool wasMaximizedBeforeFullScreen() const { return _maximizedBefore; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setResizeCursor(Qt::Edges edges);

    QWidget* _window;
    bool _cursorOverridden = false;
    bool _maximizedBefore = false;
    Qt::Edges _dragEdges;
    QPoint _pressGlobal;
    QRect _startGeometry;
};

}  // namespace pagora
