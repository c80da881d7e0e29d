/*
 * Takes a question about a book from search to linked answer. findPassages collects passages from
 * the index, bookRequest packs them with the instructions and earlier turns into a token budget,
 * and once the model has answered, citedPages and linkCitations read the page citations out of its
 * text. The label "[第 N 页]" ties these steps together: it is written above each passage, asked for
 * in the instructions and matched by citationPattern, so a change to its form must be made in all
 * three. citationTarget reads back the links that citationLink builds.
 */
#include "chat/book_question.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

#include <algorithm>
#include <functional>
#include <numeric>

namespace pagora::chat {

namespace {

// Looks at single UTF-16 units: the unified ideographs, extension A and the compatibility
// ideographs. Chinese punctuation such as "，" is outside these ranges and does not count.
bool isChineseLetter(QChar c) {
    const ushort u = c.unicode();
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0xF900 && u <= 0xFAFF);
}

// Keep it in lower case: QUrl lowers the scheme it is given, and citationTarget compares with this
// string exactly.
const QString citationScheme = QStringLiteral("pagora-cite");

// "[第 12 页]", "[第12页]", "[第 3、5 页]", "[第 3-5 页]", "【第 3 页】".
const QRegularExpression& citationPattern() {
    // Group 1 holds the numbers with their separators, "3、5" or "3-5", without the brackets and
    // 第/页; both callers tell a list from a range by looking at it.
    static const QRegularExpression pattern(
        QStringLiteral("[\\[【]\\s*第\\s*(\\d+(?:\\s*(?:[、,，]|-|–|~|至)\\s*\\d+)*)\\s*页\\s*[\\]】]"));
    return pattern;
}

// A number too large for int comes out as 0, which citedPages leaves out.
QList<int> numbersIn(const QString& list) {
    QList<int> numbers;
    static const QRegularExpression number(QStringLiteral("\\d+"));
    for (auto it = number.globalMatch(list); it.hasNext();) numbers << it.next().captured().toInt();
    return numbers;
}

QString passageBlock(const Passage& passage) {
    // The passage text is filled in last, so a "%1" or "%2" inside it is never taken for a place
    // marker.
    return QStringLiteral("[第 %1 页]\n%2\n\n").arg(passage.page).arg(passage.text.trimmed());
}

// Passages of several searches, each once, in the order first found.
void addUnique(QList<Passage>& into, const QList<Passage>& found, int limit) {
    // A passage is known by its page and start, not by its text. `limit` is for the whole of
    // `into`, so earlier searches have first claim on the places.
    for (const Passage& passage : found) {
        if (into.size() >= limit) return;
        const bool known = std::any_of(into.cbegin(), into.cend(), [&passage](const Passage& had) {
            return had.page == passage.page && had.start == passage.start;
        });
        if (!known) into << passage;
    }
}

// The best `limit` passages of `rank` (the whole book, or one range) over the scope's ranges.
QList<Passage> inScope(const QList<std::pair<int, int>>& ranges, int limit,
                       const std::function<QList<Passage>(std::optional<std::pair<int, int>>)>& rank) {
    // No ranges means the whole book. Otherwise each range is ranked with the full limit, as all
    // the best passages may lie in one of them, and the merged list is cut afterwards. Repeats are
    // not removed here; ranges made by spansOf do not overlap.
    if (ranges.isEmpty()) return rank(std::nullopt);
    QList<Passage> found;
    for (const std::pair<int, int>& range : ranges) found << rank(range);
    std::stable_sort(found.begin(), found.end(), [](const Passage& a, const Passage& b) { return a.score > b.score; });
    if (found.size() > limit) found.resize(limit);
    return found;
}

QList<Passage> searchScope(const BookIndex& index, const QString& text, const QList<std::pair<int, int>>& ranges,
                           int limit) {
    return inScope(ranges, limit, [&](std::optional<std::pair<int, int>> range) { return index.search(text, limit, range); });
}

// Two rankings as one: each passage scores 1 / (k + rank) in each ranking it is in.
QList<Passage> fused(const QList<Passage>& first, const QList<Passage>& second) {
    // Only places count, as the two searches' scores are on different scales. First in one ranking
    // alone gives 1/61, about 0.0164; third in both gives 2/63, about 0.0317, and so goes ahead.
    constexpr double k = 60;
    QList<Passage> all;
    QList<double> scores;
    for (const QList<Passage>* ranking : {&first, &second})
        for (qsizetype rank = 0; rank < ranking->size(); ++rank) {
            const Passage& passage = ranking->at(rank);
            qsizetype at = 0;
            while (at < all.size() && !(all[at].page == passage.page && all[at].start == passage.start)) ++at;
            if (at == all.size()) {
                all << passage;
                scores << 0;
            }
            scores[at] += 1.0 / (k + static_cast<double>(rank) + 1);
        }
    // Positions are sorted rather than passages, so that `scores` still lines up with `all`. Equal
    // scores keep the order of first sight, with `first` ahead of `second`.
    QList<qsizetype> order(all.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&scores](qsizetype a, qsizetype b) { return scores[a] > scores[b]; });
    QList<Passage> ranked;
    for (const qsizetype i : order) {
        ranked << all[i];
        // The fused score replaces the one from the search, which would no longer agree with the
        // order.
        ranked.last().score = scores[i];
    }
    return ranked;
}

QList<Passage> nearestInScope(const BookIndex& index, const QuestionVector& similar,
                              const QList<std::pair<int, int>>& ranges, int limit) {
    return inScope(ranges, limit, [&](std::optional<std::pair<int, int>> range) {
        return index.nearest(similar.model, similar.vector, limit, range);
    });
}

}  // namespace

// Sorting first means only the last span can grow: 5, 3, 4, 4, 9 becomes 3, 4, 4, 5, 9 and gives
// {3, 5} and {9, 9}.
QList<std::pair<int, int>> spansOf(QList<int> pages) {
    std::sort(pages.begin(), pages.end());
    QList<std::pair<int, int>> spans;
    for (const int page : pages) {
        if (!spans.isEmpty() && page <= spans.last().second + 1) spans.last().second = std::max(spans.last().second, page);
        else spans.append({page, page});
    }
    return spans;
}

int approximateTokens(const QString& text) {
    int chinese = 0;
    for (const QChar c : text)
        if (isChineseLetter(c)) ++chinese;
    // Adding 3 rounds the division up. "第3页abc" has 2 Chinese letters and 4 other characters: 2 +
    // (4 + 3) / 4 = 3.
    return chinese + (static_cast<int>(text.size()) - chinese + 3) / 4;
}

bool isMostlyChinese(const QString& text) { return isMostlyChinese(QStringList{text}); }

bool isMostlyChinese(const QStringList& texts) {
    // A Chinese letter says about as much as a word of another script: Chinese letters as many as
    // the other words make a Chinese text (one that names a command or two among them, too).
    qsizetype chinese = 0, words = 0;
    for (const QString& text : texts) {
        bool inWord = false;
        for (const QChar c : text) {
            const bool chineseLetter = isChineseLetter(c);
            if (chineseLetter) ++chinese;
            // A word is a run of letters that are not Chinese; a digit, space, mark or Chinese
            // letter ends it.
            const bool letter = !chineseLetter && c.isLetter();
            if (letter && !inWord) ++words;
            inWord = letter;
        }
    }
    // "用 git commit 提交代码" has 5 Chinese letters against 2 words and is Chinese; "What does 道 mean"
    // has 1 against 3 and is not. The first test makes a text without letters not Chinese.
    return chinese > 0 && chinese >= words;
}

QString bookInstructions() {
    return QStringLiteral(
        "你是一个阅读助手，根据用户正在阅读的书回答问题。只依据下面给出的书中段落回答，不要使用段落以外的知识。"
        "每个段落前有一行 [第 N 页]，说明它在书的第几页。回答中用到某个段落时，在相应的句子后用 [第 N 页] 注明页码。"
        "如果这些段落中没有问题的答案，就直接说书中给出的段落里没有找到答案，不要编造。"
        "用提问者所用的语言回答。");
}

QString searchTranslationPrompt(bool intoChinese) {
    return intoChinese ? QStringLiteral("把用户的问题翻译成简体中文，用于在一本中文书中检索。只输出译文，不要回答问题。")
                       : QStringLiteral("Translate the user's question into English, to search an English book with it. "
                                        "Reply with the translation only; do not answer the question.");
}

// Fills up to `limit` places in order of trust: the question itself, the `alsoSearch` texts, the
// last question asked, then the rest of the page in view. Each step only adds behind what is
// there, so a later find never pushes out an earlier one.
QList<Passage> findPassages(const BookIndex& index, const QString& question, const QList<Turn>& earlier,
                            const AskScope& scope, int limit, const QStringList& alsoSearch,
                            const QuestionVector* similar) {
    QList<Passage> found;
    if (scope.kind == AskScope::Kind::selection) {
        Passage selected;
        selected.page = scope.selectionPage;
        selected.text = scope.selection;
        selected.score = 1;
        found << selected;
        return found;
    }
    const QList<std::pair<int, int>> ranges =
        scope.kind == AskScope::Kind::wholeBook ? QList<std::pair<int, int>>{} : scope.pages;
    if (similar && !similar->vector.isEmpty()) {
        // More candidates of each kind than are kept, so that the two rankings can meet.
        constexpr int candidates = 30;
        addUnique(found,
                  fused(searchScope(index, question, ranges, candidates),
                        nearestInScope(index, *similar, ranges, candidates)),
                  limit);
    } else {
        addUnique(found, searchScope(index, question, ranges, limit), limit);
    }
    for (const QString& text : alsoSearch) addUnique(found, searchScope(index, text, ranges, limit), limit);
    // A short follow-up ("为什么？", "and the second one?") is about what was asked before.
    for (auto turn = earlier.crbegin(); turn != earlier.crend() && found.size() < limit; ++turn)
        if (turn->role == Turn::Role::user) {
            // Only the user's newest turn is searched, even when it adds nothing, and only while
            // places are left.
            addUnique(found, searchScope(index, turn->content, ranges, limit), limit);
            break;
        }
    // A question about the page in view is about all of it: the passages that match go first.
    if (scope.kind == AskScope::Kind::currentPage)
        for (const std::pair<int, int>& range : ranges)
            for (int page = range.first; page <= range.second; ++page) addUnique(found, index.passagesOn(page), limit);
    return found;
}

BookRequest bookRequest(const QString& question, const QList<Passage>& passages, const QList<Turn>& earlier,
                        int budgetTokens, std::optional<std::pair<int, int>> partial) {
    BookRequest request;
    request.question = question;
    QString header = bookInstructions();
    if (partial && partial->second > 0)
        header += QStringLiteral("\n这本书还在建立索引（已处理 %1 / %2 页），段落只来自已处理的页；若答案可能在其余页中，请提醒用户。")
                      .arg(partial->first)
                      .arg(partial->second);
    else if (partial)  // before the page count is known
        header += QStringLiteral("\n这本书刚开始建立索引，段落只来自已处理的页；若答案可能在其余页中，请提醒用户。");
    header += QStringLiteral("\n\n书中的段落：\n\n");
    // Can be negative when header and question alone exceed the budget. They are sent all the
    // same, but then no passage or turn fits.
    int left = budgetTokens - approximateTokens(header) - approximateTokens(question);
    QString body;
    for (const Passage& passage : passages) {
        const QString block = passageBlock(passage);
        const int cost = approximateTokens(block);
        // With 100 left and blocks costing 60, 50 and 30, the first and third go in and 10 remain
        // for the conversation.
        if (cost > left) continue;  // a shorter one further down may still fit
        body += block;
        left -= cost;
        request.passages << passage;
    }
    if (request.passages.isEmpty()) body = QStringLiteral("（没有找到相关段落）\n");
    request.system = header + body;
    // The newest turns matter most; a turn that does not fit ends the conversation carried.
    for (auto turn = earlier.crbegin(); turn != earlier.crend(); ++turn) {
        const int cost = approximateTokens(turn->content) + 4;
        // Stops instead of skipping, unlike the passages: a conversation with a turn left out of
        // its middle would no longer follow.
        if (cost > left) break;
        left -= cost;
        request.earlier.prepend(*turn);
    }
    // A conversation starts with a question: an answer cut from its question goes too.
    if (!request.earlier.isEmpty() && request.earlier.first().role == Turn::Role::assistant) request.earlier.removeFirst();
    return request;
}

QList<int> citedPages(const QString& answer) {
    QList<int> pages;
    for (auto it = citationPattern().globalMatch(answer); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString list = match.captured(1);
        const QList<int> numbers = numbersIn(list);
        // Two numbers without a comma between them are a range. "3-5、9" is not: it has a comma, so
        // it names 3, 5 and 9 only.
        const bool range = numbers.size() == 2 && !list.contains(QRegularExpression(QStringLiteral("[、,，]")));
        QList<int> named = numbers;
        // Caps what a model's answer can expand to: "10-59" becomes 50 pages, while "10-60" or a
        // backward "9-3" keeps just its two numbers.
        if (range && numbers[1] >= numbers[0] && numbers[1] - numbers[0] < 50) {
            named.clear();
            for (int page = numbers[0]; page <= numbers[1]; ++page) named << page;
        }
        for (const int page : named)
            if (page > 0 && !pages.contains(page)) pages << page;
    }
    return pages;
}

// Page 12 with the range 40 to 95 becomes "pagora-cite:12?start=40&end=95". An empty range is left
// out of the link and reads back as 0 and 0.
QUrl citationLink(const CitationTarget& target) {
    QUrl link;
    link.setScheme(citationScheme);
    link.setPath(QString::number(target.page));
    if (target.end > target.start) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("start"), QString::number(target.start));
        query.addQueryItem(QStringLiteral("end"), QString::number(target.end));
        link.setQuery(query);
    }
    return link;
}

std::optional<CitationTarget> citationTarget(const QUrl& link) {
    if (link.scheme() != citationScheme) return std::nullopt;
    bool ok = false;
    CitationTarget target;
    target.page = link.path().toInt(&ok);
    if (!ok || target.page <= 0) return std::nullopt;
    const QUrlQuery query(link);
    // A value that is absent or not a number reads as 0. A range that is negative or backward
    // falls back to the page alone, so the link still leads somewhere.
    target.start = query.queryItemValue(QStringLiteral("start")).toInt();
    target.end = query.queryItemValue(QStringLiteral("end")).toInt();
    if (target.start < 0 || target.end < target.start) target.start = target.end = 0;
    return target;
}

QString linkCitations(const QString& answer, const QList<Passage>& passages) {
    const auto targetOf = [&passages](int page) {
        CitationTarget target{page, 0, 0};
        // The first passage sent for the page is the one that ranked best there.
        for (const Passage& passage : passages)
            if (passage.page == page && passage.end > passage.start) {
                target.start = passage.start;
                target.end = passage.end;
                break;
            }
        return target;
    };
    QString linked;
    qsizetype from = 0;
    for (auto it = citationPattern().globalMatch(answer); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        linked += answer.mid(from, match.capturedStart() - from);
        const QString list = match.captured(1);
        const QList<int> numbers = numbersIn(list);
        const bool separate = list.contains(QRegularExpression(QStringLiteral("[、,，]")));
        // "[第 3、5 页]" becomes two links, each to its own page. "[第 3-5 页]" stays one link that
        // shows the range and leads to page 3. The inner brackets are escaped so that Markdown
        // shows them instead of reading them as a link's own.
        if (separate) {
            QStringList links;
            for (const int page : numbers)
                links << QStringLiteral("[\\[第 %1 页\\]](%2)").arg(page).arg(citationLink(targetOf(page)).toString());
            linked += links.join(QLatin1Char(' '));
        } else {
            linked += QStringLiteral("[\\[第 %1 页\\]](%2)")
                          .arg(list.simplified())
                          .arg(citationLink(targetOf(numbers.first())).toString());
        }
        from = match.capturedEnd();
    }
    // The text after the last citation; with no citation at all, `from` is still 0 and the answer
    // comes back unchanged.
    linked += answer.mid(from);
    return linked;
}

}  // namespace pagora::chat
