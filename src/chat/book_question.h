#pragma once

#include "chat/chat_client.h"
#include "platform/database/book_index.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace pagora::chat {

// What a question about a book is asked of.
struct AskScope {
    enum class Kind { wholeBook, currentPage, selection, pages };
    Kind kind = Kind::wholeBook;
    // currentPage and pages: the pages searched, inclusive ranges.
    QList<std::pair<int, int>> pages;
    // selection: the text itself, and the page it was selected on (0 when unknown).
    QString selection;
    int selectionPage = 0;
};

// Pages (in any order, repeats and all) as the fewest inclusive ranges, in order.
QList<std::pair<int, int>> spansOf(QList<int> pages);

// The tokens a text costs a chat model, roughly: a Chinese letter one, other text four
// characters each. Enough to keep a request within a budget.
int approximateTokens(const QString& text);

// True when most of the letters of `text` are Chinese.
bool isMostlyChinese(const QString& text);
bool isMostlyChinese(const QStringList& texts);

// The instructions that go first in every question about a book: answer only from the passages,
// cite their pages as [第 N 页], and say so when they do not hold the answer.
QString bookInstructions();

// Asks the model to put a question into the book's language (Chinese or English) for searching.
QString searchTranslationPrompt(bool intoChinese);

// The passages for `question` within `scope`: searched in the index (the conversation's last
// question helps a short follow-up), best first, at most `limit`. A selection is its own passage.
// `alsoSearch`: more texts to search with (the question in the book's language), their finds
// after the question's own.
// `similar`: the question's embedding vector; passages are then ranked by BM25 and by similarity
// together (reciprocal rank fusion), among those that have vectors of that model.
struct QuestionVector {
    QString model;
    QList<float> vector;
};
QList<Passage> findPassages(const BookIndex& index, const QString& question, const QList<Turn>& earlier,
                            const AskScope& scope, int limit = 8, const QStringList& alsoSearch = {},
                            const QuestionVector* similar = nullptr);

// A question ready for the chat service: the instructions with the passages (each under its
// "[第 N 页]" line) as the system message, the conversation so far, the question.
struct BookRequest {
    QString system;
    QList<Turn> earlier;
    QString question;
    QList<Passage> passages;  // those that fitted, in the order sent
};

// Fits the request within `budgetTokens`: the question and instructions always go, then the
// passages in their order while they fit, then as much of the conversation as fits, newest
// first. `partial`: the book is still being indexed (pages done of all), and the model is told.
BookRequest bookRequest(const QString& question, const QList<Passage>& passages, const QList<Turn>& earlier,
                        int budgetTokens, std::optional<std::pair<int, int>> partial = {});

// Where a citation leads: a page, and the passage on it (an empty range: the page alone).
struct CitationTarget {
    int page = 0;
    int start = 0;
    int end = 0;
};

// The pages an answer cites as [第 N 页] (also "[第 3、5 页]" and "[第 3-5 页]"), in order of
// first citation, each once.
QList<int> citedPages(const QString& answer);
// The answer with each citation made a Markdown link to its target: the best passage sent for
// that page, or the page alone.
QString linkCitations(const QString& answer, const QList<Passage>& passages);
// A citation link's target; nothing when `link` is not one.
std::optional<CitationTarget> citationTarget(const QUrl& link);
QUrl citationLink(const CitationTarget& target);

}  // namespace pagora::chat
