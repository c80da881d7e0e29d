#pragma once

#include "domain/models/book/book.h"

#include <QWidget>

namespace pagora {

// Stands in for a screen that is not built yet ("PDF 工具", "设置", a book's reader), under its
// title; a book's stand-in holds the very Book object of the shelf.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString& title, BookPtr book = nullptr, QWidget* parent = nullptr);
    const BookPtr& book() const { return _book; }

private:
    BookPtr _book;
};

}  // namespace pagora
