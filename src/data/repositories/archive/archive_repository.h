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
        bool damaged() const { return !problem.isEmpty(); }
    };
    // The book's notes. A missing or empty file gives an empty archive. A damaged one gives what
    // could be read of it (nothing, for a file that is not an archive at all), and a copy of it is
    // kept aside at once. Never fails.
    QCoro::Task<LoadedNotes> loadNotes(const Book& book);
    // The archive of loadNotes.
    QCoro::Task<ArchivePtr> loadArchive(const Book& book);

    // What the notes file at `path` holds, read on the calling thread: the archive, or none when
    // the file is missing or empty, or an error when it exists but is no archive at all. Records
    // that cannot be read are left out of the archive and described in `skipped`.
    struct LoadResult {
        ArchivePtr archive;
        QString error;
        QStringList skipped;
    };
    static LoadResult readNotes(const QString& path);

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
