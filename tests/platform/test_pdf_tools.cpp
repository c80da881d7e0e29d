// Page ranges, merging, splitting and page editing, on small books made here and read back
// through MuPDF.

#include "platform/pdf/pdf_tools.h"
#include "support/pdf_builder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <thread>

#include <unistd.h>

using namespace pagora::pdf::tools;
using pagora::test::PdfBuilder;

// An outline entry of a made book.
struct Entry {
    // The title is put between parentheses as a PDF string without escaping, so a title must not
    // hold a backslash or an unbalanced parenthesis. Slashes, colons, asterisks and dots are fine,
    // and the split rows use them.
    QByteArray title;
    int page;  // 1-based
};

// QTest::addColumn and QFETCH carry row values in QVariant, which needs these types known to the
// meta-type system. The macro specialises a Qt template, so it has to stand at global scope,
// outside the unnamed namespace below.
Q_DECLARE_METATYPE(pagora::pdf::tools::ToolError)
Q_DECLARE_METATYPE(pagora::pdf::tools::SplitMode)
Q_DECLARE_METATYPE(pagora::pdf::tools::PageEdits)
Q_DECLARE_METATYPE(Entry)

namespace {

// A book of `pages` pages whose text is "<prefix> <n>". Page 2 is turned by 90 degrees. Page 1
// links to page 3 by an explicit destination and to the web, and holds a note with its pop-up;
// page 2 links to page 3 by a named destination. The outline's top-level entries are `chapters`
// (by default "Chapter 1" on page 1, "Chapter 2" on 3 and "Chapter 3" on the last but one); the
// first has "Section 1.1" on page 2.
QByteArray book(const QByteArray& prefix, int pages, QList<Entry> chapters = {}) {
    // The default chapters need a book of at least three pages, since "Chapter 2" points at page
    // 3. In a three-page book "Chapter 3" lands on page 2, before "Chapter 2", so outline order
    // and page order differ there; the merge rows count on that.
    if (chapters.isEmpty()) chapters = {{"Chapter 1", 1}, {"Chapter 2", 3}, {"Chapter 3", pages - 1}};
    PdfBuilder pdf;
    // PDF objects refer to each other in circles (page to tree, tree to page), so numbers are
    // reserved first and the bodies are set once the numbers they mention exist. A number reserved
    // here must get its body before build().
    const int catalog = pdf.reserve();
    const int resources = pagora::test::helveticaResources(pdf);
    const int tree = pdf.reserve();
    QList<int> pageObjects;
    // Page numbers are taken ahead of the page bodies because page 1 already links to page 3 while
    // the loop is still writing page 1.
    for (int i = 0; i < pages; ++i) pageObjects.append(pdf.reserve());
    auto ref = [](int n) { return PdfBuilder::ref(n); };
    // Takes a 1-based page, like Entry::page, and turns it into the 0-based index: pageRef(3) is
    // pageObjects[2]. A page outside the book would index past the list.
    auto pageRef = [&](int page) { return ref(pageObjects[page - 1]); };
    QByteArray kids;
    for (int i = 1; i <= pages; ++i) {
        QByteArray extra;
        // The links need a page 3 to lead to, so a shorter book gets no annotations at all.
        if (i == 1 && pages >= 3) {
            const int inner = pdf.add("<< /Type /Annot /Subtype /Link /Rect [72 600 200 620] /Border [0 0 0] /Dest [" +
                                      pageRef(3) + " /Fit] >>");
            const int web = pdf.add(
                "<< /Type /Annot /Subtype /Link /Rect [72 500 200 520] /Border [0 0 0] "
                "/A << /S /URI /URI (https://example.com/) >> >>");
            // The note and its pop-up name each other through /Popup and /Parent, and both name
            // their page through /P. A copier that follows such references blindly would drag in
            // further objects, which is what pagesLeftOutStayOut measures.
            const int note = pdf.reserve();
            const int popup = pdf.add("<< /Type /Annot /Subtype /Popup /Rect [300 600 400 700] /Parent " + ref(note) +
                                      " /P " + pageRef(1) + " >>");
            pdf.set(note, "<< /Type /Annot /Subtype /Text /Rect [300 700 320 720] /Contents (a note) /Popup " +
                              ref(popup) + " /P " + pageRef(1) + " >>");
            extra = " /Annots [" + ref(inner) + " " + ref(web) + " " + ref(note) + " " + ref(popup) + "]";
        }
        if (i == 2) {
            extra = " /Rotate 90";
            if (pages >= 3) {
                // This link holds just the name "third". It resolves through the catalog's /Names
                // tree written below, so once the page is copied into a file without that tree,
                // the link works only if the name was replaced by the page it stands for.
                const int named = pdf.add(
                    "<< /Type /Annot /Subtype /Link /Rect [72 600 200 620] /Border [0 0 0] "
                    "/A << /S /GoTo /D (third) >> >>");
                extra += " /Annots [" + ref(named) + "]";
            }
        }
        pdf.set(pageObjects[i - 1],
                pagora::test::textPage(pdf, tree, resources, prefix + " " + QByteArray::number(i), 612, 792, extra));
        kids += pageRef(i) + " ";
    }
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");

    const int outlines = pdf.reserve();
    QList<int> items;
    // Siblings point both ways through /Prev and /Next, so the items need their numbers before the
    // first body is written.
    for (qsizetype i = 0; i < chapters.size(); ++i) items.append(pdf.reserve());
    const int section = pdf.reserve();
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        QByteArray body = "<< /Title (" + chapters[i].title + ") /Parent " + ref(outlines) + " /Dest [" +
                          pageRef(chapters[i].page) + " /XYZ 0 700 0]";
        if (i > 0) body += " /Prev " + ref(items[i - 1]);
        if (i + 1 < chapters.size()) body += " /Next " + ref(items[i + 1]);
        // Only the first chapter has a child, and since there is just one, /First and /Last are
        // the same object. This gives the outline a second level for tests of parents whose own
        // page is missing.
        if (i == 0) body += " /First " + ref(section) + " /Last " + ref(section) + " /Count 1";
        pdf.set(items[i], body + " >>");
    }
    // std::min keeps the section inside a one-page book that comes with its own chapters. The
    // section stays on page 2 whatever chapters are passed, so it can lie before its parent's
    // page.
    pdf.set(section, "<< /Title (Section 1.1) /Parent " + ref(items[0]) + " /Dest [" + pageRef(std::min(2, pages)) +
                         " /Fit] >>");
    pdf.set(outlines, "<< /Type /Outlines /First " + ref(items.first()) + " /Last " + ref(items.last()) + " /Count " +
                          QByteArray::number(chapters.size()) + " >>");
    // A name tree leaf lists its names and values in turn. The single pair maps "third" to page 3,
    // or to the last page of a shorter book.
    const int names = pdf.add("<< /Dests << /Names [(third) [" + pageRef(std::min(3, pages)) + " /Fit]] >> >>");
    pdf.set(catalog,
            "<< /Type /Catalog /Pages " + ref(tree) + " /Outlines " + ref(outlines) + " /Names " + ref(names) + " >>");
    return pdf.build(catalog);
}

// Three pages ("f 1" to "f 3"): page 2 holds a text field ("name", "Ada") that is its own widget,
// page 3 the one widget of a field ("choice") whose name its parent holds.
QByteArray formBook() {
    // The two fields differ in build on purpose of the tests: one dictionary that is field and
    // widget at once, and one field whose widget is a separate kid. formFieldsStayFields expects a
    // different outcome for each.
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int resources = pagora::test::helveticaResources(pdf);
    const int tree = pdf.reserve();
    QList<int> pages{pdf.reserve(), pdf.reserve(), pdf.reserve()};
    const int text = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada) /Rect [72 500 300 520] /P " +
                             PdfBuilder::ref(pages[1]) + " >>");
    // Parent and kid refer to each other, so the parent's number is reserved first. The kid holds
    // neither /FT nor /T: without its parent it has no type and no name.
    const int parent = pdf.reserve();
    const int kid = pdf.add("<< /Type /Annot /Subtype /Widget /Rect [72 500 90 518] /Parent " +
                            PdfBuilder::ref(parent) + " /P " + PdfBuilder::ref(pages[2]) + " >>");
    pdf.set(parent, "<< /FT /Btn /T (choice) /Kids [" + PdfBuilder::ref(kid) + "] >>");
    QByteArray kids;
    for (int i = 0; i < 3; ++i) {
        const QByteArray annots = i == 1   ? " /Annots [" + PdfBuilder::ref(text) + "]"
                                  : i == 2 ? " /Annots [" + PdfBuilder::ref(kid) + "]"
                                           : QByteArray();
        pdf.set(pages[i],
                pagora::test::textPage(pdf, tree, resources, "f " + QByteArray::number(i + 1), 612, 792, annots));
        kids += PdfBuilder::ref(pages[i]) + " ";
    }
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count 3 >>");
    // /Fields lists the root of each field: the merged dictionary itself for "name", but the
    // parent and not the kid for "choice".
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(tree) + " /AcroForm << /Fields [" +
                         PdfBuilder::ref(text) + " " + PdfBuilder::ref(parent) + "] /DA (/Helv 0 Tf 0 g) >> >>");
    return pdf.build(catalog);
}

// What a PDF holds, read through MuPDF.
struct Read {
    // Set as the last step of reading, so false means that something threw on the way; the other
    // members may then hold the part read before that.
    bool opened = false;
    bool encrypted = false;
    QStringList texts;               // per page, trimmed
    QList<int> rotations;            // per page
    QStringList outline;             // "title>page" (1-based, "-" for none), one "-" of indent per level
    QList<QStringList> links;        // per page: "page N" or the address
    QList<QStringList> annotations;  // per page: subtype and contents
    QStringList fields;              // the form's: "name=value"
    // The length of the object table, used to compare the weight of two outputs, not as an exact
    // figure to expect.
    int objects = 0;
};

// Walks the outline depth first: an entry, then its children, then its next sibling, so the list
// reads as the outline would when fully unfolded. A null item, from an empty outline or a
// childless entry, ends the loop at once.
void readOutline(fz_context* ctx, fz_document* doc, fz_outline* item, int depth, QStringList& out) {
    for (; item; item = item->next) {
        // 0 stands for an entry that leads nowhere: it has no destination, or MuPDF could not
        // place it on a page. Page indexes start at 0, hence the 1 added, which keeps 0 free for
        // this use.
        const int page = item->uri && item->page.page >= 0 ? fz_page_number_from_location(ctx, doc, item->page) + 1 : 0;
        // For example, "Section 1.1" on page 2 at depth 1 becomes "-Section 1.1>2", and a chapter
        // without a page at depth 0 becomes "Chapter 1>-".
        out.append(QString(depth, QLatin1Char('-')) + QString::fromUtf8(item->title) + QLatin1Char('>') +
                   (page > 0 ? QString::number(page) : QStringLiteral("-")));
        readOutline(ctx, doc, item->down, depth + 1, out);
    }
}

// Reads a file through a MuPDF context of its own, apart from the code under test. Errors are not
// passed on: the caller has to look at `opened`, or compare members that stay empty on failure.
Read readPdf(const QString& path, const QByteArray& password = {}) {
    Read read;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    // fz_open_document picks a handler by the kind of file, so the handlers have to be registered
    // with this context first.
    fz_register_document_handlers(ctx);
    fz_document* doc = nullptr;
    fz_outline* outline = nullptr;
    // fz_try rests on setjmp, so a local that changes inside it may have lost its value when
    // fz_always runs after a throw. fz_var keeps these two reliable for the drops below.
    fz_var(doc);
    fz_var(outline);
    fz_try(ctx) {
        doc = fz_open_document(ctx, QFile::encodeName(path).constData());
        // Recorded before anything that needs the key, so protectedInput can ask about a locked
        // file without giving its password.
        read.encrypted = fz_needs_password(ctx, doc);
        if (read.encrypted && !password.isEmpty()) fz_authenticate_password(ctx, doc, password.constData());
        // The same document seen through the PDF interface, needed for raw objects. It is a
        // borrowed pointer, so only `doc` is dropped.
        pdf_document* pdf = pdf_specifics(ctx, doc);
        const int count = fz_count_pages(ctx, doc);
        for (int i = 0; i < count; ++i) {
            fz_page* page = fz_load_page(ctx, doc, i);
            fz_stext_options options{};
            fz_stext_page* text = fz_new_stext_page_from_page(ctx, page, &options);
            fz_buffer* buffer = fz_new_buffer_from_stext_page(ctx, text);
            // MuPDF ends each line of text with a newline, which trimmed() removes. A blank page
            // gives an empty string, matching what texts() yields for page 0.
            read.texts.append(QString::fromUtf8(fz_string_from_buffer(ctx, buffer)).trimmed());
            fz_drop_buffer(ctx, buffer);
            fz_drop_stext_page(ctx, text);
            // /Rotate may sit on a node of the page tree instead of on the page, so it is looked
            // up through the parents. With no entry anywhere the value reads as 0.
            read.rotations.append(
                pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, pdf_lookup_page_obj(ctx, pdf, i), PDF_NAME(Rotate))));
            QStringList links;
            fz_link* first = fz_load_links(ctx, page);
            for (fz_link* link = first; link; link = link->next) {
                // An internal link is resolved to the page it reaches, so an explicit and a named
                // destination both come out as "page 3"; a web link keeps its address. The order
                // is that of the page's links.
                if (fz_is_external_link(ctx, link->uri)) {
                    links.append(QString::fromUtf8(link->uri));
                } else {
                    const fz_location at = fz_resolve_link(ctx, doc, link->uri, nullptr, nullptr);
                    links.append(QStringLiteral("page %1").arg(fz_page_number_from_location(ctx, doc, at) + 1));
                }
            }
            // Drops the whole chain starting at `first`, so the loop above must not drop single
            // links.
            fz_drop_link(ctx, first);
            read.links.append(links);
            QStringList annotations;
            // As the file holds them: MuPDF's own list leaves pop-ups out.
            pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, pdf, i), PDF_NAME(Annots));
            // A page without /Annots gives a null object, whose length is 0, so its list stays
            // empty.
            for (int k = 0; k < pdf_array_len(ctx, annots); ++k) {
                pdf_obj* annot = pdf_array_get(ctx, annots, k);
                const QString type = QString::fromUtf8(pdf_to_name(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype))));
                // Links are already covered by `links`, with their targets resolved.
                if (type == QLatin1String("Link")) continue;
                // The space is added even when there are no contents, so a pop-up reads "Popup "
                // and a form widget "Widget ", trailing space included. The expected lists have to
                // spell it that way.
                annotations.append(
                    type + QLatin1Char(' ') +
                    QString::fromUtf8(pdf_to_text_string(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Contents)))));
            }
            read.annotations.append(annotations);
            fz_drop_page(ctx, page);
        }
        outline = fz_load_outline(ctx, doc);
        readOutline(ctx, doc, outline, 0, read.outline);
        read.objects = pdf_count_objects(ctx, pdf);
        // Only the top level of /Fields is read. A field whose widget is a kid therefore shows
        // under the parent's name, and a file without a form gives no entries.
        pdf_obj* fields = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/AcroForm/Fields");
        for (int i = 0; i < pdf_array_len(ctx, fields); ++i) {
            pdf_obj* field = pdf_array_get(ctx, fields, i);
            read.fields.append(QString::fromUtf8(pdf_to_text_string(ctx, pdf_dict_get(ctx, field, PDF_NAME(T)))) +
                               QLatin1Char('=') +
                               QString::fromUtf8(pdf_to_text_string(ctx, pdf_dict_get(ctx, field, PDF_NAME(V)))));
        }
        read.opened = true;
    }
    fz_always(ctx) {
        // Runs whether or not the reading threw. Either pointer may still be null, which MuPDF's
        // drop functions accept.
        fz_drop_outline(ctx, outline);
        fz_drop_document(ctx, doc);
    }
    // The error ends here, so a broken file shows up as opened == false and the test fails at its
    // own check, not inside this helper.
    fz_catch(ctx) {}
    fz_drop_context(ctx);
    return read;
}

// A copy of `source` that opens only with `password` (AES-256).
bool encryptedCopy(const QString& source, const QString& target, const QByteArray& password) {
    // No handlers are registered here because pdf_open_document goes straight to the PDF reader.
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    pdf_document* doc = nullptr;
    bool done = false;
    fz_var(doc);
    fz_try(ctx) {
        doc = pdf_open_document(ctx, QFile::encodeName(source).constData());
        pdf_write_options options = pdf_default_write_options;
        options.do_encrypt = PDF_ENCRYPT_AES_256;
        // The user password is the one asked for on opening. qstrncpy cuts an overlong password to
        // the size of the array and always ends it with a zero byte.
        qstrncpy(options.upwd_utf8, password.constData(), sizeof options.upwd_utf8);
        qstrncpy(options.opwd_utf8, "owner-secret", sizeof options.opwd_utf8);
        pdf_save_document(ctx, doc, QFile::encodeName(target).constData(), &options);
        // Reached only if opening and saving both went through; a throw skips it and the caller
        // gets false.
        done = true;
    }
    fz_always(ctx) pdf_drop_document(ctx, doc);
    fz_catch(ctx) {}
    fz_drop_context(ctx);
    return done;
}

// Builds the texts that book() puts on the given pages, with 0 for a blank page: texts("a", {1,
// 0}) is "a 1" and an empty string.
QStringList texts(const QByteArray& prefix, const QList<int>& pages) {
    QStringList out;
    for (const int page : pages)
        out.append(page ? QString::fromLatin1(prefix) + QLatin1Char(' ') + QString::number(page) : QString());
    return out;
}

}  // namespace

// Most tests write a made book into a fresh folder, run a tool on it and read the output back with
// readPdf. Several slots carry the name of the tool they test and hide it inside the class, so the
// tools are called by their full names: a plain merge(...) would mean the slot.
class TestPdfTools : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and before each row of a data-driven one, so a row finds
    // nothing left by the row before it.
    void init();

    void parseRanges_data();
    void parseRanges();

    void merge_data();
    void merge();
    void mergeKeepsLinksAndAnnotations();
    void mergeTheSameFileTwice();
    void pagesLeftOutStayOut();

    void split_data();
    void split();

    void editPages_data();
    void editPages();
    void editPagesDropsLinksToDeletedPages();
    void formFieldsStayFields();
    void splitByChaptersNeedsAnOutline();
    void toolsRunSideBySide();

    void refusesToOverwriteAnInput_data();
    void refusesToOverwriteAnInput();
    void protectedInput();
    void unreadableInput();
    void cancelLeavesNoFile_data();
    void cancelLeavesNoFile();
    void failedSplitKeepsEarlierParts();
    void unwritableTarget();
    void outputPassesQpdfCheck();

private:
    // Writes a fixture and returns its full path. A failure aborts the run, because QVERIFY leaves
    // a function with a bare return and cannot be used where a value is expected.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = _dir->filePath(name);
        if (!pagora::test::writeFile(path, bytes)) qFatal("cannot write a fixture");
        return path;
    }
    // Hidden files are listed too, so a leftover temporary file with a leading dot is noticed.
    // Folders and links to folders are not, so a test that must rule out a folder checks for it
    // separately.
    QStringList files() const { return QDir(_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    std::unique_ptr<QTemporaryDir> _dir;
};

// Assigning a new directory destroys the old one, which removes its files along with it.
void TestPdfTools::init() {
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
}

void TestPdfTools::parseRanges_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("pages");
    // One group for each non-empty item between commas: "1,3,5-7" has three, the last being 5, 6,
    // 7. Splitting by ranges makes one file per group.
    QTest::addColumn<int>("groups");
    QTest::addColumn<ToolError>("error");
    QTest::addColumn<QString>("message");
    using L = QList<int>;
    QTest::newRow("list and range") << "1,3,5-7" << L{1, 3, 5, 6, 7} << 3 << ToolError::none << "";
    QTest::newRow("to the end") << "10-" << L{10, 11, 12} << 1 << ToolError::none << "";
    QTest::newRow("last page") << "-1" << L{12} << 1 << ToolError::none << "";
    // A leading dash counts from the end, and -1 is the last page. Of 12 pages, -3 is 12 - 3 + 1 =
    // 10, and the trailing dash runs on to 12.
    QTest::newRow("third from the end onwards") << "-3-" << L{10, 11, 12} << 1 << ToolError::none << "";
    // The first and third dashes are signs and the second one is the range: -3 is page 10 and -2
    // is page 11.
    QTest::newRow("from the end to the end") << "-3--2" << L{10, 11} << 1 << ToolError::none << "";
    // Repeats are neither merged nor sorted, because the order asked for is the order of the
    // output. The four items give the groups 2, then 1, then 2, then 1 and 2.
    QTest::newRow("repeats kept in order") << "2,1,2,1-2" << L{2, 1, 2, 1, 2} << 4 << ToolError::none << "";
    // Items that are empty or just spaces are skipped without counting as groups, so this has two
    // groups. A text with nothing but such items is an error, as the last rows show.
    QTest::newRow("spaces and empty items") << " 1 , 3 - 4 ,, " << L{1, 3, 4} << 2 << ToolError::none << "";
    QTest::newRow("Chinese comma") << "1，2" << L{1, 2} << 2 << ToolError::none << "";
    QTest::newRow("reversed range descends") << "3-1" << L{3, 2, 1} << 1 << ToolError::none << "";
    QTest::newRow("whole book") << "1-12" << L{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} << 1 << ToolError::none << "";
    QTest::newRow("page zero") << "0" << L{} << 0 << ToolError::pageOutOfRange << "第 0 页超出范围（共 12 页）";
    QTest::newRow("past the end") << "13" << L{} << 0 << ToolError::pageOutOfRange << "第 13 页超出范围（共 12 页）";
    // The message names the end that is out of range, 40, and not the 5 that is fine.
    QTest::newRow("range past the end") << "5-40" << L{} << 0 << ToolError::pageOutOfRange
                                        << "第 40 页超出范围（共 12 页）";
    // A page counted from the end is reported in the same terms, as the 13th from the end, and not
    // as the zero or negative number it works out to.
    QTest::newRow("before the start") << "-13" << L{} << 0 << ToolError::pageOutOfRange
                                      << "倒数第 13 页超出范围（共 12 页）";
    // The number does not fit in an int. It still has to be reported as out of range with its
    // digits intact, not wrapped round or taken for malformed text.
    QTest::newRow("huge number") << "99999999999999" << L{} << 0 << ToolError::pageOutOfRange
                                 << "第 99999999999999 页超出范围（共 12 页）";
    QTest::newRow("letters") << "a" << L{} << 0 << ToolError::malformedRange
                             << "无法识别页码范围“a”，请按 1,3,5-7 的格式输入";
    QTest::newRow("letters after a page")
        << "1,2x" << L{} << 0 << ToolError::malformedRange << "无法识别页码范围“2x”，请按 1,3,5-7 的格式输入";
    QTest::newRow("dash alone") << "-" << L{} << 0 << ToolError::malformedRange
                                << "无法识别页码范围“-”，请按 1,3,5-7 的格式输入";
    QTest::newRow("two dashes") << "1-2-3" << L{} << 0 << ToolError::malformedRange
                                << "无法识别页码范围“1-2-3”，请按 1,3,5-7 的格式输入";
    QTest::newRow("empty") << "" << L{} << 0 << ToolError::malformedRange << "请输入页码范围，例如 1,3,5-7";
    QTest::newRow("only commas") << " , " << L{} << 0 << ToolError::malformedRange << "请输入页码范围，例如 1,3,5-7";
}

void TestPdfTools::parseRanges() {
    QFETCH(QString, text);
    QFETCH(QList<int>, pages);
    QFETCH(int, groups);
    QFETCH(ToolError, error);
    QFETCH(QString, message);
    // The rows are written for a book of 12 pages; changing this number changes what "-1", "10-"
    // and the error messages should give.
    const RangeParse parse = pagora::pdf::tools::parseRanges(text, 12);
    QCOMPARE(parse.error, error);
    QCOMPARE(parse.message, message);
    QCOMPARE(parse.pages, pages);
    QCOMPARE(parse.groups.size(), groups);
    // The groups joined in order must give exactly the page list, so the two views of one parse
    // cannot drift apart.
    QList<int> joined;
    for (const QList<int>& group : parse.groups) joined += group;
    QCOMPARE(joined, pages);
}

void TestPdfTools::merge_data() {
    QTest::addColumn<QStringList>("ranges");  // for a.pdf (5 pages) and 第二部分.pdf (3 pages)
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("rotations");
    QTest::addColumn<QStringList>("outline");
    QTest::addColumn<ToolError>("error");
    QTest::addColumn<QString>("message");
    const QStringList wholeA{"Chapter 1>1", "-Section 1.1>2", "Chapter 2>3", "Chapter 3>4"};
    // Each file gets a top-level entry named after it, without its extension, and its own outline
    // moves one level down. The second file starts on page 6, so its chapters on pages 1, 3 and 2
    // lead to 6, 8 and 7.
    QTest::newRow("whole files") << QStringList{"", ""} << texts("a", {1, 2, 3, 4, 5}) + texts("b", {1, 2, 3})
                                 << QList<int>{0, 90, 0, 0, 0, 0, 90, 0}
                                 << QStringList{"a>1",          "-Chapter 1>1", "--Section 1.1>2", "-Chapter 2>3",
                                                "-Chapter 3>4", "第二部分>6",   "-Chapter 1>6",    "--Section 1.1>7",
                                                "-Chapter 2>8", "-Chapter 3>7"}
                                 << ToolError::none << "";
    // Output pages 1 to 4 are a 2, a 3, b 3 and b 1. The first file's "Chapter 1" lost its page
    // but stays, without a target, to hold "Section 1.1"; "Chapter 3" lost its page and has no
    // children, so it goes.
    QTest::newRow("ranges") << QStringList{"2-3", "-1,1"} << texts("a", {2, 3}) + texts("b", {3, 1})
                            << QList<int>{90, 0, 0, 0}
                            << QStringList{"a>1",        "-Chapter 1>-", "--Section 1.1>1", "-Chapter 2>2",
                                           "第二部分>3", "-Chapter 1>4", "-Chapter 2>3"}
                            << ToolError::none << "";
    // An entry whose page comes twice leads to the first copy, here page 1 and not 2. Page 2 of
    // the second file becomes page 3, and two of its entries point there.
    QTest::newRow("a page twice") << QStringList{"1,1", "2"} << texts("a", {1, 1}) + texts("b", {2})
                                  << QList<int>{0, 0, 90}
                                  << QStringList{"a>1",          "-Chapter 1>1",    "第二部分>3",
                                                 "-Chapter 1>-", "--Section 1.1>3", "-Chapter 3>3"}
                                  << ToolError::none << "";
    QTest::newRow("range past the end") << QStringList{"", "9"} << QStringList{} << QList<int>{} << QStringList{}
                                        << ToolError::pageOutOfRange << "“第二部分.pdf”：第 9 页超出范围（共 3 页）";
    QTest::newRow("not a range") << QStringList{"1-x", ""} << QStringList{} << QList<int>{} << QStringList{}
                                 << ToolError::malformedRange
                                 << "“a.pdf”：无法识别页码范围“1-x”，请按 1,3,5-7 的格式输入";
}

void TestPdfTools::merge() {
    QFETCH(QStringList, ranges);
    // QFETCH names the variable after its column, so in this function `texts` is the list and
    // hides the helper of that name.
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, rotations);
    QFETCH(QStringList, outline);
    QFETCH(ToolError, error);
    QFETCH(QString, message);
    const QString a = write("a.pdf", book("a", 5));
    // The name is not ASCII because it becomes an outline title and part of the error messages, so
    // its encoding is tested along the way.
    const QString b = write("第二部分.pdf", book("b", 3));
    const QString target = _dir->filePath("merged.pdf");
    QList<std::pair<int, int>> steps;
    const ToolResult result =
        pagora::pdf::tools::merge({{a, {}, ranges[0]}, {b, {}, ranges[1]}}, target, nullptr, [&](int done, int total) {
            steps.append({done, total});
        });
    QCOMPARE(result.error, error);
    QCOMPARE(result.message, message);
    // A refused merge must leave the folder as it was: no target and no temporary file beside the
    // two inputs.
    if (error != ToolError::none) {
        QCOMPARE(files(), (QStringList{"a.pdf", "第二部分.pdf"}));
        return;
    }
    QCOMPARE(result.written, QStringList{target});
    const Read read = readPdf(target);
    QVERIFY(read.opened);
    QCOMPARE(read.texts, texts);
    QCOMPARE(read.rotations, rotations);
    QCOMPARE(read.outline, outline);
    QVERIFY(!steps.isEmpty());
    // Progress has to end on a full bar and must not run backwards. The number of steps is left
    // open.
    QCOMPARE(steps.last().first, steps.last().second);
    for (qsizetype i = 1; i < steps.size(); ++i) QVERIFY(steps[i].first >= steps[i - 1].first);
}

void TestPdfTools::mergeKeepsLinksAndAnnotations() {
    // b's links lead into b's own pages; a link whose page was left out is dropped.
    const QString a = write("a.pdf", book("a", 5));
    // The output holds pages 1 to 3 of a, then pages 1 and 2 of b. Page 3 of b is missing while
    // the output does have a page 3, so a link of b that was copied without mapping would land in
    // the wrong book.
    const QString b = write("b.pdf", book("b", 3));
    const QString target = _dir->filePath("merged.pdf");
    QVERIFY(pagora::pdf::tools::merge({{a, {}, "1,2,3"}, {b, {}, "1-2"}}, target).ok());
    const Read read = readPdf(target);
    QCOMPARE(read.links.size(), 5);
    QCOMPARE(read.links[0], (QStringList{"page 3", "https://example.com/"}));
    QCOMPARE(read.links[1], QStringList{"page 3"});  // a named destination, made explicit
    QCOMPARE(read.links[3], QStringList{"https://example.com/"});
    QCOMPARE(read.links[4], QStringList{});
    QCOMPARE(read.annotations[0], (QStringList{"Text a note", "Popup "}));
    QCOMPARE(read.annotations[3], (QStringList{"Text a note", "Popup "}));
}

void TestPdfTools::mergeTheSameFileTwice() {
    // Each copy's links and outline lead into that copy; both share one set of resources. 80
    // pages also span more than one node of the new page tree.
    const QString a = write("a.pdf", book("a", 40));
    // The same content under another name. Since it is a separate file its objects are copied
    // again, which makes that merge the yardstick for the sharing checked at the end.
    const QString twin = write("twin.pdf", book("a", 40));
    const QString same = _dir->filePath("same.pdf");
    const QString distinct = _dir->filePath("distinct.pdf");
    QVERIFY(pagora::pdf::tools::merge({{a, {}, {}}, {a, {}, {}}}, same).ok());
    QVERIFY(pagora::pdf::tools::merge({{a, {}, {}}, {twin, {}, {}}}, distinct).ok());
    const Read read = readPdf(same);
    QList<int> order;
    for (int i = 1; i <= 40; ++i) order.append(i);
    QCOMPARE(read.texts, texts("a", order) + texts("a", order));
    QCOMPARE(read.links[0], (QStringList{"page 3", "https://example.com/"}));
    // Index 40 is output page 41, the first page of the second copy. Its link to page 3 must lead
    // to 40 + 3 = 43, not back into the first copy.
    QCOMPARE(read.links[40], (QStringList{"page 43", "https://example.com/"}));
    QCOMPARE(read.links[41], QStringList{"page 43"});
    QCOMPARE(read.annotations[40], (QStringList{"Text a note", "Popup "}));
    // The first copy takes five entries (the file, three chapters and a section), so the second
    // starts at index 5. Its "Chapter 3", on page 39, leads to 40 + 39 = 79.
    QCOMPARE(read.outline.mid(5), (QStringList{"a>41", "-Chapter 1>41", "--Section 1.1>42", "-Chapter 2>43",
                                                "-Chapter 3>79"}));
    QVERIFY2(read.objects < readPdf(distinct).objects,
             qPrintable(QStringLiteral("%1 objects").arg(read.objects)));
}

void TestPdfTools::pagesLeftOutStayOut() {
    // What the annotations of a page lead to (their page, each other) must not bring the other
    // pages of a long book along.
    const QString input = write("a.pdf", book("a", 40));
    const QString one = _dir->filePath("one.pdf");
    const QString all = _dir->filePath("all.pdf");
    // With extract the pages come from the range text; the 1 at the end is the pages-per-file
    // setting, which matters to the `every` mode.
    QVERIFY(pagora::pdf::tools::split({input, {}, {}}, one, {SplitMode::extract, "1", 1}).ok());
    QVERIFY(pagora::pdf::tools::split({input, {}, {}}, all, {SplitMode::extract, "1-", 1}).ok());
    const Read read = readPdf(one);
    QCOMPARE(read.texts, texts("a", {1}));
    QCOMPARE(read.annotations[0], (QStringList{"Text a note", "Popup "}));
    // The file with one page must hold less than a quarter of the objects of the file with all 40.
    // If a link or a /P entry pulled other pages in, the two counts would move close together.
    QVERIFY2(read.objects * 4 < readPdf(all).objects, qPrintable(QString::number(read.objects)));
}

void TestPdfTools::split_data() {
    QTest::addColumn<int>("pages");
    QTest::addColumn<SplitMode>("mode");
    QTest::addColumn<QString>("ranges");
    QTest::addColumn<int>("every");
    QTest::addColumn<QList<Entry>>("chapters");
    QTest::addColumn<QStringList>("expected");  // "file: text|text", file relative to the folder
    QTest::addColumn<ToolError>("error");
    using E = QList<Entry>;
    QTest::newRow("extract") << 5 << SplitMode::extract << "2,4-5" << 1 << E{} << QStringList{"out.pdf: a 2|a 4|a 5"}
                             << ToolError::none;
    // One file per comma item, numbered from 1 after the input's name; "-1" is page 5 here.
    QTest::newRow("ranges") << 5 << SplitMode::ranges << "1-2,3,-1" << 1 << E{}
                            << QStringList{"a-1.pdf: a 1|a 2", "a-2.pdf: a 3", "a-3.pdf: a 5"} << ToolError::none;
    // Five pages by twos make three files, the last one short.
    QTest::newRow("every two") << 5 << SplitMode::every << "" << 2 << E{}
                               << QStringList{"a-1.pdf: a 1|a 2", "a-2.pdf: a 3|a 4", "a-3.pdf: a 5"}
                               << ToolError::none;
    // With ten files the numbers are padded to two digits, a-01 to a-10, so that sorting by name
    // keeps them in page order. The rows with three files show no padding.
    QStringList tenFiles;
    for (int i = 1; i <= 10; ++i)
        tenFiles.append(QStringLiteral("a-%1.pdf: a %2").arg(i, 2, 10, QLatin1Char('0')).arg(i));
    QTest::newRow("every page, numbers padded")
        << 10 << SplitMode::every << "" << 1 << E{} << tenFiles << ToolError::none;
    // A part runs from its chapter's page up to the page before the next chapter. "Section 1.1"
    // starts no part of its own, as only the top level divides the book.
    QTest::newRow("outline") << 5 << SplitMode::outline << "" << 1 << E{}
                             << QStringList{"Chapter 1.pdf: a 1|a 2", "Chapter 2.pdf: a 3", "Chapter 3.pdf: a 4|a 5"}
                             << ToolError::none;
    // "Preface" starts on page 2, yet its file also takes page 1, so no page is lost. Forbidden
    // characters become underscores; the next two names then differ only in case, so the second
    // gets "(2)". Nothing usable is left of "..", so that part falls back to the input's name and
    // its number, 4.
    QTest::newRow("outline names made safe and told apart")
        << 6 << SplitMode::outline << "" << 1 << E{{"Preface", 2}, {"A/B: *why*?", 3}, {"a/b: *why*?", 5}, {"..", 6}}
        << QStringList{"Preface.pdf: a 1|a 2", "A_B_ _why__.pdf: a 3|a 4", "a_b_ _why__ (2).pdf: a 5", "a-4.pdf: a 6"}
        << ToolError::none;
    QTest::newRow("range past the end") << 5 << SplitMode::ranges << "1,6" << 1 << E{} << QStringList{}
                                        << ToolError::pageOutOfRange;
    QTest::newRow("no pages per file") << 5 << SplitMode::every << "" << 0 << E{} << QStringList{}
                                       << ToolError::invalidOptions;
}

void TestPdfTools::split() {
    QFETCH(int, pages);
    QFETCH(SplitMode, mode);
    QFETCH(QString, ranges);
    QFETCH(int, every);
    QFETCH(QList<Entry>, chapters);
    QFETCH(QStringList, expected);
    QFETCH(ToolError, error);
    const QString input = write("a.pdf", book("a", pages, chapters));
    // Not created here: the split has to make the folder itself, and must not have made it when
    // the options are refused.
    const QString folder = _dir->filePath("parts");
    const QString target = mode == SplitMode::extract ? _dir->filePath("out.pdf") : folder;
    const ToolResult result = pagora::pdf::tools::split({input, {}, {}}, target, {mode, ranges, every});
    QCOMPARE(result.error, error);
    if (error != ToolError::none) {
        QCOMPARE(files(), QStringList{"a.pdf"});
        QVERIFY(!QFileInfo::exists(folder));
        return;
    }
    const QString base = mode == SplitMode::extract ? _dir->path() : folder;
    QStringList written;
    // The paths are kept in the order the tool reports them, so comparing `got` with `expected`
    // also checks that the parts come in page order.
    for (const QString& path : result.written) written.append(QDir(base).relativeFilePath(path));
    QStringList got;
    for (const QString& name : std::as_const(written)) {
        const Read read = readPdf(QDir(base).filePath(name));
        QVERIFY2(read.opened, qPrintable(name));
        got.append(name + QStringLiteral(": ") + read.texts.join(QLatin1Char('|')));
    }
    QCOMPARE(got, expected);
    if (mode != SplitMode::extract) {
        // Compared sorted, because the tool reports by page order and the folder lists by name.
        QStringList onDisk = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QStringList names = written;
        onDisk.sort();
        names.sort();
        QCOMPARE(onDisk, names);  // and no temporary file left
    }
}

void TestPdfTools::editPages_data() {
    QTest::addColumn<PageEdits>("edits");
    // Each number is a page of the input, listed in output order; texts() turns 0 into the empty
    // text of a blank page.
    QTest::addColumn<QList<int>>("pages");  // input pages in the output, 0 for a blank one
    QTest::addColumn<QList<int>>("rotations");
    QTest::addColumn<QStringList>("outline");
    QTest::addColumn<ToolError>("error");
    QTest::addColumn<QString>("message");
    using L = QList<int>;
    const QStringList fullOutline{"Chapter 1>1", "-Section 1.1>2", "Chapter 2>3", "Chapter 3>4"};
    QTest::newRow("nothing") << PageEdits{} << L{1, 2, 3, 4, 5} << L{0, 90, 0, 0, 0} << fullOutline << ToolError::none
                             << "";
    QTest::newRow("reversed") << PageEdits{{5, 4, 3, 2, 1}, {}, {}, {}, {}} << L{5, 4, 3, 2, 1} << L{0, 0, 0, 90, 0}
                              << QStringList{"Chapter 1>5", "-Section 1.1>4", "Chapter 2>3", "Chapter 3>2"}
                              << ToolError::none << "";
    // Pages 2, 3 and 5 become 1, 2 and 3. "Chapter 1" stays without a target because its section
    // on page 2 survives, while "Chapter 3" on the deleted page 4 disappears.
    QTest::newRow("deleted") << PageEdits{{}, {1, 4}, {}, {}, {}} << L{2, 3, 5} << L{90, 0, 0}
                             << QStringList{"Chapter 1>-", "-Section 1.1>1", "Chapter 2>2"} << ToolError::none << "";
    // The order is laid out first and deletions then take away each occurrence of the page: 3, 1,
    // 2, 1 without page 1 leaves 3, 2.
    QTest::newRow("order, then deletions")
        << PageEdits{{3, 1, 2, 1}, {1}, {}, {}, {}} << L{3, 2} << L{0, 90}
        << QStringList{"Chapter 1>-", "-Section 1.1>2", "Chapter 2>1"} << ToolError::none << "";
    // Turns name pages of the input, not positions in the output, and they add up with each other
    // and with the page's own turn. Page 1 gets 90 + 180 = 270, page 2 has 90 and gets 90 more,
    // and page 3 turned by -90 is stored as 270.
    QTest::newRow("turned wherever they are")
        << PageEdits{{2, 1, 3}, {}, {{1, 90}, {2, 90}, {3, -90}, {1, 180}}, {}, {}} << L{2, 1, 3} << L{180, 270, 270}
        << QStringList{"Chapter 1>2", "-Section 1.1>1", "Chapter 2>3"} << ToolError::none << "";
    // Whole turns in either direction cancel out, so page 2 keeps the 90 it came with.
    QTest::newRow("full turn") << PageEdits{{}, {}, {{2, 360}, {4, -720}}, {}, {}} << L{1, 2, 3, 4, 5}
                               << L{0, 90, 0, 0, 0} << fullOutline << ToolError::none << "";
    // The fourth list puts a blank after the pages named and the fifth puts one before them, so
    // page 5 has one on each side. A blank takes the turn of its neighbour: the one after page 2
    // is turned by 90 as well.
    QTest::newRow("blank pages") << PageEdits{{}, {}, {}, {1, 2, 5}, {5}} << L{1, 0, 2, 0, 3, 4, 0, 5, 0}
                                 << L{0, 0, 90, 90, 0, 0, 0, 0, 0}
                                 << QStringList{"Chapter 1>1", "-Section 1.1>3", "Chapter 2>5", "Chapter 3>6"}
                                 << ToolError::none << "";
    // Both copies of page 1 get the turn and a blank of their own, and the blanks are turned like
    // the page. The outline leads to the first copy.
    QTest::newRow("blank after a repeated page")
        << PageEdits{{1, 1}, {}, {{1, 90}}, {1}, {}} << L{1, 0, 1, 0} << L{90, 0, 90, 0} << QStringList{"Chapter 1>1"}
        << ToolError::none << "";
    QTest::newRow("page past the end") << PageEdits{{1, 6}, {}, {}, {}, {}} << L{} << L{} << QStringList{}
                                       << ToolError::pageOutOfRange << "第 6 页超出范围（共 5 页）";
    QTest::newRow("deletion past the end") << PageEdits{{}, {0}, {}, {}, {}} << L{} << L{} << QStringList{}
                                           << ToolError::pageOutOfRange << "第 0 页超出范围（共 5 页）";
    // What counts is the pages left of the order given, not of the book: pages 3 to 5 were already
    // left out by the order, so deleting 1 and 2 leaves nothing.
    QTest::newRow("every page deleted") << PageEdits{{1, 2}, {1, 2}, {}, {}, {}} << L{} << L{} << QStringList{}
                                        << ToolError::invalidOptions << "不能删除全部页面";
    QTest::newRow("not a quarter turn") << PageEdits{{}, {}, {{1, 45}}, {}, {}} << L{} << L{} << QStringList{}
                                        << ToolError::invalidOptions << "旋转角度须为 90 度的倍数";
}

void TestPdfTools::editPages() {
    QFETCH(PageEdits, edits);
    QFETCH(QList<int>, pages);
    QFETCH(QList<int>, rotations);
    QFETCH(QStringList, outline);
    QFETCH(ToolError, error);
    QFETCH(QString, message);
    const QString input = write("a.pdf", book("a", 5));
    const QString target = _dir->filePath("edited.pdf");
    const ToolResult result = pagora::pdf::tools::editPages({input, {}, {}}, target, edits);
    QCOMPARE(result.error, error);
    QCOMPARE(result.message, message);
    if (error != ToolError::none) {
        QCOMPARE(files(), QStringList{"a.pdf"});
        return;
    }
    const Read read = readPdf(target);
    QVERIFY(read.opened);
    QCOMPARE(read.texts, texts("a", pages));
    QCOMPARE(read.rotations, rotations);
    QCOMPARE(read.outline, outline);
}

void TestPdfTools::editPagesDropsLinksToDeletedPages() {
    const QString input = write("a.pdf", book("a", 5));
    const QString kept = _dir->filePath("kept.pdf");
    // Page 3 comes first, so both links to it now lead to page 1. The lists follow output order,
    // hence page 1's links stand last.
    QVERIFY(pagora::pdf::tools::editPages({input, {}, {}}, kept, {{3, 2, 1}, {}, {}, {}, {}}).ok());
    QCOMPARE(readPdf(kept).links, (QList<QStringList>{{}, {"page 1"}, {"page 1", "https://example.com/"}}));
    const QString dropped = _dir->filePath("dropped.pdf");
    // With page 3 gone, page 1 keeps just its web link and page 2 loses its named one; the four
    // remaining pages are still all there.
    QVERIFY(pagora::pdf::tools::editPages({input, {}, {}}, dropped, {{}, {3}, {}, {}, {}}).ok());
    QCOMPARE(readPdf(dropped).links, (QList<QStringList>{{"https://example.com/"}, {}, {}, {}}));
}

void TestPdfTools::formFieldsStayFields() {
    const QString input = write("form.pdf", formBook());
    const QString edited = _dir->filePath("edited.pdf");
    QVERIFY(pagora::pdf::tools::editPages({input, {}, {}}, edited, {{}, {1}, {}, {}, {}}).ok());
    Read read = readPdf(edited);
    QCOMPARE(read.texts, texts("f", {2, 3}));
    // The field that is its own widget stays a working field with its value. "choice" is no longer
    // in the form, though its widget remains on the page as an annotation, as the next check
    // shows.
    QCOMPARE(read.fields, QStringList{"name=Ada"});
    QCOMPARE(read.annotations, (QList<QStringList>{{"Widget "}, {"Widget "}}));  // the second keeps its look
    const QString merged = _dir->filePath("merged.pdf");
    QVERIFY(pagora::pdf::tools::merge({{input, {}, {}}, {input, {}, {}}}, merged).ok());
    read = readPdf(merged);
    QCOMPARE(read.fields, QStringList{});  // two files' fields could share names
    // Each copy has three pages, so index 4 is page 2 of the second copy. Its widget is still
    // drawn there even though the merged file has no form fields.
    QCOMPARE(read.annotations[4], QStringList{"Widget "});
}

void TestPdfTools::splitByChaptersNeedsAnOutline() {
    // A book without an outline gives no chapters to divide by. The split has to say so instead of
    // writing the whole book as a single part.
    const QString input = write("plain.pdf", pagora::test::manyPages(3));
    const ToolResult result =
        pagora::pdf::tools::split({input, {}, {}}, _dir->filePath("parts"), {SplitMode::outline, {}, 1});
    QCOMPARE(result.error, ToolError::invalidOptions);
    QCOMPARE(result.message, QStringLiteral("这个文件没有可用的目录，无法按目录拆分"));
    QVERIFY(!QFileInfo::exists(_dir->filePath("parts")));
}

void TestPdfTools::toolsRunSideBySide() {
    const QString a = write("a.pdf", book("a", 30));
    const QString b = write("b.pdf", book("b", 30));
    // Each thread writes its own result, and both are read only after the joins. The checks stay
    // on the main thread, since QVERIFY inside a thread's lambda would merely return from that
    // lambda.
    ToolResult first, second;
    std::thread one([&] {
        first = pagora::pdf::tools::editPages({a, {}, {}}, _dir->filePath("a2.pdf"), {{}, {1}, {}, {}, {}});
    });
    std::thread two([&] {
        second = pagora::pdf::tools::split({b, {}, {}}, _dir->filePath("b2.pdf"), {SplitMode::extract, "2-", 1});
    });
    one.join();
    two.join();
    QVERIFY2(first.ok(), qPrintable(first.message));
    QVERIFY2(second.ok(), qPrintable(second.message));
    // Each output is checked at the end where pages were cut, so a mix-up of the two books or of
    // their page lists would show: "a" without page 1 starts at "a 2", and "2-" of "b" ends at "b
    // 30".
    QCOMPARE(readPdf(_dir->filePath("a2.pdf")).texts.first(), QStringLiteral("a 2"));
    QCOMPARE(readPdf(_dir->filePath("b2.pdf")).texts.last(), QStringLiteral("b 30"));
}

void TestPdfTools::refusesToOverwriteAnInput_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("how");  // how the target names the input
    for (const char* tool : {"merge", "extract", "edit"}) {
        QTest::addRow("%s, same path", tool) << tool << "same";
        QTest::addRow("%s, through a link", tool) << tool << "link";
        QTest::addRow("%s, through a folder link", tool) << tool << "folder link";
    }
    // A split is given a folder and chooses the file names itself, so the clash shows only once
    // the names of the parts are known.
    QTest::newRow("split into the input's folder") << "split"
                                                   << "folder";
}

void TestPdfTools::refusesToOverwriteAnInput() {
    QFETCH(QString, tool);
    QFETCH(QString, how);
    // The input is named like its first chapter, so that a split by chapters into its folder would
    // replace it.
    const QString input = write("Chapter 1.pdf", book("a", 5));
    const QByteArray before = [&] {
        QFile file(input);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(QFile::link(input, _dir->filePath("link.pdf")));
    // A link in the folder that leads back to the folder, so "again/Chapter 1.pdf" is the input
    // under a path whose text differs. Comparing path strings alone would miss it.
    QVERIFY(QFile::link(_dir->path(), _dir->filePath("again")));
    QString target = input;
    if (how == "link") target = _dir->filePath("link.pdf");
    if (how == "folder link") target = _dir->filePath("again/Chapter 1.pdf");
    if (how == "folder") target = _dir->path();
    ToolResult result;
    // Here the input itself is named through the link, so even the row with the "same" path
    // compares two different spellings of one file.
    if (tool == "merge") result = pagora::pdf::tools::merge({{_dir->filePath("link.pdf"), {}, {}}}, target);
    if (tool == "extract") result = pagora::pdf::tools::split({input, {}, {}}, target, {SplitMode::extract, "1", 1});
    // The first part of this split would be called "Chapter 1.pdf", which is the input.
    if (tool == "split") result = pagora::pdf::tools::split({input, {}, {}}, target, {SplitMode::outline, {}, 1});
    if (tool == "edit") result = pagora::pdf::tools::editPages({input, {}, {}}, target, {});
    QCOMPARE(result.error, ToolError::sameAsInput);
    QVERIFY(!result.message.isEmpty());
    QVERIFY(result.written.isEmpty());
    QFile file(input);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // Neither the input nor the link to it was replaced, and no temporary file remains. The folder
    // link is not in the list because files() leaves out links to folders.
    QCOMPARE(files(), (QStringList{"Chapter 1.pdf", "link.pdf"}));
}

void TestPdfTools::protectedInput() {
    const QString plain = write("plain.pdf", book("a", 5));
    const QString locked = _dir->filePath("locked.pdf");
    QVERIFY(encryptedCopy(plain, locked, "open sesame"));
    QVERIFY(readPdf(locked).encrypted);
    const QString target = _dir->filePath("out.pdf");

    ToolResult result = pagora::pdf::tools::editPages({locked, {}, {}}, target, {});
    // Two different errors, so that a caller can tell asking for a password from asking again.
    QCOMPARE(result.error, ToolError::passwordRequired);
    QVERIFY(result.message.contains("locked.pdf"));
    result = pagora::pdf::tools::merge({{plain, {}, {}}, {locked, "sesame", {}}}, target);
    QCOMPARE(result.error, ToolError::wrongPassword);
    // Messages may be shown or logged, so the password that was tried must not appear in them.
    QVERIFY(!result.message.contains("sesame"));
    QVERIFY(!QFileInfo::exists(target));

    // "-2-" is the last two pages, 4 and 5, worked out from the page count of the opened file. The
    // output is then read without a password, as the tool does not pass the encryption on.
    result = pagora::pdf::tools::split({locked, "open sesame", {}}, target, {SplitMode::extract, "-2-", 1});
    QVERIFY2(result.ok(), qPrintable(result.message));
    const Read read = readPdf(target);
    QVERIFY(!read.encrypted);
    QCOMPARE(read.texts, texts("a", {4, 5}));
}

void TestPdfTools::unreadableInput() {
    // It starts with a PDF header but holds no objects, so there is nothing MuPDF could rebuild a
    // document from.
    const QString junk = write("junk.pdf", "%PDF-1.7\nthis is not a PDF at all\n");
    const QString target = _dir->filePath("out.pdf");
    ToolResult result = pagora::pdf::tools::editPages({junk, {}, {}}, target, {});
    QCOMPARE(result.error, ToolError::damaged);
    QVERIFY(result.message.contains("junk.pdf"));
    result = pagora::pdf::tools::merge({{_dir->filePath("missing.pdf"), {}, {}}}, target);
    // A file that is not there gets the same error code as a damaged one; the name in the message
    // tells the user which file it was.
    QCOMPARE(result.error, ToolError::damaged);
    QVERIFY(result.message.contains("missing.pdf"));
    QCOMPARE(files(), QStringList{"junk.pdf"});
}

void TestPdfTools::cancelLeavesNoFile_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("beforeSaving");  // cancel once every page is copied, else after the first
    for (const char* tool : {"merge", "extract", "split", "edit"}) {
        QTest::addRow("%s, while copying", tool) << tool << false;
        QTest::addRow("%s, before saving", tool) << tool << true;
    }
}

void TestPdfTools::failedSplitKeepsEarlierParts() {
    // A part of an earlier split stays what it was when a new split into its folder stops.
    const QString input = write("a.pdf", pagora::test::manyPages(40));
    const QString folder = _dir->filePath("parts");
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(pagora::test::writeFile(QDir(folder).filePath("a-1.pdf"), "earlier"));
    std::atomic<bool> cancel = false;
    // Step 25 lies beyond the 20 pages of the first two parts and before the end. A tool that put
    // each part in place as soon as it was done would have replaced a-1.pdf by then.
    const ToolResult result = pagora::pdf::tools::split({input, {}, {}}, folder, {SplitMode::every, {}, 10}, &cancel,
                                                        [&](int done, int) { cancel = done >= 25; });
    QCOMPARE(result.error, ToolError::cancelled);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"a-1.pdf"});
    QFile earlier(QDir(folder).filePath("a-1.pdf"));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
}

void TestPdfTools::cancelLeavesNoFile() {
    QFETCH(QString, tool);
    QFETCH(bool, beforeSaving);
    const QString input = write("a.pdf", pagora::test::manyPages(40));
    std::atomic<bool> cancel = false;
    int calls = 0;
    const Progress progress = [&](int done, int total) {
        ++calls;
        // `done >= total - 1` is the last moment before the final step, when the pages are copied
        // and saving is still to come. The flag is not cleared again, so the tool may notice it at
        // any later point.
        if (beforeSaving ? done >= total - 1 : done >= 1) cancel = true;
    };
    const QString target = _dir->filePath(tool == "split" ? "parts" : "out.pdf");
    ToolResult result;
    if (tool == "merge")
        result = pagora::pdf::tools::merge({{input, {}, {}}, {input, {}, {}}}, target, &cancel, progress);
    if (tool == "extract")
        result = pagora::pdf::tools::split({input, {}, {}}, target, {SplitMode::extract, "1-40", 1}, &cancel, progress);
    if (tool == "split")
        result = pagora::pdf::tools::split({input, {}, {}}, target, {SplitMode::every, {}, 10}, &cancel, progress);
    if (tool == "edit") result = pagora::pdf::tools::editPages({input, {}, {}}, target, {}, &cancel, progress);
    QCOMPARE(result.error, ToolError::cancelled);
    // Shows that the cancelling came from the callback: had it not run, the flag would have stayed
    // false.
    QVERIFY(calls > 0);
    QVERIFY(result.written.isEmpty());
    QCOMPARE(files(), QStringList{"a.pdf"});
    // files() lists no folders, so a folder made for the split and left empty has to be looked for
    // separately.
    QVERIFY(!QFileInfo::exists(_dir->filePath("parts")));
}

void TestPdfTools::unwritableTarget() {
    const QString input = write("a.pdf", book("a", 5));
    QString folder = _dir->filePath("locked");
    QVERIFY(QDir().mkdir(folder));
    // Read and execute without write: the folder can be entered and listed, but no file can be
    // created in it.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The superuser writes anywhere a permission says no: a folder of the kernel's says no to it too.
    if (::geteuid() == 0) folder = QStringLiteral("/sys/kernel");
    ToolResult result = pagora::pdf::tools::editPages({input, {}, {}}, QDir(folder).filePath("out.pdf"), {});
    QCOMPARE(result.error, ToolError::notWritable);
    QVERIFY(!result.message.isEmpty());
    QVERIFY(result.written.isEmpty());
    // Matches the target and also temporary names built around it, hidden ones included. The
    // filter is needed because /sys/kernel has entries of its own.
    QVERIFY(QDir(folder).entryList({"*out.pdf*"}, QDir::Files | QDir::Hidden).isEmpty());

    // A folder that is not there (its parent being a file) cannot be written either.
    result = pagora::pdf::tools::merge({{input, {}, {}}}, _dir->filePath("a.pdf/out.pdf"));
    QCOMPARE(result.error, ToolError::notWritable);
    // Gives the folder its write permission back before the temporary directory is removed. The
    // path is spelled out again because `folder` may point at /sys/kernel by now.
    QFile::setPermissions(_dir->filePath("locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestPdfTools::outputPassesQpdfCheck() {
    const QString qpdf = QStandardPaths::findExecutable("qpdf");
    if (qpdf.isEmpty()) QSKIP("qpdf is not installed");
    const QString a = write("a.pdf", book("a", 5));
    const QString b = write("b.pdf", book("b", 3));
    const QString merged = _dir->filePath("merged.pdf");
    const QString edited = _dir->filePath("edited.pdf");
    QVERIFY(pagora::pdf::tools::merge({{a, {}, "2-4"}, {b, {}, {}}}, merged).ok());
    // Combines a new order, a turn and blanks after page 1 and before page 5, so one file passes
    // through most of the page-building steps.
    QVERIFY(pagora::pdf::tools::editPages({a, {}, {}}, edited, {{5, 3, 1}, {}, {{3, 90}}, {1}, {5}}).ok());
    for (const QString& path : {merged, edited}) {
        QProcess check;
        check.start(qpdf, {"--check", path});
        QVERIFY(check.waitForFinished(30000));
        // qpdf exits with 0 only when it found neither errors nor warnings, so a file it could
        // read after some repair fails here too.
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    }
}

// Runs on QCoreApplication, so no display is needed. The class is declared in a .cpp file, so its
// moc output has to be included after it.
QTEST_GUILESS_MAIN(TestPdfTools)
#include "test_pdf_tools.moc"
