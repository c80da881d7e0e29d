/*
 * Runs PDF tool operations on MuPDF and reports the outcome through a ToolResult. A Job owns the
 * MuPDF context and the documents opened or created with it; page ranges, cancellation and
 * progress also go through it. PageCopier moves pages between documents: append for each page,
 * copyForm once pages of that source are in, finish after the last append so that links can be
 * resolved. Saving goes through writeAtomically, which fills a temporary file beside the target
 * and renames it, or leaves it staged for renameStaged. Separate helpers add content to a page and
 * pack XML parts into a zip.
 */
#include "platform/pdf/pdf_tools_support.h"

#include "platform/pdf/mupdf_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

#include <unistd.h>
#include <zlib.h>

namespace pagora::pdf::tools::detail {

using pagora::pdf::detail::guarded;
using pagora::pdf::detail::guardedValue;
using pagora::pdf::detail::MuPdfError;

// The context string is the key under which translations are looked up, so changing it detaches
// the existing translations.
QString tr(const char* text) {
    return QCoreApplication::translate("pagora::pdf::tools", text);
}

// Returning false lets a bool function record the error and leave in one statement, as in "return
// fail(...)". Functions that return a pointer call it and then return nullptr themselves.
bool fail(ToolResult& result, ToolError error, const QString& message) {
    result.error = error;
    result.message = message;
    return false;
}

QString failedMessage(const MuPdfError& error) { return tr("处理失败（%1）").arg(QString::fromUtf8(error.what())); }

// A MuPDF failure comes out as a MuPdfError exception, so callers need a catch, as pagesIn has.
int pageCountOf(fz_context* ctx, pdf_document* doc) {
    return guardedValue<int>(ctx, [&] { return pdf_count_pages(ctx, doc); });
}

// Fills pages with 1-based page numbers. Blank ranges mean the whole document: with a pageCount of
// 3, "  " gives 1, 2, 3. When parsing fails, pages is left untouched and the message is prefixed
// with the file name if one was given.
bool pagesOf(const QString& ranges, int pageCount, QList<int>& pages, ToolResult& result, const QString& fileName) {
    if (ranges.trimmed().isEmpty()) {
        pages.clear();
        for (int page = 1; page <= pageCount; ++page) pages.append(page);
        return true;
    }
    const RangeParse parse = parseRanges(ranges, pageCount);
    if (parse.error != ToolError::none)
        return fail(result, parse.error, fileName.isEmpty() ? parse.message : tr("“%1”：%2").arg(fileName, parse.message));
    pages = parse.pages;
    return true;
}

namespace {

// Keeps MuPDF from printing its messages to stderr. Failures still reach the callers as
// MuPdfError.
void silent(void*, const char*) {}

QString fileNameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

}  // namespace

// ---- Job

Job::Job(const std::atomic<bool>* cancel, const Progress& progress) : _cancel(cancel), _progress(progress) {
    _ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (_ctx) {
        fz_set_warning_callback(_ctx, silent, nullptr);
        fz_set_error_callback(_ctx, silent, nullptr);
    }
}

// Documents are dropped before the context because dropping them needs it. Anything else that
// holds this context, such as a PageCopier, has to be destroyed before the Job.
Job::~Job() {
    if (!_ctx) return;
    for (pdf_document* doc : _documents) pdf_drop_document(_ctx, doc);
    fz_drop_context(_ctx);
}

bool Job::start(ToolResult& result) {
    if (_ctx) return true;
    return fail(result, ToolError::failed, tr("内存不足，无法开始"));
}

// The Job keeps ownership of the returned document, so callers must not drop it themselves. It
// lives until close() or the end of the Job. On failure the result is nullptr and the reason is
// already in result.
pdf_document* Job::open(const Input& input, ToolResult& result) {
    pdf_document* doc = openInput(_ctx, input, result);
    if (doc) _documents.push_back(doc);
    return doc;
}

bool Job::pagesIn(pdf_document* doc, const QString& ranges, QList<int>& pages, ToolResult& result) {
    int pageCount = 0;
    try {
        pageCount = pageCountOf(_ctx, doc);
    } catch (const pagora::pdf::detail::MuPdfError& error) {
        return fail(result, ToolError::damaged, failedMessage(error));
    }
    return pagesOf(ranges, pageCount, pages, result);
}

// Like open(), this leaves the new, empty document in the Job's ownership.
pdf_document* Job::create(ToolResult& result) {
    pdf_document* doc = nullptr;
    try {
        doc = guardedValue<pdf_document*>(_ctx, [&] { return pdf_create_document(_ctx); });
    } catch (const MuPdfError& error) {
        fail(result, ToolError::failed, tr("无法创建文档（%1）").arg(QString::fromUtf8(error.what())));
        return nullptr;
    }
    _documents.push_back(doc);
    return doc;
}

// A pointer that is not in the list is ignored, so closing a document twice does not drop it
// twice.
void Job::close(pdf_document* doc) {
    const auto it = std::find(_documents.begin(), _documents.end(), doc);
    if (it == _documents.end()) return;
    _documents.erase(it);
    pdf_drop_document(_ctx, doc);
}

// Returns true when the caller should stop, the opposite sense of fail(), whose value is therefore
// not passed on.
bool Job::stopIfCancelled(ToolResult& result) const {
    if (!cancelled()) return false;
    fail(result, ToolError::cancelled, tr("已取消"));
    return true;
}

// Starts a new count and reports 0 at once. Calling it again restarts the progress for another
// stage.
void Job::setTotal(int total) {
    _total = total;
    _done = 0;
    if (_progress) _progress(0, _total);
}

void Job::step(int count) {
    // Capped at the total, so steps that overshoot cannot report more than 100%: with 9 of 10
    // done, step(3) reports 10 of 10.
    _done = std::min(_done + count, _total);
    if (_progress) _progress(_done, _total);
}

// Brings the progress to its end when the steps added up to less than the total. If the last step
// already got there, nothing is reported a second time.
void Job::finish() {
    if (_done == _total) return;
    _done = _total;
    if (_progress) _progress(_done, _total);
}

// ---- Inputs and targets

pdf_document* openInput(fz_context* ctx, const Input& input, ToolResult& result) {
    const QString name = fileNameOf(input.path);
    switch (pagora::pdf::detail::checkFile(input.path)) {
        case OpenError::none:
            break;
        case OpenError::fileMissing:
            fail(result, ToolError::damaged, tr("找不到文件“%1”").arg(name));
            return nullptr;
        case OpenError::notAFile:
        case OpenError::unreadable:
            fail(result, ToolError::damaged, tr("无法读取“%1”").arg(name));
            return nullptr;
        default:
            fail(result, ToolError::damaged, tr("“%1”不是 PDF 文件或已损坏").arg(name));
            return nullptr;
    }
    const QByteArray local = QFile::encodeName(input.path);
    pdf_document* doc = nullptr;
    int pages = 0;
    bool locked = false;
    try {
        // The results are assigned to outer variables one by one, so if a later call throws, the
        // catch below still sees the opened document and can drop it. Pages are counted here only
        // for unlocked files; locked ones are counted after authentication.
        guarded(ctx, [&] {
            doc = pdf_open_document(ctx, local.constData());
            locked = pdf_needs_password(ctx, doc);
            if (!locked) pages = pdf_count_pages(ctx, doc);
        });
    } catch (const MuPdfError&) {
        if (doc) pdf_drop_document(ctx, doc);
        fail(result, ToolError::damaged, tr("“%1”不是 PDF 文件或已损坏").arg(name));
        return nullptr;
    }
    if (locked) {
        if (input.password.isEmpty()) {
            pdf_drop_document(ctx, doc);
            fail(result, ToolError::passwordRequired, tr("“%1”有密码保护，请输入密码").arg(name));
            return nullptr;
        }
        bool accepted = false;
        try {
            guarded(ctx, [&] {
                accepted = pdf_authenticate_password(ctx, doc, input.password.constData()) != 0;
                // Counting inside the same guarded block separates two failures. If authentication
                // throws, accepted stays false and the password is reported as wrong. If the
                // password fits but counting throws, accepted is true and pages is 0, which the
                // check further down reports as a damaged file.
                if (accepted) pages = pdf_count_pages(ctx, doc);
            });
        } catch (const MuPdfError&) {
            pages = 0;
        }
        if (!accepted) {
            pdf_drop_document(ctx, doc);
            fail(result, ToolError::wrongPassword, tr("“%1”的密码不正确").arg(name));
            return nullptr;
        }
    }
    if (pages <= 0) {
        pdf_drop_document(ctx, doc);
        fail(result, ToolError::damaged, tr("“%1”不是 PDF 文件或已损坏").arg(name));
        return nullptr;
    }
    return doc;
}

namespace {

// The path a file has or would have once written, with every link resolved.
QString resolvedPath(const QString& path) {
    const QFileInfo info(path);
    if (info.exists()) return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

}  // namespace

// Returns true when a target is one of the inputs, with the error already set. Both sides are
// compared in resolved form, so a different spelling or a linked folder does not hide the match.
bool refuseSameAsInput(const QStringList& inputs, const QStringList& targets, ToolResult& result) {
    QSet<QString> read;
    for (const QString& input : inputs) read.insert(resolvedPath(input));
    for (const QString& target : targets) {
        if (!read.contains(resolvedPath(target))) continue;
        fail(result, ToolError::sameAsInput, tr("不能覆盖原文件“%1”，请换一个文件名或位置").arg(fileNameOf(target)));
        return true;
    }
    return false;
}

// The file name without its folder and without a final .pdf in any case: "/x/Report.PDF" gives
// "Report", while "notes.txt" stays whole. The 4 is the length of ".pdf".
QString stemOf(const QString& path) {
    const QString name = fileNameOf(path);
    return name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}

// ---- Saving

namespace {

// Shared between writeAtomically and the output callbacks as their opaque pointer. The callbacks
// can only throw a MuPDF error, so the real cause is left here for the catch block to read.
struct SaveState {
    QFile* file = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    int error = 0;  // errno of the failed write
    bool cancelled = false;
};

// MuPDF calls this whenever its output buffer is emptied, which makes it the place where a long
// save notices cancellation. Throwing is how the callback makes MuPDF give up writing.
void writeChunk(fz_context* ctx, void* opaque, const void* data, size_t size) {
    auto* state = static_cast<SaveState*>(opaque);
    if (state->cancel && state->cancel->load(std::memory_order_relaxed)) {
        state->cancelled = true;
        fz_throw(ctx, FZ_ERROR_GENERIC, "cancelled");
    }
    // Cleared first so that an old errno is not mistaken for the cause. If the write fails without
    // setting one, EIO stands in, which keeps state->error nonzero and marks the failure as a
    // write failure.
    errno = 0;
    if (state->file->write(static_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
        state->error = errno ? errno : EIO;
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot write the file");
    }
}

// The PDF writer needs the current position to record object offsets for the cross-reference
// table.
int64_t tellChunk(fz_context*, void* opaque) {
    return static_cast<SaveState*>(opaque)->file->pos();
}

// Turns the C-style whence into an absolute position, as QFile::seek takes nothing else. With a
// size of 100, an offset of -10 from SEEK_END goes to 90.
void seekChunk(fz_context* ctx, void* opaque, int64_t offset, int whence) {
    QFile* file = static_cast<SaveState*>(opaque)->file;
    const qint64 base = whence == SEEK_END ? file->size() : whence == SEEK_CUR ? file->pos() : 0;
    if (!file->seek(base + offset)) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek in the file");
}

// Sorts an errno into something the user can act on: free space, permissions or a missing folder.
// Any other value, including 0, falls to the default branch and shows the detail text.
bool writeFailure(ToolResult& result, int error, const QString& detail) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return fail(result, ToolError::noSpace, tr("磁盘空间不足，文件未保存"));
        case EACCES:
        case EPERM:
        case EROFS:
            return fail(result, ToolError::notWritable, tr("没有写入该文件夹的权限，文件未保存"));
        case ENOENT:
        case ENOTDIR:
            return fail(result, ToolError::notWritable, tr("目标文件夹不存在，文件未保存"));
        default:
            return fail(result, ToolError::failed, tr("无法写入文件（%1），文件未保存").arg(detail));
    }
}

}  // namespace

// Returned by value, so a caller can change single settings before saving. Garbage level 1 leaves
// out objects that nothing refers to, such as those orphaned by edits.
pdf_write_options defaultWriteOptions() {
    pdf_write_options options = pdf_default_write_options;
    options.do_compress = 1;
    options.do_compress_images = 1;
    options.do_compress_fonts = 1;
    options.do_garbage = 1;
    return options;
}

bool saveAtomically(fz_context* ctx, pdf_document* doc, const QString& target, const pdf_write_options& options,
                    const std::atomic<bool>* cancel, ToolResult& result, QString* staged) {
    return writeAtomically(ctx, target, cancel, result, [&](fz_output* out) {
        // pdf_write_document takes a non-const pointer, so it gets a copy and the caller's options
        // stay as they were.
        pdf_write_options copy = options;
        pdf_write_document(ctx, doc, out, &copy);
    }, staged);
}

// The target is touched only by the final rename, so until then an existing file there stays
// intact. On every earlier return the QTemporaryFile destructor removes the partial file. With
// staged set, the finished temporary file is left in place and its path handed back; the caller
// then has to rename or delete it, and result.written is not extended.
bool writeAtomically(fz_context* ctx, const QString& target, const std::atomic<bool>* cancel, ToolResult& result,
                     const std::function<void(fz_output*)>& write, QString* staged) {
    auto isCancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    if (isCancelled()) return fail(result, ToolError::cancelled, tr("已取消"));
    const QFileInfo info(target);
    // Placed in the target's own folder because rename() cannot cross file systems. For /out/a.pdf
    // the name is /out/.a.pdf. plus six generated characters.
    QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    errno = 0;
    if (!file.open()) return writeFailure(result, errno, file.errorString());
    SaveState state{&file, cancel};
    fz_output* out = nullptr;
    try {
        guarded(ctx, [&] {
            // The constructor function takes no tell or seek callback, so both are set on the
            // output straight afterwards, before anything is written.
            out = fz_new_output(ctx, 1 << 16, &state, writeChunk, nullptr, nullptr);
            out->tell = tellChunk;
            out->seek = seekChunk;
            write(out);
            // Closing flushes what is still buffered and can fail, so it belongs inside the
            // guarded block. Dropping the output alone would not write the rest.
            fz_close_output(ctx, out);
        });
    } catch (const MuPdfError& error) {
        if (out) fz_drop_output(ctx, out);
        // Cancellation is checked before the write error, since a stopped save also arrives here
        // as an exception and should not be shown as a failure.
        if (state.cancelled || isCancelled()) return fail(result, ToolError::cancelled, tr("已取消"));
        if (state.error) return writeFailure(result, state.error, file.errorString());
        return fail(result, ToolError::failed,
                    tr("无法写入文件（%1），文件未保存").arg(QString::fromUtf8(error.what())));
    }
    fz_drop_output(ctx, out);
    errno = 0;
    // QFile has a buffer of its own, so flush() hands the data to the system before fsync() puts
    // it on disk. Both come before the rename; otherwise a crash could leave the target name on an
    // incomplete file. A full disk may also show up only here.
    if (!file.flush() || ::fsync(file.handle()) != 0) return writeFailure(result, errno, file.errorString());
    // The last chance to cancel: after the rename the old target would already be replaced.
    if (isCancelled()) return fail(result, ToolError::cancelled, tr("已取消"));
    // Temporary files are created readable by their owner only, and the rename keeps the mode, so
    // it is widened here to that of an ordinary file (0644).
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    if (staged) {
        *staged = file.fileName();
        file.setAutoRemove(false);
        return true;
    }
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return writeFailure(result, errno, QString::fromLocal8Bit(std::strerror(errno)));
    // The temporary name is gone after the rename, so the destructor must no longer try to delete
    // it.
    file.setAutoRemove(false);
    result.written.append(target);
    return true;
}

// Puts files staged by writeAtomically in place, staged[i] going to targets[i], so targets needs
// at least as many entries. The batch as a whole is not atomic: if the second of three renames
// fails, the first target stays and is listed in result.written, while the second and third
// temporary files are removed.
bool renameStaged(const QStringList& staged, const QStringList& targets, ToolResult& result) {
    for (qsizetype i = 0; i < staged.size(); ++i) {
        if (::rename(QFile::encodeName(staged[i]).constData(), QFile::encodeName(targets[i]).constData()) == 0) {
            result.written.append(targets[i]);
            continue;
        }
        // Saved at once, because removing the remaining files can overwrite errno.
        const int error = errno;
        for (qsizetype k = i; k < staged.size(); ++k) QFile::remove(staged[k]);
        return writeFailure(result, error, QString::fromLocal8Bit(std::strerror(error)));
    }
    return true;
}

// ---- Adding to a page

QByteArray freeName(fz_context* ctx, pdf_obj* dict, const QByteArray& base, pdf_obj* object) {
    QByteArray name = base;
    for (int n = 1;; ++n) {
        pdf_obj* existing = pdf_dict_gets(ctx, dict, name.constData());
        if (!existing || pdf_objcmp_resolve(ctx, existing, object) == 0) return name;
        name = base + QByteArray::number(n);
    }
}

// The result belongs to resources and must not be dropped by the caller. An entry that is missing
// or not a dictionary is replaced by an empty one.
pdf_obj* subDict(fz_context* ctx, pdf_obj* resources, pdf_obj* key) {
    pdf_obj* dict = pdf_dict_get(ctx, resources, key);
    if (!pdf_is_dict(ctx, dict)) dict = pdf_dict_put_dict(ctx, resources, key, 2);
    return dict;
}

// Gives the page a Resources entry of its own before something is added. Resources can be
// inherited from a parent node, and adding there would change every page below it; a new empty
// dictionary on the page would instead hide the inherited fonts and images. Hence the copy. It is
// shallow, so sub-dictionaries can still be shared, and new names should come from freeName.
pdf_obj* ownResources(fz_context* ctx, pdf_document* doc, pdf_obj* page) {
    pdf_obj* resources = pdf_dict_get(ctx, page, PDF_NAME(Resources));
    if (pdf_is_dict(ctx, resources)) return resources;
    pdf_obj* inherited = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
    resources = pdf_is_dict(ctx, inherited) ? pdf_copy_dict(ctx, inherited) : pdf_new_dict(ctx, doc, 3);
    pdf_dict_put_drop(ctx, page, PDF_NAME(Resources), resources);
    return resources;
}

// Puts the old content between "q" and "Q" so that transforms, clips or colours it leaves behind
// do not affect the new content. A page with streams [5, 6] ends up with [q, 5, 6, Q + content].
// The old streams are only referenced, not rewritten, which matters when other pages use them too.
void appendContent(fz_context* ctx, pdf_document* doc, pdf_obj* page, const QByteArray& content) {
    const QByteArray closed = "Q\n" + content;
    pdf_obj* contents = nullptr;
    pdf_obj* before = nullptr;
    pdf_obj* after = nullptr;
    fz_buffer* buffer = nullptr;
    // These are changed inside fz_try and read after a possible longjmp; without fz_var the
    // cleanup could see stale values.
    fz_var(contents);
    fz_var(before);
    fz_var(after);
    fz_var(buffer);
    fz_try(ctx) {
        // Kept: a direct array goes with the page's entry that the new list replaces.
        contents = pdf_keep_obj(ctx, pdf_dict_get(ctx, page, PDF_NAME(Contents)));
        pdf_obj* list = pdf_new_array(ctx, doc, 4);
        pdf_dict_put_drop(ctx, page, PDF_NAME(Contents), list);
        buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>("q\n"), 2);
        before = pdf_add_stream(ctx, doc, buffer, nullptr, 0);
        pdf_array_push(ctx, list, before);
        if (pdf_is_array(ctx, contents)) {
            for (int i = 0, n = pdf_array_len(ctx, contents); i < n; ++i) pdf_array_push(ctx, list, pdf_array_get(ctx, contents, i));
        } else if (pdf_is_stream(ctx, contents)) {
            pdf_array_push(ctx, list, contents);
        }
        fz_drop_buffer(ctx, buffer);
        // Cleared so that fz_always does not drop the first buffer again if creating the second
        // one throws.
        buffer = nullptr;
        buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(closed.constData()),
                                                static_cast<size_t>(closed.size()));
        after = pdf_add_stream(ctx, doc, buffer, nullptr, 0);
        pdf_array_push(ctx, list, after);
    }
    fz_always(ctx) {
        // The arrays hold references of their own, so the local ones are released on success and
        // failure alike.
        pdf_drop_obj(ctx, contents);
        fz_drop_buffer(ctx, buffer);
        pdf_drop_obj(ctx, before);
        pdf_drop_obj(ctx, after);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

// ---- Cancellation inside MuPDF

CancelCookie::CancelCookie(const std::atomic<bool>* cancel) : _cancel(cancel) {
    if (!_cancel) return;
    _watcher = std::thread([this] {
        std::unique_lock lock(_mutex);
        while (!_stopping) {
            if (_cancel->load(std::memory_order_relaxed)) {
                _cookie.abort = 1;
                return;
            }
            // Waiting releases the mutex, which lets the destructor set _stopping and wake the
            // thread early instead of sitting out the interval.
            _wake.wait_for(lock, std::chrono::milliseconds(20));
        }
    });
}

// The thread uses members of this object, so it must be joined before they go away. That also
// holds when it has already ended after an abort, since it stays joinable until then.
CancelCookie::~CancelCookie() {
    if (!_watcher.joinable()) return;
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _watcher.join();
}

// ---- Copying pages

struct PageCopier::Source {
    pdf_document* doc = nullptr;
    pdf_graft_map* map = nullptr;
    std::map<std::pair<int, int>, int> firstCopy;  // (part, source page index) -> new page index
    std::set<int> copied;                          // source page indexes copied in any part
    std::unordered_map<int, int> indexOfPage;      // page object number -> page index (built on demand)
    bool indexed = false;
    std::vector<pdf_obj*> fields;  // copied widgets that are whole fields (kept)
};

namespace {

// What a page takes from itself or its ancestors. Annotations are copied one by one.
pdf_obj* const* copiedKeys(int* count) {
    static pdf_obj* const keys[] = {PDF_NAME(Contents), PDF_NAME(Resources), PDF_NAME(MediaBox),
                                    PDF_NAME(CropBox),  PDF_NAME(BleedBox),  PDF_NAME(TrimBox),
                                    PDF_NAME(ArtBox),   PDF_NAME(UserUnit),  PDF_NAME(Group)};
    *count = static_cast<int>(sizeof(keys) / sizeof(keys[0]));
    return keys;
}

// Brings any angle into 0, 90, 180 or 270, rounding down to a quarter turn. -90 becomes 270, 450
// becomes 90 and 100 becomes 90. Adding 360 is needed because % keeps the sign of a negative
// number.
int normalizedRotation(int degrees) {
    return ((degrees % 360) + 360) % 360 / 90 * 90;
}

// The index of a source's page object. The map is built once, as looking a page up walks the page
// tree, and a book has thousands of links.
int pageIndexOf(fz_context* ctx, PageCopier::Source& source, pdf_obj* page) {
    if (!source.indexed) {
        source.indexed = true;
        const int count = pdf_count_pages(ctx, source.doc);
        for (int i = 0; i < count; ++i) source.indexOfPage.emplace(pdf_to_num(ctx, pdf_lookup_page_obj(ctx, source.doc, i)), i);
    }
    const auto it = source.indexOfPage.find(pdf_to_num(ctx, page));
    return it == source.indexOfPage.end() ? -1 : it->second;
}

// The page a link inside the document leads to, as a 0-based page index; -1 when it leads
// nowhere in this file; -2 when it is not such a link (the web, another file).
int linkTarget(fz_context* ctx, PageCopier::Source& source, pdf_obj* annot, pdf_obj** dest) {
    pdf_document* doc = source.doc;
    pdf_obj* found = pdf_dict_get(ctx, annot, PDF_NAME(Dest));
    if (!found) {
        pdf_obj* action = pdf_dict_get(ctx, annot, PDF_NAME(A));
        if (!pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo))) return -2;
        found = pdf_dict_get(ctx, action, PDF_NAME(D));
    }
    if (pdf_is_name(ctx, found) || pdf_is_string(ctx, found)) found = pdf_lookup_dest(ctx, doc, found);
    if (pdf_is_dict(ctx, found)) found = pdf_dict_get(ctx, found, PDF_NAME(D));
    if (!pdf_is_array(ctx, found)) return -1;
    *dest = found;
    pdf_obj* page = pdf_array_get(ctx, found, 0);
    // A page number instead of a page object is also what append() writes into the source
    // annotation, so a page copied a second time resolves its links here.
    if (pdf_is_int(ctx, page)) return pdf_to_int(ctx, page);
    return pdf_is_indirect(ctx, page) ? pageIndexOf(ctx, source, page) : -1;
}

}  // namespace

PageCopier::PageCopier(fz_context* ctx, pdf_document* target) : _ctx(ctx), _target(target) {}

// Releases only the references held here; the pages themselves belong to the target document. The
// context must still be alive.
PageCopier::~PageCopier() {
    pdf_drop_obj(_ctx, _leaf);
    for (pdf_obj* page : _pages) pdf_drop_obj(_ctx, page);
    for (const PendingLink& link : _links) {
        pdf_drop_obj(_ctx, link.annot);
        pdf_drop_obj(_ctx, link.page);
    }
    for (Source* source : _sources) {
        for (pdf_obj* field : source->fields) pdf_drop_obj(_ctx, field);
        pdf_drop_graft_map(_ctx, source->map);
        delete source;
    }
}

PageCopier::Source& PageCopier::sourceFor(pdf_document* doc) {
    for (Source* source : _sources)
        if (source->doc == doc) return *source;
    auto* source = new Source;
    source->doc = doc;
    // Listed before the graft map is created, so the destructor frees the entry even if that
    // throws.
    _sources.push_back(source);
    source->map = guardedValue<pdf_graft_map*>(_ctx, [&] { return pdf_new_graft_map(_ctx, _target); });
    return *source;
}

// The index in the target of the first copy of a source page within the given part, or -1 if that
// part has none.
int PageCopier::copiedIndex(pdf_document* doc, int index, int part) const {
    for (const Source* source : _sources) {
        if (source->doc != doc) continue;
        const auto it = source->firstCopy.find({part, index});
        return it == source->firstCopy.end() ? -1 : it->second;
    }
    return -1;
}

// The target's pages hang from leaves of at most 64 under the root: MuPDF finds a page by walking
// the tree, and one flat list of thousands would make every insertion and lookup linear.
void PageCopier::insertPage(pdf_obj* page) {
    constexpr int leafSize = 64;
    fz_context* ctx = _ctx;
    pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, _target), "Root/Pages");
    // A new leaf is started when the current one is full: 130 pages make leaves of 64, 64 and 2.
    // The leaf is linked under the root before it gets its first page.
    if (!_leaf || pdf_array_len(ctx, pdf_dict_get(ctx, _leaf, PDF_NAME(Kids))) >= leafSize) {
        pdf_obj* leaf = pdf_add_new_dict(ctx, _target, 4);
        pdf_drop_obj(ctx, _leaf);
        _leaf = leaf;
        pdf_dict_put(ctx, leaf, PDF_NAME(Type), PDF_NAME(Pages));
        pdf_dict_put(ctx, leaf, PDF_NAME(Parent), root);
        pdf_dict_put_array(ctx, leaf, PDF_NAME(Kids), leafSize);
        pdf_dict_put_int(ctx, leaf, PDF_NAME(Count), 0);
        pdf_obj* kids = pdf_dict_get(ctx, root, PDF_NAME(Kids));
        if (!pdf_is_array(ctx, kids)) kids = pdf_dict_put_array(ctx, root, PDF_NAME(Kids), 16);
        pdf_array_push(ctx, kids, leaf);
    }
    pdf_array_push(ctx, pdf_dict_get(ctx, _leaf, PDF_NAME(Kids)), page);
    pdf_dict_put(ctx, page, PDF_NAME(Parent), _leaf);
    // Count is the number of pages below a node, so the leaf and the root both grow by one. MuPDF
    // relies on these numbers to count and find pages.
    pdf_dict_put_int(ctx, _leaf, PDF_NAME(Count), pdf_dict_get_int(ctx, _leaf, PDF_NAME(Count)) + 1);
    pdf_dict_put_int(ctx, root, PDF_NAME(Count), pdf_dict_get_int(ctx, root, PDF_NAME(Count)) + 1);
}

// Copies one page, by 0-based index, to the end of the target and returns its new index. The page
// is first built as a loose dictionary and enters the page tree only when its annotations are
// copied, so a failure in the copying leaves no half-made page in the tree. The source document is
// changed in memory along the way: its annotations lose entries and link destinations are
// rewritten.
int PageCopier::append(pdf_document* doc, int index, int extraRotation) {
    Source& source = sourceFor(doc);
    fz_context* ctx = _ctx;
    pdf_obj* page = nullptr;
    pdf_obj* annots = nullptr;
    std::vector<PendingLink> links;
    try {
        guarded(ctx, [&] {
            pdf_obj* from = pdf_lookup_page_obj(ctx, doc, index);
            page = pdf_new_dict(ctx, _target, 12);
            pdf_dict_put(ctx, page, PDF_NAME(Type), PDF_NAME(Page));
            int count = 0;
            pdf_obj* const* keys = copiedKeys(&count);
            for (int i = 0; i < count; ++i) {
                pdf_obj* value = pdf_dict_get_inheritable(ctx, from, keys[i]);
                if (value) pdf_dict_put_drop(ctx, page, keys[i], pdf_graft_mapped_object(ctx, source.map, value));
            }
            const int rotation = normalizedRotation(
                pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, from, PDF_NAME(Rotate))) + extraRotation);
            // 0 is the default and is left out. A source rotation of 90 with an extra 270 adds up
            // to 360 and so writes nothing.
            if (rotation) pdf_dict_put_int(ctx, page, PDF_NAME(Rotate), rotation);

            pdf_obj* existing = pdf_dict_get(ctx, from, PDF_NAME(Annots));
            const int annotCount = pdf_array_len(ctx, existing);
            if (annotCount > 0) annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), annotCount);
            // Whatever leads from an annotation to a page object would drag the whole source page tree
            // along (a page leads to its parent, the parent to every page): its page (set to the new
            // one below), a form field's parent (whose other widgets sit on other pages), jumps other
            // than links', and the form's own actions. All of them first, as annotations lead to each
            // other (a note to its pop-up).
            for (int i = 0; i < annotCount; ++i) {
                pdf_obj* annot = pdf_array_get(ctx, existing, i);
                if (!pdf_is_dict(ctx, annot)) continue;
                pdf_dict_del(ctx, annot, PDF_NAME(P));
                if (pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Link))) continue;
                if (pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Widget))) {
                    pdf_dict_del(ctx, annot, PDF_NAME(Parent));
                    pdf_dict_del(ctx, annot, PDF_NAME(AA));
                }
                if (pdf_name_eq(ctx, pdf_dict_getp(ctx, annot, "A/S"), PDF_NAME(GoTo)))
                    pdf_dict_del(ctx, annot, PDF_NAME(A));
            }
            for (int i = 0; i < annotCount; ++i) {
                pdf_obj* ref = pdf_array_get(ctx, existing, i);
                pdf_obj* annot = pdf_resolve_indirect(ctx, ref);
                if (!pdf_is_dict(ctx, annot)) continue;
                int target = -2;
                if (pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Link))) {
                    pdf_obj* dest = nullptr;
                    target = linkTarget(ctx, source, annot, &dest);
                    // A link that leads nowhere in this file is not copied at all.
                    if (target == -1) continue;
                    if (target >= 0) {
                        // The destination as [page index, view...]: page objects of the source must
                        // not be grafted, and the index is turned into the new page in finish().
                        pdf_obj* local = pdf_new_array(ctx, doc, pdf_array_len(ctx, dest));
                        // If the destination is [page object, XYZ, 0, 700, 0] and that page has
                        // index 4, this builds [4, XYZ, 0, 700, 0]. Removing the action below
                        // takes away the other route to the page object.
                        pdf_array_push_int(ctx, local, target);
                        for (int k = 1; k < pdf_array_len(ctx, dest); ++k)
                            pdf_array_push(ctx, local, pdf_array_get(ctx, dest, k));
                        pdf_dict_put_drop(ctx, annot, PDF_NAME(Dest), local);
                        pdf_dict_del(ctx, annot, PDF_NAME(A));
                    }
                }
                pdf_obj* copied = pdf_graft_mapped_object(ctx, source.map, ref);
                // Looks at earlier append() calls only, as the index is added to copied at the
                // very end. All annotations of one page are therefore treated alike.
                const bool again = source.copied.count(index) != 0;
                // A widget that names its own field stays a field of the form (once).
                if (!again && pdf_is_indirect(ctx, copied) &&
                    pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Widget)) &&
                    pdf_dict_get(ctx, annot, PDF_NAME(T)))
                    source.fields.push_back(pdf_keep_obj(ctx, copied));
                if (again) {
                    // The same page again: its annotations become objects of their own.
                    pdf_obj* twin = pdf_deep_copy_obj(ctx, pdf_resolve_indirect(ctx, copied));
                    pdf_drop_obj(ctx, copied);
                    copied = pdf_add_object_drop(ctx, _target, twin);
                }
                pdf_array_push(ctx, annots, copied);
                // The link's new page does not exist yet, so it stays null until the page has been
                // added. This is also why the catch blocks drop only the annotation.
                if (target >= 0) links.push_back({pdf_keep_obj(ctx, copied), nullptr, doc, target, _part});
                pdf_drop_obj(ctx, copied);
            }
        });
    } catch (...) {
        pdf_drop_obj(ctx, page);
        for (PendingLink& link : links) pdf_drop_obj(ctx, link.annot);
        throw;
    }
    pdf_obj* ref = nullptr;
    try {
        guarded(ctx, [&] {
            // The annotations' P entries need a reference to the page, so the page has to become
            // an object of the target first.
            ref = pdf_add_object(ctx, _target, page);
            insertPage(ref);
            for (int i = 0; i < pdf_array_len(ctx, annots); ++i)
                pdf_dict_put(ctx, pdf_array_get(ctx, annots, i), PDF_NAME(P), ref);
        });
    } catch (...) {
        pdf_drop_obj(ctx, page);
        pdf_drop_obj(ctx, ref);
        for (PendingLink& link : links) pdf_drop_obj(ctx, link.annot);
        throw;
    }
    pdf_drop_obj(ctx, page);
    for (PendingLink& link : links) {
        // Each pending link holds its own references to the annotation and its page until the
        // destructor runs.
        link.page = pdf_keep_obj(ctx, ref);
        _links.push_back(link);
    }
    // emplace keeps an existing entry, so when a page is copied several times in one part, links
    // go on leading to the first copy.
    source.firstCopy.emplace(std::pair{_part, index}, _count);
    source.copied.insert(index);
    _pages.push_back(ref);  // keeps the reference
    // _count grows together with _pages here and in appendBlank, so a returned index is also the
    // position in _pages that finish() reads.
    return _count++;
}

// Adds an empty page with the visible size and rotation of the given source page. It is not
// recorded as a copy, so links to that source page never lead to the blank one.
int PageCopier::appendBlank(pdf_document* doc, int index) {
    fz_context* ctx = _ctx;
    pdf_obj* page = nullptr;
    pdf_obj* resources = nullptr;
    fz_buffer* contents = nullptr;
    try {
        guarded(ctx, [&] {
            pdf_obj* from = pdf_lookup_page_obj(ctx, doc, index);
            fz_rect box = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, from, PDF_NAME(MediaBox)));
            if (pdf_obj* crop = pdf_dict_get_inheritable(ctx, from, PDF_NAME(CropBox)))
                box = fz_intersect_rect(box, pdf_to_rect(ctx, crop));
            // Used when the boxes are missing, or do not overlap and so leave no area: the page
            // becomes 612 by 792 points.
            if (fz_is_empty_rect(box)) box = fz_make_rect(0, 0, 612, 792);
            const int rotation =
                normalizedRotation(pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, from, PDF_NAME(Rotate))));
            resources = pdf_new_dict(ctx, _target, 0);
            contents = fz_new_buffer(ctx, 1);
            page = pdf_add_page(ctx, _target, box, rotation, resources, contents);
            insertPage(page);
        });
    } catch (...) {
        pdf_drop_obj(ctx, page);
        pdf_drop_obj(ctx, resources);
        fz_drop_buffer(ctx, contents);
        throw;
    }
    pdf_drop_obj(ctx, resources);
    fz_drop_buffer(ctx, contents);
    _pages.push_back(page);  // keeps the reference
    return _count++;
}

// Call it after the pages of doc are appended, since it lists the widgets that append() collected;
// without them no form is written. The AcroForm entry is written afresh, replacing one from an
// earlier call.
void PageCopier::copyForm(pdf_document* doc) {
    Source& source = sourceFor(doc);
    if (source.fields.empty()) return;
    fz_context* ctx = _ctx;
    guarded(ctx, [&] {
        pdf_obj* from = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm");
        if (!pdf_is_dict(ctx, from)) return;
        pdf_obj* form =
            pdf_dict_put_dict(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, _target), PDF_NAME(Root)), PDF_NAME(AcroForm), 4);
        pdf_obj* fields = pdf_dict_put_array(ctx, form, PDF_NAME(Fields), static_cast<int>(source.fields.size()));
        for (pdf_obj* field : source.fields) pdf_array_push(ctx, fields, field);
        // Defaults the fields fall back on, such as the text appearance and the fonts it names.
        // They go through the same graft map, so a font already copied with a page is reused.
        for (const char* key : {"DA", "DR", "Q", "NeedAppearances"})
            if (pdf_obj* value = pdf_dict_gets(ctx, from, key))
                pdf_dict_puts_drop(ctx, form, key, pdf_graft_mapped_object(ctx, source.map, value));
    });
}

// Call it once, after the last append(), because a link may lead to a page that is copied later.
// Page index 4 in a destination becomes the page object of its first copy in the same part. If
// that part has no copy, the link is taken off its page.
void PageCopier::finish() {
    fz_context* ctx = _ctx;
    for (const PendingLink& link : _links) {
        const int to = copiedIndex(link.source, link.sourceIndex, link.part);
        guarded(ctx, [&] {
            pdf_obj* annot = pdf_resolve_indirect(ctx, link.annot);
            if (to >= 0) {
                pdf_array_put(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Dest)), 0, _pages[static_cast<size_t>(to)]);
                return;
            }
            pdf_obj* annots = pdf_dict_get(ctx, link.page, PDF_NAME(Annots));
            // Runs backwards because deleting an entry moves the later ones down.
            for (int i = pdf_array_len(ctx, annots) - 1; i >= 0; --i)
                if (pdf_to_num(ctx, pdf_array_get(ctx, annots, i)) == pdf_to_num(ctx, link.annot))
                    pdf_array_delete(ctx, annots, i);
        });
    }
}

// ---- Office packages

QByteArray xmlEscaped(const QString& text) {
    QString out = text.toHtmlEscaped();
    // Characters XML 1.0 cannot hold at all.
    out.removeIf([](QChar c) { return c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n'); });
    return out.toUtf8();
}

// Builds a whole zip archive in memory from tuples of name, data and a flag for storing without
// compression. Parts keep the order of the list, which matters to formats that expect a certain
// part first. Sizes and offsets are 32-bit fields and the number of parts a 16-bit one, so the
// package must stay below 4 GiB and 65536 parts.
QByteArray zipPackage(const QList<std::tuple<QByteArray, QByteArray, bool>>& parts) {
    QByteArray out;
    QByteArray central;
    // Zip numbers are little-endian whatever the machine: 0x04034b50 is written as the bytes 50 4b
    // 03 04.
    auto put16 = [](QByteArray& to, quint16 v) { to.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8)); };
    auto put32 = [&put16](QByteArray& to, quint32 v) {
        put16(to, static_cast<quint16>(v & 0xFFFF));
        put16(to, static_cast<quint16>(v >> 16));
    };
    for (const auto& [name, data, stored] : parts) {
        QByteArray packed = data;
        if (!stored) {
            // Raw deflate: zlib's own framing (2 bytes before, 4 after) is not zip's.
            z_stream stream{};
            deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
            // deflateBound gives the largest possible output, so a single deflate call with
            // Z_FINISH can complete the stream. The array is cut to the real length afterwards.
            packed.resize(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))));
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
            stream.avail_in = static_cast<uInt>(data.size());
            stream.next_out = reinterpret_cast<Bytef*>(packed.data());
            stream.avail_out = static_cast<uInt>(packed.size());
            deflate(&stream, Z_FINISH);
            packed.resize(static_cast<qsizetype>(stream.total_out));
            deflateEnd(&stream);
        }
        // The checksum covers the uncompressed data, also for deflated parts.
        const quint32 crc = static_cast<quint32>(
            crc32(0, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
        // Taken before the local header is written, as the central directory must point to its
        // first byte. A stored part named "a" with 3 bytes takes 30 + 1 + 3 = 34 bytes, so a part
        // after it starts at 34.
        const quint32 offset = static_cast<quint32>(out.size());
        const quint16 method = stored ? 0 : 8;
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800);  // names in UTF-8
        put16(out, method);
        // The time and date are fixed, so the archive does not depend on when it is made.
        put16(out, 0);
        put16(out, 0x21);  // 1980-01-01
        put32(out, crc);
        put32(out, static_cast<quint32>(packed.size()));
        put32(out, static_cast<quint32>(data.size()));
        put16(out, static_cast<quint16>(name.size()));
        put16(out, 0);
        out += name + packed;
        // The central directory repeats the values of the local header and adds the offset. It is
        // collected separately because it has to follow all the parts.
        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, static_cast<quint32>(packed.size()));
        put32(central, static_cast<quint32>(data.size()));
        put16(central, static_cast<quint16>(name.size()));
        put32(central, 0);  // extra and comment lengths
        put32(central, 0);  // disk, internal attributes
        put32(central, 0);  // external attributes
        put32(central, offset);
        central += name;
    }
    const quint32 start = static_cast<quint32>(out.size());
    out += central;
    // The end record, from which readers find the central directory by its size and start. The
    // zero after the signature covers both disk numbers, and the part count is written twice, for
    // this disk and in total.
    put32(out, 0x06054b50);
    put32(out, 0);
    put16(out, static_cast<quint16>(parts.size()));
    put16(out, static_cast<quint16>(parts.size()));
    put32(out, static_cast<quint32>(central.size()));
    put32(out, start);
    put16(out, 0);
    return out;
}

}  // namespace pagora::pdf::tools::detail
