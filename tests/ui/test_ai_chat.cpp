// The AI chat panel against a fake chat service on 127.0.0.1.

#include "interface_texts.h"
#include "support/capture_stdout.h"
#include "support/await.h"
#include "support/fake_service.h"
#include "theme/app_theme.h"
#include "support/pdf_builder.h"
#include "ui/viewer/widgets/rsb/ai_chat_view.h"
#include "ui/viewer/widgets/rsb/book_chat.h"
#include "ui/viewer/widgets/rsb/service_settings_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QClipboard>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <nlohmann/json.hpp>
#include <QtTest>

using namespace pagora;

class TestAiChat : public QObject {
    Q_OBJECT
private slots:
    void startsWithTheGreeting();
    void sendsWhatWasTypedAndShowsTheReply();
    void failuresBecomeAMessage_data();
    void failuresBecomeAMessage();
    void aPanelClosedMeanwhileTakesNothing();
    void anUnansweredRequestCanBeStopped();
    void noServiceSetUpIsSaidPlainly();
    void bubblesAndComposerFitTheirText();
    void aConversationHasTurnsAndStartsAfresh();
    void repliesGrowAsTheyStreamIn();
    void repliesFollowTheLanguageAndTheTheme();
    void answersFromTheBookCiteTheirPages();
    void questionsAboutABookAreScopedCarriedAndKept();
    void passagesGetVectorsInTheBackground();
    void aQuestionInTheOtherLanguageIsSearchedTranslated();
    // Last on purpose: its book's indexing is stopped at the end with reports still queued,
    // which the application must drop on exit without hanging.
    void anAnswerWhileIndexingSaysWhichPagesItUsed();
};

namespace {

const QString path = QStringLiteral("/v1/chat/completions");

AiChatView::SettingsSource at(const QString& base) {
    return [base]() -> QCoro::Task<chat::ChatSettings> {
        chat::ChatSettings settings;
        settings.baseAddress = base;
        settings.apiKey = QStringLiteral("sk-test");
        co_return settings;
    };
}

// A book of five short facts, a page each, with its assistant's view of it, indexed.
struct FactBook {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("facts.pdf"));
    std::unique_ptr<BookChat> chat;

    FactBook() {
        test::writeFile(path, test::textPages({"Penguins live in the southern hemisphere and cannot fly.",
                                               "The lighthouse keeper trimmed the wick of the lamp every evening.",
                                               "Sourdough bread rises slowly because of wild yeast cultures.",
                                               "Volcanic ash can ground aircraft for several days.",
                                               "Glaciers carve valleys shaped like the letter U as they move downhill."}));
        chat = std::make_unique<BookChat>(path, nullptr, dir.filePath(QStringLiteral("index")),
                                          dir.filePath(QStringLiteral("conversations.sqlite")));
    }
    bool indexed() {
        if (chat->indexer().state() == chat::BookIndexer::State::ready) return true;
        QSignalSpy ready(&chat->indexer(), &chat::BookIndexer::ready);
        return ready.wait(10000);
    }
};

// The system message and the turns of a request's body.
QString systemOf(const QByteArray& body) {
    return QString::fromStdString(nlohmann::json::parse(body.toStdString())["messages"][0]["content"].get<std::string>());
}
QStringList turnsOf(const QByteArray& body) {
    QStringList turns;
    const nlohmann::json messages = nlohmann::json::parse(body.toStdString())["messages"];
    for (size_t i = 1; i < messages.size(); ++i) turns << QString::fromStdString(messages[i]["content"].get<std::string>());
    return turns;
}
QList<int> citedIn(const QString& system) {
    QList<int> pages;
    static const QRegularExpression line(QStringLiteral("^\\[第 (\\d+) 页\\]$"), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(system); it.hasNext();) pages << it.next().captured(1).toInt();
    return pages;
}

QByteArray replyWith(const QByteArray& content) {
    return R"({"object":"chat.completion","created":1,"model":"m","choices":[{"message":{"role":"assistant")" + content +
           "}}]}";
}

}  // namespace

void TestAiChat::startsWithTheGreeting() {
    const QDateTime before = QDateTime::currentDateTime();
    AiChatView view(QStringLiteral("user123"), QStringLiteral("ai_assistant"), at(QString()));
    QCOMPARE(view.messages().size(), 1);
    const ChatMessage& greeting = view.messages().first();
    QCOMPARE(greeting.authorId, QStringLiteral("ai_assistant"));
    QCOMPARE(greeting.text, QStringLiteral("您好！我是AI助手，有什么可以帮您的吗？"));
    QCOMPARE(greeting.type, QStringLiteral("text"));
    QCOMPARE(greeting.id.size(), 36);
    QVERIFY(qAbs(greeting.createdAt.secsTo(before) - 300) <= 1);
    QVERIFY(!view.isLoading());
    QVERIFY(!view.attachmentButton()->isEnabled());
    QCOMPARE(view._resolveUser(QStringLiteral("user123")).name, QStringLiteral("用户"));
    QCOMPARE(view._resolveUser(QStringLiteral("ai_assistant")).name, QStringLiteral("AI助手"));
}

void TestAiChat::sendsWhatWasTypedAndShowsTheReply() {
    test::FakeService service;
    service.answer(path, "application/json", replyWith(R"(,"content":"你好")"));
    AiChatView view(QStringLiteral("user123"), QStringLiteral("ai_assistant"), at(service.base() + QStringLiteral("/v1")));
    view.show();

    // Only white space: nothing is sent, the field is cleared.
    view.composer()->setPlainText(QStringLiteral("  \n "));
    QTest::mouseClick(view.sendButton(), Qt::LeftButton);
    QCOMPARE(view.messages().size(), 1);
    QVERIFY(!view.isLoading());
    QVERIFY(view.composer()->toPlainText().isEmpty());

    // Enter breaks the line; Shift+Enter sends, spaces and all.
    QTest::keyClicks(view.composer(), QStringLiteral(" hi"));
    QTest::keyClick(view.composer(), Qt::Key_Return);
    QTest::keyClicks(view.composer(), QStringLiteral("there "));
    QCOMPARE(view.messages().size(), 1);
    test::CaptureStdout console;
    QTest::keyClick(view.composer(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(view.messages().size(), 2);
    QCOMPARE(view.messages()[1].text, QStringLiteral(" hi\nthere "));
    QCOMPARE(view.messages()[1].authorId, QStringLiteral("user123"));
    QVERIFY(view.isLoading());
    QVERIFY(view.thinkingStrip()->isVisible());
    QVERIFY(view.composer()->toPlainText().isEmpty());

    QTRY_COMPARE(view.messages().size(), 3);
    QCOMPARE(view.messages()[2].text, QStringLiteral("你好"));
    QCOMPARE(view.messages()[2].authorId, QStringLiteral("ai_assistant"));
    QVERIFY(!view.isLoading());
    QVERIFY(!view.thinkingStrip()->isVisible());
    QVERIFY(QString::fromUtf8(console.text()).contains(QStringLiteral("AI回复：你好")));
    // One turn only: the system prompt and this text.
    QCOMPARE(service.requests.size(), 1);
    QVERIFY(service.requests.first().body.contains(R"("content":" hi\nthere "})"));
    QVERIFY(!service.requests.first().body.contains("您好！"));
    // Bubbles: the user's on the right in royal blue, the assistant's on the left in grey.
    const QList<BubbleText*> users = view.findChildren<BubbleText*>(QStringLiteral("userBubble"));
    QCOMPARE(users.size(), 1);
    QVERIFY(users.first()->styleSheet().contains(QStringLiteral("#4169E1")));
    QCOMPARE(view.findChildren<BubbleText*>(QStringLiteral("assistantBubble")).size(), 2);

    // A reply without content: an empty bubble.
    service.answer(path, "application/json", replyWith(""));
    view._handleSendMessage(QStringLiteral("again"));
    QTRY_COMPARE(view.messages().size(), 5);
    QCOMPARE(view.messages()[4].text, QString());
}

void TestAiChat::failuresBecomeAMessage_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("words");
    QTest::newRow("a lasting 503, after the retries") << 503 << QStringLiteral("503");
    QTest::newRow("a refused key") << 401 << QStringLiteral("401");
}

void TestAiChat::failuresBecomeAMessage() {
    QFETCH(int, status);
    QFETCH(QString, words);
    test::FakeService service;
    service.answer(path, "application/json", R"({"error":"no"})", status ? status : 200);
    AiChatView view(QStringLiteral("user123"), QStringLiteral("ai_assistant"),
                    at(status ? service.base() + QStringLiteral("/v1") : QString()), chat::RetryPolicy{3, 1, 1.5});
    view._handleSendMessage(QStringLiteral("question"));
    QTRY_COMPARE(view.messages().size(), 3);
    const QString shown = view.messages()[2].text;
    QVERIFY2(shown.startsWith(QStringLiteral("抱歉，发生错误：")) && shown.contains(words), qPrintable(shown));
    QVERIFY(!shown.contains(QStringLiteral("sk-test")));
    QCOMPARE(view.messages()[1].text, QStringLiteral("question"));  // the failed message stays
    QVERIFY(!view.isLoading());
    if (status == 503) QCOMPARE(service.requests.size(), 16);
}

void TestAiChat::aPanelClosedMeanwhileTakesNothing() {
    // A service that takes the request and never answers, until it goes away.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    auto view = std::make_unique<AiChatView>(QStringLiteral("user123"), QStringLiteral("ai_assistant"),
                                             at(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())));
    view->_handleSendMessage(QStringLiteral("hello"));
    QTRY_VERIFY(silent.hasPendingConnections());
    QTcpSocket* connection = silent.nextPendingConnection();
    QVERIFY(view->isLoading());
    QSignalSpy hungUp(connection, &QTcpSocket::disconnected);
    view.reset();  // the panel goes while the request is out
    QVERIFY(hungUp.wait());  // and its request is stopped: no one is left to show the answer
    connection->close();
    QTest::qWait(50);      // nothing may be touched now: the test just must not crash
}

void TestAiChat::anUnansweredRequestCanBeStopped() {
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    AiChatView view(QStringLiteral("user123"), QStringLiteral("ai_assistant"),
                    at(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())));
    view.show();
    QVERIFY(!view.stopButton()->isVisible());
    // Two quick sends: both questions are shown, both requests go out.
    view._handleSendMessage(QStringLiteral("one"));
    view._handleSendMessage(QStringLiteral("two"));
    QCOMPARE(view.messages().size(), 3);
    QTRY_VERIFY(silent.hasPendingConnections());
    QVERIFY(view.stopButton()->isVisible());

    QTest::mouseClick(view.stopButton(), Qt::LeftButton);
    QVERIFY(!view.isLoading());
    QVERIFY(!view.thinkingStrip()->isVisible());
    QTest::qWait(100);  // the aborted requests end: neither leaves an error behind
    QCOMPARE(view.messages().size(), 4);
    QCOMPARE(view.messages().last().text, AiChatView::stoppedMark);  // the conversation says so

    // The next question goes out as usual.
    view._handleSendMessage(QStringLiteral("three"));
    QCOMPARE(view.messages().size(), 5);
    QVERIFY(view.isLoading());
    QVERIFY(view.stopButton()->isVisible());
}

void TestAiChat::noServiceSetUpIsSaidPlainly() {
    qApp->setPalette(AppTheme::lightTheme().palette());  // as the program starts
    AiChatView view(QStringLiteral("user123"), QStringLiteral("ai_assistant"), at(QString()));
    view.show();
    view._handleSendMessage(QStringLiteral("hello"));
    QTRY_COMPARE(view.messages().size(), 3);
    QCOMPARE(view.messages().last().text, AiChatView::serviceMissingText);
    QVERIFY(!view.isLoading());
    for (const ChatMessage& message : view.messages()) QVERIFY(!message.text.contains(QStringLiteral("协议")));
    // Its button opens the service settings on the chat service's page.
    auto* open = view.findChild<QPushButton*>(QStringLiteral("openChatSettings"));
    QVERIFY(open);
    open->click();
    ServiceSettingsDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = view.findChild<ServiceSettingsDialog*>()));
    // A hint in its fields is drawn lighter than what is typed there.
    const QLineEdit* address = dialog->field(QStringLiteral("chatBaseAddress"));
    QVERIFY(address);
    QVERIFY(address->palette().color(QPalette::PlaceholderText).lightness() -
                address->palette().color(QPalette::Text).lightness() > 80);
    dialog->close();
}

void TestAiChat::bubblesAndComposerFitTheirText() {
    AiChatView view(QStringLiteral("user123"), QStringLiteral("ai_assistant"), at(QString()));
    view.resize(250, 600);
    view.show();
    // A long address with no break in it wraps inside its bubble instead of being cut off.
    const QString address = QStringLiteral("https://example.org/") + QString(200, QLatin1Char('a'));
    view._handleSendMessage(address);
    BubbleText* bubble = view.findChildren<BubbleText*>(QStringLiteral("userBubble")).value(0);
    QVERIFY(bubble);
    QVERIFY(bubble->width() <= 220);
    QTRY_VERIFY(bubble->isVisible());
    QTRY_VERIFY(bubble->document()->size().width() <= bubble->viewport()->width() + 1);
    QVERIFY(bubble->document()->size().height() <= bubble->viewport()->height() + 1);
    QVERIFY(bubble->document()->size().height() > 3 * bubble->fontMetrics().lineSpacing());  // wrapped over lines
    // The composer grows to three lines before it scrolls.
    QPlainTextEdit* composer = view.composer();
    const int oneLine = composer->height();
    for (int lines = 2; lines <= 3; ++lines) {
        composer->setPlainText(QStringList(lines, QStringLiteral("line")).join(QLatin1Char('\n')));
        QTRY_VERIFY(composer->height() > oneLine);
        QCOMPARE(composer->verticalScrollBar()->maximum(), 0);
    }
    const int three = composer->height();
    composer->setPlainText(QStringList(6, QStringLiteral("line")).join(QLatin1Char('\n')));
    QCOMPARE(composer->height(), three);
    QTRY_VERIFY(composer->verticalScrollBar()->maximum() > 0);
}

void TestAiChat::aConversationHasTurnsAndStartsAfresh() {
    test::FakeService service;
    const QString reply = QStringLiteral("# 标题\n\n- 一\n- 二\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n```cpp\nint x = 1 < 2;\n```\n");
    service.answer(path, "application/json", replyWith(",\"content\":" + QByteArray::fromStdString(nlohmann::json(reply.toStdString()).dump())));
    AiChatView view(QStringLiteral("user123"), QStringLiteral("ai_assistant"), at(service.base() + QStringLiteral("/v1")));
    view.show();
    view._handleSendMessage(QStringLiteral("first question"));
    QTRY_COMPARE(view.messages().size(), 3);
    view._handleSendMessage(QStringLiteral("second question"));
    QTRY_COMPARE(view.messages().size(), 5);
    // The second request carries the first question and its answer, in order, before the new one.
    const auto messagesOf = [](const QByteArray& body) { return nlohmann::json::parse(body.toStdString())["messages"]; };
    const nlohmann::json second = messagesOf(service.requests.at(1).body);
    QCOMPARE(second.size(), size_t(4));
    QCOMPARE(QString::fromStdString(second[1]["content"].get<std::string>()), QStringLiteral("first question"));
    QCOMPARE(QString::fromStdString(second[2]["role"].get<std::string>()), QStringLiteral("assistant"));
    QCOMPARE(QString::fromStdString(second[2]["content"].get<std::string>()), reply);
    QCOMPARE(QString::fromStdString(second[3]["content"].get<std::string>()), QStringLiteral("second question"));

    // The reply is rendered as Markdown: a heading, a list and a table, not the signs themselves.
    BubbleText* bubble = view.findChildren<BubbleText*>(QStringLiteral("assistantBubble")).last();
    QVERIFY(!bubble->toPlainText().contains(QLatin1Char('#')) && !bubble->toPlainText().contains(QLatin1Char('|')));
    bool table = false;
    for (QTextBlock block = bubble->document()->begin(); block.isValid(); block = block.next())
        table = table || QTextCursor(block).currentTable();
    QVERIFY(table);
    // A code block has a link that copies its text, as it was written.
    QCOMPARE(bubble->codeBlocks(), QStringList{QStringLiteral("int x = 1 < 2;")});
    QVERIFY(bubble->toPlainText().contains(QStringLiteral("复制代码")));
    emit bubble->anchorClicked(QUrl(QStringLiteral("copy-code:0")));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("int x = 1 < 2;"));
    // Its copy button copies the reply as it was written.
    QList<QToolButton*> copies = view.findChildren<QToolButton*>(QStringLiteral("copyReply"));
    QCOMPARE(copies.size(), 2);  // one per reply; the greeting has none
    copies.last()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), reply);

    // A new conversation: the greeting again, and the next request carries no earlier turns.
    view.findChild<QToolButton*>(QStringLiteral("newConversation"))->click();
    QCOMPARE(view.messages().size(), 1);
    QTRY_COMPARE(view.findChildren<BubbleText*>().size(), 1);
    view._handleSendMessage(QStringLiteral("anew"));
    QTRY_COMPARE(view.messages().size(), 3);
    QCOMPARE(messagesOf(service.requests.last().body).size(), size_t(2));
}

void TestAiChat::repliesGrowAsTheyStreamIn() {
    test::StreamingChat service({QStringLiteral("第一段，"), QStringLiteral("第二段，"), QStringLiteral("完。")}, 250);
    AiChatView view(QStringLiteral("user123"), QStringLiteral("ai_assistant"), at(service.base()));
    view.show();
    view._handleSendMessage(QStringLiteral("tell me"));
    // The reply's bubble comes with its first words and grows in place.
    const QString whole = QStringLiteral("第一段，第二段，完。");
    QTRY_COMPARE(view.messages().size(), 3);
    const QString first = view.messages().last().text;
    QVERIFY2(first.size() < whole.size() && whole.startsWith(first), qPrintable(first));
    QTRY_COMPARE(view.messages().last().text, whole);
    QTRY_VERIFY(!view.isLoading());
    QCOMPARE(view.messages().size(), 3);
    BubbleText* bubble = view.findChildren<BubbleText*>(QStringLiteral("assistantBubble")).last();
    QCOMPARE(bubble->toPlainText(), QStringLiteral("第一段，第二段，完。"));

    // Stopped in the middle: what came stays, and the conversation says it was stopped.
    view._handleSendMessage(QStringLiteral("again"));
    QTRY_COMPARE(view.messages().size(), 5);
    view.stop();
    QCOMPARE(view.messages().last().text, AiChatView::stoppedMark);
    const QString kept = view.messages().at(4).text;
    QVERIFY(!kept.isEmpty() && whole.startsWith(kept));
    QTest::qWait(600);  // the rest would have come by now: it is not shown
    QCOMPARE(view.messages().at(4).text, kept);
    QCOMPARE(view.messages().size(), 6);

    // Broken off by the service: what came stays, and the break is told.
    test::StreamingChat broken({QStringLiteral("半"), QStringLiteral("句")}, 30, true);
    AiChatView cut(QStringLiteral("user123"), QStringLiteral("ai_assistant"), at(broken.base()));
    cut._handleSendMessage(QStringLiteral("q"));
    QTRY_COMPARE(cut.messages().size(), 4);
    QCOMPARE(cut.messages().at(2).text, QStringLiteral("半句"));
    QCOMPARE(cut.messages().at(3).text, AiChatView::streamCutText);
    QVERIFY(!cut.isLoading());
}

void TestAiChat::repliesFollowTheLanguageAndTheTheme() {
    test::FakeService service;
    const QString reply = QStringLiteral("代码：\n\n```\nint x = 1;\n```\n");
    service.answer(path, "application/json", replyWith(",\"content\":" + QByteArray::fromStdString(nlohmann::json(reply.toStdString()).dump())));
    AiChatView view(QStringLiteral("user123"), QStringLiteral("ai_assistant"), at(service.base() + QStringLiteral("/v1")));
    view.show();
    view._handleSendMessage(QStringLiteral("question"));
    QTRY_COMPARE(view.messages().size(), 3);
    BubbleText* bubble = view.findChildren<BubbleText*>(QStringLiteral("assistantBubble")).last();
    const auto codeFill = [bubble] {
        for (QTextBlock block = bubble->document()->begin(); block.isValid(); block = block.next())
            if (const QTextTable* table = QTextCursor(block).currentTable()) return table->format().background().color();
        return QColor();
    };
    QVERIFY(codeFill().lightness() > 200);

    test::RestoreLook restore;
    applyInterfaceLanguage(InterfaceLanguage::english);
    applyTheme(AppTheme::darkTheme());
    // The reply's own words stay; its link and its code block are made again in the new look.
    QCOMPARE(view.messages().last().text, reply);
    QVERIFY(bubble->toPlainText().contains(QStringLiteral("代码")));
    QVERIFY(bubble->toPlainText().contains(QStringLiteral("Copy code")));
    QVERIFY(!bubble->toPlainText().contains(QStringLiteral("复制代码")));
    QTRY_VERIFY(codeFill().isValid() && codeFill().lightness() < 60);  // a window may hear of a new palette a moment later
    emit bubble->anchorClicked(QUrl(QStringLiteral("copy-code:0")));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("int x = 1;"));
    // The panel's own words change with the language; the user's never do.
    QCOMPARE(view.messages().first().text, QStringLiteral("Hello! I'm the AI assistant. How can I help you?"));
    QCOMPARE(view.messages().at(1).text, QStringLiteral("question"));
    view._handleSendMessage(QStringLiteral("more"));
    view.stop();
    QCOMPARE(view.messages().last().text, QStringLiteral("Stopped"));
    applyInterfaceLanguage(InterfaceLanguage::chinese);
    QCOMPARE(view.messages().last().text, AiChatView::stoppedMark);
    QVERIFY(bubble->toPlainText().contains(QStringLiteral("复制代码")));
}


void TestAiChat::answersFromTheBookCiteTheirPages() {
    FactBook book;
    QVERIFY(book.indexed());
    test::StreamingChat service({QStringLiteral("Wild yeast works slowly "), QStringLiteral("[第 3 页]"), QStringLiteral(".")}, 30);
    AiChatView view(QStringLiteral("user123"), QStringLiteral("ai_assistant"), at(service.base()));
    view.setBook(book.chat.get());
    view.show();
    QVERIFY(view.scopeBox()->isVisible());
    view._handleSendMessage(QStringLiteral("Why does sourdough bread rise so slowly?"));
    QTRY_VERIFY(!view.isLoading());
    QCOMPARE(service.bodies.size(), 1);
    // The passage that answers goes first, under its page's line, after the instructions.
    const QString system = systemOf(service.bodies.first());
    QVERIFY(system.startsWith(chat::bookInstructions()));
    QCOMPARE(citedIn(system).value(0), 3);
    QVERIFY(system.contains(QStringLiteral("[第 3 页]\nSourdough bread rises slowly because of wild yeast cultures.")));
    QCOMPARE(turnsOf(service.bodies.first()), QStringList{QStringLiteral("Why does sourdough bread rise so slowly?")});
    // Once per book, the user is told what leaves the machine and where to.
    const auto notices = [&view] {
        return std::count_if(view.messages().cbegin(), view.messages().cend(),
                             [](const ChatMessage& message) { return message.text.startsWith(QStringLiteral("提问时")); });
    };
    QCOMPARE(notices(), 1);
    QVERIFY(std::any_of(view.messages().cbegin(), view.messages().cend(), [&service](const ChatMessage& message) {
        return message.text.contains(service.base());
    }));

    // The streamed answer's citation is a link to the page and the passage's range on it.
    QCOMPARE(view.messages().last().text, QStringLiteral("Wild yeast works slowly [第 3 页]."));
    BubbleText* answer = view.findChildren<BubbleText*>(QStringLiteral("assistantBubble")).last();
    static const QRegularExpression href(QStringLiteral("href=\"(pagora-cite:[^\"]+)\""));
    const QRegularExpressionMatch link = href.match(answer->toHtml());
    QVERIFY2(link.hasMatch(), qPrintable(answer->toHtml()));
    QVERIFY(answer->toPlainText().contains(QStringLiteral("[第 3 页]")));
    QSignalSpy opened(book.chat.get(), &BookChat::citationOpened);
    // Clicked where it shows.
    QTextCursor cited = answer->document()->find(QStringLiteral("第 3 页"));
    QVERIFY(!cited.isNull());
    cited.setPosition(cited.selectionStart() + 1);
    const QPoint on = answer->cursorRect(cited).center() + QPoint(3, 0);
    QTest::mouseClick(answer->viewport(), Qt::LeftButton, Qt::NoModifier, on);
    QTRY_COMPARE(opened.size(), 1);
    const auto target = opened.first().first().value<chat::CitationTarget>();
    QCOMPARE(target.page, 3);
    QCOMPARE(target.start, 0);
    QCOMPARE(target.end, QStringLiteral("Sourdough bread rises slowly because of wild yeast cultures.").size());

    // A second question: no second notice.
    view._handleSendMessage(QStringLiteral("And the lighthouse?"));
    QTRY_COMPARE(service.bodies.size(), 2);
    QTRY_VERIFY(!view.isLoading());
    QCOMPARE(notices(), 1);
}

void TestAiChat::anAnswerWhileIndexingSaysWhichPagesItUsed() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    QVERIFY(test::writeFile(path, test::manyPages(3000)));
    BookChat book(path, nullptr, dir.filePath(QStringLiteral("index")), dir.filePath(QStringLiteral("conversations.sqlite")));
    test::StreamingChat service({QStringLiteral("It is there [第 2 页].")}, 0);
    AiChatView view(QStringLiteral("user123"), QStringLiteral("ai_assistant"), at(service.base()));
    QSignalSpy progressed(&book.indexer(), &chat::BookIndexer::progressed);
    view.setBook(&book);
    view.show();
    QVERIFY(progressed.wait(10000));
    view._handleSendMessage(QStringLiteral("What does page 2 say?"));
    QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
    QCOMPARE(service.bodies.size(), 1);
    // The model is told, and so is the reader, whatever the model writes.
    QVERIFY(systemOf(service.bodies.first()).contains(QStringLiteral("还在建立索引")));
    QCOMPARE(view.messages().at(view.messages().size() - 2).text, QStringLiteral("It is there [第 2 页]."));
    static const QRegularExpression said(QStringLiteral("^这本书还在建立索引：这个回答只依据已处理的 (\\d+) / 3000 页。$"));
    const QRegularExpressionMatch match = said.match(view.messages().last().text);
    QVERIFY2(match.hasMatch(), qPrintable(view.messages().last().text));
    QVERIFY(match.captured(1).toInt() > 0 && match.captured(1).toInt() < 3000);
}

void TestAiChat::questionsAboutABookAreScopedCarriedAndKept() {
    FactBook book;
    QVERIFY(book.indexed());
    test::StreamingChat service({QStringLiteral("From the pages given "), QStringLiteral("[第 4 页]")}, 10);
    AiChatView view(QStringLiteral("user123"), QStringLiteral("ai_assistant"), at(service.base()));
    view.setBook(book.chat.get());

    // Pages 4–5 only: the penguins on page 1 are not sent, however well they match.
    view.scopeBox()->setCurrentIndex(static_cast<int>(AiChatView::ScopeChoice::pages));
    view.rangeField()->setText(QStringLiteral("4-5"));
    view._handleSendMessage(QStringLiteral("Where do penguins live, and what grounds aircraft?"));
    QTRY_VERIFY(!view.isLoading());
    QCOMPARE(citedIn(systemOf(service.bodies.last())), QList<int>{4});

    // A malformed range is said, and nothing is sent.
    view.rangeField()->setText(QStringLiteral("9-"));
    view._handleSendMessage(QStringLiteral("anything"));
    QCOMPARE(service.bodies.size(), 1);
    QVERIFY(view.messages().last().text.contains(QStringLiteral("9")));

    // The whole book again; the earlier turns go with the next question.
    view.scopeBox()->setCurrentIndex(static_cast<int>(AiChatView::ScopeChoice::wholeBook));
    view._handleSendMessage(QStringLiteral("Tell me about glaciers."));
    QTRY_VERIFY(!view.isLoading());
    QCOMPARE(service.bodies.size(), 2);
    QCOMPARE(turnsOf(service.bodies.last()),
             (QStringList{QStringLiteral("Where do penguins live, and what grounds aircraft?"),
                          QStringLiteral("From the pages given [第 4 页]"), QStringLiteral("Tell me about glaciers.")}));
    QCOMPARE(citedIn(systemOf(service.bodies.last())).value(0), 5);

    // "问AI" on a selection: quoted, and the question is about it alone.
    book.chat->askAbout(QStringLiteral("wild yeast cultures"), 3);
    QCOMPARE(view.scopeBox()->currentIndex(), static_cast<int>(AiChatView::ScopeChoice::selection));
    view._handleSendMessage(QStringLiteral("What are these?"));
    QTRY_VERIFY(!view.isLoading());
    QCOMPARE(service.bodies.size(), 3);
    QVERIFY(systemOf(service.bodies.last()).contains(QStringLiteral("[第 3 页]\nwild yeast cultures\n")));
    QCOMPARE(citedIn(systemOf(service.bodies.last())), QList<int>{3});

    // The conversation was kept: another panel on the book lists it and shows it again.
    const qint64 kept = view.conversationId();
    QVERIFY(kept != 0);
    AiChatView later(QStringLiteral("user123"), QStringLiteral("ai_assistant"), at(service.base()));
    later.setBook(book.chat.get());
    const QList<StoredConversation> listed = book.chat->store()->conversations(book.path);
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().title, QStringLiteral("Where do penguins live, and what grounds aircraft?").left(40));
    later.loadConversation(kept);
    QCOMPARE(later.conversation().size(), 6);
    QCOMPARE(later.messages().size(), 7);  // the greeting and six turns
    QCOMPARE(later.messages().at(2).text, QStringLiteral("From the pages given [第 4 页]"));
    // Deleted, it is gone from the list, and the panel starts afresh.
    later.deleteConversation();
    QVERIFY(book.chat->store()->conversations(book.path).isEmpty());
    QCOMPARE(later.conversationId(), 0);
    QCOMPARE(later.messages().size(), 1);
}

void TestAiChat::passagesGetVectorsInTheBackground() {
    FactBook book;
    QVERIFY(book.indexed());
    // An embedding service of a toy model: one meaning for birds, one for bread, a little of neither.
    QHttpServer server;
    int requests = 0;
    server.route(QStringLiteral("/embeddings"), [&requests](const QHttpServerRequest& request) {
        ++requests;
        const nlohmann::json asked = nlohmann::json::parse(request.body().toStdString());
        nlohmann::json data = nlohmann::json::array();
        int index = 0;
        for (const auto& input : asked["input"]) {
            const QString text = QString::fromStdString(input.get<std::string>()).toLower();
            const bool birds = text.contains(QStringLiteral("penguin")) || text.contains(QStringLiteral("bird"));
            const bool bread = text.contains(QStringLiteral("bread")) || text.contains(QStringLiteral("loaf"));
            data.push_back({{"index", index++}, {"embedding", {birds ? 1.0 : 0.0, bread ? 1.0 : 0.0, 0.1}}});
        }
        return QHttpServerResponse(QByteArray("application/json"), QByteArray::fromStdString(nlohmann::json{{"data", data}}.dump()));
    });
    const quint16 port = server.listen(QHostAddress::LocalHost);
    chat::ChatSettings settings;
    settings.baseAddress = QStringLiteral("http://127.0.0.1:%1").arg(port);
    settings.embeddings = true;
    settings.embeddingModel = QStringLiteral("toy");
    QSignalSpy changed(book.chat.get(), &BookChat::embeddingChanged);
    book.chat->startEmbedding(settings);
    QVERIFY(book.chat->isEmbedding());
    QTRY_VERIFY(!book.chat->isEmbedding());
    QVERIFY(book.chat->embeddingError().isEmpty());
    QCOMPARE(book.chat->embedded(), std::make_pair(5, 5));
    QCOMPARE(requests, 1);  // five passages: one batch

    // A question sharing no word with its page finds it by meaning.
    const std::optional<chat::QuestionVector> similar = test::await(book.chat->questionVector(QStringLiteral("Which birds are flightless?")));
    QVERIFY(similar);
    const QList<Passage> found = test::await(book.chat->findPassages(QStringLiteral("Which birds are flightless?"), {}, {}, {}, similar));
    QVERIFY(!found.isEmpty());
    QCOMPARE(found.first().page, 1);

    // A service without embeddings: said, and the ranking stays with words.
    test::FakeService none;
    none.answer(QStringLiteral("/embeddings"), "application/json", R"({"error":"no such endpoint"})", 404);
    FactBook other;
    QVERIFY(other.indexed());
    settings.baseAddress = none.base();
    other.chat->startEmbedding(settings);
    QTRY_VERIFY(!other.chat->isEmbedding());
    QVERIFY(other.chat->embeddingError().contains(QStringLiteral("404")));
    QVERIFY(!test::await(other.chat->questionVector(QStringLiteral("birds"))));
}

void TestAiChat::aQuestionInTheOtherLanguageIsSearchedTranslated() {
    FactBook book;
    QVERIFY(book.indexed());
    // The model translates the Chinese question (and answers the same text, which does no harm).
    test::FakeService service;
    service.answer(path, "application/json", replyWith(R"(,"content":"Why does sourdough bread rise so slowly?")"));
    AiChatView view(QStringLiteral("user123"), QStringLiteral("ai_assistant"), at(service.base() + QStringLiteral("/v1")));
    view.setBook(book.chat.get());
    view._handleSendMessage(QStringLiteral("为什么酸面包发得这么慢？"));
    QTRY_VERIFY(!view.isLoading());
    QCOMPARE(service.requests.size(), 2);
    QCOMPARE(systemOf(service.requests[0].body), chat::searchTranslationPrompt(false));
    QCOMPARE(turnsOf(service.requests[0].body), QStringList{QStringLiteral("为什么酸面包发得这么慢？")});
    // The English book's page is found through the translation; the question goes as asked.
    QCOMPARE(citedIn(systemOf(service.requests[1].body)).value(0), 3);
    QCOMPARE(turnsOf(service.requests[1].body), QStringList{QStringLiteral("为什么酸面包发得这么慢？")});

    // A question in the book's own language is not translated.
    view._handleSendMessage(QStringLiteral("Why does sourdough rise?"));
    QTRY_COMPARE(service.requests.size(), 3);
    QTRY_VERIFY(!view.isLoading());
    QVERIFY(systemOf(service.requests[2].body).startsWith(chat::bookInstructions()));
}

QTEST_MAIN(TestAiChat)
#include "test_ai_chat.moc"
