#include "ui/pageview/page_number_field.h"

#include "theme/app_theme.h"
#include "ui/common/look.h"
#include "ui/common/notice.h"

#include <QKeyEvent>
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
        if (isVisible()) setToolTip(tr("输入页码（1–%1），按 Enter 跳转").arg(_pageCount));
    });
    hide();
}

void PageNumberField::ask(int current, int pageCount) {
    _pageCount = std::max(1, pageCount);
    _closing = false;
    setToolTip(tr("输入页码（1–%1），按 Enter 跳转").arg(_pageCount));
    setText(QString::number(current));
    show();
    raise();
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
}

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

void PageNumberField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (_closing || !isVisible()) return;
    _closing = true;
    hide();
    emit dismissed();
}

}  // namespace pagora

#include "moc_page_number_field.cpp"
