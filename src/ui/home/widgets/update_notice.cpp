/*
 * Builds the card, wires its two buttons and keeps it 24 from the host's right and bottom edges.
 * The view button only emits openPage() with the stored address and leaves the opening to the
 * receiver. The card filters the host's events, so each resize of the host runs place() again.
 */
#include "ui/home/widgets/update_notice.h"

#include "theme/app_theme.h"
#include "ui/common/look.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace pagora {

UpdateNotice::UpdateNotice(const QString& version, const QUrl& page, const QString& notes, QWidget* host)
    : QFrame(host), _page(page), _text(new QLabel(this)), _open(new QPushButton(this)), _close(new QPushButton(this)) {
    setObjectName(QStringLiteral("updateNotice"));
    setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 8, 8);
    row->setSpacing(8);
    _text->setObjectName(QStringLiteral("updateText"));
    _text->setTextFormat(Qt::PlainText);  // the feed's words are shown, never interpreted
    row->addWidget(_text, 1);
    _open->setObjectName(QStringLiteral("openRelease"));
    _open->setCursor(Qt::PointingHandCursor);
    _open->setFocusPolicy(Qt::NoFocus);
    row->addWidget(_open);
    _close->setObjectName(QStringLiteral("closeNotice"));
    _close->setText(QStringLiteral("✕"));
    _close->setFocusPolicy(Qt::NoFocus);
    _close->setCursor(Qt::PointingHandCursor);
    row->addWidget(_close);
    // The callback can run after the constructor has returned, so it keeps copies of the version
    // and the notes.
    followLook(this, [this, version, notes] {
        _text->setText(tr("Pagora %1 已发布").arg(version));
        _text->setToolTip(notes.left(500));
        _open->setText(tr("查看"));
        _close->setToolTip(tr("关闭"));
        setStyleSheet(QStringLiteral("#updateNotice { background: %1; border: 1px solid %2; border-radius: 10px; }"
                                     "#updateText { color: %3; font-size: 13px; }"
                                     "#openRelease { color: %4; border: none; background: transparent; font-weight: 500; }"
                                     "#closeNotice { color: %5; border: none; background: transparent; }")
                          .arg(themeColor("surfaceContainerHigh").name(), themeColor("outlineVariant").name(),
                               themeColor("onSurface").name(), themeColor("primary").name(), themeColor("outline").name()));
    });
    connect(_open, &QPushButton::clicked, this, [this] { emit openPage(_page); });
    // Deleting later lets the click finish first, as the button that sends it is a child of the
    // card.
    connect(_close, &QPushButton::clicked, this, &QWidget::deleteLater);
    // The host must not be null: it is used here and again in place().
    host->installEventFilter(this);
    place();
    show();
    raise();
}

bool UpdateNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) place();
    // False lets the host go on to handle the event itself.
    return false;
}

void UpdateNotice::place() {
    // The size must be settled first, because the position is counted back from it: a card 300 by
    // 40 in a host 1000 by 700 goes to (676, 636).
    adjustSize();
    const QWidget* host = parentWidget();
    move(host->width() - width() - 24, host->height() - height() - 24);
}

}  // namespace pagora

#include "moc_update_notice.cpp"
