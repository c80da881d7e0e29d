/*
 * Keeps a grid of cards in step with the dashboard view model's book list. Its changed signal runs
 * refresh(), which keeps, replaces or retires cards and then calls layoutCards(); that places them
 * and ends in updateOnScreen(). Scrolling needs only the last step, resizing the last two. A
 * stacked layout shows either the empty page or the scroll area. Drags toggle one flag that shows
 * the frame and the hint, and a drop sorts its locations into local paths and refusals for
 * importFiles().
 */
#include "ui/home/widgets/shelf.h"

#include "theme/app_theme.h"
#include "ui/common/look.h"
#include "ui/home/vm/dashboard_vm.h"
#include "ui/home/widgets/book_card.h"
#include "ui/home/widgets/book_import.h"
#include "ui/home/widgets/cover.h"
#include "utils/console.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace pagora {

namespace {

const QColor dropBlue = QColor::fromRgba(0xFF007AFF);

// The file locations the dragged items carry: file URLs, or a URI list.
QList<QUrl> locations(const QMimeData* data) {
    if (!data) return {};
    if (data->hasUrls() && !data->urls().isEmpty()) return data->urls();
    QList<QUrl> found;
    if (data->hasFormat(QStringLiteral("text/uri-list"))) {
        const QStringList lines = QString::fromUtf8(data->data(QStringLiteral("text/uri-list"))).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            const QString trimmed = line.trimmed();
            // URI lists end their lines with CR LF and mark comments with '#'. The split leaves
            // the CR behind, and trimming removes it.
            if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('#'))) found << QUrl(trimmed);
        }
    }
    return found;
}

// The blue frame of a drag over the shelf, drawn above the grid.
class DropBorder : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(dropBlue, 2));
        // Half of the 2 wide pen falls outside the path, so the rectangle is drawn in by 1 to keep
        // the whole line inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
};

}  // namespace

// The labels take _emptyPage as their parent, so it must stay declared before them in the class.
// _grid starts without a parent and belongs to the scroll area from setWidget() on.
BookshelfWidget::BookshelfWidget(OpenAction open, QWidget* parent)
    : QWidget(parent), _open(std::move(open)), _pages(new QStackedLayout(this)), _emptyPage(new QWidget(this)),
      _emptyText(new QLabel(_emptyPage)), _dropHint(new QLabel(_emptyPage)), _scroll(new QScrollArea(this)),
      _grid(new QWidget()), _border(new DropBorder(this)) {
    setAcceptDrops(true);
    _emptyText->setObjectName(QStringLiteral("emptyShelfText"));
    _emptyText->setAlignment(Qt::AlignCenter);
    _dropHint->setObjectName(QStringLiteral("dropHint"));
    _dropHint->setAlignment(Qt::AlignCenter);
    _dropHint->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: bold;").arg(dropBlue.name()));
    _dropHint->hide();
    followLook(this, [this] {
        _emptyText->setText(tr("书架为空，点击右上角的「添加」添加书籍"));
        _emptyText->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(themeColor("outline").name()));
        _dropHint->setText(tr("或将 PDF 文件拖放到这里"));
    });
    auto* empty = new QVBoxLayout(_emptyPage);
    empty->addStretch();
    empty->addWidget(_emptyText);
    empty->addSpacing(16);
    empty->addWidget(_dropHint);
    empty->addStretch();

    _scroll->setFrameShape(QFrame::NoFrame);
    // layoutCards() sets the grid's size itself; a resizable scroll area would override it.
    _scroll->setWidgetResizable(false);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidget(_grid);
    _scroll->viewport()->setAutoFillBackground(false);
    _grid->setAutoFillBackground(false);
    // The viewport can change width while the shelf does not, for instance when the vertical
    // scroll bar appears, so its own events are watched.
    _scroll->viewport()->installEventFilter(this);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &BookshelfWidget::updateOnScreen);

    _pages->addWidget(_emptyPage);
    _pages->addWidget(_scroll);
    _border->setAttribute(Qt::WA_TransparentForMouseEvents);
    _border->hide();

    connect(&DashboardViewModel::instance(), &DashboardViewModel::changed, this, &BookshelfWidget::refresh);
    refresh();
}

QList<BookCard*> BookshelfWidget::cards() const { return _cards; }

void BookshelfWidget::refresh() {
    const BookList& books = DashboardViewModel::instance().books();
    // Cards follow their books: a book keeps its card (and its loaded cover) when the order changes.
    QHash<const Book*, BookCard*> existing;
    for (BookCard* card : _cards) existing.insert(card->book().get(), card);
    QList<BookCard*> cards;
    cards.reserve(books.size());
    QList<BookCard*> gone;
    for (const BookPtr& book : books) {
        // take() removes the match, so the cards left in the map after the loop are those whose
        // books are no longer listed.
        BookCard* card = existing.take(book.get());
        if (card && card->cover().path() != book->path) {
            gone << card;  // the file was found elsewhere: its cover comes from there
            card = nullptr;
        }
        if (!card) {
            card = new BookCard(book, _open, _grid);
            // A child added to a parent that is already visible stays hidden until it is shown.
            card->show();
        }
        cards << card;
    }
    // Later, not now: the change may come from the card itself (its menu, its dialog).
    gone << existing.values();
    for (BookCard* card : std::as_const(gone)) {
        // Hidden at once, so that it does not linger in its old place until the event loop deletes
        // it.
        card->hide();
        card->deleteLater();
    }
    _cards = cards;
    _pages->setCurrentWidget(_cards.isEmpty() ? _emptyPage : static_cast<QWidget*>(_scroll));
    layoutCards();
}

void BookshelfWidget::layoutCards() {
    // With a viewport 832 wide, 800 is available: 800 / 216 rounds up to 4 columns, each (800 -
    // 48) / 4 = 188 wide and 188 / 0.7, about 268.6, high. In a viewport narrower than its two
    // margins the amount is negative; the lower bounds of 1 then keep the divisions by columns
    // valid and the width positive.
    const int available = _scroll->viewport()->width() - 2 * gap;
    const int columns = std::max(1, static_cast<int>(std::ceil(static_cast<double>(available) / (maxColumnWidth + gap))));
    const double width = std::max(1.0, (available - gap * (columns - 1)) / static_cast<double>(columns));
    const double height = width / cardRatio;
    for (int i = 0; i < _cards.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        const QRectF card(gap + column * (width + gap), gap + row * (height + gap), width, height);
        // The card widget reaches BookCard::margin beyond its cell on each side.
        _cards[i]->setGeometry(card.toRect().adjusted(-BookCard::margin, -BookCard::margin, BookCard::margin,
                                                      BookCard::margin));
    }
    // Rounds up: 9 cards in 4 columns make (9 + 3) / 4 = 3 rows, and no cards make none.
    const int rows = (static_cast<int>(_cards.size()) + columns - 1) / columns;
    _grid->resize(_scroll->viewport()->width(), static_cast<int>(2 * gap + rows * height + std::max(0, rows - 1) * gap));
    updateOnScreen();
}

void BookshelfWidget::updateOnScreen() {
    // Covers load only for cards in sight (and a row beyond), and stop when they leave.
    const QRect sight = QRect(QPoint(0, _scroll->verticalScrollBar()->value()), _scroll->viewport()->size())
                            .adjusted(0, -200, 0, 200);
    const bool shown = isVisible() && _pages->currentWidget() == _scroll;
    for (BookCard* card : std::as_const(_cards)) card->setOnScreen(shown && sight.intersects(card->geometry()));
}

void BookshelfWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _border->setGeometry(rect());
    layoutCards();
}

bool BookshelfWidget::eventFilter(QObject* watched, QEvent* event) {
    // The Show event matters as well: updateOnScreen() counts all cards as out of sight while the
    // shelf is not visible, so it has to run again once it is.
    if (watched == _scroll->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        layoutCards();
    return QWidget::eventFilter(watched, event);
}

void BookshelfWidget::setDragOver(bool over) {
    if (over == _isDragOver) return;
    _isDragOver = over;
    _border->setVisible(over);
    // Raised at each change, to lie above whichever page the stack shows.
    _border->raise();
    _dropHint->setVisible(over);
}

void BookshelfWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (locations(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    // Answers with a copy whatever the source proposes; after a move the source could remove its
    // own files.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setDragOver(true);
}

void BookshelfWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (locations(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void BookshelfWidget::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    setDragOver(false);
}

void BookshelfWidget::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the highlight must end here.
    setDragOver(false);
    const QList<QUrl> dropped = locations(event->mimeData());
    if (dropped.isEmpty()) return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    QStringList paths;
    QList<RefusedFile> refused;
    for (const QUrl& location : dropped) {
        // A location that is not a local file, such as a web address, never enters the path list;
        // it goes along as a refusal under its display text.
        if (location.isLocalFile()) paths << location.toLocalFile();
        else refused.append({location.toDisplayString(), Refusal::notLocal});
    }
    importFiles(this, paths, true, refused);  // runs on its own; one alert names the files refused
}

}  // namespace pagora

#include "moc_shelf.cpp"
