// The right side of a reader tab: the strip and panel host, the translation panel against fake
// services on 127.0.0.1, the services' settings dialog and the secret store.

#include "interface_texts.h"
#include "platform/database/translation_database.h"
#include "platform/preferences/preferences.h"
#include "platform/secrets/secret_store.h"
#include "support/await.h"
#include "support/capture_stdout.h"
#include "support/fake_service.h"
#include "translation/controllers/translator_controller.h"
#include "translation/global.h"
#include "ui/viewer/vm/side_vm.h"
#include "ui/viewer/widgets/rsb/ai_chat_view.h"
#include "ui/viewer/widgets/rsb/loading_skeleton.h"
#include "ui/viewer/widgets/rsb/right_sidebar.h"
#include "ui/viewer/widgets/rsb/service_settings_dialog.h"
#include "ui/viewer/widgets/rsb/translation_page.h"
#include "ui/viewer/widgets/rsb/translator.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QElapsedTimer>
#include <QtTest>

using namespace pagora;
using namespace pagora::translation;

namespace {

// Every word a window shows or says: texts, titles, tooltips, hints, list items.
QStringList wordsOf(QWidget* root) {
    // `findChildren()` searches recursively but leaves out the widget it starts from, so the
    // root's window title is taken here and the root joins the list below.
    QStringList words{root->windowTitle()};
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets << root;
    for (QWidget* widget : std::as_const(widgets)) {
        words << widget->toolTip() << widget->accessibleName();
        // The tests are separate `if`s, not a chain, because a widget also gives its tooltip and
        // accessible name whatever its type. Line edits and plain text edits give their
        // placeholder, not their content, so text typed by a user is not judged as interface
        // wording. A `QTextEdit` gives its whole content.
        if (auto* label = qobject_cast<QLabel*>(widget)) words << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) words << button->text();
        if (auto* line = qobject_cast<QLineEdit*>(widget)) words << line->placeholderText();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) words << plain->placeholderText();
        if (auto* rich = qobject_cast<QTextEdit*>(widget)) words << rich->toPlainText();
        if (auto* box = qobject_cast<QGroupBox*>(widget)) words << box->title();
        // Tab titles and combo items are no label or button text of their own, so they are read
        // through the container, one index at a time.
        if (auto* tabs = qobject_cast<QTabWidget*>(widget))
            for (int i = 0; i < tabs->count(); ++i) words << tabs->tabText(i);
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i) words << combo->itemText(i);
    }
    // Unset titles, tooltips and names come back as empty strings; dropping them leaves words that
    // can be checked.
    words.removeAll(QString());
    return words;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared: `initTestCase()` once, then
// `init()` and `cleanup()` around each test. The store, the fake service and the controller are
// shared by the tests, so state carries over. `init()` resets the enabled services, the text and
// two preferences; a test that changes anything else, such as the endpoints or a canned answer,
// has to put it back itself.
class TestTranslationPanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void theStripSwitchesAndKeepsPanels();
    void translatesWithEveryServiceAndShowsFailures();
    void emptyInputChangesNothingButCopiesAgain();
    void pickersAndSwap();
    void draggingTheFirstCardToTheEnd();
    void clipboardHistoryRecordsNewTexts();
    void textSelectedWhileHiddenIsThere();
    void anOlderRequestNeverReachesTheCards();
    void eachCardFillsInAsItsServiceAnswers();
    void secretsFromTheDialogStayOutOfOutput();
    void secretStoreUsesTheKeychainWhenItAnswers();
    void theRightSideInEnglishAndInTheDark();

private:
    // Returns a panel that is shown but not yet started. The callback makes it start on the
    // fixture's store and work directory, and that start-up is a coroutine, so a caller has to
    // wait until `pageOf()` gives a page before using it. The caller owns the panel and can
    // destroy it early with `reset()`.
    std::unique_ptr<Translator> openPanel() {
        auto panel = std::make_unique<Translator>([this]() { return translation::init(store.get(), workDir()); });
        panel->resize(250, 900);
        panel->show();
        return panel;
    }
    // Gives null until start-up has created the home page, which lets
    // `QTRY_VERIFY(pageOf(*panel))` serve as the wait for a ready panel.
    static TranslationPage* pageOf(Translator& panel) {
        if (!panel.homePage()) return nullptr;
        return panel.homePage()->translationPage();
    }
    void set(const QString& key, const QStringList& value) { test::await(store->setStringList(key, value)); }
    QString workDir() const { return dir.filePath(QStringLiteral("work")); }
    // One instance for the whole process: it outlives the panels, so services, languages and text
    // set through it are seen by the next panel too.
    TranslatorController& controller() { return TranslatorController::_instance(); }

    // Members are destroyed in reverse order, so the directory has to stay declared before the
    // store whose file lies in it.
    QTemporaryDir dir;
    std::unique_ptr<Preferences> store;
    test::FakeService fake;
};

void TestTranslationPanel::initTestCase() {
    // Has to come before anything asks for a standard path. One test lets a panel start on its
    // default store, and this keeps that start-up away from the real user's files.
    QStandardPaths::setTestModeEnabled(true);
    store = std::make_unique<Preferences>(dir.filePath(QStringLiteral("preferences.json")));
    test::await(translation::init(store.get(), workDir()));
    // The history is the owner's alone.
    const QFileInfo history(QDir(workDir()).filePath(QString::fromLatin1(TranslationDatabase::fileName)));
    // The mask picks the group-read, other-read and other-write bits, and none may be set. Mode
    // 0600 leaves 0 and passes; mode 0644 leaves the two read bits and fails.
    QCOMPARE(history.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0);

    // Bing needs two answers, one for its authorisation and one for the translation. The answers
    // are fixed whatever text is sent, which is why the tests expect "你好" from Bing for each
    // input.
    fake.answer(QStringLiteral("/translate/auth"), "text/plain", "token");
    fake.answer(QStringLiteral("/translate"), "application/json", R"([{"translations":[{"text":"你好"}]}])");
    fake.answer(QStringLiteral("/v1/translator"), "application/json", R"({"target":"彩云"})");
    // The services look up their addresses in this preference, so pointing the entries at the fake
    // keeps the requests on the local machine. Bing has a second entry for its authorisation.
    const QList<std::pair<QString, QString>> endpoints{{"bing", fake.base()}, {"bingAuth", fake.base()},
                                                       {"caiyun", fake.base()}, {"google", fake.base()}};
    test::await(store->setStringMap(QStringLiteral("translationServiceEndpoints"), endpoints));
}

// Runs before each test, and after `initTestCase()` for the first one. A test that needs more than
// Bing enables it itself, before it opens a panel.
void TestTranslationPanel::init() {
    controller().setEnabledServices({QStringLiteral("bing")});
    controller().textController.setText(QString());
    // Removing the keys, instead of writing a value, brings back the behaviour of a store in which
    // the user has chosen nothing.
    test::await(store->remove(QStringLiteral("autoCopyTranslationsResult")));
    test::await(store->remove(QStringLiteral("fromLanguage")));
}

// The clipboard belongs to the application, not to a test. A "你好" left by one test would satisfy
// the next test's wait for the same text before anything had been copied.
void TestTranslationPanel::cleanup() { QApplication::clipboard()->clear(); }

void TestTranslationPanel::theStripSwitchesAndKeepsPanels() {
    SideViewModel side;
    // The panel and the strip do not know each other; they meet in the shared view model. A click
    // on the strip changes `side`, and the panel follows it.
    RSideBar panel(&side);
    RightSidebar strip(&side);
    QVERIFY(!panel.content());
    QVERIFY(panel.isHidden());
    QCOMPARE(strip.width(), RightSidebar::foldedWidth);

    // Has to exist before the first click, because the check near the end counts one printed line
    // for each click of this test.
    test::CaptureStdout console;
    QTest::mouseClick(strip.findChild<QToolButton*>(QStringLiteral("rightPanel_1")), Qt::LeftButton);
    auto* chat = qobject_cast<AiChatView*>(panel.content());
    QVERIFY(chat);
    // Another notification of the side (the left panel opening) keeps the conversation.
    chat->composer()->setPlainText(QStringLiteral("draft"));
    // The panel is compared by pointer and by its draft: a rebuilt chat view would fail the first
    // check, an emptied one the second.
    side.toggleOutline(LeftPanel::outline);
    QCOMPARE(panel.content(), chat);
    QCOMPARE(chat->composer()->toPlainText(), QStringLiteral("draft"));

    QTest::mouseClick(strip.findChild<QToolButton*>(QStringLiteral("rightPanel_0")), Qt::LeftButton);
    auto* translator = qobject_cast<Translator*>(panel.content());
    QVERIFY(translator);
    QTRY_VERIFY(translator->homePage());  // its own start-up, on the user's (test-mode) store
    // Back to the assistant, and closed and opened again: the same conversation, draft and all.
    QTest::mouseClick(strip.findChild<QToolButton*>(QStringLiteral("rightPanel_1")), Qt::LeftButton);
    // Switching hides the other panel and keeps the object alive, so the pointer taken at the
    // first click must still be the current content.
    QCOMPARE(panel.content(), chat);
    QVERIFY(chat->isVisible() && translator->isHidden());
    // A click on the button of the panel that is open closes it, and the next click on the same
    // button opens it again.
    QTest::mouseClick(strip.findChild<QToolButton*>(QStringLiteral("rightPanel_1")), Qt::LeftButton);
    QVERIFY(!panel.content());
    QTest::mouseClick(strip.findChild<QToolButton*>(QStringLiteral("rightPanel_1")), Qt::LeftButton);
    QCOMPARE(panel.content(), chat);
    QCOMPARE(chat->composer()->toPlainText(), QStringLiteral("draft"));
    QTest::mouseClick(strip.findChild<QToolButton*>(QStringLiteral("rightPanel_0")), Qt::LeftButton);
    QCOMPARE(panel.content(), translator);
    QTest::mouseClick(strip.findChild<QToolButton*>(QStringLiteral("rightPanel_0")), Qt::LeftButton);
    QVERIFY(!panel.content());
    QVERIFY(panel.isHidden());
    // The seven clicks are: chat, translator, chat, chat (closes), chat (reopens), translator,
    // translator (closes), hence 1 0 1 1 1 0 0. A closing click prints its index as well. The
    // filter keeps lines that are exactly "0" or "1", so other output does not disturb the
    // comparison.
    QCOMPARE(QString::fromUtf8(console.text()).split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^[01]$")),
             (QStringList{"1", "0", "1", "1", "1", "0", "0"}));  // one line per click
    // The translator opened above started the translation layer on another store. Starting it
    // again on the fixture's store and work directory is needed because the later tests read their
    // results from there.
    test::await(translation::init(store.get(), workDir()));
}

void TestTranslationPanel::translatesWithEveryServiceAndShowsFailures() {
    // Google's fake has no such path: it fails with 404.
    controller().setEnabledServices({QStringLiteral("bing"), QStringLiteral("google"), QStringLiteral("caiyun")});
    auto panel = openPanel();
    QTRY_VERIFY(pageOf(*panel));
    TranslationPage* page = pageOf(*panel);
    // The cards stand in the order given to the controller. The failing service is in the middle,
    // so the test also shows that its failure does not keep the service after it from answering.
    QCOMPARE(page->enabledServices(), (QStringList{"bing", "google", "caiyun"}));
    for (const QString& id : page->enabledServices()) QCOMPARE(page->output(id).kind, ServiceOutput::nothing);

    // Typed key by key, not set in one call, so that the path from the keyboard through the field
    // to the controller is covered.
    QTest::keyClicks(page->input(), QStringLiteral("hello"));
    QCOMPARE(controller().textController.text(), QStringLiteral("hello"));  // the field edits the controller's text
    QTest::keyClick(page->input(), Qt::Key_Return);  // Enter translates
    // The loading state lasts only until the fake answers. The check has to follow the Enter key
    // directly, and the skeleton is looked up right after it; a longer wait in between could miss
    // both.
    QTRY_COMPARE(page->output(QStringLiteral("bing")).kind, ServiceOutput::loading);
    QVERIFY(page->card(QStringLiteral("caiyun"))->findChild<LoadingSkeleton*>());
    QTRY_COMPARE(page->output(QStringLiteral("bing")).kind, ServiceOutput::result);
    QCOMPARE(page->output(QStringLiteral("bing")).text, QStringLiteral("你好"));
    QCOMPARE(page->output(QStringLiteral("caiyun")).text, QStringLiteral("彩云"));
    QCOMPARE(page->output(QStringLiteral("google")).kind, ServiceOutput::failed);
    auto* failure = page->card(QStringLiteral("google"))->findChild<QLabel*>(QStringLiteral("failureText"));
    QVERIFY(failure);
    // The card puts its own prefix before the reason reported for the service, so both parts are
    // checked. The last argument prints the actual text when the check fails.
    QVERIFY2(failure->text().startsWith(QStringLiteral("翻译失败")) && failure->text().contains("HTTP 404"), qPrintable(failure->text()));
    QCOMPARE(page->input()->toPlainText(), QStringLiteral("hello"));

    // A card's copy button puts its result on the clipboard.
    QTest::mouseClick(page->card(QStringLiteral("caiyun"))->copyButton(), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("彩云"));
}

void TestTranslationPanel::emptyInputChangesNothingButCopiesAgain() {
    // Set before the panel is opened; `init()` removes it again, so the next tests run without
    // automatic copying.
    test::await(store->setBool(QStringLiteral("autoCopyTranslationsResult"), true));
    auto panel = openPanel();
    QTRY_VERIFY(pageOf(*panel));
    TranslationPage* page = pageOf(*panel);
    auto* go = page->findChild<QPushButton*>(QStringLiteral("translateButton"));

    // Started from the page, the first card's result is copied when it is in.
    page->input()->setPlainText(QStringLiteral("hello"));
    QTest::mouseClick(go, Qt::LeftButton);
    // The copy happens when the answer arrives, not at the click, so this has to wait. Bing is the
    // one enabled service here, which makes its card the first.
    QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("你好"));

    // Without this different text the clipboard would still hold the first copy, and the later
    // wait for "你好" would pass even if nothing were copied again.
    QApplication::clipboard()->setText(QStringLiteral("other"));
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("clearButton")), Qt::LeftButton);
    QVERIFY(page->input()->toPlainText().isEmpty());
    QTest::mouseClick(go, Qt::LeftButton);
    // Compared without waiting: a request would have put the card into its loading state at once,
    // so a result here shows that empty input started none.
    QCOMPARE(page->output(QStringLiteral("bing")).kind, ServiceOutput::result);  // no placeholder
    QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("你好"));    // the last result again

    // Paste replaces the whole input and translates nothing.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("pasteButton")), Qt::LeftButton);
    // The text arrives after the click has returned, so the check waits. The field was empty
    // before, which means the comparison can pass only through the paste.
    QTRY_COMPARE(page->input()->toPlainText(), QStringLiteral("pasted"));
    QCOMPARE(page->output(QStringLiteral("bing")).kind, ServiceOutput::result);
}

void TestTranslationPanel::pickersAndSwap() {
    auto panel = openPanel();
    QTRY_VERIFY(pageOf(*panel));
    TranslationPage* page = pageOf(*panel);
    // `init()` removed the stored source language, so the page falls back to automatic detection
    // as source and Chinese as target.
    QCOMPARE(page->fromLanguage(), QStringLiteral("自动"));
    QCOMPARE(page->toLanguage(), QStringLiteral("中文"));
    page->_swapLanguageFunc();  // nothing to swap with "自动"
    QCOMPARE(page->fromLanguage(), QStringLiteral("自动"));

    // The source picker's menu opens below it: "自动", then the languages.
    auto* source = page->findChild<SelectedTextButton*>(QStringLiteral("sourcePicker"));
    QTest::mouseClick(source, Qt::LeftButton);
    QMenu* menu = nullptr;
    // The assignment inside the condition is meant: `QTRY_VERIFY` evaluates it again until a popup
    // is open, and `menu` then holds that popup for the lines below.
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    // Eleven entries are the automatic one plus ten languages. The automatic entry is at index 0,
    // so index 2, used below, is the second language.
    QCOMPARE(menu->actions().size(), 11);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("自动"));
    // The menu's top left corner is the point just under the button's bottom left corner, in
    // screen coordinates.
    QCOMPARE(menu->pos(), source->mapToGlobal(QPoint(0, source->height())));
    menu->actions().at(2)->trigger();  // "英语"
    // `trigger()` runs the action but does not close the menu the way a real click would, so the
    // popup has to be closed by hand.
    menu->close();
    QCOMPARE(page->fromLanguage(), QStringLiteral("英语"));
    QCOMPARE(controller().fromLanguage, QStringLiteral("英语"));

    // Before the click the pair is English to Chinese, so afterwards it must be Chinese to
    // English, in the page, in the controller and on the picker's label.
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("swapButton")), Qt::LeftButton);
    QCOMPARE(page->fromLanguage(), QStringLiteral("中文"));
    QCOMPARE(page->toLanguage(), QStringLiteral("英语"));
    QCOMPARE(controller().toLanguage, QStringLiteral("英语"));
    QCOMPARE(page->findChild<SelectedTextButton*>(QStringLiteral("targetPicker"))->text(), QStringLiteral("英语"));
    QVERIFY(!store->containsKey(QStringLiteral("fromLanguage")));  // the picks are not saved
}

void TestTranslationPanel::draggingTheFirstCardToTheEnd() {
    controller().setEnabledServices({QStringLiteral("bing"), QStringLiteral("caiyun"), QStringLiteral("google")});
    auto panel = openPanel();
    QTRY_VERIFY(pageOf(*panel));
    TranslationPage* page = pageOf(*panel);
    // The drag below works with positions on the screen, so it must wait until the last card is
    // really laid out and visible.
    QTRY_VERIFY(page->card(QStringLiteral("google"))->isVisible());
    QWidget* footer = page->card(QStringLiteral("bing"))->footer();
    const QWidget* last = page->card(QStringLiteral("google"));
    // All events go to the footer where the press began, as Qt itself does while a button is held.
    // The local position is computed from the global one and so lies outside the footer once the
    // pointer is over another card.
    auto send = [&](QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons) {
        QMouseEvent event(type, footer->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(footer, &event);
    };
    const QPoint start = footer->mapToGlobal(QPoint(40, footer->height() / 2));
    const QPoint end = last->mapToGlobal(QPoint(40, last->height() - 2));  // below the last card's middle
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(0, 20), Qt::LeftButton);
    send(QEvent::MouseMove, end, Qt::LeftButton);
    // Checked before the release, because the line marks the drop position while the drag is still
    // going on.
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("dropLine"))->isVisible());
    // No button is passed as held, since a release event reports the buttons that remain down
    // after it.
    send(QEvent::MouseButtonRelease, end, Qt::NoButton);
    // Bing leaves index 0 and lands behind Google: bing, caiyun, google becomes caiyun, google,
    // bing. The new order has to reach the page, the controller and the stored preference; the
    // last is written asynchronously, so it is waited for.
    QTRY_COMPARE(page->enabledServices(), (QStringList{"caiyun", "google", "bing"}));
    QCOMPARE(controller().enabledServices(), (QStringList{"caiyun", "google", "bing"}));
    QTRY_COMPARE(store->getStringList(QStringLiteral("enabledTranslationServices")).value_or(QStringList()),
                 (QStringList{"caiyun", "google", "bing"}));

    // The index rule both ways.
    page->reorder(2, 0);
    QCOMPARE(page->enabledServices(), (QStringList{"bing", "caiyun", "google"}));
    // The target index counts positions in the list before the card is taken out. Here bing at 0
    // goes in front of old position 2, which was google, and ends at index 1: caiyun, bing,
    // google. Moving up needs no such shift: `reorder(2, 0)` above put bing at exactly index 0.
    page->reorder(0, 2);
    QCOMPARE(page->enabledServices(), (QStringList{"caiyun", "bing", "google"}));
    // The next panel shows the cards in that order.
    panel.reset();
    // The old panel is destroyed first, so the order can come only from what the controller and
    // the store kept, not from a page still alive.
    panel = openPanel();
    QTRY_VERIFY(pageOf(*panel));
    QCOMPARE(pageOf(*panel)->enabledServices(), (QStringList{"caiyun", "bing", "google"}));
}

void TestTranslationPanel::clipboardHistoryRecordsNewTexts() {
    auto panel = openPanel();
    QTRY_VERIFY(panel->homePage());
    // The database is shared by the tests in this class and may hold earlier copies, so the check
    // is on growth, not on a total.
    const qsizetype before = database().clipboardNewestFirst().size();
    QClipboard* clipboard = QApplication::clipboard();
    // A text equal to the newest entry is not recorded again, but an older one is. A, A, B, A
    // therefore adds A, B and A: three entries for four copies.
    for (const char* text : {"A", "A", "B", "A"}) clipboard->setText(QString::fromLatin1(text));
    QTRY_COMPARE(database().clipboardNewestFirst().size(), before + 3);
    QCOMPARE(database().newestClipboard()->text, QStringLiteral("A"));

    // The history, reached from the header, lists them newest first and follows new copies; the
    // translation page is found as it was left when the history closes.
    HomePage* home = panel->homePage();
    TranslationPage* page = home->translationPage();
    page->input()->setPlainText(QStringLiteral("kept"));
    const QString target = page->toLanguage();
    QToolButton* historyButton = home->findChild<QToolButton*>(QStringLiteral("clipboardHistoryButton"));
    QTest::mouseClick(historyButton, Qt::LeftButton);
    QVERIFY(qobject_cast<ClipboardPage*>(home->currentPage()));
    QTest::mouseClick(historyButton, Qt::LeftButton);
    // The same pointer as before: the history covers the translation page for a while and does not
    // replace it, so its input and languages survive.
    QCOMPARE(home->currentPage(), page);
    QCOMPARE(page->input()->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(page->toLanguage(), target);
    QTest::mouseClick(historyButton, Qt::LeftButton);
    auto* history = qobject_cast<ClipboardPage*>(home->currentPage());
    QVERIFY(history);
    QCOMPARE(history->items().first().text, QStringLiteral("A"));
    QCOMPARE(history->selectedIndex(), 0);
    // The selection stops at the first item and does not wrap round to the last.
    QTest::keyClick(history, Qt::Key_Up);
    QCOMPARE(history->selectedIndex(), 0);
    QTest::keyClick(history, Qt::Key_Down);
    QCOMPARE(history->selectedIndex(), 1);
    clipboard->setText(QStringLiteral("C"));  // a new copy while it is shown: listed at once
    // A new copy swaps in another history page object. The old `history` pointer must not be used
    // after this, so the wait compares it by address and the next line fetches the new page.
    QTRY_VERIFY(qobject_cast<ClipboardPage*>(home->currentPage()) != history);
    history = qobject_cast<ClipboardPage*>(home->currentPage());
    QCOMPARE(history->items().first().text, QStringLiteral("C"));
    // A click on an item copies it again and puts it into the translation page's input.
    QCOMPARE(history->items().at(2).text, QStringLiteral("B"));
    QTest::mouseClick(history->itemWidget(2), Qt::LeftButton);
    // The clipboard is set during the click itself, while the return to the translation page comes
    // a little later and is waited for.
    QCOMPARE(clipboard->text(), QStringLiteral("B"));
    QTRY_COMPARE(home->currentPage(), page);
    QCOMPARE(page->input()->toPlainText(), QStringLiteral("B"));
    // The history was closed through an item, not through its button, so the button's checked
    // state has to be brought in line separately.
    QVERIFY(!historyButton->isChecked());
}

void TestTranslationPanel::textSelectedWhileHiddenIsThere() {
    // No panel exists yet: the controller keeps the text, and the page opened next takes it from
    // there. `init()` emptied that text before, so it cannot come from an earlier test.
    test::await(controller().setSelectedTextFromPdfReader(QStringLiteral("from the book")));
    auto panel = openPanel();
    QTRY_VERIFY(pageOf(*panel));
    QCOMPARE(pageOf(*panel)->input()->toPlainText(), QStringLiteral("from the book"));
    // While the panel is shown, a selection fills the field and the cards follow.
    controller().setSelectedTextFromPdfReader(QStringLiteral("more"));
    QCOMPARE(pageOf(*panel)->input()->toPlainText(), QStringLiteral("more"));
    QTRY_COMPARE(pageOf(*panel)->output(QStringLiteral("bing")).kind, ServiceOutput::result);
}

void TestTranslationPanel::anOlderRequestNeverReachesTheCards() {
    test::FakeProxy slow(R"([[["旧"]]])", 400);  // Google, for the first text only
    // Google's requests go to the slow server while Bing's stay with the quick fake, so the first
    // request is still open when the second one starts.
    test::await(store->setStringMap(QStringLiteral("translationServiceEndpoints"),
                                    {{"bing", fake.base()}, {"bingAuth", fake.base()}, {"google", "http://" + slow.address()}}));
    test::await(store->setBool(QStringLiteral("autoCopyTranslationsResult"), true));
    // Google is made the service whose result is copied. A late answer from the old request could
    // thus show itself in two places, the card and the clipboard, and both are checked.
    test::await(store->setString(QStringLiteral("autoCopyTranslationsService"), QStringLiteral("google")));
    controller().setEnabledServices({QStringLiteral("google"), QStringLiteral("bing")});
    auto panel = openPanel();
    QTRY_VERIFY(pageOf(*panel));
    TranslationPage* page = pageOf(*panel);
    page->input()->setPlainText(QStringLiteral("old"));
    page->translate();
    // The user changes the services' order and asks again before Google has answered.
    page->reorder(0, 2);
    // The second request leaves Google out, so no newer Google answer can cover up a stale one: if
    // "旧" reached the card, it would still be there at the check.
    controller().setEnabledServices({QStringLiteral("bing")});
    page->input()->setPlainText(QStringLiteral("new"));
    page->translate();
    // A plain wait is needed, since the test is about something that must not happen and there is
    // no state to wait for.
    QTest::qWait(800);  // the old request is over by now
    QCOMPARE(page->output(QStringLiteral("bing")).text, QStringLiteral("你好"));
    QVERIFY(page->output(QStringLiteral("google")).text != QStringLiteral("旧"));
    QVERIFY(QApplication::clipboard()->text() != QStringLiteral("旧"));
    // `init()` does not reset the copy service or the endpoints, so they are put back here for the
    // tests that follow.
    test::await(store->remove(QStringLiteral("autoCopyTranslationsService")));
    test::await(store->setStringMap(QStringLiteral("translationServiceEndpoints"),
                                    {{"bing", fake.base()}, {"bingAuth", fake.base()}, {"caiyun", fake.base()},
                                     {"google", fake.base()}}));
}

void TestTranslationPanel::eachCardFillsInAsItsServiceAnswers() {
    test::SilentServer hanging;  // Google never answers
    test::await(store->setStringMap(QStringLiteral("translationServiceEndpoints"),
                                    {{"bing", fake.base()}, {"bingAuth", fake.base()}, {"google", hanging.base()}}));
    // Google stands first, ahead of Bing. If the cards were filled in order, or together once the
    // last answer was in, Bing's card would have to wait for the server that stays silent.
    controller().setEnabledServices({QStringLiteral("google"), QStringLiteral("bing")});
    auto panel = openPanel();
    QTRY_VERIFY(pageOf(*panel));
    TranslationPage* page = pageOf(*panel);
    page->input()->setPlainText(QStringLiteral("hello"));
    QElapsedTimer clock;
    clock.start();
    page->translate();
    // Bing's card is filled while Google's still waits, long before Google's time-out.
    QTRY_COMPARE_WITH_TIMEOUT(page->output(QStringLiteral("bing")).kind, ServiceOutput::result, 3000);
    // Bounds the whole time since just before `translate()`, including any time the call itself
    // took, which the wait above does not count.
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(page->output(QStringLiteral("bing")).text, QStringLiteral("你好"));
    // Still loading, not failed: this shows that Google's request was really open when Bing's
    // result appeared.
    QCOMPARE(page->output(QStringLiteral("google")).kind, ServiceOutput::loading);
    // Destroys the panel while a request is still unanswered, and does so before the endpoints are
    // changed and the silent server goes away.
    panel.reset();
    test::await(store->setStringMap(QStringLiteral("translationServiceEndpoints"),
                                    {{"bing", fake.base()}, {"bingAuth", fake.base()}, {"caiyun", fake.base()},
                                     {"google", fake.base()}}));
}

void TestTranslationPanel::secretsFromTheDialogStayOutOfOutput() {
    const QString token = QStringLiteral("tok-SECRET-4242");
    const QString key = QStringLiteral("sk-SECRET-4343");
    // Takes the place of the good answer set in `initTestCase()`; the last line of this test puts
    // that one back.
    fake.answer(QStringLiteral("/v1/translator"), "application/json", R"({"message":"Invalid token"})", 401);
    // Both streams are captured, because Qt's own messages normally go to standard error. The
    // captures start before the dialog exists, so they cover saving, translating and the chat
    // request.
    test::CaptureStdout console;
    test::CaptureStdout errors(STDERR_FILENO);
    {
        // The program's own store; tests have no session bus, so no keychain answers and the
        // owner-only preferences file keeps the secrets.
        SecretStore& secrets = SecretStore::instance();
        ServiceSettingsDialog dialog(*store, secrets, ServiceSettingsDialog::translationTab);
        QCOMPARE(dialog.field(QStringLiteral("caiyunToken"))->echoMode(), QLineEdit::Password);
        dialog.field(QStringLiteral("caiyunToken"))->setText(token);
        dialog.field(QStringLiteral("chatApiKey"))->setText(key);
        // Ticking the box is what enables the service on saving. `init()` left Bing alone enabled,
        // so the list expected below is bing, caiyun.
        dialog.serviceBox(QStringLiteral("caiyun"))->setChecked(true);
        // Kept in a variable instead of being awaited inside `QVERIFY`, so that the dialog's own
        // error text can be logged before the check ends the test.
        const bool saved = test::await(dialog.save());
        if (!saved) qWarning() << dialog.errorLabel()->text();
        QVERIFY(saved);
        QCOMPARE(secrets.value(QStringLiteral("caiyunToken")), token);
    }
    // With no keychain answering, the value has to be in the preferences file, and the permission
    // check after it makes sure that group and others cannot read that file.
    QCOMPARE(store->getString(QStringLiteral("caiyunToken")), token);
    QCOMPARE(QFileInfo(store->filePath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    QCOMPARE(controller().enabledServices(), (QStringList{"bing", "caiyun"}));

    // The service refuses the token: the card says so, without the token.
    auto panel = openPanel();
    QTRY_VERIFY(pageOf(*panel));
    TranslationPage* page = pageOf(*panel);
    page->input()->setPlainText(QStringLiteral("hello"));
    page->translate();
    QTRY_COMPARE(page->output(QStringLiteral("caiyun")).kind, ServiceOutput::failed);
    QVERIFY(!page->output(QStringLiteral("caiyun")).text.contains(token));
    // The fake keeps the requests of earlier tests too. The loop overwrites `sent` at each match,
    // so it ends with the header of the latest request to this path.
    QByteArray sent;
    for (const auto& request : std::as_const(fake.requests))
        if (request.path == QLatin1String("/v1/translator")) sent = request.header("x-authorization");
    // Without this check the test would also pass if the token had never left the program, and its
    // absence from card and output would prove nothing.
    QCOMPARE(sent, ("token " + token).toUtf8());  // it was sent

    // A chat request with the key, refused too.
    AiChatView chat(QStringLiteral("user123"), QStringLiteral("ai_assistant"), [this, key]() -> QCoro::Task<chat::ChatSettings> {
        chat::ChatSettings settings;
        settings.baseAddress = fake.base();
        settings.apiKey = key;
        co_return settings;
    });
    chat._handleSendMessage(QStringLiteral("question"));
    // Three messages are the greeting the view starts with, the question, and the reply that
    // reports the failure, which is why index 2 is searched for the key.
    QTRY_COMPARE(chat.messages().size(), 3);
    QVERIFY(!chat.messages()[2].text.contains(key));

    // Read at the very end, when both refused requests have been handled, so that anything they
    // logged is included.
    const QByteArray printed = console.text() + errors.text();
    QVERIFY(!printed.contains(token.toUtf8()));
    QVERIFY(!printed.contains(key.toUtf8()));
    fake.answer(QStringLiteral("/v1/translator"), "application/json", R"({"target":"彩云"})");
}

void TestTranslationPanel::secretStoreUsesTheKeychainWhenItAnswers() {
    QMap<QString, QString> keychain;
    bool answers = true;
    // The functions are, in order, read, write and remove. They hold `keychain` and `answers` by
    // reference, so changing the flag later affects stores already built, and both variables must
    // outlive them.
    SecretStore::Keychain fakeKeychain{
        [&](QString name) -> QCoro::Task<std::pair<bool, std::optional<QString>>> {
            if (!answers) co_return std::pair<bool, std::optional<QString>>{false, std::nullopt};
            // Answering without an entry, `{true, nullopt}`, is kept apart from not answering,
            // `{false, nullopt}`. In the first case the keychain stays in use, though it has no
            // such value.
            if (!keychain.contains(name)) co_return std::pair<bool, std::optional<QString>>{true, std::nullopt};
            co_return std::pair<bool, std::optional<QString>>{true, keychain.value(name)};
        },
        [&](QString name, QString value) -> QCoro::Task<bool> {
            if (answers) keychain.insert(name, value);
            co_return answers;
        },
        [&](QString name) -> QCoro::Task<bool> {
            if (answers) keychain.remove(name);
            co_return answers;
        },
    };
    // Separate preferences keep this test's keys out of the store that the other tests share.
    QTemporaryDir own;
    Preferences preferences(own.filePath(QStringLiteral("p.json")));
    test::await(preferences.ready());
    test::await(preferences.setString(QStringLiteral("youdaoAppKey"), QStringLiteral("from-file")));

    SecretStore secrets(fakeKeychain);
    test::await(secrets.load(preferences));
    QCOMPARE(secrets.value(QStringLiteral("youdaoAppKey")), QStringLiteral("from-file"));  // the keychain had none
    // Stored while the keychain answers: there, and no longer in the file.
    QVERIFY(test::await(secrets.store(preferences, QStringLiteral("youdaoAppKey"), QStringLiteral("in-keychain"))));
    QCOMPARE(keychain.value(QStringLiteral("youdaoAppKey")), QStringLiteral("in-keychain"));
    QVERIFY(!preferences.containsKey(QStringLiteral("youdaoAppKey")));
    // A fresh store has nothing in memory and the file no longer holds the key, so the value it
    // loads can have come only from the keychain.
    SecretStore reread(fakeKeychain);
    test::await(reread.load(preferences));
    QCOMPARE(reread.value(QStringLiteral("youdaoAppKey")), QStringLiteral("in-keychain"));

    // A keychain that stops answering: the file keeps the next value.
    answers = false;
    // Storing still reports success when the keychain does not answer, because the value has been
    // kept in the file.
    QVERIFY(test::await(secrets.store(preferences, QStringLiteral("caiyunToken"), QStringLiteral("t"))));
    QCOMPARE(preferences.getString(QStringLiteral("caiyunToken")), QStringLiteral("t"));
    // One unanswered write is enough for the store to report that it no longer uses the keychain.
    QVERIFY(!secrets.usesKeychain());
    // An empty value clears it.
    QVERIFY(test::await(secrets.store(preferences, QStringLiteral("caiyunToken"), QString())));
    QVERIFY(!preferences.containsKey(QStringLiteral("caiyunToken")));
}

void TestTranslationPanel::theRightSideInEnglishAndInTheDark() {
    controller().setEnabledServices({QStringLiteral("bing"), QStringLiteral("google")});
    auto panel = openPanel();
    QTRY_VERIFY(pageOf(*panel));
    TranslationPage* page = pageOf(*panel);
    page->input()->setPlainText(QStringLiteral("hello"));
    page->translate();
    // One failed and one successful card are wanted on screen before the language changes, so that
    // both kinds are covered by the search for Chinese words below.
    QTRY_COMPARE(page->output(QStringLiteral("google")).kind, ServiceOutput::failed);
    QTRY_COMPARE(page->output(QStringLiteral("bing")).kind, ServiceOutput::result);
    const QString translated = page->output(QStringLiteral("bing")).text;  // the service's words, never translated
    AiChatView chat(QStringLiteral("user123"), QStringLiteral("ai_assistant"),
                    []() -> QCoro::Task<chat::ChatSettings> { co_return chat::ChatSettings(); });
    chat.resize(250, 700);
    chat.show();
    chat._handleSendMessage(QStringLiteral("hello"));  // no service yet: the panel says so
    QTRY_VERIFY(chat.findChild<QPushButton*>(QStringLiteral("openChatSettings")));
    // Built while the interface is still Chinese and never shown, so its texts have to change in
    // place.
    ServiceSettingsDialog dialog(*store, SecretStore::instance(), ServiceSettingsDialog::translationTab);

    // Declared before the look is changed. A failed check leaves the function early, past the
    // lines that switch back, but this object still goes out of scope then.
    test::RestoreLook restore;
    applyInterfaceLanguage(InterfaceLanguage::english);
    applyTheme(AppTheme::darkTheme());
    // Everything already open speaks English at once, menus opened afterwards too.
    // (A failure's reason was written by the service layer when it came, and stays as it came.)
    const QString failed = page->output(QStringLiteral("google")).text;
    // Two texts may stay Chinese: the translation itself, and the failure line, whose reason was
    // fixed earlier. `failureText()` is called after the switch, so the prefix it is compared with
    // is the English one.
    for (QWidget* root : {static_cast<QWidget*>(panel.get()), static_cast<QWidget*>(&chat), static_cast<QWidget*>(&dialog)})
        for (const QString& words : wordsOf(root))
            QVERIFY2(!test::hasChinese(words) || words == translated || words == ResultCard::failureText(failed), qPrintable(words));
    QCOMPARE(page->findChild<QPushButton*>(QStringLiteral("translateButton"))->text(), QStringLiteral("Translate"));
    // The greeting was added before the switch, so messages already in the conversation change
    // language as well.
    QCOMPARE(chat.messages().first().text, QStringLiteral("Hello! I'm the AI assistant. How can I help you?"));
    QTest::mouseClick(page->findChild<SelectedTextButton*>(QStringLiteral("targetPicker")), Qt::LeftButton);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    for (const QAction* language : menu->actions()) QVERIFY2(!test::hasChinese(language->text()), qPrintable(language->text()));
    menu->close();
    // The picker shows an English name, but the page goes on working with the Chinese one, which
    // serves as the language's key.
    QCOMPARE(page->toLanguage(), QStringLiteral("中文"));  // the value kept is the stored name

    // Dark surfaces under light text: the cards, the chat and its bubbles.
    const auto background = [](QWidget* widget) { return qGray(widget->grab().toImage().pixel(4, widget->height() / 2)); };
    ResultCard* card = page->card(QStringLiteral("bing"));
    // `value(0)` gives null for an empty list, where `first()` must not be called, so a missing
    // bubble ends in the check below instead of a crash.
    auto* bubble = chat.findChildren<BubbleText*>(QStringLiteral("assistantBubble")).value(0);
    QVERIFY(bubble);
    // (A window may hear of the new palette a moment after the widgets in it.)
    for (QWidget* surface : {static_cast<QWidget*>(card), static_cast<QWidget*>(&chat), static_cast<QWidget*>(bubble)})
        QTRY_VERIFY2(background(surface) < 60, surface->metaObject()->className());
    // The text colours are read from the palette, as a pixel could fall beside a letter. Above 150
    // of 255 for the text against below 60 for the surface keeps the two well apart.
    QTRY_VERIFY(card->findChild<QLabel*>(QStringLiteral("resultText"))->palette().color(QPalette::WindowText).lightness() > 150);
    QTRY_VERIFY(bubble->palette().color(QPalette::Text).lightness() > 150);

    // And back, as they were.
    applyInterfaceLanguage(InterfaceLanguage::chinese);
    applyTheme(AppTheme::lightTheme());
    QCOMPARE(page->findChild<QPushButton*>(QStringLiteral("translateButton"))->text(), QStringLiteral("翻译"));
    // Looked up again after the switch, so the check holds whether the card has changed its label
    // or made a new one.
    const QLabel* failure = page->card(QStringLiteral("google"))->findChild<QLabel*>(QStringLiteral("failureText"));
    QVERIFY(failure->text().startsWith(QStringLiteral("翻译失败")));
    QCOMPARE(chat.messages().last().text, AiChatView::serviceMissingText);
    QTRY_VERIFY(background(card) > 230);
}

// Provides `main()` with the `QApplication` that the widgets and the clipboard need. The moc
// output is included after it because the `Q_OBJECT` class is defined in a source file, not in a
// header.
QTEST_MAIN(TestTranslationPanel)
#include "test_translation_panel.moc"
