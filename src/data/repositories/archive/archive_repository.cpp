#include "data/repositories/archive/archive_repository.h"

#include "domain/models/archive/archive_text.h"

#include "platform/preferences/preferences.h"
#include "utils/console.h"
#include "utils/logger.h"

#include <QCoro/QCoroFuture>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace pagora {

namespace {

// One writer thread for all notes files: saves land in the order they were made.
QThreadPool& writer() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

bool writeNotes(const QString& path, const ArchivePtr& archive, const std::shared_ptr<ArchiveRepository::PathSet>& unreadable) {
    {
        // Until the unreadable file is safely renamed, nothing may be written over it.
        std::lock_guard lock(unreadable->mutex);
        if (unreadable->paths.contains(path)) {
            if (QFile::exists(path) && !QFile::rename(path, path + QLatin1Char('.') + keptAsideSuffix())) return false;
            unreadable->paths.remove(path);
        }
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!writeArchiveText(*archive, file)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();  // replaces the old file only now, complete and on disk
}

}  // namespace

ArchiveRepository::ArchiveRepository(QString notesDirectory)
    : _directory(notesDirectory.isEmpty() ? defaultNotesDirectory() : std::move(notesDirectory)),
      _unreadable(std::make_shared<PathSet>()) {}

QString ArchiveRepository::defaultNotesDirectory() {
    const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    return QDir::toNativeSeparators(documents.filePath(QStringLiteral("Pagora/notes")));
}

namespace {

QByteArray readWhole(const QString& path, bool* ok = nullptr) {
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok) *ok = opened;
    return opened ? file.readAll() : QByteArray();
}

// The copies of the notes file at `path` kept aside ("<md5>.json.bad-<time>"), newest first.
QStringList keptCopies(const QString& path) {
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    QStringList copies;
    for (const QString& name :
         folder.entryList({info.fileName() + QStringLiteral(".bad-*")}, QDir::Files, QDir::Name | QDir::Reversed))
        copies << QDir::toNativeSeparators(folder.filePath(name));
    return copies;
}

// A copy kept aside of `path` that holds exactly `bytes`, or a new one: a file damaged the same
// way at every opening is kept once. Empty when it could not be kept.
QString keepCopy(const QString& path, const QByteArray& bytes) {
    for (const QString& copy : keptCopies(path))
        if (QFileInfo(copy).size() == bytes.size() && readWhole(copy) == bytes) return copy;
    const QString copy = path + QLatin1Char('.') + keptAsideSuffix();
    QSaveFile file(copy);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) return {};
    return copy;
}

// Read whole, a break in the text, or nothing: the three ways a damaged file is told.
QString summaryOf(bool nothingRead, const QStringList& skipped, qsizetype recovered) {
    if (nothingRead)
        return QCoreApplication::translate("pagora::ArchiveRepository", "这本书的笔记文件已损坏，无法读出任何记录。");
    if (skipped.isEmpty()) return {};
    const int read = static_cast<int>(recovered);
    if (skipped.last().startsWith(QLatin1String(notesBreakOff)))
        return QCoreApplication::translate("pagora::ArchiveRepository",
                                           "这本书的笔记文件已损坏：读出了 %n 条记录，损坏处之后的内容无法读取。", nullptr, read);
    return QCoreApplication::translate("pagora::ArchiveRepository", "这本书的笔记文件中有 %1 处无法读取，其余 %2 条记录已读出。")
        .arg(skipped.size())
        .arg(read);
}

QString omission(const QString& summary, const QString& earlierCopy, qsizetype earlierRecords, qsizetype records) {
    if (!summary.isEmpty())
        return summary + QCoreApplication::translate("pagora::ArchiveRepository", "无法读取的部分没有导出。");
    if (earlierCopy.isEmpty()) return {};
    return QCoreApplication::translate("pagora::ArchiveRepository",
                                       "较早的笔记副本 %1 中有 %2 条记录，当前笔记只有 %3 条；副本中的记录没有导出。")
        .arg(earlierCopy)
        .arg(earlierRecords)
        .arg(records);
}

}  // namespace

ArchiveRepository::LoadResult ArchiveRepository::readNotes(const QString& path) {
    LoadResult result;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            result.error = file.errorString();
            return result;
        }
        const QByteArray text = file.readAll();
        if (!text.isEmpty()) {
            try {
                result.archive = recoverArchiveText(text, result.skipped);
            } catch (const std::exception& error) {
                result.error = QString::fromUtf8(error.what());
                result.skipped.clear();
                return result;
            }
            if (result.damaged()) return result;
        }
    }
    // Sound (or none): was an earlier copy with more in it left behind?
    const QStringList copies = keptCopies(path);
    const QString settled = result.archive ? result.archive->settledCopy : QString();
    if (copies.isEmpty() || QFileInfo(copies.first()).fileName() <= settled) return result;
    QStringList ignored;
    ArchivePtr earlier;
    try {
        earlier = recoverArchiveText(readWhole(copies.first()), ignored);
    } catch (const std::exception&) {
        return result;  // nothing to take back from it
    }
    const qsizetype records = result.archive ? result.archive->recordCount() : 0;
    if (earlier->recordCount() > records) {
        result.earlierCopyPath = copies.first();
        result.earlierCopyRecords = earlier->recordCount();
    }
    return result;
}

QString ArchiveRepository::omissionNotice(const LoadResult& notes) {
    const qsizetype records = notes.archive ? notes.archive->recordCount() : 0;
    return omission(summaryOf(!notes.error.isEmpty(), notes.skipped, records), notes.earlierCopyPath,
                    notes.earlierCopyRecords, records);
}

QString ArchiveRepository::omissionNotice(const LoadedNotes& notes) {
    return omission(damageSummary(notes), notes.earlierCopyPath, notes.earlierCopyRecords,
                    notes.archive ? notes.archive->recordCount() : notes.recordsRead);
}

QString ArchiveRepository::damageSummary(const LoadedNotes& notes) {
    if (!notes.damaged()) return {};
    return summaryOf(notes.nothingRead, notes.skipped, notes.recordsRead);
}

QString ArchiveRepository::notesPath(const Book& book) const {
    return QDir::toNativeSeparators(QDir(_directory).filePath(book.md5 + QStringLiteral(".json")));
}

namespace {

// The notes file read, and a damaged one copied aside at once (a save replaces it only after an
// edit); on the writer.
struct Read {
    ArchiveRepository::LoadResult result;
    QString keptAside;
    bool putBack = true;  // for takeBackCopy
};

Read readAndKeep(const QString& path) {
    Read read{ArchiveRepository::readNotes(path), {}};
    if (read.result.damaged()) {
        bool ok = false;
        const QByteArray bytes = readWhole(path, &ok);
        if (ok) read.keptAside = keepCopy(path, bytes);
    }
    return read;
}

// The copy at `copyPath` as the notes file at `path`, the file it replaces kept aside first
// (unless a copy of the same bytes is there already); on the writer.
bool putBack(const QString& path, const QString& copyPath) {
    bool ok = false;
    const QByteArray copy = readWhole(copyPath, &ok);
    if (!ok) return false;
    if (QFile::exists(path)) {
        const QByteArray current = readWhole(path, &ok);
        if (!ok) return false;
        if (current == copy) return true;  // already in place: nothing to write
        if (keepCopy(path, current).isEmpty()) return false;
    }
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(copy) == copy.size() && file.commit();
}

ArchiveRepository::LoadedNotes loadedNotes(const Read& read, const QString& path, ArchiveRepository::PathSet& unreadable) {
    const ArchiveRepository::LoadResult& result = read.result;
    ArchiveRepository::LoadedNotes notes;
    notes.archive = result.archive ? result.archive : Archive::empty();
    notes.skipped = result.skipped;
    notes.recordsRead = notes.archive->recordCount();
    notes.earlierCopyPath = result.earlierCopyPath;
    notes.earlierCopyRecords = result.earlierCopyRecords;
    if (!result.error.isEmpty()) {
        logger().e(QStringLiteral("Error parsing archive file: ") + result.error);
        notes.problem = result.error;
        notes.nothingRead = true;
    } else if (!result.skipped.isEmpty()) {
        for (const QString& record : result.skipped) logger().e(QStringLiteral("Error parsing archive file: ") + record);
        notes.problem = result.skipped.join(QLatin1Char('\n'));
    }
    if (result.archive) consolePrint(QStringLiteral("archive: ") + result.archive->describe());
    notes.keptAsidePath = read.keptAside;
    // Not kept aside: until it is, nothing may be written over it. Kept: a save may replace it.
    std::lock_guard lock(unreadable.mutex);
    if (notes.damaged() && notes.keptAsidePath.isEmpty()) unreadable.paths.insert(path);
    else unreadable.paths.remove(path);
    return notes;
}

}  // namespace

QCoro::Task<ArchiveRepository::LoadedNotes> ArchiveRepository::loadNotes(const Book& book) {
    const QString path = notesPath(book);
    // The repository may be gone when the reading ends (its tab closed at once): only what is
    // held here is used after it.
    const std::shared_ptr<PathSet> unreadable = _unreadable;
    logger().d(QStringLiteral("loadArchive: ") + path);
    // On the writer: after the saves already asked for (a tab closed and opened again at once
    // reads what it saved, not the file before), and the copy of a large file is file work like
    // the reading.
    QFuture<Read> reading = QtConcurrent::run(&writer(), [path] { return readAndKeep(path); });
    const Read read = co_await reading;
    co_return loadedNotes(read, path, *unreadable);
}

QCoro::Task<ArchiveRepository::LoadedNotes> ArchiveRepository::takeBackCopy(const Book& book, QString copyPath) {
    const QString path = notesPath(book);
    const std::shared_ptr<PathSet> unreadable = _unreadable;  // as in loadNotes
    QFuture<Read> putting = QtConcurrent::run(&writer(), [path, copyPath] {
        const bool put = putBack(path, copyPath);
        Read read = readAndKeep(path);
        read.putBack = put;
        return read;
    });
    const Read read = co_await putting;
    if (!read.putBack) logger().e(QStringLiteral("The kept copy could not be put back: ") + copyPath);
    co_return loadedNotes(read, path, *unreadable);
}

QCoro::Task<ArchivePtr> ArchiveRepository::loadArchive(const Book& book) {
    const LoadedNotes notes = co_await loadNotes(book);
    co_return notes.archive;
}

QFuture<bool> ArchiveRepository::saveArchive(const Book& book, Archive& archive) {
    archive.dateModified = LocalDateTime::now();
    return QtConcurrent::run(&writer(), writeNotes, notesPath(book), archive.snapshot(), _unreadable);
}

void ArchiveRepository::waitForSaves() { writer().waitForDone(); }

}  // namespace pagora
