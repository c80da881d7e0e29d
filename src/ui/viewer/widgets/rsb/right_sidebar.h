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

// The 250-wide panel beside the strip (the expanded right side): translation or AI chat. A panel keeps its state
// while it stays chosen and open; closing or switching ends it.
class RSideBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 250;

    // `book`: the book the assistant answers from (none: it answers on its own).
    explicit RSideBar(SideViewModel* side, QWidget* parent = nullptr, BookChat* book = nullptr);
    QWidget* content() const { return _content; }
    void rebuild();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<SideViewModel> _side;
    QPointer<BookChat> _book;
    QVBoxLayout* _layout;
    QWidget* _content = nullptr;  // the panel shown, if any
    Translator* _translator = nullptr;
    AiChatView* _chat = nullptr;
    RightPanel::Code _shown = RightPanel::none;
};

}  // namespace pagora
