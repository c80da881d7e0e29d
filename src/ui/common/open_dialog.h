#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace pagora {

// The system's open dialog for one file matching `filter`. It starts in the folder of the last
// file chosen through it in this run, else in Documents when that folder exists, else in the home
// folder (never in a folder that is not there). Empty when cancelled.
QString chooseFileToOpen(QWidget* parent, const QString& title, const QString& filter);
// The same dialog taking several files at once; none when cancelled.
QStringList chooseFilesToOpen(QWidget* parent, const QString& title, const QString& filter);

// Where that dialog starts now.
QString openDialogStartFolder();

// The same dialog started in `folder` (a file that has moved is looked for near where it was).
QString chooseFileToOpenIn(QWidget* parent, const QString& title, const QString& filter, const QString& folder);

}  // namespace pagora
