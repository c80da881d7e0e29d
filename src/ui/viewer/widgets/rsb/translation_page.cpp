/*
 * A page takes text, a pair of languages and a list of services, hands them to the shared
 * TranslatorController, and shows one card per service. The controller's signals come back as
 * entries in _outputs, which the cards only display, so cards can be deleted and rebuilt without
 * losing what they showed. The separate _results map holds the texts that can be copied. Card
 * order is the order of _enabledTranslationServices. A drag starts in a card's footer, is followed
 * by the page, and ends in a queued reordering that rebuilds the cards.
 */
#include "ui/viewer/widgets/rsb/translation_page.h"

#include "platform/preferences/preferences.h"
#include "theme/app_theme.h"
#include "translation/global.h"
#include "translation/utils/languages.h"
#include "translation/utils/service_map.h"
#include "ui/common/drop_reorder.h"
#include "ui/common/glyph_button.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"
#include "ui/common/rounded_menu.h"
#include "ui/common/tint.h"
#include "ui/viewer/widgets/rsb/loading_skeleton.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace pagora {

using namespace translation;

namespace {

QWidget* thinLine(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // The colour is set through followLook() and not once, so the line can follow a change of
    // theme.
    followLook(line, [line] { line->setStyleSheet(QStringLiteral("background: %1;").arg(themeColor("outlineVariant").name())); });
    return line;
}

// The defaults serve two cases: no list has been stored, or the translation preferences have not
// been started and prefs() throws.
QStringList enabledLanguages() {
    try {
        return prefs().getStringList(QStringLiteral("enabledLanguages")).value_or(defaultEnabledLanguages());
    } catch (const NotInitialized&) {
        return defaultEnabledLanguages();
    }
}

// The list is an ordered set of pairs, hence the linear search. An unknown id gives an empty
// string.
QString lookup(const ServiceList& map, const QString& id) {
    for (const auto& [key, value] : map)
        if (key == id) return value;
    return {};
}

}  // namespace

SelectedTextButton::SelectedTextButton(const QString& value, Items items, Shown shown, QWidget* parent)
    : QToolButton(parent), _items(std::move(items)), _shown(std::move(shown)), _value(value) {
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Ignored makes the layout disregard the text's own width. Otherwise a long language name
    // would widen the button and the text would never need to be shortened.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    followLook(this, [this] {
        setStyleSheet(QStringLiteral("QToolButton { font-size: 12pt; color: %1; border: none; padding: 4px; }"
                                     "QToolButton:hover { background: %2; border-radius: 4px; }")
                          .arg(themeColor("onSurface").name(), cssTint("onSurface", 0.05)));
        showValue();
    });
    connect(this, &QToolButton::clicked, this, &SelectedTextButton::openMenu);
}

void SelectedTextButton::setValue(const QString& value) {
    _value = value;
    showValue();
}

// The text is always cut from the whole value, never from what the button shows, so a button that
// grows again gets its full name back. At a width of 80 the name has 70 pixels; the maximum with 0
// covers a button narrower than its padding.
void SelectedTextButton::showValue() {
    ensurePolished();  // measured in the style sheet's font
    const QString whole = _shown ? _shown(_value) : _value;
    const QString fitted = fontMetrics().elidedText(whole, Qt::ElideRight, std::max(0, width() - 10));  // inside the padding
    setText(fitted);
    // The tooltip appears only when the name was cut and would otherwise be unreadable.
    setToolTip(fitted == whole ? QString() : whole);
}

void SelectedTextButton::resizeEvent(QResizeEvent* event) {
    QToolButton::resizeEvent(event);
    showValue();
}

// Choosing an entry does not change the button itself. The entry's action runs, and its owner is
// expected to call setValue() once it has accepted the choice.
void SelectedTextButton::openMenu() {
    QMenu* menu = roundedMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("languageMenu"));
    menu->setStyleSheet(menu->styleSheet() + QStringLiteral(" QMenu::item { height: 32px; }"));
    for (const auto& [value, action] : _items) {
        QAction* entry = menu->addAction(_shown ? _shown(value) : value);
        connect(entry, &QAction::triggered, this, [action = action] { action(); });
    }
    // Directly below the button, aligned with its left edge.
    menu->popup(mapToGlobal(QPoint(0, height())));
}

// The order matters: the languages and services are settled first, because the pickers and cards
// at the end are built from them. Both language names are also pushed to the controller, so that
// it and the page start from the same pair even when the fallbacks are used.
TranslationPage::TranslationPage(QWidget* parent)
    : QWidget(parent), _controller(TranslatorController::_instance()), _scroll(new QScrollArea(this)),
      _column(new Shimmer()), _input(new QPlainTextEdit(_column)), _languageRow(new QWidget(_column)),
      _cardsBox(new QWidget(_column)), _cards(new QVBoxLayout(_cardsBox)), _dropLine(new QWidget(_cardsBox)) {
    setObjectName(QStringLiteral("translationPage"));
    // Both values are read in one block, so if the preferences have not been started, the pair is
    // replaced as a whole.
    try {
        _fromLanguage = initTranslationFrom();
        _toLanguage = initTranslationTo();
    } catch (const NotInitialized&) {
        _fromLanguage = autoDetect;
        _toLanguage = QStringLiteral("中文");
    }
    _controller.fromLanguage = _fromLanguage;
    _controller.toLanguage = _toLanguage;
    try {
        _enabledTranslationServices = _controller.enabledServices();
    } catch (const NotInitialized&) {
        _enabledTranslationServices = {QStringLiteral("bing")};
    }
    for (const QString& id : std::as_const(_enabledTranslationServices)) _outputs.insert(id, {});
    connect(&_controller, &TranslatorController::onStatusChanged, this, &TranslationPage::onStatus);
    connect(&_controller, &TranslatorController::onResultsChanged, this, &TranslationPage::onResults);
    connect(&_controller, &TranslatorController::onFailuresChanged, this, &TranslationPage::onFailures);
    // Each card fills in as soon as its service answers; the others keep waiting.
    connect(&_controller, &TranslatorController::onServiceAnswered, this,
            [this](const QString& id, bool translated, const QString& text) {
                // The services may have changed while a request was running; an answer without a
                // card here is dropped.
                if (!_enabledTranslationServices.contains(id)) return;
                _outputs[id] = {translated ? ServiceOutput::result : ServiceOutput::failed, text};
                // The text is recorded straight away, so this card's copy button works before the
                // slower services have answered.
                if (translated) _results[id] = text;
                showOutput(id);
            });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scroll);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window is translucent: the list paints the panel's own background.
    _column->setAutoFillBackground(true);
    _scroll->viewport()->setAutoFillBackground(true);
    followLook(this, [this] {
        QPalette panel = _column->palette();
        panel.setColor(QPalette::Window, themeColor("surfaceContainerLow"));
        _column->setPalette(panel);
        _scroll->viewport()->setPalette(panel);
    });
    _scroll->setWidget(_column);
    auto* column = new QVBoxLayout(_column);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);

    // The input card: the field, then paste, clear and "翻译".
    auto* inputCard = new QFrame(_column);
    inputCard->setObjectName(QStringLiteral("inputCard"));
    auto* inputColumn = new QVBoxLayout(inputCard);
    inputColumn->setContentsMargins(1, 1, 1, 1);
    inputColumn->setSpacing(0);
    // The field was created under the column and moves into the card, whose layout takes it over
    // below.
    _input->setParent(inputCard);
    _input->setObjectName(QStringLiteral("translationInput"));
    _input->setFrameShape(QFrame::NoFrame);
    _input->setFixedHeight(150);
    QFont inputFont = _input->font();
    inputFont.setPointSize(12);
    _input->setFont(inputFont);
    _input->setPlainText(_controller.textController.text());
    _input->installEventFilter(this);
    // Field and controller text mirror each other. The comparison in the second connection ends
    // the circle: after a keystroke both texts already agree, so setPlainText() is not called,
    // which would throw the cursor back to the start and clear the undo history.
    connect(_input, &QPlainTextEdit::textChanged, this, [this] { _controller.textController.setText(_input->toPlainText()); });
    connect(&_controller.textController, &TextController::changed, this, [this] {
        if (_input->toPlainText() != _controller.textController.text()) _input->setPlainText(_controller.textController.text());
    });
    inputColumn->addWidget(_input);
    inputColumn->addWidget(thinLine(inputCard));
    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(4, 4, 6, 4);
    QToolButton* paste = glyphButton(QStringLiteral("pasteButton"), QStringLiteral("content_paste"), QString(), inputCard);
    QToolButton* clear = glyphButton(QStringLiteral("clearButton"), QStringLiteral("backspace"), QString(), inputCard);
    auto* go = new QPushButton(inputCard);
    go->setObjectName(QStringLiteral("translateButton"));
    go->setCursor(Qt::PointingHandCursor);
    // Dark blue with white text reads on either theme's panel.
    go->setStyleSheet(QStringLiteral("QPushButton { background: #003366; color: white; border: none; border-radius: 16px;"
                                     " padding: 6px 16px; font-size: 13px; }"
                                     "QPushButton:hover { background: #0A4A8A; }"));
    followLook(inputCard, [inputCard, input = _input, paste, clear, go] {
        inputCard->setStyleSheet(QStringLiteral("QFrame#inputCard { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                     .arg(themeColor("surfaceContainerLowest").name(), themeColor("outlineVariant").name()));
        input->setPlaceholderText(tr("请输入或粘贴需要翻译的文本..."));
        input->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; padding: 4px; }")
                                 .arg(themeColor("onSurface").name()));
        paste->setToolTip(tr("粘贴"));
        clear->setToolTip(tr("清空"));
        go->setText(tr("翻译"));
    });
    bar->addWidget(paste);
    bar->addWidget(clear);
    bar->addStretch(1);
    bar->addWidget(go);
    inputColumn->addLayout(bar);
    connect(go, &QPushButton::clicked, this, [this] { translate(); });
    // Clear and paste change the controller's text, not the field; the connection above then
    // brings the field into line.
    connect(clear, &QToolButton::clicked, this, [this] { _controller.textController.setText(QString()); });
    connect(paste, &QToolButton::clicked, this, [this] {
        const QString text = QGuiApplication::clipboard()->text();
        // A clipboard without text, such as one holding a picture, leaves the input as it is.
        if (!text.isEmpty()) _controller.textController.setText(text);
    });
    column->addWidget(inputCard);

    column->addSpacing(16);
    column->addWidget(_languageRow);
    column->addSpacing(16);
    _cards->setContentsMargins(0, 0, 0, 0);
    _cards->setSpacing(16);
    column->addWidget(_cardsBox);
    column->addStretch(1);
    _dropLine->setObjectName(QStringLiteral("dropLine"));
    _dropLine->setFixedHeight(2);
    followLook(_dropLine, [line = _dropLine] { line->setStyleSheet(QStringLiteral("background: %1;").arg(themeColor("primary").name())); });
    // The line is a child of the cards' box but not in its layout, because moveCardDrag() places
    // it by hand between the cards.
    _dropLine->hide();
    buildLanguageRow();
    rebuildCards();
}

TranslationPage::~TranslationPage() = default;

// Only direct children are searched, which is where rebuildCards() puts the cards. The result is
// null for a service without a card, and showOutput() relies on that.
ResultCard* TranslationPage::card(const QString& id) const {
    for (ResultCard* card : _cardsBox->findChildren<ResultCard*>(QString(), Qt::FindDirectChildrenOnly))
        if (card->serviceId() == id) return card;
    return nullptr;
}

void TranslationPage::buildLanguageRow() {
    auto* row = new QHBoxLayout(_languageRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QStringList languages = enabledLanguages();  // read anew at every build
    // The lambda may hold languages by reference because it is only called within this function.
    // The actions stored in the buttons live longer and therefore copy what they need.
    auto picker = [this, &languages](const QString& name, const QString& current, bool source) {
        auto* box = new QFrame(_languageRow);
        box->setObjectName(name + QStringLiteral("Box"));
        followLook(box, [box, name] {
            box->setStyleSheet(QStringLiteral("QFrame#%1Box { border: 1px solid %2; border-radius: 6px; background: %3; }")
                                   .arg(name, themeColor("outlineVariant").name(), themeColor("surfaceContainerLowest").name()));
        });
        auto* inner = new QHBoxLayout(box);
        inner->setContentsMargins(2, 2, 2, 2);
        SelectedTextButton::Items items;
        QStringList names = languages;
        // Only the source side offers automatic detection. A target has to be a definite language.
        if (source) names.prepend(autoDetect);
        QPointer<TranslationPage> self(this);
        for (const QString& language : std::as_const(names))
            items.append({language, [self, language, source] {
                              if (!self) return;
                              source ? self->setFromLanguage(language) : self->setToLanguage(language);
                          }});
        // The button keeps the stored language name as its value and uses languageDisplayName only
        // for showing it, so comparisons and the controller do not depend on the interface
        // language.
        auto* button = new SelectedTextButton(current, std::move(items), &languageDisplayName, box);
        button->setObjectName(name);
        inner->addWidget(button);
        (source ? _sourcePicker : _targetPicker) = button;
        return box;
    };
    row->addWidget(picker(QStringLiteral("sourcePicker"), _fromLanguage, true), 1);
    QToolButton* swap = glyphButton(QStringLiteral("swapButton"), QStringLiteral("swap_horiz"), QString(), _languageRow);
    followLook(swap, [swap] { swap->setToolTip(tr("交换语言")); });
    connect(swap, &QToolButton::clicked, this, &TranslationPage::_swapLanguageFunc);
    row->addWidget(swap);
    row->addWidget(picker(QStringLiteral("targetPicker"), _toLanguage, false), 1);
}

// Both pickers must exist, so this may be called only after buildLanguageRow().
void TranslationPage::showLanguages() {
    _sourcePicker->setValue(_fromLanguage);
    _targetPicker->setValue(_toLanguage);
}

// The page's copy, the controller's copy and the picker have to change together. Setting only one
// of them would show one language and translate with another.
void TranslationPage::setFromLanguage(const QString& name) {
    _fromLanguage = name;
    _controller.fromLanguage = name;
    showLanguages();
}

void TranslationPage::setToLanguage(const QString& name) {
    _toLanguage = name;
    _controller.toLanguage = name;
    showLanguages();
}

// Automatic detection cannot become a target, so nothing is swapped while it is the source.
// Otherwise English to 中文 becomes 中文 to English.
void TranslationPage::_swapLanguageFunc() {
    if (_fromLanguage == autoDetect) return;
    std::swap(_fromLanguage, _toLanguage);
    _controller.fromLanguage = _fromLanguage;
    _controller.toLanguage = _toLanguage;
    showLanguages();
}

// The cards are deleted at once, not later, so that card() cannot find an old one beside its
// successor with the same id. For that reason this must not run from inside a card's own event
// handler.
void TranslationPage::rebuildCards() {
    for (ResultCard* card : _cardsBox->findChildren<ResultCard*>(QString(), Qt::FindDirectChildrenOnly)) {
        _cards->removeWidget(card);
        delete card;
    }
    for (const QString& id : std::as_const(_enabledTranslationServices)) {
        auto* card = new ResultCard(this, id, _cardsBox);
        _cards->addWidget(card);
        // The output comes from _outputs, so a finished translation is still there after a
        // reordering.
        card->display(_outputs.value(id));
    }
}

void TranslationPage::showOutput(const QString& id) {
    if (ResultCard* shown = card(id)) shown->display(_outputs.value(id));
}

// Starts a request and, when it is done, copies the result if the user asked for that. The page
// may be destroyed during the wait, so the controller is reached through a local reference and the
// page only through the guarded pointer.
QCoro::Task<> TranslationPage::translate() {
    const QPointer<TranslationPage> self(this);
    TranslatorController& controller = _controller;
    QCoro::Task<TranslationResults> running = controller.translate();
    // The number is read after translate() has been called, since the task runs up to its first
    // wait at once. If request 5 starts while 4 is waiting, 4 finds a different number on its
    // return and leaves the clipboard alone.
    const int mine = controller.requestCount();
    co_await running;
    // A newer request owns the page now: nothing of this one is copied.
    if (!self || controller.requestCount() != mine) co_return;
    // After the results event, which is already on its way.
    QMetaObject::invokeMethod(self, [self] {
        if (self) self->_autoCopyTranslationsResultFunc();
    }, Qt::QueuedConnection);
}

// Only the start of a translation matters here: every card goes to its placeholder. Its end
// reaches the cards through the answer, result and failure signals.
void TranslationPage::onStatus(TranslationStatus status) {
    if (status != TranslationStatus::translating) return;
    for (const QString& id : std::as_const(_enabledTranslationServices)) {
        _outputs[id] = {ServiceOutput::loading, {}};
        showOutput(id);
    }
}

// Only services named among the failures are touched, so cards with a result keep it.
void TranslationPage::onFailures(const TranslationFailures& failures) {
    for (const QString& id : std::as_const(_enabledTranslationServices)) {
        if (!failures.contains(id)) continue;
        _outputs[id] = {ServiceOutput::failed, failures.value(id)};
        showOutput(id);
    }
}

// The whole map is replaced, so a service missing from the final results has nothing left to copy,
// although its card keeps showing its last output.
void TranslationPage::onResults(const TranslationResults& results) {
    _results = results;
    for (const QString& id : std::as_const(_enabledTranslationServices)) {
        if (!results.contains(id)) continue;
        _outputs[id] = {ServiceOutput::result, results.value(id)};
        showOutput(id);
    }
}

void TranslationPage::_copyResultFunc(const QString& id) {
    const QString text = _results.value(id);
    // Without a result the clipboard keeps what the user had in it.
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

// The preferences are read at each call, so a change in the settings applies to the next finished
// translation without informing the page.
void TranslationPage::_autoCopyTranslationsResultFunc() {
    QString service;
    try {
        if (!prefs().getBool(QStringLiteral("autoCopyTranslationsResult")).value_or(false)) return;
        service = prefs().getString(QStringLiteral("autoCopyTranslationsService")).value_or(QString());
    } catch (const NotInitialized&) {
        return;
    }
    // No named service means the first card, whichever that is after the latest reordering.
    // value(0) also copes with an empty list, where indexing would not.
    if (service.isEmpty()) service = _enabledTranslationServices.value(0);
    _copyResultFunc(service);
}

// When the move changes nothing, neither the controller nor the cards are touched. Otherwise the
// controller receives the new order before the cards are rebuilt from it.
void TranslationPage::reorder(int oldIndex, int dropIndex) {
    if (!moveToDropIndex(_enabledTranslationServices, oldIndex, dropIndex)) return;
    _controller.setEnabledServices(_enabledTranslationServices);
    rebuildCards();
}

// The order is taken from the service list and not from the child widgets, so an index into this
// list is also an index into _enabledTranslationServices. It needs a card for every service, which
// holds after rebuildCards().
QList<ResultCard*> TranslationPage::cards() const {
    QList<ResultCard*> shown;
    for (const QString& id : _enabledTranslationServices) shown << card(id);
    return shown;
}

int TranslationPage::dropIndexAt(const QPoint& globalPos) const {
    // The qualified name is needed because the member hides the free function of the same name.
    // The position is converted to the box's coordinates, in which the cards' geometry is given
    // too.
    return pagora::dropIndexAt(cards(), _cardsBox->mapFromGlobal(globalPos).y());
}

void TranslationPage::beginCardDrag(ResultCard* card) {
    _dragged = card;
    auto* faded = new QGraphicsOpacityEffect(card);
    faded->setOpacity(0.5);
    // The card takes ownership of the effect; setting a null effect in endCardDrag() deletes it.
    card->setGraphicsEffect(faded);
    card->footer()->setCursor(Qt::ClosedHandCursor);
}

void TranslationPage::moveCardDrag(const QPoint& globalPos) {
    if (!_dragged) return;
    // Near the edges of the list, it scrolls along.
    const QPoint inView = _scroll->viewport()->mapFromGlobal(globalPos);
    QScrollBar* bar = _scroll->verticalScrollBar();
    // Each mouse move within 24 pixels of an edge scrolls by 12, and the scroll bar limits the
    // value itself. Scrolling comes before the drop index is worked out, so the index fits the
    // cards now under the pointer.
    if (inView.y() < 24) bar->setValue(bar->value() - 12);
    else if (inView.y() > _scroll->viewport()->height() - 24) bar->setValue(bar->value() + 12);
    const int index = dropIndexAt(globalPos);
    const QList<ResultCard*> shown = cards();
    // In the middle of the gap: above the card it lands before, or below the last.
    int y = 0;
    // The gap is the 16 pixels of the layout's spacing. For a card with its top at 100 the gap
    // covers 84 to 99, and the 2-pixel line at 91 leaves 7 free on either side.
    if (index < shown.size()) y = shown[index]->geometry().top() - 9;
    else if (!shown.isEmpty()) y = shown.last()->geometry().bottom() + 7;
    // Above the first card, whose top is 0, the sum gives -9; the maximum keeps the line visible
    // at the upper edge of the box.
    _dropLine->setGeometry(0, std::max(0, y), _cardsBox->width(), 2);
    _dropLine->show();
    _dropLine->raise();
}

void TranslationPage::endCardDrag(const QPoint& globalPos) {
    _dropLine->hide();
    if (!_dragged) return;
    ResultCard* moved = _dragged;
    _dragged = nullptr;
    // Opacity and cursor are restored by hand because a drop that changes nothing does not rebuild
    // the card.
    moved->setGraphicsEffect(nullptr);
    moved->footer()->setCursor(Qt::OpenHandCursor);
    const int oldIndex = static_cast<int>(_enabledTranslationServices.indexOf(moved->serviceId()));
    // The index is fixed now, from the place of release. By the time the queued call runs, the
    // pointer may be elsewhere.
    const int dropIndex = dropIndexAt(globalPos);
    // After the footer's own event: the card is rebuilt by the reordering.
    QMetaObject::invokeMethod(this, [this, oldIndex, dropIndex] { reorder(oldIndex, dropIndex); }, Qt::QueuedConnection);
}

// Returning true keeps the key from the field, so no line break is added to the text being
// translated. Every other key goes on to the field.
bool TranslationPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _input && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter translates; Shift+Enter breaks the line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            translate();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Builds the frame that stays for the card's whole life: an empty output area, a line, and the
// footer, which is also the handle for dragging. The output itself is put in by display(), which
// the page calls right after construction.
ResultCard::ResultCard(TranslationPage* page, const QString& id, QWidget* parent)
    : QWidget(parent), _page(page), _id(id), _outputArea(new QVBoxLayout()), _footer(new QWidget(this)),
      _copy(nullptr) {
    setObjectName(QStringLiteral("resultCard_") + id);
    auto* column = new QVBoxLayout(this);
    // The margin of 1 keeps the children off the border that paintEvent() draws.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    _outputArea->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_outputArea);
    column->addWidget(thinLine(this));
    column->addWidget(_footer);

    _footer->setObjectName(QStringLiteral("cardFooter"));
    _footer->setCursor(Qt::OpenHandCursor);
    _footer->installEventFilter(this);
    auto* footer = new QHBoxLayout(_footer);
    footer->setContentsMargins(10, 2, 4, 2);
    footer->setSpacing(8);
    auto* logo = new QLabel(_footer);
    logo->setObjectName(QStringLiteral("serviceLogo"));
    logo->setFixedSize(24, 24);
    const QPixmap picture(QStringLiteral(":/") + lookup(translationServiceLogoMap(), id));
    // The picture is scaled to device pixels and then drawn into 24 logical ones: at a ratio of 2
    // it has 48 pixels and stays sharp. A service without a picture leaves the label empty.
    if (!picture.isNull()) logo->setPixmap(picture.scaled(QSize(24, 24) * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setScaledContents(true);
    auto* title = new QLabel(_footer);
    title->setObjectName(QStringLiteral("serviceName"));
    title->setMinimumWidth(20);
    // As with the language buttons, Ignored keeps a long service name from widening the card.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _copy = glyphButton(QStringLiteral("copyButton"), QStringLiteral("content_copy"), QString(), _footer);
    followLook(this, [this, title] {
        title->setStyleSheet(QStringLiteral("font-size: 12pt; color: %1;").arg(themeColor("outline").name()));
        const QString shownName = serviceDisplayName(_id);  // a hand-edited id has its own name
        title->setText(title->fontMetrics().elidedText(shownName, Qt::ElideRight, 150));
        title->setToolTip(shownName);
        _copy->setToolTip(tr("复制"));
        // Only results and failures are labels; the gap and the placeholder fail the cast and need
        // no change. A result gets just its colour, since its text does not depend on the
        // interface language, while a failure is also worded again.
        if (auto* text = qobject_cast<QLabel*>(_shown)) {
            if (_output.kind == ServiceOutput::result) {
                text->setStyleSheet(QStringLiteral("font-size: 16px; color: %1;").arg(themeColor("onSurface").name()));
            } else if (_output.kind == ServiceOutput::failed) {
                text->setText(failureText(_output.text));
                text->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(themeColor("error").name()));
            }
        }
    });
    // The page copies from its results by service id, so the text does not pass through the label.
    connect(_copy, &QToolButton::clicked, this, [this] { _page->_copyResultFunc(_id); });
    footer->addWidget(logo);
    footer->addWidget(title, 1);
    footer->addWidget(_copy);
}

// Only the heading is translated; the reason follows on its own line as it was received.
QString ResultCard::failureText(const QString& reason) { return tr("翻译失败") + QLatin1Char('\n') + reason; }

// There is one output widget at a time. Deleting the old one also takes it out of the layout, and
// on the first call there may be none, which delete allows. Each case has to set _shown, because
// the line after the switch adds it to the layout unconditionally.
void ResultCard::display(const ServiceOutput& output) {
    delete _shown;
    _output = output;
    switch (output.kind) {
    case ServiceOutput::nothing: {
        auto* gap = new QWidget(this);
        gap->setFixedHeight(4);
        _shown = gap;
        break;
    }
    case ServiceOutput::loading: {
        auto* holder = new QWidget(this);
        auto* margin = new QVBoxLayout(holder);
        margin->setContentsMargins(12, 12, 12, 12);
        // The placeholder sits below the page's column, which is the Shimmer host, so the band of
        // light runs through all waiting cards as one.
        margin->addWidget(new LoadingSkeleton(holder));
        _shown = holder;
        break;
    }
    case ServiceOutput::result: {
        auto* text = new QLabel(output.text, this);
        text->setObjectName(QStringLiteral("resultText"));
        // Plain text is forced because a label would otherwise guess the format and could
        // interpret tags in a translation as markup.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setContentsMargins(12, 10, 12, 10);
        text->setStyleSheet(QStringLiteral("font-size: 16px; color: %1;").arg(themeColor("onSurface").name()));
        _shown = text;
        break;
    }
    case ServiceOutput::failed: {
        auto* text = new QLabel(failureText(output.text), this);
        text->setObjectName(QStringLiteral("failureText"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setContentsMargins(12, 10, 12, 10);
        text->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(themeColor("error").name()));
        _shown = text;
        break;
    }
    }
    _outputArea->addWidget(_shown);
}

// Turns mouse events on the footer into a drag in three steps: the press notes the place, a long
// enough move begins the drag, and the release ends it. Up to that distance the press remains a
// simple click and the page hears nothing of it.
bool ResultCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _footer) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        // Global coordinates are used because the list may scroll under the pointer, which would
        // shift positions measured in the footer.
        _pressAt = mouse->globalPosition().toPoint();
        _dragging = false;
        return true;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!(mouse->buttons() & Qt::LeftButton)) break;
        const QPoint at = mouse->globalPosition().toPoint();
        // The distance is the sum of both directions: with a start distance of 10, a move of 6
        // across and 4 down is enough. _dragging then stays set, so coming back near the start
        // does not end the drag.
        if (!_dragging && (at - _pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            _dragging = true;
            _page->beginCardDrag(this);
        }
        if (_dragging) _page->moveCardDrag(at);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A release without a drag is left to the default handling.
        if (mouse->button() != Qt::LeftButton || !_dragging) break;
        _dragging = false;
        // The page only queues the reordering, so this card still exists when the handler returns.
        _page->endCardDrag(mouse->globalPosition().toPoint());
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ResultCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(themeColor("outlineVariant"), 1));
    painter.setBrush(themeColor("surfaceContainerLowest"));
    // The half-pixel inset puts the 1-pixel pen on whole pixels: for a width of 100 the outline
    // runs from 0.5 to 99.5 and its stroke fills exactly 0 to 100, neither blurred nor clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

}  // namespace pagora

#include "moc_translation_page.cpp"
