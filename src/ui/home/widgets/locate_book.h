#pragma once

#include "domain/models/book/book.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace pagora {

// Finding a book whose file has moved: the shelf card and a tab of the last session whose file
// is gone both ask here.

// The book's old folder when it still exists, else its nearest existing parent, else home.
QString nearestExistingFolder(const QString& path);

// Asks where the book's file is now, the dialog starting near where it was, and moves the shelf's
// record there. False when cancelled or when that file is another book's on the shelf (said in a
// notice on `parent`).
QCoro::Task<bool> locateBook(QWidget* parent, BookPtr book);

// Replaces the dialog (tests): the path chosen for the book, or empty for none; `folder` is where
// the dialog would start.
inline std::function<QString(QWidget*, const BookPtr&, const QString& folder)> chooseBookLocation;

}  // namespace pagora
