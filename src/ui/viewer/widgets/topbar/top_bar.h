#pragma once

#include "domain/models/annotation/marker.h"
#include "domain/models/tool/tool.h"
#include "ui/viewer/widgets/topbar/toolbar_widgets.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace pagora {

class DrawingViewModel;
class MarkerViewModel;
class ReaderViewModel;

// The bar above the reading area: the reading modes on the left (split view, double page), the
// annotation tools on the right (hand, the three markups, pen, marker pen, shape, text box,
// eraser, lasso, undo, redo), and at the right end the export of an annotated copy. It follows the three view models; tools with settings open a
// small menu under their button.
class TopBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 43;

    TopBar(ReaderViewModel* reader, MarkerViewModel* markers, DrawingViewModel* drawing, QWidget* parent = nullptr);

    BarButton* button(const QString& name) const { return findChild<BarButton*>(name); }
    // The settings menu open now, if any.
    QMenu* openMenu() const { return _menu; }

    // The PDF tools a book can be sent to, by the names the program opens them by ("merge", "split",
    // "pages", "compress", "encrypt", "decrypt", "watermark"), with their menu texts as written here.
    static const QList<std::pair<QString, const char*>>& tools();

signals:
    void exportRequested();
    void printRequested();
    // "工具": the book is to be opened in that tool.
    void toolRequested(const QString& tool);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    // A one-entry menu holding `content`, under `button` (`drop` below its top), replacing any open one.
    void _showMenu(QWidget* button, std::function<QWidget*()> content, int drop);
    void redrawMenu();

    QWidget* markupPanel(MarkerType type);
    QWidget* toolPanel(ToolType tool);
    QWidget* eraserPanel();

    QPointer<ReaderViewModel> _reader;
    QPointer<MarkerViewModel> _markers;
    QPointer<DrawingViewModel> _drawing;
    QPointer<QMenu> _menu;
    std::function<QWidget*()> _menuContent;  // rebuilds the open menu's panel
};

}  // namespace pagora
