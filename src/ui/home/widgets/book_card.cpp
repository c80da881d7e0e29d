#include "ui/home/widgets/book_card.h"

#include "ui/home/widgets/locate_book.h"

#include "data/repositories/archive/archive_repository.h"
#include "theme/app_theme.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"
#include "ui/common/notice.h"
#include "ui/common/open_dialog.h"
#include "ui/common/rounded_menu.h"
#include "ui/home/vm/dashboard_vm.h"
#include "ui/home/widgets/cover.h"
#include "ui/common/file_manager.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pagora {

namespace {

constexpr qreal radius = 12;
constexpr qreal padding = 12;
constexpr qreal footerHeight = padding + 20 + 4 + 16 + 4 + 16 + padding;  // name, progress, detail lines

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
    followLook(this, [this] { describe(); });
}

void BookCard::describe() {
    // What the card paints, for those who cannot see it.
    if (const QString name = _missing ? tr("%1（文件不存在）").arg(_book->name) : _book->name; name != accessibleName())
        setAccessibleName(name);
    if (const QString progress = _progressText(*_book); progress != accessibleDescription())
        setAccessibleDescription(progress);
}

QString BookCard::_progressText(const Book& book) {
    if (book.lastReadPage <= 0) return tr("未读");
    if (book.totalPages <= 0) return tr("读到第 %1 页").arg(book.lastReadPage);
    return tr("读到 %1 / %2 页").arg(std::min(book.lastReadPage, book.totalPages)).arg(book.totalPages);
}

std::optional<qreal> BookCard::_progress(const Book& book) {
    if (book.lastReadPage <= 0 || book.totalPages <= 0) return std::nullopt;
    return std::clamp(static_cast<qreal>(book.lastReadPage) / book.totalPages, 0.0, 1.0);
}

BookCard::~BookCard() = default;

void BookCard::setOnScreen(bool onScreen) {
    if (onScreen) checkFile();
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
    // White on the white shelf; a shade above the shelf in the dark.
    painter.fillPath(frame, themeColor(AppTheme::current().isDark() ? "surfaceContainerLow" : "surfaceContainerLowest"));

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

    // How far the book has been read: the page, and a bar when the page count is known.
    describe();  // the reader moves the page while the card is away
    const QRectF progressLine(footer.left(), nameBox.bottom() + 4, footer.width(), 16);
    const QString progressText = _progressText(*_book);
    const std::optional<qreal> progress = _progress(*_book);
    painter.setFont(detailFont);
    painter.setPen(progress || _book->lastReadPage > 0 ? themeColor("primary") : muted);
    const qreal textWidth = std::min<qreal>(detail.horizontalAdvance(progressText), progressLine.width());
    painter.drawText(QRectF(progressLine.left(), progressLine.top(), textWidth, progressLine.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, progressText);
    if (progress) {
        const qreal left = progressLine.left() + textWidth + 8;
        const QRectF track(left, progressLine.center().y() - 2, std::max<qreal>(0, progressLine.right() - left), 4);
        if (track.width() >= 12) {
            QPainterPath whole;
            whole.addRoundedRect(track, 2, 2);
            painter.fillPath(whole, withAlpha(themeColor("primary"), 0.15));
            QPainterPath done;
            done.addRoundedRect(QRectF(track.topLeft(), QSizeF(std::max<qreal>(4, track.width() * *progress), 4)), 2, 2);
            painter.fillPath(done, themeColor("primary"));
        }
    }

    const QRectF line(footer.left(), progressLine.bottom() + 4, footer.width(), 16);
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

    if (_missing) {
        // Over the cover: the file is not where the shelf has it.
        QFont badgeFont = font();
        badgeFont.setPixelSize(12);
        const QString text = tr("文件不存在");
        const qreal width = QFontMetrics(badgeFont).horizontalAdvance(text) + 36;
        // Below the cover's own mark, in its lower part.
        const QRectF badge(coverBox.center().x() - width / 2, coverBox.bottom() - 44, width, 28);
        QPainterPath pill;
        pill.addRoundedRect(badge, 14, 14);
        painter.fillPath(pill, QColor(180, 35, 24, 225));
        drawIcon(painter, QRectF(badge.left() + 8, badge.top(), 16, badge.height()), QStringLiteral("error_outline"), 14, Qt::white);
        painter.setFont(badgeFont);
        painter.setPen(Qt::white);
        painter.drawText(badge.adjusted(26, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    }

    // The border, over everything.
    painter.setPen(QPen(_hovered ? withAlpha(themeColor("primary"), 0.2) : withAlpha(themeColor("outlineVariant"), 0.5), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void BookCard::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    checkFile();  // the file may have gone while the shelf was on screen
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
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        if (!checkFile()) offerToLocate();
        else if (_open) _open(_book);
    }
    QWidget::mouseReleaseEvent(event);
}

bool BookCard::checkFile() {
    const bool missing = !QFileInfo(_book->path).isFile();
    if (missing != _missing) {
        _missing = missing;
        describe();
        update();
    }
    return !_missing;
}

QMenu* BookCard::buildMenu() {
    checkFile();
    QMenu* menu = roundedMenu(this);
    menu->setObjectName(QStringLiteral("bookMenu"));
    if (_missing) {
        connect(menu->addAction(tr("查找文件…")), &QAction::triggered, this, &BookCard::locate);
    } else {
        connect(menu->addAction(tr("打开")), &QAction::triggered, this, [this] {
            if (_open) _open(_book);
        });
        connect(menu->addAction(tr("在文件管理器中显示")), &QAction::triggered, this,
                [this] { showInFileManager(_book->path); });
    }
    menu->addSeparator();
    connect(menu->addAction(tr("从书架移除…")), &QAction::triggered, this, &BookCard::remove);
    return menu;
}

void BookCard::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = buildMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void BookCard::offerToLocate() {
    auto* box = new QMessageBox(QMessageBox::Warning, tr("文件不存在"),
                                tr("找不到《%1》的文件：\n%2\n\n它可能已被移动、改名或删除。")
                                    .arg(_book->name, QDir::toNativeSeparators(_book->path)),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("missingFile"));
    QPushButton* find = box->addButton(tr("查找文件…"), QMessageBox::AcceptRole);
    QPushButton* drop = box->addButton(tr("从书架移除…"), QMessageBox::DestructiveRole);
    box->setDefaultButton(find);
    box->addButton(tr("取消"), QMessageBox::RejectRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, find, drop](QAbstractButton* clicked) {
        if (clicked == find) QTimer::singleShot(0, this, &BookCard::locate);
        else if (clicked == drop) QTimer::singleShot(0, this, &BookCard::remove);
    });
    box->open();
}

void BookCard::locate() {
    // Found, the book opens: that is what the click was for.
    [](QPointer<BookCard> self, BookPtr book, OpenAction open) -> QCoro::Task<> {
        if (co_await locateBook(self, book) && open) open(book);
    }(this, _book, _open);
}

void BookCard::remove() {
    const bool confirmed = confirmRemoval ? confirmRemoval(this, _book) : [this] {
        QMessageBox box(QMessageBox::Question, tr("从书架移除"), tr("从书架移除《%1》？").arg(_book->name),
                        QMessageBox::NoButton, this);
        box.setInformativeText(tr("文件本身不会被删除。这本书的注释仍保存在 %1，再次添加这本书时会回来。")
                                   .arg(ArchiveRepository::defaultNotesDirectory()));
        QPushButton* yes = box.addButton(tr("移除"), QMessageBox::DestructiveRole);
        box.setDefaultButton(box.addButton(tr("取消"), QMessageBox::RejectRole));
        box.exec();
        return box.clickedButton() == yes;
    }();
    if (confirmed) DashboardViewModel::instance().removeBook(_book);
}

}  // namespace pagora

#include "moc_book_card.cpp"
