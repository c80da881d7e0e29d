#pragma once

#include "domain/models/book/book.h"

#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace pagora {

class Cover;

// One book on the shelf: its cover, name, how far it has been read, last reading date and size.
// Tapping it opens the book; its context menu shows the file in the file manager or takes the book
// off the shelf. A book whose file is gone is marked "文件不存在", and tapping it offers to find
// the file.
// The widget reaches `margin` beyond the card on each side, where the card grows on hover and
// casts its shadow.
class BookCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int margin = 8;

    using OpenAction = std::function<void(const BookPtr&)>;
    BookCard(BookPtr book, OpenAction open, QWidget* parent = nullptr);
    ~BookCard() override;

    const BookPtr& book() const { return _book; }
    Cover& cover() { return *_cover; }
    // Whether the card is in sight: its cover loads, and its loading indicator turns, only then.
    void setOnScreen(bool onScreen);
    bool isHovered() const { return _hovered; }
    // Whether the file was missing when last looked at (on screen, tapped, its menu opened).
    bool isMissing() const { return _missing; }
    // The card's menu, built for the moment (tests look into it).
    QMenu* buildMenu();

    // Replace the dialogs (tests): the file chosen when locating; whether removing is confirmed.
    static inline std::function<bool(QWidget*, const BookPtr&)> confirmRemoval;
    qreal scale() const { return _scale; }

    static QString _formatDate(const LocalDateTime& time);
    static QString _formatFileSize(const QString& fileSize);
    // How far the book has been read ("读到 12 / 300 页", "未读"), and that as a share of the book
    // when its page count is known.
    static QString _progressText(const Book& book);
    static std::optional<qreal> _progress(const Book& book);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QRectF cardRect() const;
    void describe();
    bool checkFile();
    void offerToLocate();
    void locate();
    void remove();

    BookPtr _book;
    OpenAction _open;
    Cover* _cover;
    bool _hovered = false;
    bool _missing = false;
    qreal _scale = 1.0;
    QVariantAnimation _scaleAnimation;
    QVariantAnimation _spinner;
};

}  // namespace pagora
