#pragma once

#include <QLineEdit>

namespace pagora {

// A field for typing a page number, over the page thumb or in place of the strip's page number.
// Enter chooses the page, clamped to 1…`pageCount` (and says so when it had to be); Escape or
// leaving the field dismisses it.
class PageNumberField : public QLineEdit {
    Q_OBJECT
public:
    explicit PageNumberField(QWidget* parent = nullptr);

    // Shows the field with `current` selected, focused, for a document of `pageCount` pages.
    void ask(int current, int pageCount);
    // The book's pages shown after the number, "/ 1321" (off where they are shown beside the field).
    void setShowsTotal(bool shows);
    QString totalText() const;
    // How wide the field is with room for `digits` digits and, if shown, the total.
    int widthFor(int digits) const;

    // The page to go to for `text`, and in `clamped` why it is not the one typed; nullopt for
    // nothing to go to (empty or no number).
    static std::optional<int> pageFor(const QString& text, int pageCount, QString* clamped);

signals:
    void chosen(int pageNumber);
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int totalWidth() const;

    int _pageCount = 1;
    bool _closing = false;
    bool _showsTotal = false;
};

}  // namespace pagora
