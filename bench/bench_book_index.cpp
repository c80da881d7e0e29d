// Asking a book: indexing pgfmanual.pdf against reading its text alone (and how long the UI
// thread waits meanwhile), retrieving passages for 100 questions, and how often the page that
// answers a question is among the first five passages (recall at 5), for pgfmanual and for the
// Chinese lshort-zh-cn, where our letter pairs are measured against FTS5's trigram tokenizer.

#include "bench_support.h"
#include "chat/book_indexer.h"
#include "chat/book_question.h"
#include "platform/database/book_index.h"
#include "platform/pdf/page_texts.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <vector>

using namespace pagora;

namespace {

struct Question {
    int page = 0;
    QString text;
};

QList<Question> questionsIn(const QString& name) {
    QList<Question> questions;
    QFile file(QStringLiteral(PAGORA_BENCH_DIR "/questions/") + name);
    if (!file.open(QIODevice::ReadOnly)) return questions;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith('#') || !line.contains('\t')) continue;
        const qsizetype tab = line.indexOf('\t');
        questions.append({line.left(tab).toInt(), QString::fromUtf8(line.mid(tab + 1)).trimmed()});
    }
    return questions;
}

double recallAt5(const BookIndex& index, const QList<Question>& questions) {
    int found = 0;
    for (const Question& question : questions) {
        const QList<Passage> passages = chat::findPassages(index, question.text, {}, {}, 5);
        if (std::any_of(passages.cbegin(), passages.cend(), [&](const Passage& p) { return p.page == question.page; })) ++found;
    }
    return questions.isEmpty() ? 0 : static_cast<double>(found) / questions.size();
}

QString indexOf(const QString& book, const QString& folder) {
    const QString path = chat::BookIndexer::indexPathFor(book, folder);
    QString error;
    chat::indexBook(book, path, nullptr, {}, {}, &error);
    return path;
}

// The same passages in an FTS5 table with the trigram tokenizer, searched with a question's
// three-letter runs: the other way to index Chinese.
double trigramRecallAt5(const QString& book, const QList<Question>& questions) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE VIRTUAL TABLE t USING fts5(text, page UNINDEXED, tokenize = 'trigram')", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(text, page) VALUES(?1, ?2)", -1, &insert, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    pdf::readPageTexts(book, {}, 1, nullptr, [&](const pdf::PageTextRead& read) {
        for (const Passage& passage : BookIndex::passagesOf(read.pageNumber, read.text)) {
            const QByteArray text = passage.text.toUtf8();
            sqlite3_reset(insert);
            sqlite3_bind_text(insert, 1, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 2, passage.page);
            sqlite3_step(insert);
        }
        return true;
    });
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT page FROM t WHERE t MATCH ?1 ORDER BY bm25(t) LIMIT 5", -1, &select, nullptr);
    int found = 0;
    for (const Question& question : questions) {
        QStringList runs;
        const QString text = question.text.toLower();
        for (qsizetype i = 0; i + 3 <= text.size(); ++i) {
            const QString run = text.mid(i, 3);
            if (std::any_of(run.cbegin(), run.cend(), [](QChar c) { return c.isSpace() || c.isPunct(); })) continue;
            const QString quoted = QLatin1Char('"') + QString(run).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
            if (!runs.contains(quoted)) runs << quoted;
        }
        if (runs.isEmpty()) continue;
        const QByteArray query = runs.join(QStringLiteral(" OR ")).toUtf8();
        sqlite3_reset(select);
        sqlite3_bind_text(select, 1, query.constData(), static_cast<int>(query.size()), SQLITE_TRANSIENT);
        bool hit = false;
        while (sqlite3_step(select) == SQLITE_ROW) hit = hit || sqlite3_column_int(select, 0) == question.page;
        if (hit) ++found;
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return questions.isEmpty() ? 0 : static_cast<double>(found) / questions.size();
}

}  // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    bench::useFoldersIn(home.path());
    QCoreApplication app(argc, argv);
    const QString pgf = bench::requireDocument(QStringLiteral("pgfmanual.pdf"));
    const QString chinese = bench::requireDocument(QStringLiteral("lshort-zh-cn.pdf"));
    if (pgf.isEmpty() || chinese.isEmpty()) return 1;

    // Indexing against reading the text alone, each from a cold start of its own, in turns.
    std::vector<double> indexing, reading;
    for (int run = 0; run < 3; ++run) {
        QTemporaryDir folder;
        reading.push_back(bench::millisecondsOf([&] {
            pdf::readPageTexts(pgf, {}, 1, nullptr, [](const pdf::PageTextRead&) { return true; });
        }));
        indexing.push_back(bench::millisecondsOf([&] { indexOf(pgf, folder.path()); }));
    }
    std::printf("ratio index_vs_text %.3f\n", bench::median(indexing) / bench::median(reading));
    std::fprintf(stderr, "  indexing %.0f ms, text alone %.0f ms (pgfmanual, 1321 pages)\n", bench::median(indexing),
                 bench::median(reading));

    // The same indexing in the background, as a tab does it: the longest wait of the UI thread's
    // event loop meanwhile, a timer asking every millisecond.
    {
        QTemporaryDir folder;
        chat::BookIndexer indexer(pgf, chat::BookIndexer::indexPathFor(pgf, folder.path()));
        QElapsedTimer since;
        double longest = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, static_cast<double>(since.nsecsElapsed()) / 1e6);
            since.restart();
        });
        indexer.start();
        since.start();
        tick.start();
        bench::waitFor([&] { return indexer.state() != chat::BookIndexer::State::indexing; });
        std::printf("figure index_ui_longest_stall_ms %.1f ms\n", longest);
    }

    QTemporaryDir folder;
    const QString manualPath = indexOf(pgf, folder.path());
    const std::unique_ptr<BookIndex> manual = BookIndex::open(manualPath);
    const QList<Question> manualQuestions = questionsIn(QStringLiteral("pgfmanual.tsv"));
    // As the panel does it: the index opened for each question, then searched.
    std::vector<double> retrieving;
    for (const Question& question : manualQuestions)
        retrieving.push_back(bench::millisecondsOf([&] {
            const std::unique_ptr<BookIndex> index = BookIndex::open(manualPath);
            chat::findPassages(*index, question.text, {}, {}, 8);
        }));
    std::printf("figure retrieve_p95_ms %.2f ms\n", bench::percentile(retrieving, 0.95));
    std::printf("figure retrieval_recall_at_5_pgfmanual %.2f\n", recallAt5(*manual, manualQuestions));

    const std::unique_ptr<BookIndex> lshort = BookIndex::open(indexOf(chinese, folder.path()));
    const QList<Question> chineseQuestions = questionsIn(QStringLiteral("lshort-zh-cn.tsv"));
    std::printf("figure retrieval_recall_at_5_lshort_zh_cn %.2f\n", recallAt5(*lshort, chineseQuestions));
    std::printf("figure retrieval_recall_at_5_lshort_zh_cn_trigram %.2f\n", trigramRecallAt5(chinese, chineseQuestions));
    // English questions about the Chinese book, searched as asked (the panel also searches a
    // translation the model makes, which this cannot measure without a model).
    std::printf("figure retrieval_recall_at_5_lshort_zh_cn_english_untranslated %.2f\n",
                recallAt5(*lshort, questionsIn(QStringLiteral("lshort-zh-cn-english.tsv"))));
    std::fprintf(stderr, "  %lld, %lld and %lld questions\n", static_cast<long long>(manualQuestions.size()),
                 static_cast<long long>(chineseQuestions.size()),
                 static_cast<long long>(questionsIn(QStringLiteral("lshort-zh-cn-english.tsv")).size()));
    return 0;
}
