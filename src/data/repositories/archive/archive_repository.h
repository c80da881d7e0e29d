#pragma once

#include "domain/models/archive/archive.h"
#include "domain/models/book/book.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace pagora {

// Reads and writes a book's notes file, <documents>/Pagora/notes/<md5>.json.
class ArchiveRepository {
public:
    // `notesDirectory` is where the notes files are; by default <documents>/Pagora/notes.
    explicit ArchiveRepository(QString notesDirectory = {});

    static QString defaultNotesDirectory();
    QString notesPath(const Book& book) const;

    // The notes as they were read, and what could not be read of them.
    struct LoadedNotes {
        ArchivePtr archive;     // never null
        QString problem;        // empty when the whole file was read (or there was none)
        QString keptAsidePath;  // the copy of a damaged file kept as it was; empty if none
        bool nothingRead = false;  // the file was no archive at all
        // A sound file, next to which a copy kept from an earlier damage, not yet settled by the
        // reader (Archive::settledCopy), holds more records than the file: what an earlier
        // version left after writing over a damaged file. Empty otherwise.
        QString earlierCopyPath;
        qsizetype earlierCopyRecords = 0;
        QStringList skipped;  // what was left out, as LoadResult's
        qsizetype recordsRead = 0;
        bool damaged() const { return !problem.isEmpty(); }
        bool troubled() const { return damaged() || !earlierCopyPath.isEmpty(); }
    };
    // The book's notes. A missing or empty file gives an empty archive. A damaged one gives what
    // could be read of it (every record before a break, nothing for a file that is not an archive
    // at all), and a copy of it is kept aside at once, unless a copy of the same bytes is already
    // there. Writes nothing else. Never fails.
    QCoro::Task<LoadedNotes> loadNotes(const Book& book);
    // The archive of loadNotes.
    QCoro::Task<ArchivePtr> loadArchive(const Book& book);

    // What the notes file at `path` holds, read on the calling thread: the archive, or none when
    // the file is missing or empty, or an error when it exists but nothing can be read of it.
    // Records that cannot be read (or follow a break in the text) are left out of the archive and
    // described in `skipped`. `earlierCopy…` as in LoadedNotes.
    struct LoadResult {
        ArchivePtr archive;
        QString error;
        QStringList skipped;
        QString earlierCopyPath;
        qsizetype earlierCopyRecords = 0;
        bool damaged() const { return !error.isEmpty() || !skipped.isEmpty(); }
    };
    static LoadResult readNotes(const QString& path);

    // For the user, what an export of these notes leaves out: the part of a damaged file that
    // could not be read, or the records of an earlier copy; empty when nothing is left out. The
    // window and the command line say the same.
    static QString omissionNotice(const LoadResult& notes);
    static QString omissionNotice(const LoadedNotes& notes);
    // For the user, what became of a damaged file: how many records were read and what was not;
    // empty for a sound one.
    static QString damageSummary(const LoadedNotes& notes);

    // Puts the copy at `copyPath` back as the book's notes file and reads it again as loadNotes
    // does. The notes file it replaces is first kept aside too, unless a copy of the same bytes
    // is already there, so that nothing is lost either way.
    QCoro::Task<LoadedNotes> takeBackCopy(const Book& book, QString copyPath);

    // Sets `dateModified` to now and writes a copy of the archive, taken at once, on the writer
    // thread. A file that could not be read is first renamed to "<md5>.json.bad-<time>"; while
    // that fails, nothing is written over it. The future says whether the file was written.
    QFuture<bool> saveArchive(const Book& book, Archive& archive);

    // Blocks until every save started so far has finished (at the end of the program).
    static void waitForSaves();

    struct PathSet {
        std::mutex mutex;
        QSet<QString> paths;
    };

private:
    QString _directory;
    // Files that could not be read, to be kept aside before they are replaced; shared with the
    // writer thread.
    std::shared_ptr<PathSet> _unreadable;
};

}  // namespace pagora
