#pragma once

#include "ui/viewer/vm/side_vm.h"
#include "ui/viewer/widgets/folded_strip.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace pagora {

class AiChatView;
class BookChat;
class SideViewModel;
class Translator;

// The narrow strip at the right of a reader tab (the folded side, despite its name): the
// translation and AI chat buttons. 8 wide and invisible until the pointer comes, then 37 wide.
class RightSidebar : public FoldedStrip {
    Q_OBJECT
public:
    explicit RightSidebar(SideViewModel* side, QWidget* parent = nullptr);
};

// The 250-wide panel beside the strip (the expanded right side): translation or AI chat. Each
// panel keeps its state for the life of the tab: closing or switching only hides it.
class RSideBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 250;

    // `book`: the book the assistant answers from (none: it answers on its own).
    explicit RSideBar(SideViewModel* side, QWidget* parent = nullptr, BookChat* book = nullptr);
    // The panel shown, if any.
    QWidget* content() const;
    void rebuild();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<SideViewModel> _side;
    QPointer<BookChat> _book;
    QVBoxLayout* _layout;
    Translator* _translator = nullptr;
    AiChatView* _chat = nullptr;
    RightPanel::Code _shown = RightPanel::none;
};

}  // namespace pagora
