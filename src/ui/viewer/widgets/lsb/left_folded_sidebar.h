#pragma once

#include "ui/viewer/widgets/folded_strip.h"

#include <QPointer>

class QLabel;
class QToolButton;

namespace pagora {

class CustomPdfViewer;
class PageNumberField;
class ReaderViewModel;
class SideViewModel;

// The narrow strip at the left of a reader tab: panel buttons, page and zoom controls, the reading
// mode (连续, 双页, 单页) and the page colour (正常, 夜间, 护眼), each button cycling through its
// choices and showing the current one. 8 wide and invisible until the pointer comes, then 37 wide.
class LeftFoldedSidebar : public FoldedStrip {
    Q_OBJECT
public:
    LeftFoldedSidebar(ReaderViewModel* reader, SideViewModel* side, CustomPdfViewer* viewer, QWidget* parent = nullptr);

    // The main view's zoom as a whole percentage, truncated: "125 %".
    static QString zoomLabel(qreal zoom);
    // The page in view and, below it, the book's pages: "12 / 1321" (the number alone before the
    // book is open).
    QString pageText() const;
    QString zoomText() const;
    // Brings the page number, the zoom, and the reading mode's and page colour's buttons up to date.
    void refresh();
    // The page number becomes a field for the page to go to (the strip stays open meanwhile).
    void askPageNumber();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<ReaderViewModel> _reader;
    QPointer<CustomPdfViewer> _viewer;
    QLabel* _page;
    QLabel* _pageCount;
    PageNumberField* _pageField;
    QLabel* _zoom;
    QToolButton* _layout;
    QToolButton* _pageColor;
};

}  // namespace pagora
