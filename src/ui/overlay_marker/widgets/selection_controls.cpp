/*
 * Shows a floating card of actions beside the finished text selection and keeps it there while the
 * view moves. The viewer's signals drive it: a finished selection sets _active and places the
 * card, a moved view places it again, and a new or emptied selection dismisses it. follow() may
 * hide the card while _active stays set, so that it returns with the selection, whereas dismiss()
 * ends it until the next finished selection. The card is a child of the viewport, so all positions
 * are in viewport coordinates.
 */
#include "ui/overlay_marker/widgets/selection_controls.h"

#include "theme/app_theme.h"
#include "translation/controllers/translator_controller.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"
#include "ui/overlay_marker/painters/marker_painter.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "ui/pageview/pdfviewer.h"
#include "utils/console.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace pagora {

CustomTextSelectionControls::CustomTextSelectionControls(CustomPdfViewer* viewer, MarkerViewModel* markers)
    : QWidget(viewer->viewport()), _viewer(viewer), _markers(markers) {
    setObjectName(QStringLiteral("selectionToolbar"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    // The layout leaves a border of `shadow` pixels on each side, where paintEvent() draws the
    // shadow, and 4 more inside the card.
    row->setContentsMargins(shadow + 4, shadow + 4, shadow + 4, shadow + 4);
    row->setSpacing(2);
    // The labels are kept untranslated and go through tr() in the callback below, so that they can
    // follow a change of language. The order must match `actions`, as buttons and actions are
    // paired by index.
    static const std::pair<const char*, QString> buttons[] = {
        {QT_TR_NOOP("高亮"), markupIcon(MarkerType::highlight)},
        {QT_TR_NOOP("下划线"), markupIcon(MarkerType::underline)},
        {QT_TR_NOOP("删除线"), markupIcon(MarkerType::strikethrough)},
        {QT_TR_NOOP("复制"), QStringLiteral("content_copy")},
        {QT_TR_NOOP("翻译"), QStringLiteral("translate")},
        {QT_TR_NOOP("问AI"), QStringLiteral("smart_toy")},
    };
    QList<QToolButton*> made;
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        auto* button = new QToolButton(this);
        button->setIconSize(QSize(20, 20));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);  // the view keeps the keyboard (Ctrl+C, arrows)
        button->setFixedHeight(50);
        row->addWidget(button);
        made << button;
    }
    followLook(this, [this, made] {
        const QColor ink = themeColor("onSurface");
        const QString style = QStringLiteral(
                                  "QToolButton { border: none; border-radius: 6px; color: %1; font-size: 12px; }"
                                  "QToolButton:hover { background: %2; }")
                                  .arg(ink.name(), themeColor("surfaceContainerLow").name());
        QFont font = made.first()->font();
        font.setPixelSize(12);
        const QFontMetrics metrics(font);
        for (qsizetype i = 0; i < made.size(); ++i) {
            // Never narrower than 52: a word 30 wide keeps 52, one 60 wide gets 72.
            made[i]->setText(tr(buttons[i].first));
            // Room for the whole word: English ones are longer than Chinese.
            made[i]->setFixedWidth(std::max(52, metrics.horizontalAdvance(made[i]->text()) + 12));
            made[i]->setIcon(glyphIcon(buttons[i].second, ink, 20, _viewer->devicePixelRatioF()));
            made[i]->setStyleSheet(style);
        }
        // New texts may have changed the button widths, so the card takes its size anew.
        adjustSize();
    });
    // Each action says whether it was done; the card goes once it is.
    auto mark = [this](MarkerType type) {
        // Marking comes before clearing, because applyMark() works from the selection.
        if (_markers) _markers->applyMark(type);
        // The selection's tint over the new markup would hide its colour.
        _viewer->clearSelection();
        return true;
    };
    const std::function<bool()> actions[] = {
        [mark] { return mark(MarkerType::highlight); },
        [mark] { return mark(MarkerType::underline); },
        [mark] { return mark(MarkerType::strikethrough); },
        [this] {
            QApplication::clipboard()->setText(_viewer->selectedText());
            return true;
        },
        [this] { return translate(); },
        [this] {
            const QList<PageTextRanges> selected = _viewer->selection();
            // Sends the page of the first selected range, or 0 when nothing is selected.
            emit askRequested(_viewer->selectedText(), selected.isEmpty() ? 0 : selected.first().pageNumber);
            return true;
        },
    };
    // Each lambda takes a copy of its action, since the array ends with the constructor. An action
    // that returns false, such as translate() without text, leaves the card open.
    for (qsizetype i = 0; i < made.size(); ++i)
        connect(made[i], &QToolButton::clicked, this, [this, action = actions[i]] {
            if (action()) dismiss();
        });
    adjustSize();
    hide();

    connect(viewer, &CustomPdfViewer::selectionFinished, this, [this] {
        _active = !_viewer->selection().isEmpty();
        follow();
    });
    connect(viewer, &CustomPdfViewer::selectionChanged, this, [this] {
        // A new selection being dragged out, or none: the card waits for the next finished one.
        if (_viewer->selection().isEmpty() || _viewer->isSelecting()) dismiss();
    });
    connect(viewer, &CustomPdfViewer::viewMoved, this, &CustomTextSelectionControls::follow);
}

// Compares the text as shown, so `label` must be in the language now in use; null when no button
// matches.
QToolButton* CustomTextSelectionControls::button(const QString& label) const {
    for (QToolButton* button : findChildren<QToolButton*>())
        if (button->text() == label) return button;
    return nullptr;
}

std::optional<QPoint> CustomTextSelectionControls::placement(const QList<QRectF>& lines, QSize widgetSize, QSize viewSize) {
    const QRectF view(QPointF(0, 0), QSizeF(viewSize));
    // Only lines in view count here. They decide whether the card shows at all and where its
    // horizontal centre lies, while the height is taken from the first and last lines of the whole
    // selection.
    QRectF shown;
    for (const QRectF& line : lines)
        if (line.intersects(view)) shown = shown.united(line);
    if (shown.isNull()) return std::nullopt;
    const qreal margin = 8;
    // The card's bottom 8 above the first line, or its top 20 below the last one.
    const qreal above = lines.first().top() - 8 - (widgetSize.height() - 2 * shadow) - shadow;
    const qreal below = lines.last().bottom() + 20 - shadow;
    qreal y;
    // Above is preferred when the card's top stays at least 8 inside the view, below when its
    // bottom does. With a card 58 high, the first line must start at 74 or lower for it to fit
    // above.
    if (above >= margin - shadow) y = above;
    else if (below + widgetSize.height() - shadow <= viewSize.height() - margin) y = below;
    else y = margin - shadow;  // the selection fills the view: the card keeps to its top
    // Centred on the visible lines and kept 8 from the sides. In a view too narrow for the card,
    // the max makes both bounds equal, so the card keeps its left margin and runs over on the
    // right.
    const qreal x = std::clamp(shown.center().x() - widgetSize.width() / 2.0, margin - shadow,
                               std::max(margin - shadow, viewSize.width() - widgetSize.width() - margin + shadow));
    return QPoint(qRound(x), qRound(y));
}

void CustomTextSelectionControls::follow() {
    // The view also moves when there is no finished selection, and the card must not appear then.
    if (!_active) return;
    const std::optional<QPoint> at = placement(_viewer->selectionRectsInView(), size(), _viewer->viewport()->size());
    if (!at) {
        hide();  // scrolled out of sight; back when the selection is
        return;
    }
    move(*at);
    show();
    raise();
}

void CustomTextSelectionControls::dismiss() {
    // Without clearing this, the next movement of the view would bring the card back through
    // follow().
    _active = false;
    hide();
}

bool CustomTextSelectionControls::translate() {
    const QString text = _viewer->selectedText();
    // Returning false keeps the card open, and the translator's present text is left alone.
    if (text.isEmpty()) return false;
    consolePrint(text);
    // Not waited for: the translation panel shows the results as they come.
    translation::TranslatorController::_instance().setSelectedTextFromPdfReader(text);
    return true;
}

void CustomTextSelectionControls::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(shadow, shadow, -shadow, -shadow);
    // Each ring is a nearly transparent fill of the whole rounded shape, from the widest to the
    // narrowest. They overlap towards the card, so the shadow is darkest at its edge and fades
    // outwards. The radius grows with the ring to keep the corners parallel, and the shift of 2
    // lets the shadow fall downwards.
    for (int i = shadow; i > 0; --i) {
        QPainterPath ring;
        ring.addRoundedRect(card.translated(0, 2).adjusted(-i, -i, i, i), 10 + i, 10 + i);
        painter.fillPath(ring, QColor(0, 0, 0, 5));
    }
    // Filled last, so that it covers the part of the rings lying under the card.
    QPainterPath shape;
    shape.addRoundedRect(card, 10, 10);
    painter.fillPath(shape, themeColor("surfaceContainerLowest"));
}

}  // namespace pagora

#include "moc_selection_controls.cpp"
