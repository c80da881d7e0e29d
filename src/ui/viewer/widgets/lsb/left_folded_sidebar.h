#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QLabel;
class QToolButton;

namespace pagora {

class CustomPdfViewer;
class ReaderViewModel;
class SideViewModel;

// The narrow strip at the left of a reader tab: panel buttons, page and zoom controls, single or
// double pages. 8 wide and invisible until the pointer comes, then 37 wide.
class LeftFoldedSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int foldedWidth = 8;
    static constexpr int openWidth = 37;

    LeftFoldedSidebar(ReaderViewModel* reader, SideViewModel* side, CustomPdfViewer* viewer, QWidget* parent = nullptr);

    bool isHovered() const { return _isHovered; }
    // The main view's zoom as a whole percentage, truncated: "125 %".
    static QString zoomLabel(qreal zoom);
    QString pageText() const;
    QString zoomText() const;
    // Brings the page number, the zoom and the layout icon up to date.
    void refresh();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setHovered(bool hovered);

    QPointer<ReaderViewModel> _reader;
    QPointer<CustomPdfViewer> _viewer;
    bool _isHovered = false;
    QWidget* _content;
    QLabel* _page;
    QLabel* _zoom;
    QToolButton* _layout;
    QVariantAnimation _animation;
};

}  // namespace pagora
