/*
 * The strip's buttons and the panel beside it never call each other: both work through the
 * SideViewModel. A button asks the model to toggle its panel code, and the model's change signal
 * makes the panel rebuild itself from what the model then reports. Rebuilding compares the wanted
 * panel with the one last shown, hides the old one, creates the new one if it has not been needed
 * before, and shows it.
 */
#include "ui/viewer/widgets/rsb/right_sidebar.h"

#include "theme/app_theme.h"
#include "ui/viewer/vm/side_vm.h"
#include "ui/viewer/widgets/lsb/side_panel_look.h"
#include "ui/viewer/widgets/rsb/ai_chat_view.h"
#include "ui/viewer/widgets/rsb/book_chat.h"
#include "ui/viewer/widgets/rsb/translator.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace pagora {

RightSidebar::RightSidebar(SideViewModel* side, QWidget* parent) : FoldedStrip(Qt::LeftEdge, parent) {
    setObjectName(QStringLiteral("rightFoldedSidebar"));
    auto* layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(2);
    const std::pair<const char*, RightPanel::Code> panels[] = {{"translate", RightPanel::translation}, {"smart_toy", RightPanel::aiChat}};
    for (const auto& [icon, code] : panels) {
        QToolButton* button = stripButton(QStringLiteral("rightPanel_%1").arg(code), QLatin1String(icon), content());
        // The model is the connection's context object, so the connection ends with it and the raw
        // pointer is not used after its death.
        connect(button, &QToolButton::clicked, side, [side, code = code] { side->toggleROutline(code); });
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
}

RSideBar::RSideBar(SideViewModel* side, QWidget* parent, BookChat* book)
    : QWidget(parent), _side(side), _book(book), _layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("rightExpandedSideBar"));
    setFixedWidth(panelWidth);
    _layout->setContentsMargins(8, 8, 8, 8);
    connect(side, &SideViewModel::changed, this, &RSideBar::rebuild);
    rebuild();
}

void RSideBar::rebuild() {
    if (!_side) return;
    const RightPanel::Code wanted = _side->isRightOpen() ? _side->rightPanel() : RightPanel::none;
    setVisible(wanted != RightPanel::none);
    // A change in the model that leaves the panel code as it was ends here, without hiding and
    // showing the same widget.
    if (wanted == _shown) return;
    // Each panel is made the first time it is asked for and then only hidden, so that a switch
    // or a close loses neither a conversation nor an answer still streaming in.
    if (QWidget* shown = content()) shown->hide();
    // content() picks its widget by _shown, so the old panel must be hidden before this assignment
    // and the new one shown after it.
    _shown = wanted;
    if (wanted == RightPanel::translation && !_translator) {
        _layout->addWidget(_translator = new Translator({}, this));
    } else if (wanted == RightPanel::aiChat && !_chat) {
        _chat = new AiChatView(QStringLiteral("user123"), QStringLiteral("ai_assistant"), {}, {}, this);
        if (_book) _chat->setBook(_book);
        _layout->addWidget(_chat);
    }
    if (QWidget* shown = content()) shown->show();
}

QWidget* RSideBar::content() const {
    if (_shown == RightPanel::translation) return _translator;
    if (_shown == RightPanel::aiChat) return _chat;
    return nullptr;
}

void RSideBar::paintEvent(QPaintEvent*) { paintSidePanel(this, Qt::LeftEdge); }

}  // namespace pagora

#include "moc_right_sidebar.cpp"
