/*
 * Opens the system file dialogs and remembers, in memory only, the folder of the last choice. All
 * the choosers share that one folder, so a choice made in one moves the start of the next.
 */
#include "ui/common/open_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace pagora {

namespace {

QString& lastFolder() {
    static QString folder;
    return folder;
}

}  // namespace

QString openDialogStartFolder() {
    // Checked on each call, because the remembered folder may have been removed or unmounted
    // since.
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir()) return lastFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

QString chooseFileToOpen(QWidget* parent, const QString& title, const QString& filter) {
    return chooseFileToOpenIn(parent, title, filter, openDialogStartFolder());
}

QStringList chooseFilesToOpen(QWidget* parent, const QString& title, const QString& filter) {
    const QStringList paths = QFileDialog::getOpenFileNames(parent, title, openDialogStartFolder(), filter);
    // The first path stands for the whole selection; cancelling leaves the remembered folder as it
    // was.
    if (!paths.isEmpty()) lastFolder() = QFileInfo(paths.first()).absolutePath();
    return paths;
}

QString chooseFileToOpenIn(QWidget* parent, const QString& title, const QString& filter, const QString& folder) {
    const QString path = QFileDialog::getOpenFileName(parent, title, folder, filter);
    if (!path.isEmpty()) lastFolder() = QFileInfo(path).absolutePath();
    return path;
}

}  // namespace pagora
