#pragma once

#include "platform/pdf/pdf_types.h"
#include "ui/viewer/vm/side_vm.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace pagora {

class MarkerViewModel;
class OutlineViewModel;
class ReaderViewModel;
class SideViewModel;

// The outline: one row per entry, children indented by 20 under an expanded entry.
class OutlineView : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype rowsAtOnce = 200;

    OutlineView(OutlineViewModel* outline, ReaderViewModel* reader, QWidget* parent = nullptr);
    void rebuild();
    // Rows made so far, and entries there are to show.
    qsizetype builtRows() const { return _built; }
    qsizetype entryCount() const { return static_cast<qsizetype>(_entries.size()); }

private:
    void buildRows(qsizetype upTo);

    QPointer<OutlineViewModel> _outline;
    QPointer<ReaderViewModel> _reader;
    QScrollArea* _scroll;
    QVBoxLayout* _rows = nullptr;
    std::vector<std::pair<const pdf::OutlineNode*, int>> _entries;
    qsizetype _built = 0;
};

// The 250-wide panel beside the folded strip: outline, bookmarks, thumbnails, search or the
// annotation list.
class LeftExpandedSideBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 250;

    LeftExpandedSideBar(SideViewModel* side, OutlineViewModel* outline, ReaderViewModel* reader,
                        MarkerViewModel* markers, QWidget* parent = nullptr);
    // Shows the chosen panel (and hides itself while the side is closed).
    void rebuild();
    // Given to the annotation list: brings in the annotations of the book's PDF.
    std::function<void()> importAnnotations;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<SideViewModel> _side;
    QPointer<OutlineViewModel> _outline;
    QPointer<ReaderViewModel> _reader;
    QPointer<MarkerViewModel> _markers;
    QVBoxLayout* _layout;
    QWidget* _content = nullptr;
    std::optional<LeftPanel::Code> _shown;  // none before the first rebuild
};

}  // namespace pagora
