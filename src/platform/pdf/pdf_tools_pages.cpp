// Page ranges, merging, splitting and page editing. Every output is made of page copies in a new
// document (see PageCopier), so nothing of an input but its pages, their annotations, the
// outline entries that lead to the pages kept, and (from a single input) its form fields and
// document information travels along.

#include "platform/pdf/pdf_tools.h"

#include "platform/pdf/mupdf_support.h"
#include "platform/pdf/pdf_tools_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <climits>
#include <map>

namespace pagora::pdf::tools {

using detail::fail;
using detail::failedMessage;
using detail::Job;
using detail::pageCountOf;
using detail::pagesOf;
using detail::PageCopier;
using detail::tr;
using pagora::pdf::detail::guarded;
using pagora::pdf::detail::guardedValue;
using pagora::pdf::detail::MuPdfError;

// ---- Page ranges

namespace {

// Takes the page as text, because parseRanges passes the digits as typed, which may stand for a
// number too large for an int.
QString outOfRange(const QString& page, int pageCount) {
    return tr("第 %1 页超出范围（共 %2 页）").arg(page).arg(pageCount);
}

// One end of an item: "N", or "-N" for the Nth page from the end. Reads digits at `at`.
struct End {
    bool present = false;
    bool fromEnd = false;
    qint64 number = 0;  // held at a bound far beyond any page count
    QString digits;     // as written, for messages
};

// Moves `at` past a run of digits and returns false, with `at` unmoved, when there is none. The
// explicit '0' to '9' test keeps out digits of other scripts, which QChar::isDigit would accept.
bool readNumber(const QString& text, qsizetype& at, End& end) {
    const qsizetype start = at;
    end.number = 0;
    while (at < text.size() && text[at].unicode() >= '0' && text[at].unicode() <= '9') {
        // Held at INT_MAX + 1, so a long run of digits cannot overflow: the next step multiplies
        // at most 2147483648 by ten, which fits in 64 bits. No int page count reaches that bound,
        // so resolve still refuses the number.
        end.number = std::min<qint64>(end.number * 10 + text[at].digitValue(), INT_MAX + qint64(1));
        ++at;
    }
    // Leading zeros are dropped for messages but one digit stays: "007" becomes "7" and "000"
    // becomes "0".
    end.digits = text.mid(start, at - start);
    while (end.digits.size() > 1 && end.digits.startsWith(QLatin1Char('0'))) end.digits.remove(0, 1);
    return at > start;
}

void skipSpaces(const QString& text, qsizetype& at) {
    while (at < text.size() && text[at].isSpace()) ++at;
}

}  // namespace

// Reads a comma-separated list into `pages`, flat and in the order written, and `groups`, one list
// per item. With 10 pages, "1,3,5-7" gives pages 1,3,5,6,7 in groups {1}, {3} and {5,6,7}; "8-"
// gives 8,9,10, "-2" gives 9 and "5-3" gives 5,4,3. Repeated pages are kept. On an error both
// lists are empty, and `error` and `message` say why.
RangeParse parseRanges(const QString& text, int pageCount) {
    RangeParse parse;
    // Clears what earlier items added, so a caller never sees half a list next to an error. An
    // empty item selects the message asking for input instead of the one quoting the item.
    auto malformed = [&](const QString& item) {
        parse.pages.clear();
        parse.groups.clear();
        parse.error = ToolError::malformedRange;
        parse.message = item.isEmpty() ? tr("请输入页码范围，例如 1,3,5-7")
                                       : tr("无法识别页码范围“%1”，请按 1,3,5-7 的格式输入").arg(item);
        return parse;
    };
    // Chinese punctuation is what a Chinese keyboard gives.
    QString normalized = text;
    // The full-width comma and the ideographic comma separate items; the full-width hyphen and the
    // en dash count as "-". This runs before the split, so the rest of the parser meets only the
    // ASCII forms.
    normalized.replace(QChar(0xFF0C), QLatin1Char(',')).replace(QChar(0x3001), QLatin1Char(','));
    normalized.replace(QChar(0xFF0D), QLatin1Char('-')).replace(QChar(0x2013), QLatin1Char('-'));
    for (const QString& rawItem : normalized.split(QLatin1Char(','))) {
        const QString item = rawItem.trimmed();
        if (item.isEmpty()) continue;  // "1,,3" and a trailing comma are harmless
        qsizetype at = 0;
        // Reads an optional "-" and a number, with spaces allowed around both. When no number
        // follows, `at` goes back to where the end began, so that a stray dash stays unread: in
        // "3--" the second dash is left over and the item is refused as malformed.
        auto readEnd = [&](End& end) {
            skipSpaces(item, at);
            const qsizetype before = at;
            if (at < item.size() && item[at] == QLatin1Char('-')) {
                ++at;
                skipSpaces(item, at);
                end.fromEnd = true;
            }
            end.present = readNumber(item, at, end);
            if (!end.present) at = before;
            skipSpaces(item, at);
        };
        // A dash before a number belongs to that number, and one after it makes a range. With 10
        // pages, "-3--1" reads as third from the end to last, which is 8,9,10.
        End first, last;
        bool dash = false;
        readEnd(first);
        if (!first.present) {
            return malformed(item);
        }
        if (at < item.size() && item[at] == QLatin1Char('-')) {
            ++at;
            dash = true;
            readEnd(last);
        }
        // Whatever is left after the ends makes the whole item wrong, as in "1 2" or "5-7x";
        // nothing is skipped silently.
        if (at != item.size()) return malformed(item);

        // Turns an end into a 1-based page number, or fills in the error and returns false. The
        // range check comes first because the number may still be at its 64-bit bound, and the
        // casts to int below depend on it.
        auto resolve = [&](const End& end, int& page) {
            if (end.number < 1 || end.number > pageCount) {
                parse.pages.clear();
                parse.groups.clear();
                parse.error = ToolError::pageOutOfRange;
                parse.message = end.fromEnd ? tr("倒数第 %1 页超出范围（共 %2 页）").arg(end.digits).arg(pageCount)
                                            : outOfRange(end.digits, pageCount);
                return false;
            }
            // Counting from the end starts at 1: with 10 pages, "-1" is 10 + 1 - 1 = 10 and "-3"
            // is 8.
            page = end.fromEnd ? pageCount + 1 - static_cast<int>(end.number) : static_cast<int>(end.number);
            return true;
        };
        int from = 0;
        if (!resolve(first, from)) return parse;
        int to = from;
        // An open range such as "8-" runs to the last page, so `last` is resolved only when it was
        // written.
        if (dash) {
            to = pageCount;
            if (last.present && !resolve(last, to)) return parse;
        }
        QList<int> group;
        // A range may run backwards, which lets "7-5" reverse pages. The loop tests for the end
        // after appending, so a single page, where `from` equals `to`, still gives one entry.
        const int stepBy = to >= from ? 1 : -1;
        for (int page = from;; page += stepBy) {
            group.append(page);
            if (page == to) break;
        }
        parse.pages += group;
        parse.groups.append(group);
    }
    // Reached with empty text or nothing but commas and spaces; every other bad input has returned
    // already.
    if (parse.groups.isEmpty()) return malformed(QString());
    return parse;
}

// ---- Shared steps

namespace {

// An unreadable outline looks to callers like no outline at all: merging and editing go on without
// the entries, while splitting by outline stops with its message that there is no usable one.
QList<OutlineNode> outlineOf(fz_context* ctx, pdf_document* doc, const std::atomic<bool>* cancel) {
    try {
        return pagora::pdf::detail::readOutline(ctx, &doc->super, cancel);
    } catch (const MuPdfError&) {
        return {};  // an outline beyond reason is left behind; the pages still travel
    }
}

// Writes outline entries into the target through MuPDF's outline iterator, at its position.
class OutlineWriter {
public:
    OutlineWriter(fz_context* ctx, pdf_document* target) : _ctx(ctx), _target(target) {
        _iter = guardedValue<fz_outline_iterator*>(ctx, [&] { return fz_new_outline_iterator(ctx, &target->super); });
    }
    ~OutlineWriter() { fz_drop_outline_iterator(_ctx, _iter); }

    // An entry leading to `page` (0-based; -1: nowhere), optionally at `point` (page space), with
    // the entries `children` adds below it.
    void add(const QString& title, int page, std::optional<QPointF> point, const std::function<void()>& children = {}) {
        // Kept in a local because the outline item below only points into it; the bytes must live
        // until the insert is done.
        const QByteArray utf8 = title.toUtf8();
        char* uri = nullptr;
        guarded(_ctx, [&] {
            // A negative page leaves `uri` null, which gives a heading that leads nowhere.
            // Otherwise the entry shows the whole page, or goes to `point`, where the zoom of 0
            // leaves the reader's zoom as it is.
            if (page >= 0) {
                fz_link_dest dest = fz_make_link_dest_none();
                dest.loc.page = page;
                dest.type = FZ_LINK_DEST_FIT;
                if (point)
                    dest = fz_make_link_dest_xyz(0, page, static_cast<float>(point->x()),
                                                 static_cast<float>(point->y()), 0);
                uri = fz_format_link_uri(_ctx, &_target->super, dest);
            }
            fz_outline_item item{const_cast<char*>(utf8.constData()), uri, 0};
            fz_outline_iterator_insert(_ctx, _iter, &item);
            fz_free(_ctx, uri);
            uri = nullptr;
        });
        if (!children) return;
        // An insert leaves the iterator just after the new entry, so it steps back onto the entry
        // before going down into its still empty list of children. Afterwards the up and next undo
        // this, so that the following add makes a sibling after this entry and its whole subtree.
        guarded(_ctx, [&] {
            fz_outline_iterator_prev(_ctx, _iter);
            fz_outline_iterator_down(_ctx, _iter);
        });
        // Runs between the two guarded blocks and not inside one, because it calls add again,
        // which opens guarded blocks of its own.
        children();
        guarded(_ctx, [&] {
            fz_outline_iterator_up(_ctx, _iter);
            fz_outline_iterator_next(_ctx, _iter);
        });
    }

private:
    fz_context* _ctx;
    pdf_document* _target;
    fz_outline_iterator* _iter = nullptr;
};

// Whether any entry in `nodes` leads to a page that was copied (in `part`).
bool leadsToCopiedPage(const QList<OutlineNode>& nodes, const PageCopier& copier, pdf_document* source, int part = 0) {
    // Searches depth first and stops at the first hit. Outline destinations count pages from 1 and
    // the copier from 0, hence the - 1; a negative index means the page was not copied in that
    // part.
    for (const OutlineNode& node : nodes) {
        if (node.dest && copier.copiedIndex(source, node.dest->pageNumber - 1, part) >= 0) return true;
        if (leadsToCopiedPage(node.children, copier, source, part)) return true;
    }
    return false;
}

// The source's entries that lead to pages copied in `part` (and those above them), at the
// writer's position. In-page positions are kept unless the page was turned.
void copyOutline(OutlineWriter& writer, const QList<OutlineNode>& nodes, const PageCopier& copier, pdf_document* source,
                 const QSet<int>& turned, int part = 0) {
    for (const OutlineNode& node : nodes) {
        // An entry whose own page was left out stays as a heading if something below it was kept.
        // With pages 4 to 6 copied, a chapter on page 3 with a section on page 5 is written
        // without a destination, and the section below it still leads to its page.
        const int page = node.dest ? copier.copiedIndex(source, node.dest->pageNumber - 1, part) : -1;
        const bool keepChildren = leadsToCopiedPage(node.children, copier, source, part);
        if (page < 0 && !keepChildren) continue;
        // `turned` holds 1-based source pages. Without a point, add makes the entry show the whole
        // page, since a position measured before the turn would lead to the wrong place.
        const std::optional<QPointF> point =
            node.dest && !turned.contains(node.dest->pageNumber) ? node.dest->point : std::nullopt;
        // Children are handed over only when one of them will be written, so the iterator never
        // goes down into a list that stays empty.
        if (keepChildren)
            writer.add(node.title, page, point,
                       [&] { copyOutline(writer, node.children, copier, source, turned, part); });
        else
            writer.add(node.title, page, point);
    }
}

// The title, author and the like, from a single source.
void copyInfo(fz_context* ctx, pdf_document* source, pdf_document* target) {
    try {
        guarded(ctx, [&] {
            // A file without an information dictionary is normal: the return leaves only the
            // lambda, and the target is saved without one.
            pdf_obj* info = pdf_dict_get(ctx, pdf_trailer(ctx, source), PDF_NAME(Info));
            if (!pdf_is_dict(ctx, info)) return;
            // An object belongs to its document, so the dictionary is grafted with what it refers
            // to instead of being linked. The put then takes over the reference to the copy, which
            // must not be dropped here.
            pdf_obj* copy = pdf_graft_object(ctx, target, info);
            pdf_dict_put_drop(ctx, pdf_trailer(ctx, target), PDF_NAME(Info), copy);
        });
    } catch (const MuPdfError&) {
        // Document information is a courtesy: the pages matter.
    }
}

// Copies `pages` (1-based) of `source` into a new document of the job and saves it as `target`.
// Each page's document outline entries and the document information come along.
bool writePages(Job& job, pdf_document* source, const QList<OutlineNode>& outline, const QList<int>& pages,
                const QString& target, ToolResult& result, QString* staged = nullptr) {
    // With `staged` null the file goes to `target`. Otherwise its path is handed back through
    // `staged`, and it takes its final name only when split calls renameStaged.
    fz_context* ctx = job.ctx();
    pdf_document* out = job.create(result);
    if (!out) return false;
    try {
        PageCopier copier(ctx, out);
        for (const int page : pages) {
            if (job.stopIfCancelled(result)) return false;
            copier.append(source, page - 1);
            job.step();
        }
        // Comes after the last append and before the form and the outline: copyOutline asks the
        // copier where each page went, so all pages must be in place by then.
        copier.finish();
        copier.copyForm(source);
        OutlineWriter writer(ctx, out);
        copyOutline(writer, outline, copier, source, {});
    } catch (const MuPdfError& error) {
        return fail(result, ToolError::failed, failedMessage(error));
    }
    copyInfo(ctx, source, out);
    const bool saved =
        detail::saveAtomically(ctx, out, target, detail::defaultWriteOptions(), job.cancelFlag(), result, staged);
    // Split calls this once per piece within one job; without the close, every finished document
    // would stay open while the next ones are made.
    job.close(out);
    return saved;
}

}  // namespace

// ---- Merge

ToolResult merge(const QList<Input>& inputs, const QString& target, const std::atomic<bool>* cancel,
                 const Progress& progress) {
    ToolResult result;
    if (inputs.isEmpty()) {
        fail(result, ToolError::invalidOptions, tr("请至少选择一个文件"));
        return result;
    }
    QStringList paths;
    for (const Input& input : inputs) paths.append(input.path);
    if (detail::refuseSameAsInput(paths, {target}, result)) return result;
    Job job(cancel, progress);
    if (!job.start(result)) return result;
    fz_context* ctx = job.ctx();

    struct Part {
        pdf_document* doc = nullptr;
        QList<int> pages;
        QString name;
    };
    QList<Part> parts;
    // A file named twice is read once, so that its copies share their fonts and images.
    QHash<QString, pdf_document*> opened;
    // Starts at 1 for the save that follows the pages: files of 3 and 4 pages give a total of 8,
    // of which the copying loop steps through 7.
    int total = 1;
    try {
        for (const Input& input : inputs) {
            if (job.stopIfCancelled(result)) return result;
            Part part;
            // The canonical path resolves links and "..", so two spellings of one file share an
            // entry. It is empty for a file that does not exist; such a path skips the lookup and
            // goes to job.open, which reports the failure.
            const QString canonical = QFileInfo(input.path).canonicalFilePath();
            part.doc = canonical.isEmpty() ? nullptr : opened.value(canonical);
            if (!part.doc) part.doc = job.open(input, result);
            if (!part.doc) return result;
            if (!canonical.isEmpty()) opened.insert(canonical, part.doc);
            if (!pagesOf(input.ranges, pageCountOf(ctx, part.doc), part.pages, result, QFileInfo(input.path).fileName()))
                return result;
            part.name = detail::stemOf(input.path);
            total += static_cast<int>(part.pages.size());
            parts.append(part);
        }
    } catch (const MuPdfError& error) {
        fail(result, ToolError::failed, failedMessage(error));
        return result;
    }
    job.setTotal(total);

    pdf_document* out = job.create(result);
    if (!out) return result;
    try {
        PageCopier copier(ctx, out);
        QList<int> starts;
        for (const Part& part : std::as_const(parts)) {
            // Called between files but not before the first, so part numbers match positions in
            // `parts`. The outline pass relies on this when it passes `i` as the part: it tells
            // apart the copies of a page when one file is merged twice.
            if (!starts.isEmpty()) copier.startPart();
            // The 0-based index in the output of this file's first page, taken before its pages
            // are appended: files of 3 and 4 pages start at 0 and 3.
            starts.append(copier.count());
            for (const int page : part.pages) {
                if (job.stopIfCancelled(result)) return result;
                copier.append(part.doc, page - 1);
                job.step();
            }
        }
        copier.finish();
        OutlineWriter writer(ctx, out);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (job.stopIfCancelled(result)) return result;
            const Part& part = parts[i];
            // Each file gets a top-level entry named after it, leading to its first page, with its
            // own outline nested below. A file without usable entries gets the bare entry.
            const QList<OutlineNode> outline = outlineOf(ctx, part.doc, cancel);
            if (leadsToCopiedPage(outline, copier, part.doc, static_cast<int>(i)))
                writer.add(part.name, starts[i], std::nullopt,
                           [&] { copyOutline(writer, outline, copier, part.doc, {}, static_cast<int>(i)); });
            else
                writer.add(part.name, starts[i], std::nullopt);
        }
    } catch (const MuPdfError& error) {
        fail(result, ToolError::failed, failedMessage(error));
        return result;
    }
    if (detail::saveAtomically(ctx, out, target, detail::defaultWriteOptions(), cancel, result)) job.finish();
    return result;
}

// ---- Split

namespace {

// An outline title as a file name: no folder separators or characters other systems refuse, no
// leading dots or spaces, not too long.
QString safeFileName(const QString& title) {
    QString name;
    // Control characters, tabs and line breaks among them, become "_" here, before simplified()
    // could turn them into spaces. The title "A/B: test." ends up as "A_B_ test".
    for (const QChar c : title) {
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            name += QLatin1Char('_');
        else
            name += c;
    }
    name = name.simplified();
    while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    while (name.endsWith(QLatin1Char('.'))) name.chop(1);
    // Cutting can leave a space at the end, so the trim comes last. The result may be empty, as
    // for the title "...", and the caller has to supply another name.
    if (name.size() > 100) name.truncate(100);
    return name.trimmed();
}

// One file to write, with 1-based pages of the source. An empty name means that split builds one
// from the input's name and the piece's number.
struct Piece {
    QString fileName;
    QList<int> pages;
};

}  // namespace

// `target` is a file when extracting and a folder in the other modes. The mode first decides the
// pieces, then their paths are worked out and checked, and only then is anything written.
ToolResult split(const Input& input, const QString& target, const SplitOptions& options,
                 const std::atomic<bool>* cancel, const Progress& progress) {
    ToolResult result;
    if (options.mode == SplitMode::extract && detail::refuseSameAsInput({input.path}, {target}, result)) return result;
    // The loop that cuts the pieces advances by this number, so 0 would never end.
    if (options.mode == SplitMode::every && options.every < 1) {
        fail(result, ToolError::invalidOptions, tr("每份的页数至少为 1"));
        return result;
    }
    Job job(cancel, progress);
    if (!job.start(result)) return result;
    fz_context* ctx = job.ctx();
    pdf_document* doc = job.open(input, result);
    if (!doc) return result;

    int pageCount = 0;
    try {
        pageCount = pageCountOf(ctx, doc);
    } catch (const MuPdfError& error) {
        fail(result, ToolError::failed, failedMessage(error));
        return result;
    }
    const QList<OutlineNode> outline = outlineOf(ctx, doc, cancel);
    const QString stem = detail::stemOf(input.path);

    QList<Piece> pieces;
    switch (options.mode) {
        case SplitMode::extract:
        case SplitMode::ranges: {
            const RangeParse parse = parseRanges(options.ranges, pageCount);
            if (parse.error != ToolError::none) {
                fail(result, parse.error, parse.message);
                return result;
            }
            // The same text serves both modes: "1,3-4" extracts one file with pages 1, 3 and 4, or
            // splits into one file with page 1 and another with pages 3 and 4.
            if (options.mode == SplitMode::extract)
                pieces.append({QString(), parse.pages});
            else
                for (const QList<int>& group : parse.groups) pieces.append({QString(), group});
            break;
        }
        case SplitMode::every:
            // The last piece takes what is left: 10 pages in fours give 1-4, 5-8 and 9-10.
            for (int first = 1; first <= pageCount; first += options.every) {
                Piece piece;
                for (int page = first; page <= std::min(pageCount, first + options.every - 1); ++page)
                    piece.pages.append(page);
                pieces.append(piece);
            }
            break;
        case SplitMode::outline: {
            // Each top-level entry with a page starts a file that runs to the next entry's page; the
            // pages before the first entry go with it, so that no page is lost.
            QList<std::pair<int, QString>> starts;
            // The starts kept here rise strictly, so no piece is empty and no page lands in two.
            // In a file of 15 pages, entries on pages 3, 3, 8, 5 and 12 leave the starts 3, 8 and
            // 12, which give the files 1-7, 8-11 and 12-15.
            for (const OutlineNode& node : outline) {
                if (!node.dest || node.dest->pageNumber < 1 || node.dest->pageNumber > pageCount) continue;
                if (!starts.isEmpty() && node.dest->pageNumber <= starts.last().first)
                    continue;  // same or earlier page
                starts.append({node.dest->pageNumber, node.title});
            }
            if (starts.isEmpty()) {
                fail(result, ToolError::invalidOptions, tr("这个文件没有可用的目录，无法按目录拆分"));
                return result;
            }
            QHash<QString, int> used;
            for (qsizetype i = 0; i < starts.size(); ++i) {
                Piece piece;
                const int first = i == 0 ? 1 : starts[i].first;
                const int last = i + 1 < starts.size() ? starts[i + 1].first - 1 : pageCount;
                for (int page = first; page <= last; ++page) piece.pages.append(page);
                QString name = safeFileName(starts[i].second);
                // A title may have nothing left once made into a file name; the first piece of
                // "report.pdf" is then called "report-1".
                if (name.isEmpty()) name = stem + QLatin1Char('-') + QString::number(i + 1);
                const int seen = ++used[name.toLower()];
                if (seen > 1) name += QStringLiteral(" (%1)").arg(seen);
                piece.fileName = name + QStringLiteral(".pdf");
                pieces.append(piece);
            }
            break;
        }
    }

    QStringList targets;
    if (options.mode == SplitMode::extract) {
        targets.append(target);
    } else {
        // Numbers are padded to the width of the highest, so that sorting by name keeps the order:
        // 12 pieces run from "-01" to "-12".
        const int width = static_cast<int>(QString::number(pieces.size()).size());
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QString name = pieces[i].fileName.isEmpty()
                                     ? stem + QLatin1Char('-') +
                                           QString::number(i + 1).rightJustified(width, QLatin1Char('0')) +
                                           QStringLiteral(".pdf")
                                     : pieces[i].fileName;
            targets.append(QDir(target).filePath(name));
        }
        // Checked only now because the names depend on the pieces: a chapter may bear the input's
        // own name and land in its folder.
        if (detail::refuseSameAsInput({input.path}, targets, result)) return result;
    }

    int total = 0;
    for (const Piece& piece : std::as_const(pieces)) total += static_cast<int>(piece.pages.size());
    // writePages steps once per page and the loop below once per finished file, so 10 pages in 3
    // pieces make 13 steps.
    job.setTotal(total + static_cast<int>(pieces.size()));

    bool madeFolder = false;
    if (options.mode != SplitMode::extract && !QFileInfo(target).isDir()) {
        if (!QDir().mkpath(target)) {
            fail(result, ToolError::notWritable, tr("无法创建文件夹“%1”").arg(QFileInfo(target).fileName()));
            return result;
        }
        // Remembered so that a failed split removes the folder only if it was made here, not one
        // the user already had.
        madeFolder = true;
    }
    // Files already in the folder under the same names are replaced only once every part is made.
    QStringList staged;
    // The files go first, since rmdir removes only an empty folder.
    auto discard = [&] {
        for (const QString& path : std::as_const(staged)) QFile::remove(path);
        if (madeFolder) QDir().rmdir(target);
    };
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        QString made;
        const bool extracting = options.mode == SplitMode::extract;
        // A single extracted file goes straight to its target. Several pieces are staged, so that
        // a failure or a cancel halfway leaves the existing files as they were.
        if (!writePages(job, doc, outline, pieces[i].pages, targets[i], result, extracting ? nullptr : &made)) {
            discard();
            return result;
        }
        if (!extracting) staged.append(made);
        job.step();
    }
    // The last point at which cancelling still leaves the folder untouched; after it the staged
    // files take their final names, paired with `targets` by position.
    if (job.stopIfCancelled(result)) {
        discard();
        return result;
    }
    if (!staged.isEmpty() && !detail::renameStaged(staged, targets, result)) return result;
    job.finish();
    return result;
}

// ---- Page editing

ToolResult editPages(const Input& input, const QString& target, const PageEdits& edits, const std::atomic<bool>* cancel,
                     const Progress& progress) {
    ToolResult result;
    if (detail::refuseSameAsInput({input.path}, {target}, result)) return result;
    // Negative turns pass as well, since -90 % 90 is 0 in C++.
    for (const auto& [page, degrees] : edits.rotations) {
        if (degrees % 90 != 0) {
            fail(result, ToolError::invalidOptions, tr("旋转角度须为 90 度的倍数"));
            return result;
        }
    }
    Job job(cancel, progress);
    if (!job.start(result)) return result;
    fz_context* ctx = job.ctx();
    pdf_document* doc = job.open(input, result);
    if (!doc) return result;
    int pageCount = 0;
    try {
        pageCount = pageCountOf(ctx, doc);
    } catch (const MuPdfError& error) {
        fail(result, ToolError::failed, failedMessage(error));
        return result;
    }

    auto check = [&](int page) {
        if (page >= 1 && page <= pageCount) return true;
        return fail(result, ToolError::pageOutOfRange, outOfRange(QString::number(page), pageCount));
    };
    // An empty order means all pages as they are. Otherwise the order is the full list of what to
    // keep: a page it does not name is left out, and one named twice is copied twice.
    QList<int> sequence = edits.order;
    if (sequence.isEmpty())
        for (int page = 1; page <= pageCount; ++page) sequence.append(page);
    // Every page number in the request is checked, even those of pages that will be deleted, so a
    // wrong one is refused before any output is begun.
    QList<int> named = sequence + edits.deletions + edits.blankAfter + edits.blankBefore;
    for (const auto& rotation : edits.rotations) named.append(rotation.first);
    for (const int page : std::as_const(named))
        if (!check(page)) return result;

    // Deleting wins over ordering: the order 3,1,2 with page 1 deleted gives 3,2. Blank pages
    // asked for next to a deleted page are dropped with it, as the copying loop never reaches that
    // page.
    const QSet<int> deleted(edits.deletions.begin(), edits.deletions.end());
    sequence.removeIf([&](int page) { return deleted.contains(page); });
    if (sequence.isEmpty()) {
        fail(result, ToolError::invalidOptions, tr("不能删除全部页面"));
        return result;
    }
    // Several turns of one page add up, so 90 and 90 make 180.
    std::map<int, int> turns;
    for (const auto& [page, degrees] : edits.rotations) turns[page] += degrees;
    // Only pages whose turn has an effect count. The sum is brought into 0 to 359 first, because %
    // keeps the sign: -90 becomes 270 and counts as turned, while 360 and -360 become 0 and do
    // not.
    QSet<int> turned;
    for (const auto& [page, degrees] : turns)
        if (((degrees % 360) + 360) % 360 != 0) turned.insert(page);

    job.setTotal(static_cast<int>(sequence.size()) + 1);
    pdf_document* out = job.create(result);
    if (!out) return result;
    try {
        PageCopier copier(ctx, out);
        for (const int page : std::as_const(sequence)) {
            if (job.stopIfCancelled(result)) return result;
            // A page listed twice here gets two blanks, and a page that appears twice in the order
            // gets its blanks at each place.
            for (int i = 0; i < edits.blankBefore.count(page); ++i) copier.appendBlank(doc, page - 1);
            const auto turn = turns.find(page);
            copier.append(doc, page - 1, turn == turns.end() ? 0 : turn->second);
            for (int i = 0; i < edits.blankAfter.count(page); ++i) copier.appendBlank(doc, page - 1);
            job.step();
        }
        copier.finish();
        copier.copyForm(doc);
        OutlineWriter writer(ctx, out);
        // Passing `turned` makes entries to rotated pages show the whole page, while the others
        // keep their position.
        copyOutline(writer, outlineOf(ctx, doc, cancel), copier, doc, turned);
    } catch (const MuPdfError& error) {
        fail(result, ToolError::failed, failedMessage(error));
        return result;
    }
    copyInfo(ctx, doc, out);
    if (detail::saveAtomically(ctx, out, target, detail::defaultWriteOptions(), cancel, result)) job.finish();
    return result;
}

}  // namespace pagora::pdf::tools
