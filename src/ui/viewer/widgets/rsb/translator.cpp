/*
 * Shows a busy ring while translation start-up runs, then puts a home page with a small header and
 * one body area in its place. That body holds the translation page and, while it is open, a
 * clipboard history that hides the page without destroying it. Clipboard changes go from the
 * system clipboard into the database, and an open history is rebuilt from there. Picking a row
 * sends its text back through a queued signal into the translation page's input. Whether
 * `_clipboard` is set tells the rest of the code if the history is open.
 */
#include "ui/viewer/widgets/rsb/translator.h"

#include "theme/app_theme.h"
#include "translation/controllers/translator_controller.h"
#include "translation/global.h"
#include "ui/common/glyph_button.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"
#include "ui/viewer/widgets/rsb/loading_skeleton.h"
#include "ui/viewer/widgets/rsb/service_settings_dialog.h"
#include "ui/viewer/widgets/rsb/translation_page.h"

#include <QClipboard>
#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace pagora {

using namespace translation;

ClipboardPage::ClipboardPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("clipboardPage"));
    setFocusPolicy(Qt::StrongFocus);
    try {
        _items = database().clipboardNewestFirst();
    } catch (const std::exception&) {
        // No history to show.
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // With no items the constructor ends here and `_rows` stays empty, so the event filter matches
    // nothing.
    if (_items.isEmpty()) {
        outer->addStretch(1);
        auto* icon = new QLabel(QStringLiteral("content_paste_off"), this);
        icon->setFont(iconFont(48));
        icon->setAlignment(Qt::AlignCenter);
        auto* text = new QLabel(this);
        text->setObjectName(QStringLiteral("clipboardEmpty"));
        text->setAlignment(Qt::AlignCenter);
        followLook(this, [icon, text] {
            icon->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor("outline").name()));
            text->setText(tr("剪切板为空"));
            text->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(themeColor("onSurfaceVariant").name()));
        });
        outer->addWidget(icon);
        outer->addWidget(text);
        outer->addStretch(1);
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page itself must keep the keyboard focus, or the arrow keys would scroll this area
    // instead of moving the highlight.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Made without a parent; `setWidget` below hands it to the scroll area, which then owns it.
    auto* list = new QWidget();
    followLook(this, [list] {
        // The border is there from the start, transparent until a row is highlighted, so moving
        // the highlight doesn't shift the text.
        list->setStyleSheet(QStringLiteral("QLabel { padding: 4px; border-radius: 4px; color: %1; border: 1px solid transparent; }"
                                           "QLabel[highlighted=\"true\"] { border-color: %2; }")
                                .arg(themeColor("onSurface").name(), themeColor("primary").name()));
    });
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    for (const ClipboardItem& item : std::as_const(_items)) {
        // At most ten lines of each, the rest cut.
        QStringList lines = item.text.split(QLatin1Char('\n'));
        QString shown = lines.mid(0, 10).join(QLatin1Char('\n'));
        // The mark is joined to the tenth line, so a text of 12 lines still shows ten. A text of
        // exactly ten lines gets no mark.
        if (lines.size() > 10) shown += QStringLiteral("…");
        auto* row = new QLabel(shown, list);
        row->setObjectName(QStringLiteral("clipboardItem"));
        // Otherwise QLabel guesses the format, and copied HTML would be rendered instead of shown
        // as text.
        row->setTextFormat(Qt::PlainText);
        row->setWordWrap(true);
        QFont font = row->font();
        font.setPixelSize(17);
        row->setFont(font);
        // Cutting at line breaks isn't enough, since a long line wraps into several. The 10 is 4 +
        // 4 padding and 1 + 1 border: a line spacing of 20 gives 210 pixels.
        row->setMaximumHeight(row->fontMetrics().lineSpacing() * 10 + 10);  // ten lines, padding and border
        row->setCursor(Qt::PointingHandCursor);
        row->setAttribute(Qt::WA_Hover);
        row->installEventFilter(this);
        rows->addWidget(row);
        // Rows are added in the order of `_items`, so one index serves both lists; `eventFilter`
        // relies on this.
        _rows << row;
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    outer->addWidget(scroll);
    select(0);
}

// Moves the highlight to `index`. The old row is cleared before the new one is marked, so
// selecting the current row again leaves it highlighted. An index without a row marks nothing.
void ClipboardPage::select(int index) {
    const auto mark = [this](int at, bool on) {
        QWidget* row = _rows.value(at);
        if (!row) return;
        row->setProperty("highlighted", on);
        // The style sheet selects on the `highlighted` property, and Qt doesn't re-evaluate such
        // selectors when a property changes, so the row is polished again.
        row->style()->unpolish(row);
        row->style()->polish(row);
    };
    mark(_selectedIndex, false);
    _selectedIndex = index;
    mark(index, true);
}

bool ClipboardPage::eventFilter(QObject* watched, QEvent* event) {
    const int index = static_cast<int>(_rows.indexOf(static_cast<QWidget*>(watched)));
    if (index >= 0) {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::Enter) select(index);
        if (event->type() == QEvent::MouseButtonRelease) {
            const QString text = _items[index].text;
            // Emitted before the clipboard is set, so the queued handler that closes the history
            // runs ahead of the relisting the clipboard change may queue. That relisting then
            // finds no open history and does nothing.
            emit picked(text);
            QGuiApplication::clipboard()->setText(text);  // becomes the newest record
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ClipboardPage::keyPressEvent(QKeyEvent* event) {
    // A held key moves the highlight by one row only; its repeats go to the base class.
    if (event->isAutoRepeat()) return QWidget::keyPressEvent(event);
    // The highlight stops at both ends: Up on the first row falls through to the base class, as
    // other keys do.
    if (event->key() == Qt::Key_Up && _selectedIndex > 0) select(_selectedIndex - 1);
    else if (event->key() == Qt::Key_Down && _selectedIndex < _rows.size() - 1) select(_selectedIndex + 1);
    else QWidget::keyPressEvent(event);
}

HomePage::HomePage(QWidget* parent)
    : QWidget(parent), _body(new QVBoxLayout()),
      _history(glyphButton(QStringLiteral("clipboardHistoryButton"), QStringLiteral("history"), QString(), this)) {
    setObjectName(QStringLiteral("homePage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // A small header: the panel's name, the clipboard history and the services' settings.
    auto* header = new QHBoxLayout();
    header->setContentsMargins(2, 0, 0, 0);
    auto* title = new QLabel(this);
    header->addWidget(title);
    header->addStretch(1);
    _history->setCheckable(true);
    // `toggled` fires for clicks and for `setChecked` alike, so `showClipboardPage` can be
    // re-entered from its own `setChecked` call.
    connect(_history, &QToolButton::toggled, this, &HomePage::showClipboardPage);
    QToolButton* settings = glyphButton(QStringLiteral("settingsButton"), QStringLiteral("settings"), QString(), this);
    followLook(this, [this, title, settings] {
        title->setText(tr("翻译"));
        title->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600; color: %1;").arg(themeColor("onSurface").name()));
        settings->setToolTip(tr("服务设置"));
        nameHistoryButton();
    });
    connect(settings, &QToolButton::clicked, this, &HomePage::openSettings);
    header->addWidget(_history);
    header->addWidget(settings);
    column->addLayout(header);
    column->addLayout(_body, 1);

    // Connected for as long as the home page lives, so copies are recorded while the history is
    // closed too.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &HomePage::onClipboardChanged);
    replacePage(new TranslationPage(this));
}

HomePage::~HomePage() = default;

// Null when there is no current page or it is of another type, so callers check the result.
TranslationPage* HomePage::translationPage() const { return qobject_cast<TranslationPage*>(_currentPage); }

void HomePage::replacePage(QWidget* page) {
    // Deleting a widget also takes it out of its layout, which leaves the body free for the new
    // page.
    delete _currentPage;
    _currentPage = page;
    _body->addWidget(page);
    if (_clipboard) page->hide();  // under the history until it closes
}

void HomePage::showClipboardPage(bool on) {
    if (on == static_cast<bool>(_clipboard)) return;
    // When a picked row closes the history, this flips the button and calls this method again. The
    // inner call deletes the history, and the outer one then deletes a null pointer, which relies
    // on `_clipboard` reading null once its page is gone.
    _history->setChecked(on);
    nameHistoryButton();
    if (!on) {
        delete _clipboard;
        if (_currentPage) _currentPage->show();
        return;
    }
    showHistory();
}

// The tooltip says what the next click does, so the button's checked state must be up to date
// before this is called.
void HomePage::nameHistoryButton() { _history->setToolTip(_history->isChecked() ? tr("返回翻译") : tr("剪贴板历史")); }

// Opens the history, or rebuilds it when already open. The new list is read from the database and
// starts with its first row highlighted.
void HomePage::showHistory() {
    delete _clipboard;
    _clipboard = new ClipboardPage(this);
    // Queued: the page that was clicked is still handling the click.
    connect(_clipboard, &ClipboardPage::picked, this, [this](const QString& text) {
        // Back to the page as it was, the picked text ready to be translated.
        showClipboardPage(false);
        if (TranslationPage* page = translationPage()) {
            page->input()->setPlainText(text);
            page->input()->setFocus();
        }
    }, Qt::QueuedConnection);
    if (_currentPage) _currentPage->hide();
    _body->addWidget(_clipboard);
    _clipboard->setFocus();
}

// Records copied text; a clipboard without text, such as an image, is ignored. Only the newest
// record is compared: copying A, A stores one, while A, B, A makes three `putClipboard` calls.
void HomePage::onClipboardChanged() {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    try {
        TranslationDatabase& history = database();
        // The same text twice in a row is recorded once.
        if (const std::optional<ClipboardItem> newest = history.newestClipboard(); newest && newest->text == text) return;
        history.putClipboard({0, text, QDateTime::currentDateTime()});
    } catch (const std::exception&) {
        return;  // the record cannot be stored: the change is ignored
    }
    // Listed anew once the event that copied has been handled (it may come from the list itself).
    if (_clipboard) QMetaObject::invokeMethod(this, [this] { if (_clipboard) showHistory(); }, Qt::QueuedConnection);
}

void HomePage::openSettings() {
    // The callback holds a QPointer, so running it after the home page is gone does nothing.
    ServiceSettingsDialog::openFor(this, [home = QPointer<HomePage>(this)] {
        // New services or languages: the translation page is made again.
        if (home && home->translationPage()) home->replacePage(new TranslationPage(home));
    });
}

Translator::Translator(Initialize startUp, QWidget* parent)
    : QWidget(parent), _initialize(std::move(startUp)), _layout(new QVBoxLayout(this)), _busy(new QWidget(this)) {
    setObjectName(QStringLiteral("translator"));
    _layout->setContentsMargins(0, 0, 0, 0);
    auto* centre = new QVBoxLayout(_busy);
    centre->addStretch(1);
    centre->addWidget(new BusyRing(28, _busy), 0, Qt::AlignCenter);
    centre->addStretch(1);
    _layout->addWidget(_busy);
    // Called last because a QCoro task starts at once: it runs inside the constructor up to its
    // first suspension and uses the layout and `_busy`.
    initialize();
}

QCoro::Task<> Translator::initialize() {
    const QPointer<Translator> self(this);
    try {
        // A start-up function given to the constructor replaces the default one. An exception from
        // either is caught below, so the home page still appears.
        if (_initialize) co_await _initialize();
        else co_await translation::init();
    } catch (const std::exception&) {
        // The home page is shown all the same; whatever is missing fails on its own.
    }
    // The widget may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self) co_return;
    delete _busy;
    _busy = nullptr;
    _home = new HomePage(this);
    _layout->addWidget(_home);
    // Emitted once `_home` is in the layout, so a handler finds the page in place.
    emit ready();
}

}  // namespace pagora

#include "moc_translator.cpp"
