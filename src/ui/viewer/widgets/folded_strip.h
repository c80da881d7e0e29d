#pragma once

#include <QVariantAnimation>
#include <QWidget>

class QToolButton;

namespace pagora {

// A narrow strip at one edge of a reader tab: 8 wide with its content invisible until the
// pointer comes, then 37 wide and opaque (both over 200 ms). Its place in the layout stays 8 wide:
// open, it lies over what is beside it, so that nothing under the pointer moves.
class FoldedStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int foldedWidth = 8;
    static constexpr int openWidth = 37;

    // `lineEdge`: the edge facing the page, where the thin grey line runs.
    FoldedStrip(Qt::Edge lineEdge, QWidget* parent = nullptr);
    bool isHovered() const { return _isHovered; }
    // Kept open while held (a field in it being typed in), whatever the pointer does.
    void setHeld(bool held);
    QSize sizeHint() const override;

protected:
    // What the strip shows, laid out 37 wide whatever the strip's width.
    QWidget* content() const { return _content; }
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setHovered(bool hovered);
    void follow();
    void setOpenness(qreal t);
    // Lays the strip over its slot as wide as its openness makes it.
    void place();
    // The layout has put the strip back into a slot (a panel opened beside it, the tab resized):
    // open, it takes that slot and stays as wide as it was, so that it stays under the pointer.
    void followSlot();

    Qt::Edge _lineEdge;
    bool _isHovered = false;
    bool _held = false;
    QWidget* _content;
    QVariantAnimation _animation;
    qreal _openness = 0;
    bool _placing = false;  // the strip is placing itself: not a new slot
    // Where the layout put the strip, folded.
    QRect _slot;
};

// A strip's 30 × 30 glyph button in the theme's text colour.
QToolButton* stripButton(const QString& name, const QString& glyph, QWidget* parent);

}  // namespace pagora
