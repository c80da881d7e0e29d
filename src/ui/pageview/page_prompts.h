#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

namespace pagora {

// The page view's two questions to the user, as dialogs over `view`.

// The password of the document at `path` ("passwordPrompt"), naming its file; `wrong` when the
// last one given did not open it. Exactly one of `given` and `refused` is called.
void askDocumentPassword(QWidget* view, const QString& path, bool wrong, std::function<void(const QByteArray&)> given,
                         std::function<void()> refused);
// Whether to open a web link ("urlConfirmation"); `agreed` is called when the user says so.
void confirmWebLink(QWidget* view, const QString& url, std::function<void()> agreed);

}  // namespace pagora
