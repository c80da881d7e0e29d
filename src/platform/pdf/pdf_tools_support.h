#pragma once

// Internal to the PDF tools: what every tool does the same way (a context of its own, opening an
// input, refusing to overwrite one, saving atomically, cancellation and progress). Nothing
// outside src/platform/pdf includes this file.

#include "platform/pdf/mupdf_support.h"
#include "platform/pdf/pdf_tools.h"

#include <QString>
#include <QStringList>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace pagora::pdf::tools::detail {

// A message for the user, in the tools' translation context.
QString tr(const char* text);

// Sets `result` to `error` with `message`; returns false so that a caller can `return fail(...)`.
bool fail(ToolResult& result, ToolError error, const QString& message);

// "处理失败（…）": what MuPDF said, for the user.
QString failedMessage(const pagora::pdf::detail::MuPdfError& error);

// The document's page count. Throws MuPdfError.
int pageCountOf(fz_context* ctx, pdf_document* doc);

// The pages `ranges` names in a document of `pageCount` pages, all of them when it is empty. An
// error goes into `result`, after "“fileName”：" when a file name is given; returns false then.
bool pagesOf(const QString& ranges, int pageCount, QList<int>& pages, ToolResult& result, const QString& fileName = {});

// One tool run: a MuPDF context of its own (no locks: one thread uses it), the documents it
// opened, the caller's cancel flag and progress callback. Everything is dropped with the job.
// Thread: the one that runs the tool.
class Job {
public:
    Job(const std::atomic<bool>* cancel, const Progress& progress);
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Null when MuPDF could not make a context (out of memory); `start` then reports it.
    fz_context* ctx() const { return _ctx; }
    const std::atomic<bool>* cancelFlag() const { return _cancel; }

    // False (with ToolError::failed) when there is no context.
    bool start(ToolResult& result);

    // Opens `input` (see openInput); the document is the job's, dropped with it.
    pdf_document* open(const Input& input, ToolResult& result);
    // The pages `ranges` names in `doc` (see pagesOf); a document whose pages cannot be counted is
    // ToolError::damaged. False with the error in `result`.
    bool pagesIn(pdf_document* doc, const QString& ranges, QList<int>& pages, ToolResult& result);

    // A new empty document, the job's.
    pdf_document* create(ToolResult& result);
    // Drops one of the job's documents before the job ends (a split writes many).
    void close(pdf_document* doc);

    bool cancelled() const { return _cancel && _cancel->load(std::memory_order_relaxed); }
    // True, with ToolError::cancelled in `result`, once cancel is set. Call between pages.
    bool stopIfCancelled(ToolResult& result) const;

    // Progress: `total` steps announced once, then one step at a time. The callback may set the
    // cancel flag.
    void setTotal(int total);
    void step(int count = 1);
    void finish();  // all steps done

private:
    fz_context* _ctx = nullptr;
    const std::atomic<bool>* _cancel = nullptr;
    Progress _progress;
    std::vector<pdf_document*> _documents;
    int _done = 0;
    int _total = 0;
};

// Opens the PDF `input.path` in `ctx`, authenticating with `input.password`. Returns null and
// sets `result` on failure: ToolError::damaged (missing, unreadable or not a PDF),
// passwordRequired, wrongPassword. The caller drops the document (pdf_drop_document). Throws
// nothing; the password is never put into a message.
pdf_document* openInput(fz_context* ctx, const Input& input, ToolResult& result);

// Whether an output would replace an input: compares canonical paths (links resolved; for a file
// not there yet, its folder's canonical path and its name). Sets ToolError::sameAsInput and
// returns true when one does. Reads nothing but file metadata.
bool refuseSameAsInput(const QStringList& inputs, const QStringList& targets, ToolResult& result);

// A file name's stem, for naming outputs: "/a/b/Report.pdf" gives "Report".
QString stemOf(const QString& path);

// Writes `doc` to a temporary file beside `target` and renames it into place. The write stops
// with ToolError::cancelled within one buffer (64 KiB) once `cancel` is set, and between MuPDF's
// steps. Errors: noSpace, notWritable (the folder, or the file, cannot be written), failed. On
// any failure or cancel the temporary file is removed and `target` is untouched. On success
// `target` is appended to result.written. Throws nothing.
// With `staged`, the complete temporary file is left beside `target` and its path put there
// instead (nothing goes into result.written): a job writing several files renames them all once
// every one is made (see renameStaged).
bool saveAtomically(fz_context* ctx, pdf_document* doc, const QString& target, const pdf_write_options& options,
                    const std::atomic<bool>* cancel, ToolResult& result, QString* staged = nullptr);

// The same for any file: `write` puts its content into the output (MuPDF calls, which may throw
// MuPDF errors; they become ToolError::failed).
bool writeAtomically(fz_context* ctx, const QString& target, const std::atomic<bool>* cancel, ToolResult& result,
                     const std::function<void(fz_output*)>& write, QString* staged = nullptr);

// Renames each staged file onto its target, in order, appending the targets to result.written.
// When one fails, the staged files left are removed and the error set (those renamed stay).
bool renameStaged(const QStringList& staged, const QStringList& targets, ToolResult& result);

// Write options for a new document made by the tools: compressed, unused objects dropped.
pdf_write_options defaultWriteOptions();

// ---- Adding to a page (MuPDF calls: run them in guarded blocks)

// A resource name not used yet in `dict`, or the one already naming `object`.
QByteArray freeName(fz_context* ctx, pdf_obj* dict, const QByteArray& base, pdf_obj* object);
// `resources`' dictionary under `key` (Font, XObject…), made when missing.
pdf_obj* subDict(fz_context* ctx, pdf_obj* resources, pdf_obj* key);
// The page's own resources, an inherited dictionary copied onto the page first.
pdf_obj* ownResources(fz_context* ctx, pdf_document* doc, pdf_obj* page);
// Adds `content` after the page's own content, which is put in q … Q first so that whatever
// graphics state it leaves does not reach what is added.
void appendContent(fz_context* ctx, pdf_document* doc, pdf_obj* page, const QByteArray& content);

// Letters of scripts written without spaces between words (Chinese, Japanese, full-width forms):
// no space goes between two of them when text is joined.
inline bool isCjk(QChar c) {
    const ushort u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF);
}

// ---- Office packages (.docx, .odt, .pptx, .xlsx)

// Text for XML content and attribute values, without the characters XML cannot hold.
QByteArray xmlEscaped(const QString& text);
// The parts of a zip package: name, content, and whether it is stored rather than deflated (an
// .odt's "mimetype" must come first, stored). MuPDF 1.21's zip writer stores every entry.
QByteArray zipPackage(const QList<std::tuple<QByteArray, QByteArray, bool>>& parts);

// A table found on a page: its rows of cells (text, "" for an empty cell) and how far down the
// page it starts, in points.
struct Table {
    QList<QStringList> rows;
    float top = 0;
};
// The tables on page `index` (0-based), top to bottom: grids of ruling lines, and lines of text
// that break into the same columns. Throws MuPdfError.
std::vector<Table> tablesOnPage(fz_context* ctx, pdf_document* doc, int index);
// A workbook of one sheet per (name, table); numbers become numbers.
QList<std::tuple<QByteArray, QByteArray, bool>> xlsxParts(const QList<std::pair<QString, Table>>& sheets);

// A cookie whose `abort` follows the cancel flag, for MuPDF calls that take one (interpreting
// and drawing pages): a watcher thread polls the flag every 20 ms while the object lives.
class CancelCookie {
public:
    explicit CancelCookie(const std::atomic<bool>* cancel);
    ~CancelCookie();
    CancelCookie(const CancelCookie&) = delete;
    CancelCookie& operator=(const CancelCookie&) = delete;

    fz_cookie* get() { return &_cookie; }
    bool aborted() const { return _cookie.abort != 0; }

private:
    fz_cookie _cookie{};
    const std::atomic<bool>* _cancel = nullptr;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
    std::thread _watcher;
};

// Copies pages into a new document, keeping what a page carries: contents, resources, boxes,
// rotation, and its annotations. Links inside the document are pointed at the copied page when
// the page they lead to is copied too (its first copy), and are dropped otherwise; links to the
// web or to other files are kept as they are. Form fields whose widget is the field itself stay
// fields once copyForm is called; widgets of a field split over several widgets keep only their
// look; jumps from other annotations and form actions are dropped. Throws MuPdfError
// (pagora::pdf::detail). Thread: the job's.
class PageCopier {
public:
    PageCopier(fz_context* ctx, pdf_document* target);
    ~PageCopier();
    PageCopier(const PageCopier&) = delete;
    PageCopier& operator=(const PageCopier&) = delete;

    // Appends page `index` (0-based) of `source`, turned by `extraRotation` degrees clockwise
    // (a multiple of 90). Returns the new page's index (0-based).
    int append(pdf_document* source, int index, int extraRotation = 0);
    // Appends a blank page with the size (and rotation) of page `index` of `source`; returns its index.
    int appendBlank(pdf_document* source, int index);

    // Pages appended from now on form a part of their own: links (and copiedIndex) lead to pages
    // copied within the same part, so a file merged twice keeps each copy's links inside that copy
    // while both copies share one set of fonts and images. Returns the new part's number; the
    // first part is 0.
    int startPart() { return ++_part; }

    // The new page number (0-based) of the first copy of `source`'s page `index` in `part`, or -1.
    int copiedIndex(pdf_document* source, int index, int part = 0) const;
    int count() const { return _count; }

    // Points the links gathered so far at their pages, dropping those whose page was not copied.
    // Call once, after the last page.
    void finish();
    // Makes the target's form of `source`'s fields that were copied (for one source only: fields
    // of two files could share names).
    void copyForm(pdf_document* source);

    struct Source;  // what is kept per source document

private:
    Source& sourceFor(pdf_document* source);
    void insertPage(pdf_obj* page);

    fz_context* _ctx;
    pdf_document* _target;
    std::vector<Source*> _sources;
    int _count = 0;
    int _part = 0;
    std::vector<pdf_obj*> _pages;  // the target's pages in order (kept)
    pdf_obj* _leaf = nullptr;      // the page tree node pages are added to (kept)
    struct PendingLink {
        pdf_obj* annot;  // kept
        pdf_obj* page;   // the page that holds it (kept)
        pdf_document* source;
        int sourceIndex;
        int part;
    };
    std::vector<PendingLink> _links;
};

}  // namespace pagora::pdf::tools::detail
