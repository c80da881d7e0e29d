/*
 * Answers one question about one book and hands back a process exit status. The command parses its
 * arguments, then blocks on a coroutine that brings the book's index up to date, opens it, narrows
 * the search to the asked pages, picks passages and sends them with the question to the chat
 * service. The steps depend on that order: page ranges are measured against the finished index,
 * and passages gain their vectors before the search ranks them. The answer and its cited pages go
 * to standard output while progress and errors go to standard error, so a redirected answer stays
 * free of them.
 */
#include "app/ask_command.h"

#include "app/launch.h"

#include "chat/book_embeddings.h"
#include "chat/book_indexer.h"
#include "chat/book_question.h"
#include "chat/chat_settings.h"
#include "platform/database/book_index.h"
#include "platform/pdf/pdf_tools.h"
#include "platform/preferences/app_settings.h"
#include "ui/common/look.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>

#include <unistd.h>

namespace pagora {

namespace {

// Left unscoped so that the values convert to the int that the coroutine and the command return.
enum Exit { answered = 0, failed = 1, usage = 2 };

// The context here must match the one in the QT_TRANSLATE_NOOP marks, or the lookup finds no
// translation and the Chinese source text is shown.
QString said(const char* text) { return QCoreApplication::translate("pagora::AskCommand", text); }

void askError(const QString& message) {
    std::fprintf(stderr, "pagora ask: %s\n", message.toUtf8().constData());
}

QString usageText() {
    return QStringLiteral("pagora ask BOOK.pdf \"QUESTION\" [--scope pages:RANGES]\n") +
           said(QT_TRANSLATE_NOOP("pagora::AskCommand",
                                  "用设置中的对话服务回答关于这本书的问题：先找到书中相关的段落，再把问题和段落发给服务。\n"
                                  "回答逐步输出，最后列出引用的页码。\n"
                                  "  --scope pages:RANGES  只在这些页中查找，例如 pages:1-20,35\n")) ;
}

struct AskArguments {
    QString book;
    QString question;
    QString ranges;  // empty: the whole book
};

// Accepts the option before, between or after the two positional arguments. Each failure writes a
// message through `error`, which must not be null, and returns nothing.
std::optional<AskArguments> parse(const QStringList& arguments, QString* error) {
    AskArguments parsed;
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--scope") || argument.startsWith(QLatin1String("--scope="))) {
            // Everything after the first '=': "--scope=pages:1-3" gives "pages:1-3". The bare form
            // has no '=' and takes its value from the next argument below.
            QString value = argument.section(QLatin1Char('='), 1);
            if (argument == QLatin1String("--scope")) {
                if (i + 1 >= arguments.size()) {
                    *error = said(QT_TRANSLATE_NOOP("pagora::AskCommand", "--scope 后面缺少范围"));
                    return std::nullopt;
                }
                // Advancing the index uses up the value, so the loop does not count it as a
                // positional argument as well.
                value = arguments[++i];
            }
            if (value == QLatin1String("book")) continue;
            if (!value.startsWith(QLatin1String("pages:"))) {
                *error = said(QT_TRANSLATE_NOOP("pagora::AskCommand", "--scope 只接受 book 或 pages:页码范围"));
                return std::nullopt;
            }
            // Skips the six characters of "pages:", so "pages:1-20,35" leaves "1-20,35". The
            // syntax is checked later, in ask, because that needs the book's page count.
            parsed.ranges = value.mid(6);
        } else if (argument.startsWith(QLatin1String("--")) && argument.size() > 2) {
            *error = said(QT_TRANSLATE_NOOP("pagora::AskCommand", "不认识的选项：%1")).arg(argument);
            return std::nullopt;
        } else {
            // A lone "--" and words with a single dash also land here and count as positional.
            positional << argument;
        }
    }
    // The question has to be quoted: BOOK.pdf What is this gives four positional arguments and is
    // refused.
    if (positional.size() != 2 || positional[1].trimmed().isEmpty()) {
        *error = said(QT_TRANSLATE_NOOP("pagora::AskCommand", "需要一本书和一个问题"));
        return std::nullopt;
    }
    parsed.book = QFileInfo(positional[0]).absoluteFilePath();
    parsed.question = positional[1];
    return parsed;
}

// The arguments are taken by value so that they live in the coroutine's frame across each
// suspension. Returns one of the Exit values.
QCoro::Task<int> ask(AskArguments arguments) {
    const chat::ChatSettings settings = co_await chat::settingsFromPreferences();
    // Checked before indexing, so a missing address is reported without first working through the
    // whole book.
    if (settings.baseAddress.trimmed().isEmpty()) {
        askError(said(QT_TRANSLATE_NOOP("pagora::AskCommand",
                                          "还没有设置对话服务：请在 Pagora 的服务设置中填写对话服务的地址。")));
        co_return failed;
    }

    // The index, brought up to date; the count of pages goes to a terminal as it grows.
    const QString indexPath = chat::BookIndexer::indexPathFor(arguments.book);
    // Progress redraws one line with a carriage return, which would only clutter a log file, so it
    // is printed just when standard error is a terminal.
    const bool terminal = isatty(fileno(stderr));
    QString error;
    const bool indexed = chat::indexBook(
        arguments.book, indexPath, nullptr,
        [terminal](int done, int total) {
            if (terminal)
                std::fprintf(stderr, "\r%s", said(QT_TRANSLATE_NOOP("pagora::AskCommand", "已处理 %1 / %2 页"))
                                                   .arg(done).arg(total).toUtf8().constData());
        },
        [](const chat::DamagedPage& page) {
            std::fprintf(stderr, "\n%s\n", said(QT_TRANSLATE_NOOP("pagora::AskCommand", "第 %1 页无法读取，已跳过：%2"))
                                             .arg(page.page).arg(page.why).toUtf8().constData());
        },
        &error);
    // Returns to the first column and erases the line, so the next message does not run into
    // leftover progress text.
    if (terminal) std::fputs("\r\033[K", stderr);
    if (!indexed) {
        askError(error);
        co_return failed;
    }
    std::unique_ptr<BookIndex> index = BookIndex::open(indexPath, &error);
    if (!index) {
        askError(error);
        co_return failed;
    }

    chat::AskScope scope;
    if (!arguments.ranges.isEmpty()) {
        const QList<int> indexed = index->pages();
        // The last page in the index stands for the book's length, and an empty index gives 0.
        const int pageCount = indexed.isEmpty() ? 0 : indexed.last();
        const pdf::tools::RangeParse parsed = pdf::tools::parseRanges(arguments.ranges, pageCount);
        // A refusal brings its own message; a range that parses but names no page has none, so the
        // text below fills in.
        if (parsed.error != pdf::tools::ToolError::none || parsed.pages.isEmpty()) {
            askError(parsed.message.isEmpty() ? said(QT_TRANSLATE_NOOP("pagora::AskCommand", "页码范围是空的")) : parsed.message);
            // A bad range counts as a usage error, like a bad option, although it is only found
            // after indexing.
            co_return usage;
        }
        scope.kind = chat::AskScope::Kind::pages;
        scope.pages = chat::spansOf(parsed.pages);
    }

    const auto client = std::make_shared<chat::ChatClient>(settings);
    try {
        // A question in the other language than the book's is searched in the book's language too.
        QStringList alsoSearch;
        // Fewer than three sampled passages are too little to judge the book's language by, so the
        // question is then searched only as typed.
        if (const QStringList sample = index->sample(40); sample.size() >= 3) {
            QCoro::Task<std::optional<QString>> translating =
                chat::questionInBookLanguage(client, arguments.question, chat::isMostlyChinese(sample));
            if (const std::optional<QString> translated = co_await translating) alsoSearch << *translated;
        }
        // With embeddings on, passages without a vector get one first; a service without
        // embeddings leaves the ranking to BM25.
        std::optional<chat::QuestionVector> similar;
        if (settings.embeddings) {
            try {
                QCoro::Task<int> embedding = chat::embedPassages(indexPath, client, settings.embeddingModel, {},
                    [terminal](int withVector, int all) {
                        if (terminal)
                            std::fprintf(stderr, "\r%s", said(QT_TRANSLATE_NOOP("pagora::AskCommand", "正在计算检索向量：%1 / %2 段"))
                                                               .arg(withVector).arg(all).toUtf8().constData());
                    });
                co_await embedding;
                QCoro::Task<std::optional<chat::QuestionVector>> asking =
                    chat::questionVector(client, settings.embeddingModel, arguments.question);
                similar = co_await asking;
            } catch (const chat::ChatCancelled&) {
                // Cancelling must stop the work rather than fall back to keyword search, so this
                // handler stands ahead of the one for ChatError.
                throw;
            } catch (const chat::ChatError& failure) {
                // Not fatal: `similar` stays empty, the search below gets a null pointer in its
                // place, and the exit status is unaffected.
                askError(said(QT_TRANSLATE_NOOP("pagora::AskCommand", "无法计算检索向量，只按关键词检索：%1"))
                             .arg(QString::fromUtf8(failure.what())));
            }
            if (terminal) std::fputs("\r\033[K", stderr);
        }
        const QList<Passage> passages =
            chat::findPassages(*index, arguments.question, {}, scope, 8, alsoSearch, similar ? &*similar : nullptr);
        const chat::BookRequest request = chat::bookRequest(arguments.question, passages, {}, settings.contextTokens);
        // Length of the answer already printed, in QString units. It is shared so that each copy
        // of the callback advances the same count. After "The" it is 3, so a following "The cat"
        // prints only " cat". This relies on each progress text extending the one before.
        auto printed = std::make_shared<qsizetype>(0);
        chat::ReplyProgress streaming = [printed](const QString& soFar) {
            if (soFar.size() <= *printed) return;
            std::fputs(soFar.mid(*printed).toUtf8().constData(), stdout);
            std::fflush(stdout);
            *printed = soFar.size();
        };
        QCoro::Task<QString> asking = client->complete(request.system, request.question, {}, streaming);
        const QString answer = co_await asking;
        // Prints whatever the progress calls left out, up to the whole answer if none came; it
        // does nothing when all of it is already out.
        streaming(answer);
        QStringList cited;
        for (const int page : chat::citedPages(answer)) cited << QString::number(page);
        std::printf("\n\n%s\n", (cited.isEmpty() ? said(QT_TRANSLATE_NOOP("pagora::AskCommand", "引用的页：无"))
                                                 : said(QT_TRANSLATE_NOOP("pagora::AskCommand", "引用的页：%1"))
                                                       .arg(cited.join(QStringLiteral(", "))))
                                    .toUtf8()
                                    .constData());
        std::fflush(stdout);
    } catch (const chat::ChatStreamCut& cut) {
        // Ends the half-printed line, so the error starts on a line of its own.
        std::fputs("\n", stdout);
        askError(said(QT_TRANSLATE_NOOP("pagora::AskCommand", "回答在中途断开了")));
        co_return failed;
    } catch (const std::exception& failure) {
        // Pushes out any part of the answer still buffered, so that it appears before the error.
        std::fflush(stdout);
        askError(QString::fromUtf8(failure.what()));
        co_return failed;
    }
    co_return answered;
}

}  // namespace

int runAskCommand(const QStringList& arguments) {
    // Has to come before any text is looked up, since both the help and the parse errors are
    // translated.
    if (englishFromEnvironment()) applyInterfaceLanguage(InterfaceLanguage::english);
    // Help wins wherever it stands, even among arguments that would otherwise be refused.
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        std::fputs(usageText().toUtf8().constData(), stdout);
        return answered;
    }
    QString error;
    const std::optional<AskArguments> parsed = parse(arguments, &error);
    if (!parsed) {
        askError(error);
        std::fputs(usageText().toUtf8().constData(), stderr);
        return usage;
    }
    // Runs an event loop until the coroutine finishes, so the application object must already
    // exist.
    return QCoro::waitFor(ask(*parsed));
}

}  // namespace pagora
