#pragma once

#include "platform/database/translation_database.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace pagora {

class TranslationPage;

// The clipboard history, newest first: hovering highlights an item, clicking picks it (it is
// copied again and `picked` tells what), the arrow keys move the highlight.
class ClipboardPage : public QWidget {
    Q_OBJECT
public:
    explicit ClipboardPage(QWidget* parent = nullptr);

signals:
    void picked(const QString& text);

public:
    const QList<ClipboardItem>& items() const { return _items; }
    int selectedIndex() const { return _selectedIndex; }
    QWidget* itemWidget(int index) const { return _rows.value(index); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void select(int index);

    QList<ClipboardItem> _items;
    QList<QWidget*> _rows;
    int _selectedIndex = 0;
};

// The translation panel's home: records every new clipboard text and shows the translation page
// (or, from its header, the clipboard history). The translation page stays as it was while the
// history is shown; an item picked there goes into its input.
class HomePage : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(QWidget* parent = nullptr);
    ~HomePage() override;

    QWidget* currentPage() const { return _clipboard ? static_cast<QWidget*>(_clipboard) : _currentPage; }
    TranslationPage* translationPage() const;
    void showClipboardPage(bool on);
    void onClipboardChanged();

private:
    void replacePage(QWidget* page);
    void showHistory();
    void nameHistoryButton();
    void openSettings();

    QWidget* _currentPage = nullptr;       // the translation page
    QPointer<ClipboardPage> _clipboard;    // over it, while the history is shown
    QVBoxLayout* _body;
    QToolButton* _history;
};

// The translation panel: runs the translation start-up (with a busy ring meanwhile), then shows
// the home page.
class Translator : public QWidget {
    Q_OBJECT
public:
    using Initialize = std::function<QCoro::Task<>()>;
    // `startUp` replaces the translation start-up (tests).
    explicit Translator(Initialize startUp = {}, QWidget* parent = nullptr);

    HomePage* homePage() const { return _home; }
    QCoro::Task<> initialize();

signals:
    void ready();

private:
    Initialize _initialize;
    QVBoxLayout* _layout;
    QWidget* _busy;
    HomePage* _home = nullptr;
};

}  // namespace pagora
