#include "ui/home/widgets/book_card.h"

#include "theme/app_theme.h"
#include "ui/common/icon.h"
#include "ui/home/widgets/cover.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pagora {

namespace {

constexpr qreal radius = 12;
constexpr qreal padding = 12;
constexpr qreal footerHeight = padding + 20 + 6 + 16 + padding;  // name line, gap, detail line

QColor withAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

}  // namespace

BookCard::BookCard(BookPtr book, OpenAction open, QWidget* parent)
    : QWidget(parent), _book(std::move(book)), _open(std::move(open)), _cover(new Cover(_book->path, this)) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    _scaleAnimation.setDuration(200);
    _scaleAnimation.setEasingCurve(QEasingCurve::InOutCubic);
    _scaleAnimation.setStartValue(1.0);
    _scaleAnimation.setEndValue(1.02);
    connect(&_scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _scale = value.toReal();
        update();
    });
    // The loading indicator turns while the cover loads.
    _spinner.setStartValue(0);
    _spinner.setEndValue(360);
    _spinner.setDuration(900);
    _spinner.setLoopCount(-1);
    connect(&_spinner, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(_cover, &Cover::changed, this, [this] {
        if (!_cover->isLoading()) _spinner.stop();
        update();
    });
}

BookCard::~BookCard() = default;

void BookCard::setOnScreen(bool onScreen) {
    _cover->setOnScreen(onScreen);
    if (onScreen && _cover->isLoading())
        _spinner.start();
    else
        _spinner.stop();
}

QString BookCard::_formatDate(const LocalDateTime& time) {
    const QDate date = time.time.toLocalTime().date();
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString BookCard::_formatFileSize(const QString& fileSize) {
    if (fileSize.isEmpty()) return QStringLiteral("1 B");
    bool ok = false;
    qint64 bytes = fileSize.toLongLong(&ok);
    if (!ok) bytes = 0;
    if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1048576) return QStringLiteral("%1 KB").arg(static_cast<double>(bytes) / 1024, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / 1048576, 0, 'f', 1);
}

QRectF BookCard::cardRect() const { return QRectF(rect()).adjusted(margin, margin, -margin, -margin); }

void BookCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    painter.translate(card.center());
    painter.scale(_scale, _scale);
    painter.translate(-card.center());

    // Shadow: a few widening rounded rectangles stand in for the blur.
    const QColor shadow = themeColor("shadow");
    const qreal offset = _hovered ? 4 : 2;
    const int blur = _hovered ? 8 : 4;
    for (int i = blur; i > 0; --i) {
        QPainterPath ring;
        ring.addRoundedRect(card.translated(0, offset).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), radius + i / 2.0,
                            radius + i / 2.0);
        painter.fillPath(ring, withAlpha(shadow, 0.08 / blur));
    }

    QPainterPath frame;
    frame.addRoundedRect(card, radius, radius);
    painter.fillPath(frame, themeColor("surfaceContainerLowest"));

    const QRectF coverBox(card.left(), card.top(), card.width(), std::max<qreal>(0, card.height() - footerHeight));
    _cover->paint(painter, coverBox, radius, _spinner.currentValue().toInt());

    // Name, then the date and the size.
    const QColor muted = themeColor("onSurfaceVariant");
    const QRectF footer(card.left() + padding, coverBox.bottom() + padding, card.width() - 2 * padding,
                        footerHeight - 2 * padding);
    QFont nameFont = font();
    nameFont.setPixelSize(14);
    nameFont.setWeight(QFont::Medium);
    painter.setFont(nameFont);
    painter.setPen(themeColor("onSurface"));
    const QRectF nameBox(footer.left(), footer.top(), footer.width(), 20);
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(nameFont).elidedText(_book->name, Qt::ElideRight, static_cast<int>(nameBox.width())));

    QFont detailFont = font();
    detailFont.setPixelSize(12);
    const QFontMetrics detail(detailFont);
    const QRectF line(footer.left(), nameBox.bottom() + 6, footer.width(), 16);
    drawIcon(painter, QRectF(line.left(), line.top(), 12, line.height()), QStringLiteral("calendar_today"), 12, muted);
    painter.setFont(detailFont);
    painter.setPen(muted);
    painter.drawText(QRectF(line.left() + 16, line.top(), line.width() / 2, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     _formatDate(_book->lastReadTime));
    const QString size = _formatFileSize(_book->fileSize);
    const qreal sizeWidth = detail.horizontalAdvance(size);
    painter.drawText(QRectF(line.right() - sizeWidth, line.top(), sizeWidth, line.height()), Qt::AlignRight | Qt::AlignVCenter,
                     size);
    drawIcon(painter, QRectF(line.right() - sizeWidth - 16, line.top(), 12, line.height()), QStringLiteral("description"),
             12, muted);

    // The border, over everything.
    painter.setPen(QPen(_hovered ? withAlpha(themeColor("primary"), 0.2) : withAlpha(themeColor("outlineVariant"), 0.5), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void BookCard::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    _hovered = true;
    _scaleAnimation.setDirection(QAbstractAnimation::Forward);
    if (_scaleAnimation.state() != QAbstractAnimation::Running) _scaleAnimation.start();
    update();
}

void BookCard::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    _hovered = false;
    _scaleAnimation.setDirection(QAbstractAnimation::Backward);
    if (_scaleAnimation.state() != QAbstractAnimation::Running) _scaleAnimation.start();
    update();
}

void BookCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _open) _open(_book);
    QWidget::mouseReleaseEvent(event);
}

}  // namespace pagora

#include "moc_book_card.cpp"
