#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

struct sqlite3;

namespace pagora {

// A piece of a page's text: the page (from 1) and its range [start, end) in the page's text, which
// is what a highlight of it needs.
struct Passage {
    int page = 0;
    int start = 0;
    int end = 0;
    QString text;
    double score = 0;  // search: higher is more relevant
};

// The full-text index of one book's passages, in a SQLite file of its own: FTS5 ranked by BM25.
// Chinese, which has no spaces, is indexed as overlapping pairs of letters, and so is a question;
// other scripts by their words.
//
// Thread: one thread at a time (the one indexing, then the one searching).
// Errors: a file that cannot be read as an index is removed and made again, empty; nothing else
// is touched.
class BookIndex {
public:
    // A page's text in passages of about 300 words (Chinese letters count half a word), at most
    // 400, ending at a sentence where one ends near, kept within the page and each beginning a
    // little before the last ended.
    static QList<Passage> passagesOf(int page, const QString& text);
    // What a text is indexed and searched as: its words in lower case, Chinese as letter pairs.
    static QStringList termsOf(const QString& text);

    // Opens the index at `path`, making it (and its folder, owner-only) when needed; null with
    // `error` set when it can be neither read nor made.
    static std::unique_ptr<BookIndex> open(const QString& path, QString* error = nullptr);
    ~BookIndex();
    BookIndex(const BookIndex&) = delete;
    BookIndex& operator=(const BookIndex&) = delete;

    // The identity of the file indexed (its size and time, say), "" for a new index. An index
    // whose identity differs from the file's is out of date: clear() it and index again.
    QString source() const;
    void clear(const QString& source);

    // Adds a page's passages, replacing the page's earlier ones. False when the write failed.
    bool addPage(int page, const QString& text);
    // The pages indexed so far, in order.
    QList<int> pages() const;

    // The passages of one page, in order.
    QList<Passage> passagesOn(int page) const;
    // Some passages' texts from across the book (every tenth page, then more in a short book),
    // enough to tell its language.
    QStringList sample(int count) const;

    // The passages most relevant to `question`, best first, at most `limit`, from `pages` only
    // (first and last, inclusive) when given.
    QList<Passage> search(const QString& question, int limit, std::optional<std::pair<int, int>> pages = {}) const;

    // Embedding vectors of the passages, each made by a named model: the passages that lack one
    // (their row and text, in order), storing vectors, and the passages nearest a question's vector
    // by cosine similarity (score), best first. A page indexed again loses its vectors.
    int passageCount() const;
    int vectorCount(const QString& model) const;
    QList<std::pair<qint64, QString>> passagesWithoutVector(const QString& model, int limit) const;
    bool putVectors(const QString& model, const QList<std::pair<qint64, QList<float>>>& vectors);
    QList<Passage> nearest(const QString& model, const QList<float>& query, int limit,
                           std::optional<std::pair<int, int>> pages = {}) const;

private:
    explicit BookIndex(sqlite3* db) : _db(db) {}
    sqlite3* _db;
};

}  // namespace pagora
