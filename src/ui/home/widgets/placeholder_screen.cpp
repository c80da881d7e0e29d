#include "ui/home/widgets/placeholder_screen.h"

#include "theme/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pagora {

PlaceholderScreen::PlaceholderScreen(const QString& title, BookPtr book, QWidget* parent)
    : QWidget(parent), _book(std::move(book)) {
    setAutoFillBackground(true);  // the window itself is translucent
    QPalette p = palette();
    p.setColor(QPalette::Window, AppTheme::lightTheme().color(QStringLiteral("surfaceContainerLowest")));
    setPalette(p);
    auto* label = new QLabel(_book ? _book->name + QLatin1Char('\n') + _book->path : title, this);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #8E8E93; font-size: 16px;"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

}  // namespace pagora

#include "moc_placeholder_screen.cpp"
