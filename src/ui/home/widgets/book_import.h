#pragma once

#include "domain/models/book/book.h"

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace pagora {

// The two ways a book comes onto the shelf: the "添加" dialog and a drop on the shelf. Both wait
// for the stored shelf to be loaded, hash the file off the UI thread and record its real size.

// A book's name on the shelf and on its tab, however it came: the file's name without its ".pdf"
// ("v1.2 Manual.PDF" gives "v1.2 Manual").
QString bookName(const QString& path);
QCoro::Task<> importChosenFile(QWidget* parent, QString path);
// Dropped files keep their whole file name, extension included.
QCoro::Task<> importDroppedFile(QWidget* parent, QString path);

// Why a file did not join the shelf.
enum class Refusal { unsupportedFormat, alreadyOnShelf, unreadable, notLocal };
QString refusalReason(Refusal refusal);
struct RefusedFile {
    QString path;  // or the address, for a file that is not on this machine
    Refusal refusal;
};

// Several files at once, each in turn: the "添加" dialog's files (`dropped` false) or the files of
// one drop, of which only names ending in ".pdf" are taken. `refused` holds those refused before
// (not local). A single file refused gets the alert of its reason; otherwise one alert lists each
// file refused and why.
QCoro::Task<> importFiles(QWidget* parent, QStringList paths, bool dropped, QList<RefusedFile> refused);

// The shelf's book for a file given to the program (a command line, another launch): the one
// already on the shelf at that path, else a new one added as a dropped file would be. Null, with
// the reason in `error`, for a file that is missing, unreadable or no PDF.
QCoro::Task<BookPtr> shelveFile(QString path, QString* error);

// The modal alerts of the shelf, with one button "确定".
void showDuplicateDialog(QWidget* parent, const QString& name);
void showUnsupportedFormatDialog(QWidget* parent);

}  // namespace pagora
