/*
 * Cuts a book's page texts into overlapping passages and keeps them in a SQLite file, to be found
 * by their words or by vector similarity. addPage() runs a page through passagesOf() and termsOf()
 * and stores the result under row numbers derived from the page. search() puts the question
 * through the same termsOf(), so the two sides match only while both cut text alike; after a
 * change there, existing indexes must be cleared and filled again. Vectors hang on the same row
 * numbers: passagesWithoutVector() names rows, putVectors() fills them and nearest() scores them.
 */
#include "platform/database/book_index.h"

#include "platform/database/sqlite_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace pagora {

namespace {

using sqlite::bindText;
using sqlite::columnText;
using sqlite::Statement;

// Passages' sizes in words; a Chinese letter counts half a word.
constexpr double targetWords = 300;
// Reached only while looking for a sentence's end past targetWords; without one the passage is cut
// here, in the middle of a sentence.
constexpr double mostWords = 400;
constexpr double overlapWords = 30;
constexpr double shortestTail = 60;  // a page's last words fewer than this join the passage before
// Each page's passages are rows page * rowsPerPage + n, so that a page's rows go together.
constexpr qint64 rowsPerPage = 10000;

// Covers Chinese characters and also Japanese kana and Korean syllables, so those scripts too are
// cut letter by letter and indexed as pairs.
bool isCjk(QChar c) {
    const ushort u = c.unicode();
    return (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0x3040 && u <= 0x30FF) ||
           (u >= 0xAC00 && u <= 0xD7AF);
}

// A range [start, end) in the text it was cut from. The weight is both the token's share of a
// passage's size and the mark by which termsOf() tells a single CJK letter (below 1) from a word
// (1), so a new weight must keep to that divide.
struct Token {
    int start;
    int end;
    double weight;
};

// Words, and Chinese letters one by one.
std::vector<Token> tokensOf(const QString& text) {
    // Tokens come out in text order and never overlap; spaces and punctuation lie in the gaps
    // between them. "Qt库" gives "Qt" and "库", and "don't" gives "don" and "t".
    std::vector<Token> tokens;
    const int size = static_cast<int>(text.size());
    for (int i = 0; i < size;) {
        const QChar c = text[i];
        if (isCjk(c)) {
            tokens.push_back({i, i + 1, 0.5});
            ++i;
        } else if (c.isLetterOrNumber()) {
            // Combining marks carry a word on but cannot begin one, so a letter written with a
            // separate accent stays whole. A CJK letter ends the word even with no space between.
            int end = i + 1;
            while (end < size && (text[end].isLetterOrNumber() || text[end].isMark()) && !isCjk(text[end])) ++end;
            tokens.push_back({i, end, 1.0});
            i = end;
        } else {
            ++i;
        }
    }
    return tokens;
}

// Looks only at the gap between two tokens, where punctuation lies. A line break counts as an end,
// and so does the point within 3.14, since the digits on its two sides are separate tokens.
bool endsSentence(const QString& text, int from, int to) {
    static const QString ends = QStringLiteral(".!?;。！？；…\n");
    for (int i = from; i < to; ++i)
        if (ends.contains(text[i])) return true;
    return false;
}

// Compared with terms from termsOf(), which are in lower case, so entries here must be too. They
// are dropped from questions only; the index keeps these words.
const QSet<QString>& stopWords() {
    static const QSet<QString> words{
        QStringLiteral("a"),     QStringLiteral("an"),    QStringLiteral("the"),   QStringLiteral("of"),
        QStringLiteral("to"),    QStringLiteral("in"),    QStringLiteral("on"),    QStringLiteral("at"),
        QStringLiteral("by"),    QStringLiteral("for"),   QStringLiteral("with"),  QStringLiteral("from"),
        QStringLiteral("and"),   QStringLiteral("or"),    QStringLiteral("is"),    QStringLiteral("are"),
        QStringLiteral("was"),   QStringLiteral("be"),    QStringLiteral("it"),    QStringLiteral("this"),
        QStringLiteral("that"),  QStringLiteral("as"),    QStringLiteral("do"),    QStringLiteral("does"),
        QStringLiteral("what"),  QStringLiteral("how"),   QStringLiteral("which"), QStringLiteral("why"),
        QStringLiteral("when"),  QStringLiteral("where"), QStringLiteral("who"),   QStringLiteral("can"),
        QStringLiteral("i"),     QStringLiteral("you"),   QStringLiteral("me"),    QStringLiteral("my"),
    };
    return words;
}

// Run at each opening, so it must leave an existing index as it is. The text to search is in
// terms, while the UNINDEXED columns are merely stored for the results. Removing diacritics lets
// "cafe" find "café". In vectors the row alone is the key: a passage holds one vector, whatever
// the model.
const char* const indexSchema =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS indexed(page INTEGER PRIMARY KEY);"
    "CREATE VIRTUAL TABLE IF NOT EXISTS passages USING fts5("
    "  terms, text UNINDEXED, page UNINDEXED, start UNINDEXED, finish UNINDEXED,"
    "  tokenize = 'unicode61 remove_diacritics 2');"
    "CREATE TABLE IF NOT EXISTS vectors(row INTEGER PRIMARY KEY, model TEXT NOT NULL, vector BLOB NOT NULL);";

// Opens and checks the file; null when it is not a readable index.
sqlite3* openChecked(const QByteArray& path) {
    // SQLite may open a file that is no database without complaint and report it only at the first
    // statement, so the schema and the counts are part of the check. A failed open can still leave
    // a handle, which is why the error path closes it.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK ||
        // Waits out a writer on another connection rather than taking its lock for damage.
        sqlite3_busy_timeout(db, 5000) != SQLITE_OK ||
        sqlite3_exec(db, indexSchema, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "SELECT count(*) FROM passages; SELECT count(*) FROM indexed;", nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    // Questions are searched on a connection of their own while the book is still being indexed;
    // an index lost in a crash is only made again.
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
    return db;
}

}  // namespace

QList<Passage> BookIndex::passagesOf(int page, const QString& text) {
    QList<Passage> passages;
    const std::vector<Token> tokens = tokensOf(text);
    const size_t n = tokens.size();
    // Running sums give the size of any token range by one subtraction. For a word, two Chinese
    // letters and a word they are 0, 1, 1.5, 2, 3, so tokens [1, 3) weigh 2 - 1 = 1.
    std::vector<double> total(n + 1, 0);  // total[i]: the words of tokens [0, i)
    for (size_t i = 0; i < n; ++i) total[i + 1] = total[i] + tokens[i].weight;
    size_t from = 0;
    while (from < n) {
        // The first pass of this loop compares 0 with the target, so to ends at least one past
        // from and tokens[to - 1] below exists. Plain words stop it after 300 tokens, Chinese
        // letters after 600.
        size_t to = from;
        while (to < n && total[to] - total[from] < targetWords) ++to;
        if (to < n) {
            // On to the end of the sentence, if it ends soon enough.
            size_t end = to;
            while (end < n && total[end] - total[from] < mostWords &&
                   !endsSentence(text, tokens[end - 1].end, tokens[end].start))
                ++end;
            to = end;
        }
        // With 700 words in all and a cut at 650, the 50 left are fewer than 60, so this passage
        // takes them and is the last. It may pass mostWords by that tail.
        if (total[n] - total[to] < shortestTail) to = n;
        // The passage runs to the punctuation after its last word.
        int finish = tokens[to - 1].end;
        // The next token's start is the limit because Chinese has no space to stop at: in "好。世"
        // the passage takes "。" but not "世". After the last token the limit is the end of the
        // text.
        const int limit = to < n ? tokens[to].start : static_cast<int>(text.size());
        while (finish < limit && !text[finish].isSpace()) ++finish;
        Passage passage;
        passage.page = page;
        passage.start = tokens[from].start;
        passage.end = finish;
        passage.text = text.mid(passage.start, passage.end - passage.start);
        passages.append(passage);
        if (to >= n) break;
        // Steps back from the cut until about 30 words are repeated: a passage of words [0, 310)
        // is followed by one that starts at 280. Staying above from + 1 makes each passage start
        // later than the one before, without which the outer loop might not end.
        size_t back = to;
        while (back > from + 1 && total[to] - total[back] < overlapWords) --back;
        from = back;
    }
    return passages;
}

QStringList BookIndex::termsOf(const QString& text) {
    QStringList terms;
    // Lowered before it is cut, because lowering can change a string's length and token positions
    // from the original would then be off.
    const QString lower = text.toLower();
    const std::vector<Token> tokens = tokensOf(lower);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.weight >= 1.0) {
            terms << lower.mid(token.start, token.end - token.start);
            continue;
        }
        // A Chinese letter pairs with the next when it follows at once; a lone one stands alone.
        const bool next = i + 1 < tokens.size() && tokens[i + 1].weight < 1.0 && tokens[i + 1].start == token.end;
        // Keeps the last letter of a run from being added alone after its pair. "知识库" gives "知识"
        // and "识库", and "库" adds nothing; in "用Qt" the letter has no neighbour of its kind and is
        // a term by itself.
        const bool previous = i > 0 && tokens[i - 1].weight < 1.0 && tokens[i - 1].end == token.start;
        if (next)
            terms << lower.mid(token.start, 2);
        else if (!previous)
            terms << lower.mid(token.start, 1);
    }
    return terms;
}

std::unique_ptr<BookIndex> BookIndex::open(const QString& path, QString* error) {
    // The permissions set below apply to the whole folder that holds the index, at each opening,
    // so path should lie in a folder that no other user needs to read.
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    QFile::setPermissions(info.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray local = QFile::encodeName(path);
    sqlite3* db = openChecked(local);
    if (!db) {
        // Not an index (damaged, or something else): made again, empty.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
        db = openChecked(local);
    }
    if (!db) {
        if (error) *error = QStringLiteral("cannot open the index %1").arg(path);
        return nullptr;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return std::unique_ptr<BookIndex>(new BookIndex(db));
}

BookIndex::~BookIndex() { sqlite3_close(_db); }

QString BookIndex::source() const {
    Statement select(_db, "SELECT value FROM meta WHERE key = 'source'");
    return select && sqlite3_step(select.get()) == SQLITE_ROW ? columnText(select.get(), 0) : QString();
}

// Emptying the index and recording the new source happen in one transaction, so a crash in between
// cannot leave old passages under the new identity. Call it before the first addPage() for a
// changed file.
void BookIndex::clear(const QString& source) {
    sqlite3_exec(_db, "BEGIN; DELETE FROM passages; DELETE FROM indexed; DELETE FROM vectors;", nullptr, nullptr, nullptr);
    Statement put(_db, "INSERT OR REPLACE INTO meta(key, value) VALUES('source', ?1)");
    bindText(put.get(), 1, source);
    sqlite3_step(put.get());
    sqlite3_exec(_db, "COMMIT;", nullptr, nullptr, nullptr);
}

// Deletes, inserts and the mark in indexed are one transaction, so a crash midway leaves the page
// as it was before.
bool BookIndex::addPage(int page, const QString& text) {
    if (sqlite3_exec(_db, "BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    bool ok = true;
    {
        Statement remove(_db, "DELETE FROM passages WHERE rowid >= ?1 AND rowid < ?2");
        // Page 3 owns rows 30000 to 39999, and its third passage is row 30002. The ranges stay
        // apart as long as a page has no more than 10000 passages.
        sqlite3_bind_int64(remove.get(), 1, page * rowsPerPage);
        sqlite3_bind_int64(remove.get(), 2, (page + 1) * rowsPerPage);
        ok = remove && sqlite3_step(remove.get()) == SQLITE_DONE;
        // The page's passages are new: vectors of the old ones go.
        Statement forget(_db, "DELETE FROM vectors WHERE row >= ?1 AND row < ?2");
        sqlite3_bind_int64(forget.get(), 1, page * rowsPerPage);
        sqlite3_bind_int64(forget.get(), 2, (page + 1) * rowsPerPage);
        ok = ok && forget && sqlite3_step(forget.get()) == SQLITE_DONE;
        Statement insert(_db,
                         "INSERT INTO passages(rowid, terms, text, page, start, finish) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        qint64 row = page * rowsPerPage;
        for (const Passage& passage : passagesOf(page, text)) {
            if (!ok || !insert) break;
            sqlite3_reset(insert.get());
            sqlite3_bind_int64(insert.get(), 1, row++);
            bindText(insert.get(), 2, termsOf(passage.text).join(QLatin1Char(' ')));
            bindText(insert.get(), 3, passage.text);
            sqlite3_bind_int(insert.get(), 4, passage.page);
            sqlite3_bind_int(insert.get(), 5, passage.start);
            sqlite3_bind_int(insert.get(), 6, passage.end);
            ok = sqlite3_step(insert.get()) == SQLITE_DONE;
        }
        // A page without words is marked too, so pages() tells "indexed, nothing found" from "not
        // indexed yet".
        Statement done(_db, "INSERT OR IGNORE INTO indexed(page) VALUES(?1)");
        sqlite3_bind_int(done.get(), 1, page);
        ok = ok && done && sqlite3_step(done.get()) == SQLITE_DONE;
    }
    sqlite3_exec(_db, ok ? "COMMIT;" : "ROLLBACK;", nullptr, nullptr, nullptr);
    return ok;
}

QList<int> BookIndex::pages() const {
    QList<int> pages;
    Statement select(_db, "SELECT page FROM indexed ORDER BY page");
    while (select && sqlite3_step(select.get()) == SQLITE_ROW) pages << sqlite3_column_int(select.get(), 0);
    return pages;
}

QList<Passage> BookIndex::passagesOn(int page) const {
    QList<Passage> passages;
    Statement select(_db, "SELECT start, finish, text FROM passages WHERE rowid >= ?1 AND rowid < ?2 ORDER BY rowid");
    if (!select) return passages;
    sqlite3_bind_int64(select.get(), 1, page * rowsPerPage);
    sqlite3_bind_int64(select.get(), 2, (page + 1) * rowsPerPage);
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        Passage passage;
        passage.page = page;
        passage.start = sqlite3_column_int(select.get(), 0);
        passage.end = sqlite3_column_int(select.get(), 1);
        passage.text = columnText(select.get(), 2);
        passages << passage;
    }
    return passages;
}

QStringList BookIndex::sample(int count) const {
    QStringList texts;
    // Every tenth page first, then the pages after those: a short book gives what it has.
    Statement select(_db,
                     "SELECT text FROM passages WHERE rowid IN "
                     "(SELECT rowid FROM passages ORDER BY (rowid / ?1) % 10, rowid LIMIT ?2)");
    if (!select) return texts;
    sqlite3_bind_int64(select.get(), 1, rowsPerPage);
    sqlite3_bind_int(select.get(), 2, count);
    while (sqlite3_step(select.get()) == SQLITE_ROW) texts << columnText(select.get(), 0);
    return texts;
}

QList<Passage> BookIndex::search(const QString& question, int limit, std::optional<std::pair<int, int>> pages) const {
    QList<Passage> found;
    // Any of the question's terms, each quoted so that no word is read as FTS5 syntax.
    QStringList wanted;
    QSet<QString> seen;
    for (const QString& term : termsOf(question)) {
        if (stopWords().contains(term) || seen.contains(term)) continue;
        seen.insert(term);
        wanted << QLatin1Char('"') + QString(term).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    }
    // A question made only of stop words finds nothing. The limit is checked here because SQLite
    // reads a negative LIMIT as no limit at all.
    if (wanted.isEmpty() || limit <= 0) return found;
    Statement select(_db,
                     "SELECT page, start, finish, text, bm25(passages) FROM passages WHERE passages MATCH ?1 "
                     "AND rowid >= ?2 AND rowid < ?3 ORDER BY bm25(passages) LIMIT ?4");
    if (!select) return found;
    bindText(select.get(), 1, wanted.join(QStringLiteral(" OR ")));
    // Both page numbers are inclusive, hence the + 1 on the last: pages 3 to 5 become rows from
    // 30000 up to, but not including, 60000.
    sqlite3_bind_int64(select.get(), 2, pages ? pages->first * rowsPerPage : 0);
    sqlite3_bind_int64(select.get(), 3, pages ? (pages->second + 1) * rowsPerPage : std::numeric_limits<qint64>::max());
    sqlite3_bind_int(select.get(), 4, limit);
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        Passage passage;
        passage.page = sqlite3_column_int(select.get(), 0);
        passage.start = sqlite3_column_int(select.get(), 1);
        passage.end = sqlite3_column_int(select.get(), 2);
        passage.text = columnText(select.get(), 3);
        passage.score = -sqlite3_column_double(select.get(), 4);  // BM25 is lower for better
        found << passage;
    }
    return found;
}

int BookIndex::passageCount() const {
    Statement count(_db, "SELECT count(*) FROM passages");
    return count && sqlite3_step(count.get()) == SQLITE_ROW ? sqlite3_column_int(count.get(), 0) : 0;
}

int BookIndex::vectorCount(const QString& model) const {
    Statement count(_db, "SELECT count(*) FROM vectors WHERE model = ?1");
    if (!count) return 0;
    bindText(count.get(), 1, model);
    return sqlite3_step(count.get()) == SQLITE_ROW ? sqlite3_column_int(count.get(), 0) : 0;
}

QList<std::pair<qint64, QString>> BookIndex::passagesWithoutVector(const QString& model, int limit) const {
    QList<std::pair<qint64, QString>> found;
    // The model is tested in the join and not in WHERE, so a passage whose vector came from
    // another model is returned as lacking one. Stored rows drop out of the result, so asking and
    // storing in turn works through the book until the list is empty.
    Statement select(_db,
                     "SELECT p.rowid, p.text FROM passages p LEFT JOIN vectors v ON v.row = p.rowid AND v.model = ?1 "
                     "WHERE v.row IS NULL ORDER BY p.rowid LIMIT ?2");
    if (!select) return found;
    bindText(select.get(), 1, model);
    sqlite3_bind_int(select.get(), 2, limit);
    while (sqlite3_step(select.get()) == SQLITE_ROW)
        found.append({sqlite3_column_int64(select.get(), 0), columnText(select.get(), 1)});
    return found;
}

// Rows must be those passagesWithoutVector() gave, with their pages not indexed again since: a row
// number is used again for the page's new passages. A vector already at a row is replaced, even
// one of another model.
bool BookIndex::putVectors(const QString& model, const QList<std::pair<qint64, QList<float>>>& vectors) {
    if (sqlite3_exec(_db, "BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    Statement put(_db, "INSERT OR REPLACE INTO vectors(row, model, vector) VALUES(?1, ?2, ?3)");
    bool ok = static_cast<bool>(put);
    for (const auto& [row, vector] : vectors) {
        if (!ok) break;
        sqlite3_reset(put.get());
        sqlite3_bind_int64(put.get(), 1, row);
        bindText(put.get(), 2, model);
        // Stored as the machine's own floats, which nearest() reads back the same way.
        // SQLITE_TRANSIENT makes SQLite take its own copy.
        sqlite3_bind_blob(put.get(), 3, vector.constData(), static_cast<int>(vector.size() * sizeof(float)), SQLITE_TRANSIENT);
        ok = sqlite3_step(put.get()) == SQLITE_DONE;
    }
    sqlite3_exec(_db, ok ? "COMMIT;" : "ROLLBACK;", nullptr, nullptr, nullptr);
    return ok;
}

QList<Passage> BookIndex::nearest(const QString& model, const QList<float>& query, int limit,
                                  std::optional<std::pair<int, int>> pages) const {
    QList<Passage> found;
    double queryNorm = 0;
    for (const float value : query) queryNorm += double(value) * value;
    // A query that is empty or all zeros has no direction, and its norm would be a zero divisor
    // below.
    if (limit <= 0 || queryNorm <= 0) return found;
    // Every vector is compared; only the best passages' texts are read.
    std::vector<std::pair<double, qint64>> scored;
    {
        Statement select(_db, "SELECT row, vector FROM vectors WHERE model = ?1 AND row >= ?2 AND row < ?3");
        if (!select) return found;
        bindText(select.get(), 1, model);
        sqlite3_bind_int64(select.get(), 2, pages ? pages->first * rowsPerPage : 0);
        sqlite3_bind_int64(select.get(), 3, pages ? (pages->second + 1) * rowsPerPage : std::numeric_limits<qint64>::max());
        while (sqlite3_step(select.get()) == SQLITE_ROW) {
            // The pointer is good only until the next step, so the score is worked out now and
            // just the score and row are kept.
            const auto* values = static_cast<const float*>(sqlite3_column_blob(select.get(), 1));
            const qsizetype size = sqlite3_column_bytes(select.get(), 1) / qsizetype(sizeof(float));
            if (!values || size != query.size()) continue;  // made by another model's size: not comparable
            double dot = 0, norm = 0;
            for (qsizetype i = 0; i < size; ++i) {
                dot += double(values[i]) * query[i];
                norm += double(values[i]) * values[i];
            }
            // For the query (3, 4) and the vector (6, 8) this is 50 / sqrt(100 * 25) = 1, the same
            // direction; (4, -3) gives 0. Length plays no part, so vectors need not be normalized
            // before they are stored.
            if (norm > 0) scored.emplace_back(dot / std::sqrt(norm * queryNorm), sqlite3_column_int64(select.get(), 0));
        }
    }
    const size_t kept = std::min<size_t>(scored.size(), static_cast<size_t>(limit));
    // Puts just the best kept entries in order at the front; the rest stay unsorted and are not
    // read.
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(kept), scored.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    Statement text(_db, "SELECT page, start, finish, text FROM passages WHERE rowid = ?1");
    for (size_t i = 0; i < kept && text; ++i) {
        sqlite3_reset(text.get());
        sqlite3_bind_int64(text.get(), 1, scored[i].second);
        // A vector whose passage is not there is passed over, so fewer than limit may come back.
        if (sqlite3_step(text.get()) != SQLITE_ROW) continue;
        Passage passage;
        passage.page = sqlite3_column_int(text.get(), 0);
        passage.start = sqlite3_column_int(text.get(), 1);
        passage.end = sqlite3_column_int(text.get(), 2);
        passage.text = columnText(text.get(), 3);
        passage.score = scored[i].first;
        found << passage;
    }
    return found;
}

}  // namespace pagora
