/*
 * Shows a passing message as a child label laid over a window. The object name is what links
 * calls: it lets the next notice find and delete the one before.
 */
#include "ui/common/notice.h"

#include "theme/app_theme.h"
#include "ui/common/tint.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace pagora {

void showNotice(QWidget* anywhere, const QString& text) {
    if (!anywhere) return;
    QWidget* window = anywhere->window();
    // Deleting null does nothing, so the first notice needs no special case.
    delete window->findChild<QLabel*>(QStringLiteral("notice"), Qt::FindDirectChildrenOnly);
    auto* notice = new QLabel(text, window);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setTextFormat(Qt::PlainText);
    notice->setWordWrap(true);
    notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The inverse of the screen's colours, so that it stands out in either theme.
    notice->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px;"
                                         " padding: 10px 16px; font-size: 13px; }")
                              .arg(cssTint("inverseSurface", 0.9), themeColor("onInverseSurface").name()));
    // A 1000 pixel window allows 920, a 240 pixel one still 200. The limit must precede
    // adjustSize, whose result the centring uses.
    notice->setMaximumWidth(std::max(200, window->width() - 80));
    notice->adjustSize();
    notice->move((window->width() - notice->width()) / 2, window->height() - notice->height() - 32);
    notice->show();
    notice->raise();
    // With the notice as context, the timer lapses if a newer notice deletes this one early.
    QTimer::singleShot(3000, notice, [notice = QPointer<QLabel>(notice)] {
        if (notice) notice->deleteLater();
    });
}

}  // namespace pagora
