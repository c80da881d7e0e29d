/*
 * Fills the widget with one centred label: the book's name above its path or, without a book, the
 * title. The followLook() callback sets the background and text colours from the theme.
 */
#include "ui/home/widgets/placeholder_screen.h"

#include "theme/app_theme.h"
#include "ui/common/look.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pagora {

PlaceholderScreen::PlaceholderScreen(const QString& title, BookPtr book, QWidget* parent)
    : QWidget(parent), _book(std::move(book)) {
    setAutoFillBackground(true);  // the window itself is translucent
    // Reads _book, since the parameter has already been moved from.
    auto* label = new QLabel(_book ? _book->name + QLatin1Char('\n') + _book->path : title, this);
    label->setAlignment(Qt::AlignCenter);
    followLook(this, [this, label] {
        QPalette p = palette();
        p.setColor(QPalette::Window, themeColor("surfaceContainerLowest"));
        setPalette(p);
        label->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(themeColor("outline").name()));
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

}  // namespace pagora

#include "moc_placeholder_screen.cpp"
