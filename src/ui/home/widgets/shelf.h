#pragma once

#include "domain/models/book/book.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QStackedLayout;

namespace pagora {

class BookCard;

// The shelf: a scrolling grid of book cards (columns at most 200 wide, 16 apart, cards 0.7 as wide
// as high), or a line of text when it is empty. PDF files dropped on it join the shelf.
class BookshelfWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxColumnWidth = 200;
    static constexpr int gap = 16;
    static constexpr qreal cardRatio = 0.7;

    using OpenAction = std::function<void(const BookPtr&)>;
    explicit BookshelfWidget(OpenAction open, QWidget* parent = nullptr);

    bool isDragOver() const { return _isDragOver; }
    QList<BookCard*> cards() const;
    QScrollArea* scrollArea() const { return _scroll; }
    // Rebuilds the grid from the shelf's list.
    void refresh();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setDragOver(bool over);
    void layoutCards();
    void updateOnScreen();

    OpenAction _open;
    bool _isDragOver = false;
    QStackedLayout* _pages;
    QWidget* _emptyPage;
    QLabel* _emptyText;
    QLabel* _dropHint;
    QScrollArea* _scroll;
    QWidget* _grid;
    QWidget* _border;
    QList<BookCard*> _cards;  // in shelf order
};

}  // namespace pagora
