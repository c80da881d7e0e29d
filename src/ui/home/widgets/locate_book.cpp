/*
 * Asks where a book's file is now and hands the answer to the dashboard view model as an absolute
 * path. The coroutine's result is the view model's own answer; a cancelled dialog ends it before
 * the view model is asked.
 */
#include "ui/home/widgets/locate_book.h"

#include "ui/common/notice.h"
#include "ui/common/open_dialog.h"
#include "ui/home/vm/dashboard_vm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace pagora {

QString nearestExistingFolder(const QString& path) {
    QDir folder = QFileInfo(path).absoluteDir();
    // Up until something is there; a path of another system's form ends at the root.
    for (int depth = 0; depth < 256 && !folder.exists(); ++depth) {
        if (!folder.cdUp()) break;
    }
    return folder.exists() ? folder.absolutePath() : QDir::homePath();
}

QCoro::Task<bool> locateBook(QWidget* parent, BookPtr book) {
    // The notice comes after the co_await, and the parent may be destroyed meanwhile. The guard
    // then reads null and the notice is dropped.
    QPointer<QWidget> guard(parent);
    const QString folder = nearestExistingFolder(book->path);
    const QString title = QCoreApplication::translate("pagora::LocateBook", "查找《%1》").arg(book->name);
    const QString chosen = chooseBookLocation
                               ? chooseBookLocation(parent, book, folder)
                               : chooseFileToOpenIn(parent, title, QStringLiteral("PDF (*.pdf)"), folder);
    if (chosen.isEmpty()) co_return false;
    const bool moved = co_await DashboardViewModel::instance().relocateBook(book, QFileInfo(chosen).absoluteFilePath());
    if (!moved && guard) showNotice(guard, QCoreApplication::translate("pagora::LocateBook", "这个文件已在书架上"));
    co_return moved;
}

}  // namespace pagora
