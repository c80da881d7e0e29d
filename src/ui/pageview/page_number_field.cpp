/*
 * Runs a small line edit that is hidden until ask() fills, shows and focuses it. Each round ends
 * through Enter, Escape or loss of focus, which hide the field and emit either chosen() or
 * dismissed(). The _closing flag, cleared by ask() and set before hiding, keeps the focus loss
 * caused by hiding from ending the round a second time.
 */
#include "ui/pageview/page_number_field.h"

#include "theme/app_theme.h"
#include "ui/common/look.h"
#include "ui/common/notice.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpressionValidator>

namespace pagora {

PageNumberField::PageNumberField(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("pageNumberField"));
    setAlignment(Qt::AlignCenter);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), this));
    QFont small = font();
    small.setPixelSize(12);
    setFont(small);
    followLook(this, [this] {
        setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid #007AFF; border-radius: 6px;"
                                     " padding: 1px 2px; color: %2; }")
                          .arg(themeColor("surfaceContainerLowest").name(), themeColor("onSurface").name()));
        // While hidden the tooltip can wait, as ask() sets it again.
        if (isVisible()) setToolTip(tr("输入页码（1–%1），按 Enter 跳转").arg(_pageCount));
    });
    hide();
}

// Only repaints: the margin that keeps the typed number clear of the total is set in ask(), so
// call this first.
void PageNumberField::setShowsTotal(bool shows) {
    _showsTotal = shows;
    update();
}

QString PageNumberField::totalText() const { return _showsTotal ? QStringLiteral("/ %1").arg(_pageCount) : QString(); }

int PageNumberField::totalWidth() const {
    return _showsTotal ? fontMetrics().horizontalAdvance(totalText()) + 6 : 0;
}

// Measured with the page count of the latest ask(), so a total of "/ 1321" counts only once that
// call has been made.
int PageNumberField::widthFor(int digits) const {
    return fontMetrics().horizontalAdvance(QString(std::max(1, digits), QLatin1Char('0'))) + totalWidth() + 16;
}

void PageNumberField::ask(int current, int pageCount) {
    _pageCount = std::max(1, pageCount);
    _closing = false;
    // The number typed, then the book's pages after it, out of the text's way.
    setTextMargins(0, 0, totalWidth(), 0);
    setToolTip(tr("输入页码（1–%1），按 Enter 跳转").arg(_pageCount));
    setText(QString::number(current));
    show();
    raise();
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
}

// Parses into 64 bits and clamps before narrowing to int, so a huge number cannot wrap. Of 1321
// pages, "0" gives 1 and "5000" gives 1321, both with a message; `clamped` is left untouched when
// the typed page exists.
std::optional<int> PageNumberField::pageFor(const QString& text, int pageCount, QString* clamped) {
    bool ok = false;
    const qlonglong typed = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    const int page = static_cast<int>(std::clamp<qlonglong>(typed, 1, std::max(1, pageCount)));
    if (clamped && page != typed) *clamped = tr("本书共 %1 页，已转到第 %2 页").arg(pageCount).arg(page);
    return page;
}

void PageNumberField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QString clamped;
        const std::optional<int> page = pageFor(text(), _pageCount, &clamped);
        _closing = true;
        hide();
        if (!clamped.isEmpty()) showNotice(this, clamped);
        // Enter on an empty field has no page to give and counts as dismissal, so the listener
        // still hears that the round is over.
        if (page) emit chosen(*page);
        else emit dismissed();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        _closing = true;
        hide();
        emit dismissed();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PageNumberField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!_showsTotal) return;
    QPainter painter(this);
    painter.setPen(themeColor("onSurfaceVariant"));
    painter.drawText(contentsRect().adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, totalText());
}

void PageNumberField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The reason for the focus loss is not looked at, so switching to another window dismisses the
    // field too.
    if (_closing || !isVisible()) return;
    _closing = true;
    hide();
    emit dismissed();
}

}  // namespace pagora

#include "moc_page_number_field.cpp"
