#include "platform/pdf/mupdf_support.h"

#include <QFile>

#include <mupdf/pdf.h>

#include <cerrno>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pagora::pdf::detail {

Q_LOGGING_CATEGORY(pdfLog, "pagora.pdf")

namespace {

void silent(void*, const char*) {}

// Page trees and outlines nest a few levels in real files; anything this deep is an attack or
// garbage, and MuPDF's own recursive walks would overflow the stack on it.
constexpr int maxTreeDepth = 256;
constexpr qsizetype maxOutlineNodes = 1 << 20;

}  // namespace

QByteArray FileStamp::key() const {
    QByteArray bytes;
    for (const qint64 value : {static_cast<qint64>(device), static_cast<qint64>(inode), size, modifiedNs, changedNs})
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    return bytes;
}

namespace {

ssize_t readAt(int fd, char* into, size_t length, off_t at) {
    ssize_t got = -1;
    do {
        got = ::pread(fd, into, length, at);
    } while (got < 0 && errno == EINTR);
    return got;
}

// Whether `bytes` holds a numbered object ("12 0 obj"): what MuPDF rebuilds a file from.
bool holdsObject(const QByteArray& bytes) {
    auto space = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (qsizetype at = bytes.indexOf("obj"); at >= 0; at = bytes.indexOf("obj", at + 1)) {
        qsizetype i = at;
        bool shaped = true;
        // Read backwards: spaces, a generation, spaces, a number.
        for (const bool digits : {false, true, false, true}) {
            const qsizetype end = i;
            while (i > 0 && (digits ? digit(bytes[i - 1]) : space(bytes[i - 1]))) --i;
            if (i == end) shaped = false;
        }
        if (shaped) return true;
    }
    return false;
}

// MuPDF opens what its repair can rebuild, header or not: a header with a wrong first byte
// (".PDF-1.5"), one after a stray token ("%/OCPropertiesPDF-1.4"), none at all before objects and
// a trailer. What has neither a header nor an object near its start is no PDF. A file without an
// object near its start and no trailer at its end has nothing MuPDF could rebuild it from: it would
// read all of it (gigabytes of a sparse file) to find that out; a small one it reads at once.
OpenError checkContent(int fd, qint64 size) {
    constexpr qint64 headerWindow = 64 * 1024;
    constexpr qsizetype looseHeaderWindow = 1024;
    constexpr qint64 tailWindow = 4096;
    // The whole window is asked for whatever the size says: a special file may say 0 and fail to read.
    QByteArray head(static_cast<qsizetype>(headerWindow), Qt::Uninitialized);
    const ssize_t length = readAt(fd, head.data(), static_cast<size_t>(head.size()), 0);
    if (length < 0) return OpenError::unreadable;
    head.truncate(length);
    const qsizetype header = head.indexOf("%PDF-");
    const qsizetype loose = head.left(looseHeaderWindow).indexOf("PDF-");
    const bool headed = header >= 0 || (loose >= 0 && loose + 4 < head.size() && head[loose + 4] >= '0' && head[loose + 4] <= '9');
    const bool objects = holdsObject(head);
    if (!headed && !objects) return OpenError::notPdf;
    if (size <= headerWindow || objects) return OpenError::none;
    QByteArray tail(static_cast<qsizetype>(tailWindow), Qt::Uninitialized);
    const ssize_t tailLength = readAt(fd, tail.data(), static_cast<size_t>(tail.size()), static_cast<off_t>(size - tailWindow));
    if (tailLength < 0) return OpenError::unreadable;
    tail.truncate(tailLength);
    return tail.contains("startxref") || tail.contains("trailer") || holdsObject(tail) ? OpenError::none : OpenError::damaged;
}

}  // namespace

OpenError checkFile(const QString& path, FileStamp* stamp) {
    const QByteArray local = QFile::encodeName(path);
    struct stat info {};
    if (::stat(local.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? OpenError::fileMissing : OpenError::unreadable;
    if (!S_ISREG(info.st_mode)) return OpenError::notAFile;
    // Non-blocking, in case the path became a FIFO since: opening one for reading would wait for a writer.
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? OpenError::fileMissing : OpenError::unreadable;
    OpenError result = OpenError::none;
    if (::fstat(fd, &info) != 0) {
        result = OpenError::unreadable;
    } else if (!S_ISREG(info.st_mode)) {
        result = OpenError::notAFile;
    } else {
        result = checkContent(fd, info.st_size);
    }
    ::close(fd);
    if (stamp) {
        stamp->device = info.st_dev;
        stamp->inode = info.st_ino;
        stamp->size = info.st_size;
        stamp->modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        stamp->changedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    }
    return result;
}

OpenedDocument::~OpenedDocument() {
    if (doc) fz_drop_document(ctx, doc);
    if (ctx) fz_drop_context(ctx);
}

OpenedDocument::OpenedDocument(OpenedDocument&& other) noexcept
    : ctx(std::exchange(other.ctx, nullptr)), doc(std::exchange(other.doc, nullptr)), error(other.error) {}

OpenedDocument& OpenedDocument::operator=(OpenedDocument&& other) noexcept {
    if (this != &other) {
        this->~OpenedDocument();
        ctx = std::exchange(other.ctx, nullptr);
        doc = std::exchange(other.doc, nullptr);
        error = other.error;
    }
    return *this;
}

OpenedDocument OpenedDocument::open(const QString& path, const QByteArray& password, size_t storeBytes,
                                    const fz_locks_context* locks) {
    OpenedDocument opened;
    opened.error = checkFile(path);
    if (opened.error != OpenError::none) return opened;
    // A context of its own: MuPDF's allocation lock would otherwise be shared by every thread.
    opened.ctx = fz_new_context(nullptr, locks, storeBytes);
    if (!opened.ctx) {
        opened.error = OpenError::damaged;
        return opened;
    }
    fz_register_document_handlers(opened.ctx);
    fz_set_warning_callback(opened.ctx, silent, nullptr);
    fz_set_error_callback(opened.ctx, silent, nullptr);

    const QByteArray localPath = QFile::encodeName(path);
    fz_context* ctx = opened.ctx;
    fz_document* doc = nullptr;
    int pages = 0;
    try {
        guarded(ctx, [&] {
            doc = fz_open_document(ctx, localPath.constData());
            if (!fz_needs_password(ctx, doc)) pages = fz_count_pages(ctx, doc);
        });
    } catch (const MuPdfError&) {
        if (doc) fz_drop_document(ctx, doc);
        opened.error = OpenError::damaged;
        return opened;
    }
    opened.doc = doc;
    if (fz_needs_password(ctx, doc)) {
        if (password.isEmpty()) {
            opened.error = OpenError::passwordRequired;
            return opened;
        }
        if (!fz_authenticate_password(ctx, doc, password.constData())) {
            opened.error = OpenError::wrongPassword;
            return opened;
        }
        try {
            guarded(ctx, [&] { pages = fz_count_pages(ctx, doc); });
        } catch (const MuPdfError&) {
            opened.error = OpenError::damaged;
            return opened;
        }
    }
    if (pages <= 0) opened.error = OpenError::damaged;
    return opened;
}

namespace {

// MuPDF's page lookup, done for every page in one go. MuPDF finds page i by going down from the
// root, skipping whole subtrees by their /Count; where the counts lie, the pages it finds are not
// the leaves in tree order, and only following its rules gives the pages it draws.
class PageTree {
public:
    PageTree(fz_context* ctx, pdf_obj* root) : _ctx(ctx), _root(root) {}

    // Both run inside guarded blocks: they call MuPDF, so they throw nothing of their own and keep
    // their working state in members (a MuPDF error unwinds past their frames).

    // Page references held by the distinct nodes of the tree: no more pages can be real. -1 when
    // the tree is absurdly deep.
    qint64 leafReferences() {
        qint64 leaves = 0;
        _seen = {_root};
        _stack = {{_root, 1}};
        while (!_stack.empty()) {
            const auto [node, depth] = _stack.back();
            _stack.pop_back();
            if (depth > maxTreeDepth) return -1;
            for (const Kid& kid : kidsOf(node)) {
                if (kid.leaf)
                    ++leaves;
                else if (_seen.insert(kid.object).second)
                    _stack.push_back({kid.object, depth + 1});
            }
        }
        return leaves;
    }

    // The page object MuPDF finds for index `page`, or null; `found` tells a page MuPDF finds
    // (whatever the object is: a null or a stray object is loaded as a blank page) from none.
    pdf_obj* lookup(qint64 page) {
        pdf_obj* node = _root;
        qint64 skip = page;
        _path.clear();
        found = false;
        for (;;) {
            if (static_cast<int>(_path.size()) >= maxTreeDepth) {
                tooDeep = true;
                return nullptr;
            }
            if (std::find(_path.begin(), _path.end(), node) != _path.end()) return nullptr;  // a cycle
            _path.push_back(node);
            const Kid* hit = find(node, skip);
            if (!hit) return nullptr;
            if (hit->leaf) {
                found = true;
                return hit->object;
            }
            skip -= hit->start;
            node = hit->object;
        }
    }

    bool tooDeep = false;
    bool found = false;

private:
    struct Kid {
        pdf_obj* object;
        qint64 start;  // the first skip value this kid takes
        qint64 end;    // one past the last
        bool leaf;
    };
    struct Node {
        std::vector<Kid> kids;
        bool ordered = true;  // no negative count: the ranges follow one another
    };

    // MuPDF's test: a node of the tree is /Type /Pages, or, untyped, has /Kids and no /MediaBox.
    const std::vector<Kid>& kidsOf(pdf_obj* node) {
        const auto known = _nodes.find(node);
        if (known != _nodes.end()) return known->second.kids;
        Node& entry = _nodes[node];
        pdf_obj* kids = pdf_dict_get(_ctx, node, PDF_NAME(Kids));
        const int length = pdf_array_len(_ctx, kids);
        entry.kids.reserve(static_cast<size_t>(length));
        qint64 offset = 0;
        for (int i = 0; i < length; ++i) {
            pdf_obj* kid = pdf_resolve_indirect(_ctx, pdf_array_get(_ctx, kids, i));
            pdf_obj* type = pdf_dict_get(_ctx, kid, PDF_NAME(Type));
            const bool inner = type ? pdf_name_eq(_ctx, type, PDF_NAME(Pages))
                                    : pdf_dict_get(_ctx, kid, PDF_NAME(Kids)) && !pdf_dict_get(_ctx, kid, PDF_NAME(MediaBox));
            const qint64 count = inner ? pdf_dict_get_int(_ctx, kid, PDF_NAME(Count)) : 1;
            entry.ordered = entry.ordered && count >= 0;
            entry.kids.push_back({kid, offset, offset + count, !inner});
            offset += count;
        }
        return entry.kids;
    }

    const Kid* find(pdf_obj* parent, qint64 skip) {
        const std::vector<Kid>& kids = kidsOf(parent);
        if (_nodes.at(parent).ordered) {
            // The first kid whose range ends after `skip` holds it (empty ranges are passed over).
            const auto it = std::upper_bound(kids.begin(), kids.end(), skip,
                                             [](qint64 value, const Kid& kid) { return value < kid.end; });
            return it != kids.end() && it->start <= skip ? &*it : nullptr;
        }
        for (const Kid& kid : kids)
            if (kid.start <= skip && skip < kid.end) return &kid;
        return nullptr;
    }

    fz_context* _ctx;
    pdf_obj* _root;
    std::unordered_map<pdf_obj*, Node> _nodes;
    std::vector<pdf_obj*> _path;
    std::unordered_set<pdf_obj*> _seen;
    std::vector<std::pair<pdf_obj*, int>> _stack;
};

// The rotation the transform applies: where the PDF's x axis points on the displayed page.
int rotationOf(const fz_matrix& m) {
    const double degrees = std::atan2(m.b, m.a) * 180.0 / M_PI;
    return ((static_cast<int>(std::lround(degrees / 90.0)) * 90) % 360 + 360) % 360;
}

PageGeometry geometryOf(const fz_rect& box, const fz_matrix& m) {
    const fz_rect bounds = fz_transform_rect(box, m);
    // Page space starts at the page's top-left corner.
    const QTransform pdfToPage(m.a, m.b, m.c, m.d, m.e - bounds.x0, m.f - bounds.y0);
    return PageGeometry(QSizeF(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0), rotationOf(m), pdfToPage);
}

// What a page MuPDF cannot find or read is shown as until drawing it fails: US Letter.
PageGeometry placeholderGeometry() { return geometryOf(fz_make_rect(0, 0, 612, 792), fz_make_matrix(1, 0, 0, -1, 0, 792)); }

fz_rect ordered(const fz_rect& r) {
    return fz_make_rect(std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1));
}

bool usableSize(const fz_rect& bounds) {
    const double width = double(bounds.x1) - bounds.x0;
    const double height = double(bounds.y1) - bounds.y0;
    return std::isfinite(width) && std::isfinite(height) && width >= 1 && height >= 1;
}

// MuPDF shows a page's boxes as they are written, also where that leaves nothing to see: a crop
// box beside the media box (MuPDF shows the gap between them) and a /UserUnit of zero or so small
// that the page is less than a point (MuPDF draws it as nothing, or one pixel). Such a page is
// given what other readers show: its media box, in default units. Runs MuPDF only.
void putPageBoxesRight(fz_context* ctx, pdf_obj* page) {
    if (!pdf_is_dict(ctx, page)) return;
    fz_rect media = ordered(pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox))));
    if (!usableSize(media)) media = fz_make_rect(0, 0, 612, 792);  // MuPDF's own stand-in
    if (pdf_obj* cropBox = pdf_dict_get_inheritable(ctx, page, PDF_NAME(CropBox))) {
        const fz_rect crop = ordered(pdf_to_rect(ctx, cropBox));
        const fz_rect overlap = fz_make_rect(std::max(crop.x0, media.x0), std::max(crop.y0, media.y0),
                                             std::min(crop.x1, media.x1), std::min(crop.y1, media.y1));
        // An empty crop box MuPDF passes over itself.
        if (usableSize(crop) && !usableSize(overlap)) pdf_dict_put_rect(ctx, page, PDF_NAME(CropBox), media);
    }
    if (!pdf_dict_get(ctx, page, PDF_NAME(UserUnit))) return;
    fz_rect box{};
    fz_matrix transform{};
    pdf_page_obj_transform(ctx, page, &box, &transform);
    if (!usableSize(fz_transform_rect(box, transform))) pdf_dict_del(ctx, page, PDF_NAME(UserUnit));
}

}  // namespace

PageGeometry pageObjectGeometry(fz_context* ctx, pdf_obj* page) {
    fz_rect box{};
    fz_matrix transform{};
    pdf_obj* copy = nullptr;
    try {
        guarded(ctx, [&] {
            // Put right on a copy: the caller's document stays as the file has it.
            if (pdf_is_dict(ctx, page)) {
                copy = pdf_copy_dict(ctx, page);
                putPageBoxesRight(ctx, copy);
            }
            pdf_page_obj_transform(ctx, copy ? copy : page, &box, &transform);
        });
    } catch (const MuPdfError&) {
        pdf_drop_obj(ctx, copy);
        throw;
    }
    pdf_drop_obj(ctx, copy);
    return geometryOf(box, transform);
}

fz_page* loadPage(fz_context* ctx, fz_document* doc, int pageIndex) {
    if (pdf_document* pdf = pdf_specifics(ctx, doc)) {
        fz_try(ctx) { putPageBoxesRight(ctx, pdf_lookup_page_obj(ctx, pdf, pageIndex)); }
        fz_catch(ctx) {
            // A page that cannot be found: loading it fails below, with MuPDF's own reason.
        }
    }
    return fz_load_page(ctx, doc, pageIndex);
}

QList<PageGeometry> readGeometry(fz_context* ctx, fz_document* doc) {
    pdf_document* pdf = pdf_specifics(ctx, doc);
    int count = 0;
    guarded(ctx, [&] { count = fz_count_pages(ctx, doc); });
    QList<PageGeometry> geometry;
    if (!pdf) {
        for (int i = 0; i < count; ++i) {
            fz_rect bounds{};
            guarded(ctx, [&] {
                fz_page* page = fz_load_page(ctx, doc, i);
                bounds = fz_bound_page(ctx, page);
                fz_drop_page(ctx, page);
            });
            geometry.append(geometryOf(bounds, fz_identity));
        }
        return geometry;
    }

    pdf_obj* root = nullptr;
    guarded(ctx, [&] { root = pdf_resolve_indirect(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Pages")); });
    if (!root) throw MuPdfError("no page tree");
    PageTree tree(ctx, root);
    const qint64 real = guardedValue<qint64>(ctx, [&] { return tree.leafReferences(); });
    if (real < 0) throw MuPdfError("the page tree is nested too deeply");
    const int pages = static_cast<int>(std::min<qint64>(count, real));
    geometry.reserve(pages);
    int found = 0;
    for (int i = 0; i < pages; ++i) {
        pdf_obj* page = nullptr;
        try {
            page = guardedValue<pdf_obj*>(ctx, [&] { return tree.lookup(i); });
        } catch (const MuPdfError&) {
            // An object on the way that cannot be read: MuPDF cannot find this page either.
        }
        if (tree.tooDeep) throw MuPdfError("the page tree is nested too deeply");
        if (!tree.found) {
            geometry.append(placeholderGeometry());
            continue;
        }
        fz_rect box{};
        fz_matrix transform{};
        bool read = true;
        try {
            // Put right in this document itself, which renders and reads the pages afterwards.
            guarded(ctx, [&] {
                putPageBoxesRight(ctx, page);
                pdf_page_obj_transform(ctx, page, &box, &transform);
            });
        } catch (const MuPdfError&) {
            read = false;
        }
        geometry.append(read ? geometryOf(box, transform) : placeholderGeometry());
        ++found;
    }
    if (found == 0) throw MuPdfError("no page can be found");
    return geometry;
}

namespace {

void appendCodePoint(ExtractedText& out, int c, const fz_rect& box, bool withBoxes) {
    const char32_t codePoint = c > 0 && c <= 0x10FFFF ? static_cast<char32_t>(c) : U'\uFFFD';
    int units = 1;
    if (QChar::requiresSurrogates(codePoint)) {
        out.text += QChar(QChar::highSurrogate(codePoint));
        out.text += QChar(QChar::lowSurrogate(codePoint));
        units = 2;
    } else {
        out.text += QChar(static_cast<char16_t>(codePoint));
    }
    if (!withBoxes) return;
    for (int i = 0; i < units; ++i) out.boxes.push_back({box.x0, box.y0, box.x1, box.y1});
}

void appendBreak(ExtractedText& out, bool withBoxes) {
    out.text += QLatin1Char('\n');
    if (withBoxes) out.boxes.push_back({0, 0, 0, 0});
}

}  // namespace

ExtractedText extractText(fz_context* ctx, fz_document* doc, int pageIndex, bool withBoxes, fz_cookie* cookie) {
    fz_stext_page* stext = nullptr;
    fz_page* page = nullptr;
    fz_device* device = nullptr;
    try {
        guarded(ctx, [&] {
            page = loadPage(ctx, doc, pageIndex);
            fz_stext_options options{};
            options.flags = 0;  // fixed: character indices stored with markers depend on it
            // As fz_new_stext_page_from_page does (the page's own contents), but abortable.
            stext = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
            device = fz_new_stext_device(ctx, stext, &options);
            fz_run_page_contents(ctx, page, device, fz_identity, cookie);
            fz_close_device(ctx, device);
        });
    } catch (const MuPdfError&) {
        fz_drop_device(ctx, device);
        fz_drop_stext_page(ctx, stext);
        fz_drop_page(ctx, page);
        throw;
    }
    fz_drop_device(ctx, device);
    if (cookie && cookie->abort) {
        fz_drop_stext_page(ctx, stext);
        fz_drop_page(ctx, page);
        throw MuPdfError("aborted");
    }
    // Both handles are owned from here; nothing below calls into MuPDF in a way that can throw.
    ExtractedText out;
    out.text.reserve(4096);
    if (withBoxes) out.boxes.reserve(4096);
    bool firstLine = true;
    for (fz_stext_block* block = stext ? stext->first_block : nullptr; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            if (!firstLine) appendBreak(out, withBoxes);
            firstLine = false;
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next)
                appendCodePoint(out, ch->c, fz_rect_from_quad(ch->quad), withBoxes);
        }
    }
    fz_drop_stext_page(ctx, stext);
    fz_drop_page(ctx, page);
    out.text.squeeze();
    out.boxes.shrink_to_fit();  // kept for many pages: no room beyond what the page holds
    return out;
}

bool isReadableMarkup(enum pdf_annot_type type) {
    switch (type) {
    case PDF_ANNOT_HIGHLIGHT:
    case PDF_ANNOT_UNDERLINE:
    case PDF_ANNOT_SQUIGGLY:
    case PDF_ANNOT_STRIKE_OUT:
    case PDF_ANNOT_INK:
    case PDF_ANNOT_SQUARE:
    case PDF_ANNOT_CIRCLE:
    case PDF_ANNOT_LINE:
    case PDF_ANNOT_POLYGON:
    case PDF_ANNOT_POLY_LINE:
    case PDF_ANNOT_FREE_TEXT:
    case PDF_ANNOT_TEXT: return true;
    default: return false;
    }
}

fz_display_list* recordDisplayList(fz_context* ctx, fz_document* doc, int pageIndex, fz_cookie* cookie, bool markups) {
    fz_page* page = nullptr;
    fz_display_list* list = nullptr;
    fz_device* device = nullptr;
    try {
        guarded(ctx, [&] {
            page = loadPage(ctx, doc, pageIndex);
            list = fz_new_display_list(ctx, fz_bound_page(ctx, page));
            device = fz_new_list_device(ctx, list);
            pdf_page* pdfPage = markups ? nullptr : pdf_page_from_fz_page(ctx, page);
            if (!pdfPage) {
                fz_run_page(ctx, page, device, fz_identity, cookie);
            } else {
                // The page's content, the annotations the reader does not draw itself, then the
                // form fields: fz_run_page's order, less the markups.
                fz_run_page_contents(ctx, page, device, fz_identity, cookie);
                for (pdf_annot* annot = pdf_first_annot(ctx, pdfPage); annot; annot = pdf_next_annot(ctx, annot))
                    if (!isReadableMarkup(pdf_annot_type(ctx, annot))) pdf_run_annot(ctx, annot, device, fz_identity, cookie);
                fz_run_page_widgets(ctx, page, device, fz_identity, cookie);
            }
            fz_close_device(ctx, device);
        });
    } catch (const MuPdfError&) {
        fz_drop_device(ctx, device);
        fz_drop_display_list(ctx, list);
        fz_drop_page(ctx, page);
        throw;
    }
    fz_drop_device(ctx, device);
    fz_drop_page(ctx, page);
    if (cookie && cookie->abort) {
        fz_drop_display_list(ctx, list);
        throw MuPdfError("aborted");
    }
    return list;
}

namespace {

struct OutlineItem {
    OutlineNode node;
    int parent;
    std::vector<int> children;
};

// One outline entry's title and destination. Runs MuPDF only; `uri` is MuPDF's to free.
struct OutlineEntry {
    const char* title = nullptr;
    pdf_obj* first = nullptr;
    pdf_obj* next = nullptr;
    char* uri = nullptr;
    bool external = false;
    int pageIndex = -1;
    float x = NAN;
    float y = NAN;
};

void readOutlineEntry(fz_context* ctx, fz_document* doc, pdf_document* pdf, pdf_obj* item, OutlineEntry& entry) {
    entry.first = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, item, PDF_NAME(First)));
    entry.next = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, item, PDF_NAME(Next)));
    entry.title = pdf_to_text_string(ctx, pdf_dict_get(ctx, item, PDF_NAME(Title)));
}

void readOutlineDestination(fz_context* ctx, fz_document* doc, pdf_document* pdf, pdf_obj* item, OutlineEntry& entry) {
    if (pdf_obj* dest = pdf_dict_get(ctx, item, PDF_NAME(Dest)))
        entry.uri = pdf_parse_link_dest(ctx, pdf, dest);
    else if (pdf_obj* action = pdf_dict_get(ctx, item, PDF_NAME(A)))
        entry.uri = pdf_parse_link_action(ctx, pdf, action, -1);
    if (!entry.uri) return;
    entry.external = fz_is_external_link(ctx, entry.uri);
    if (entry.external) return;
    const fz_location location = fz_resolve_link(ctx, doc, entry.uri, &entry.x, &entry.y);
    if (location.page >= 0) entry.pageIndex = fz_page_number_from_location(ctx, doc, location);
}

}  // namespace

QList<OutlineNode> readOutline(fz_context* ctx, fz_document* doc, const std::atomic<bool>* cancelled) {
    pdf_document* pdf = pdf_specifics(ctx, doc);
    if (!pdf) return {};
    pdf_obj* first = nullptr;
    guarded(ctx, [&] {
        first = pdf_resolve_indirect(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Outlines/First"));
    });

    // Entries in document order (each before its children), walked without recursion.
    std::vector<OutlineItem> items;
    std::vector<int> roots;
    std::unordered_set<pdf_obj*> seen;
    struct Pending {
        pdf_obj* item;
        int parent;
        int depth;
    };
    std::vector<Pending> stack;
    if (first) stack.push_back({first, -1, 1});
    while (!stack.empty()) {
        if (cancelled && cancelled->load()) break;
        const Pending pending = stack.back();
        stack.pop_back();
        if (pending.depth > maxTreeDepth) throw MuPdfError("the outline is nested too deeply");
        if (!pending.item || !seen.insert(pending.item).second) continue;  // the end, or a cycle
        if (static_cast<qsizetype>(items.size()) >= maxOutlineNodes) throw MuPdfError("the outline is too large");

        OutlineEntry entry;
        try {
            guarded(ctx, [&] { readOutlineEntry(ctx, doc, pdf, pending.item, entry); });
        } catch (const MuPdfError&) {
            continue;  // an entry that cannot be read ends its list of siblings
        }
        OutlineItem made{{QString::fromUtf8(entry.title ? entry.title : ""), std::nullopt, {}}, pending.parent, {}};
        try {
            guarded(ctx, [&] { readOutlineDestination(ctx, doc, pdf, pending.item, entry); });
        } catch (const MuPdfError&) {
            // An entry whose destination cannot be resolved is still shown.
        }
        fz_free(ctx, entry.uri);
        if (entry.pageIndex >= 0) {
            PdfDest dest{entry.pageIndex + 1, std::nullopt};
            if (std::isfinite(entry.x) && std::isfinite(entry.y)) dest.point = QPointF(entry.x, entry.y);
            made.node.dest = dest;
        }
        const int index = static_cast<int>(items.size());
        (pending.parent < 0 ? roots : items[static_cast<size_t>(pending.parent)].children).push_back(index);
        items.push_back(std::move(made));
        // The next sibling waits until this entry's children are done.
        stack.push_back({entry.next, pending.parent, pending.depth});
        stack.push_back({entry.first, index, pending.depth + 1});
    }

    // Children come after their parents: build the tree from the last entry back.
    for (size_t i = items.size(); i-- > 0;) {
        OutlineItem& item = items[i];
        item.node.children.reserve(static_cast<qsizetype>(item.children.size()));
        for (const int child : item.children) item.node.children.append(std::move(items[static_cast<size_t>(child)].node));
    }
    QList<OutlineNode> tree;
    tree.reserve(static_cast<qsizetype>(roots.size()));
    for (const int root : roots) tree.append(std::move(items[static_cast<size_t>(root)].node));
    return tree;
}

}  // namespace pagora::pdf::detail
