#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QToolButton;

namespace pagora {

class CustomPdfViewer;
class MarkerViewModel;

// The floating card over a finished text selection: highlight, underline, strikethrough, copy and
// translate, and ask the assistant about. It sits above the selection (below when there is no room above), follows it while the
// view scrolls or zooms, and goes away after each action or when the selection does.
class CustomTextSelectionControls : public QWidget {
    Q_OBJECT
public:
    static constexpr int shadow = 6;  // room around the card for its shadow

    CustomTextSelectionControls(CustomPdfViewer* viewer, MarkerViewModel* markers);

    // Where the widget goes for a selection whose line boxes are `lines` (in reading order) in a
    // view of `viewSize`; none when no line is in view.
    static std::optional<QPoint> placement(const QList<QRectF>& lines, QSize widgetSize, QSize viewSize);

    QToolButton* button(const QString& label) const;

signals:
    // "问AI": the selected text, and the page it starts on.
    void askRequested(const QString& text, int page);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void dismiss();
    bool translate();

    CustomPdfViewer* _viewer;
    QPointer<MarkerViewModel> _markers;
    bool _active = false;  // shown for the current selection until an action or a new one
};

}  // namespace pagora
