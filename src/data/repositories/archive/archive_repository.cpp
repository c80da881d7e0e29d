#include "data/repositories/archive/archive_repository.h"

#include "domain/models/archive/archive_text.h"

#include "platform/preferences/preferences.h"
#include "utils/console.h"
#include "utils/logger.h"

#include <QCoro/QCoroFuture>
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

ArchiveRepository::LoadResult ArchiveRepository::readNotes(const QString& path) {
    QFile file(path);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) return {nullptr, file.errorString(), {}};
    const QByteArray text = file.readAll();
    if (text.isEmpty()) return {};
    LoadResult result;
    try {
        result.archive = Archive::fromJsonText(text, &result.skipped);
    } catch (const std::exception& error) {
        result.error = QString::fromUtf8(error.what());
    }
    return result;
}

QString ArchiveRepository::notesPath(const Book& book) const {
    return QDir::toNativeSeparators(QDir(_directory).filePath(book.md5 + QStringLiteral(".json")));
}

QCoro::Task<ArchiveRepository::LoadedNotes> ArchiveRepository::loadNotes(const Book& book) {
    const QString path = notesPath(book);
    logger().d(QStringLiteral("loadArchive: ") + path);
    struct Read {
        LoadResult result;
        QString keptAside;
    };
    // Read, and a damaged file copied aside at once (the next save replaces it with what could be
    // read), on the writer: after the saves already asked for (a tab closed and opened again at
    // once reads what it saved, not the file before), and the copy of a large file is file work
    // like the reading.
    QFuture<Read> reading = QtConcurrent::run(&writer(), [path] {
        Read read{readNotes(path), {}};
        if (!read.result.error.isEmpty() || !read.result.skipped.isEmpty()) {
            const QString aside = path + QLatin1Char('.') + keptAsideSuffix();
            if (QFile::copy(path, aside)) read.keptAside = aside;
        }
        return read;
    });
    const Read read = co_await reading;
    const LoadResult& result = read.result;
    LoadedNotes notes;
    notes.archive = result.archive ? result.archive : Archive::empty();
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
    if (notes.damaged() && notes.keptAsidePath.isEmpty()) {
        // Not kept aside: until it is, nothing may be written over it.
        std::lock_guard lock(_unreadable->mutex);
        _unreadable->paths.insert(path);
    }
    co_return notes;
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
