// `pagora tool …`: the arguments read into a command, for every tool and option; then the real
// program run on small PDFs made here, its files read back with MuPDF.

#include "app/launch.h"
#include "app/tool_command.h"
#include "support/pdf_builder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <csignal>

using namespace pagora;
using Tool = ToolCommand::Tool;
namespace tools = pagora::pdf::tools;

namespace {

// The command in one line, with only what its tool uses, so that a table row can state it all.
QString describe(const ToolCommand& command) {
    // Two commands that differ in a field printed here give different lines, so one string
    // comparison covers a whole table row. An input with pages gets them in brackets: "/w/a.pdf"
    // with "1-3" becomes "/w/a.pdf[1-3]".
    QStringList parts;
    QStringList inputs;
    for (const tools::Input& input : command.inputs)
        inputs << (input.ranges.isEmpty() ? input.path
                                          : input.path + QLatin1Char('[') + input.ranges + QLatin1Char(']'));
    // These two parts come first for every tool, even one that leaves `inputs` empty: the images
    // row therefore expects "in= out=/w/b.pdf" before its list of pictures.
    parts << QStringLiteral("in=") + inputs.join(QLatin1Char(' ')) << QStringLiteral("out=") + command.output;
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a tool is added.
    switch (command.tool) {
        case Tool::none:
        case Tool::merge:
        case Tool::decrypt:
            break;
        case Tool::split:
        case Tool::extract:
            // Split and extract share `command.split`, and the mode alone decides which field is
            // meaningful. `ranges` holds page text in two of the modes, so the label in front
            // ("pages=" or "ranges=") is what tells them apart.
            switch (command.split.mode) {
                case tools::SplitMode::extract:
                    parts << QStringLiteral("pages=") + command.split.ranges;
                    break;
                case tools::SplitMode::ranges:
                    parts << QStringLiteral("ranges=") + command.split.ranges;
                    break;
                case tools::SplitMode::every:
                    parts << QStringLiteral("every=%1").arg(command.split.every);
                    break;
                case tools::SplitMode::outline:
                    parts << QStringLiteral("outline");
                    break;
            }
            break;
        case Tool::pages: {
            QStringList turns;
            // Groups are joined with ';' because the page part may itself contain commas: pages
            // "1,4" turned by 180 and "6-" by 90 read "1,4:180;6-:90".
            for (const auto& [pages, degrees] : command.rotations)
                turns << QStringLiteral("%1:%2").arg(pages).arg(degrees);
            parts << QStringLiteral("order=") + command.order << QStringLiteral("delete=") + command.deletions
                  << QStringLiteral("blank=") + command.blankAfter
                  << QStringLiteral("rotate=") + turns.join(QLatin1Char(';'));
            break;
        }
        case Tool::compress:
            parts << QStringLiteral("level=%1").arg(int(command.level));
            break;
        case Tool::encrypt: {
            const tools::Permissions& allowed = command.permissions;
            // Each permission has a fixed place, with a dash when it is refused, so print and
            // annotate alone give "P--A".
            parts << QStringLiteral("allow=%1%2%3%4")
                         .arg(allowed.print ? "P" : "-", allowed.copy ? "C" : "-", allowed.modify ? "M" : "-",
                              allowed.annotate ? "A" : "-");
            break;
        }
        case Tool::watermark: {
            const tools::Watermark& mark = command.watermark;
            // The text is joined on rather than passed through arg(), so a '%' in it cannot be
            // taken for a placeholder. The image path is printed only when there is no text.
            parts << (mark.text.isEmpty() ? QStringLiteral("image=") + mark.imagePath
                                          : QStringLiteral("text=") + mark.text)
                  << QStringLiteral("size=%1 color=%2 opacity=%3 angle=%4 position=%5 pages=%6")
                         .arg(mark.size)
                         .arg(mark.color, 8, 16, QLatin1Char('0'))
                         .arg(mark.opacity)
                         .arg(mark.angle)
                         .arg(int(mark.position))
                         .arg(mark.pages);
            break;
        }
        case Tool::convert:
            // The format is printed as the number of its enumerator, and the rows state that
            // number outright (0 for .DOCX, 6 for .jpg), so reordering the enum means changing the
            // rows too.
            parts << QStringLiteral("format=%1 dpi=%2 pages=%3")
                         .arg(int(command.format))
                         .arg(command.convert.dpi)
                         .arg(command.convert.pages);
            break;
        case Tool::ocr:
            parts << QStringLiteral("lang=%1 force=%2 pages=%3")
                         .arg(command.ocr.languages)
                         .arg(command.ocr.force)
                         .arg(command.ocr.pages);
            break;
        case Tool::images:
            // Pictures are held in their own list and not in `inputs`, so the page size is the
            // only other thing this tool has to state.
            parts << QStringLiteral("images=") + command.images.join(QLatin1Char(' '))
                  << QStringLiteral("size=%1").arg(int(command.pageSize));
            break;
    }
    return parts.join(QLatin1Char(' '));
}

// `pages` pages reading "<letter><n>", each with `padding` bytes of comment in its content, which
// compressing takes away.
QByteArray letteredPdf(char letter, int pages, int padding = 0) {
    using test::PdfBuilder;
    PdfBuilder pdf;
    // The object numbers of the catalog and of the page tree's root are taken before their
    // contents exist: each page must name its parent while the list of kids is still growing. Both
    // are filled in by set() at the end.
    const int catalog = pdf.reserve();
    const int resources = test::helveticaResources(pdf);
    const int root = pdf.reserve();
    QByteArray kids;
    for (int i = 1; i <= pages; ++i) {
        const QByteArray text = QByteArray(1, letter) + QByteArray::number(i);
        // '%' starts a PDF comment that runs to the end of its line, so the spaces after it add
        // bytes but draw nothing. With no padding a lone '%' remains, which is harmless.
        const int content =
            pdf.add(PdfBuilder::stream("BT /F1 12 Tf 72 720 Td (" + text + ") Tj ET\n%" + QByteArray(padding, ' ')));
        kids += PdfBuilder::ref(pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(root) +
                                        " /MediaBox [0 0 612 792] /Resources " + PdfBuilder::ref(resources) +
                                        " /Contents " + PdfBuilder::ref(content) + " >>")) +
                " ";
    }
    // This can only be written after the loop, since /Kids needs a reference to each page. /Count
    // must agree with the number of kids, and both follow from `pages`.
    pdf.set(root, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " >>");
    return pdf.build(catalog);
}

// Declared ahead because describeOutput() hands PDFs to it and stands before its definition.
QString describePdf(const QString& path, const QByteArray& password);

// What a tool wrote: a PDF described as below, a picture by its size ("850x1100"), a text by its
// words (sorted, joined by '+').
QString describeOutput(const QString& path, const QByteArray& password) {
    // The suffix picks the way of reading, and it is compared as written, in lower case. Whatever
    // is not png, jpg or txt is tried as a PDF, so a stray file of another kind is still
    // described, at worst as "[unreadable]".
    const QString suffix = QFileInfo(path).suffix();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg")) {
        // QImageReader::size() takes the size from the picture's header where the format allows. A
        // file it cannot read has an invalid size, which prints as "-1x-1" and so matches no
        // expected row.
        const QSize size = QImageReader(path).size();
        return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    }
    if (suffix == QLatin1String("txt")) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("[unreadable]");
        QStringList words = QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\\s+")),
                                                                    Qt::SkipEmptyParts);
        // Sorting frees the expected strings from the order in which the text happens to come out;
        // only the set of words is compared.
        words.sort();
        return words.join(QLatin1Char('+'));
    }
    return describePdf(path, password);
}

// A PDF as a reader sees it: each page's words (sorted, joined by '+'; "_" for a blank page) with
// its turn ("@90"), pages separated by spaces; "[locked]" first when it took `password` to open;
// "[unreadable]" when it cannot be opened.
QString describePdf(const QString& path, const QByteArray& password) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    // A new MuPDF context knows no file formats. Without this call fz_open_document() would fail
    // on every file and each PDF would read as "[unreadable]".
    fz_register_document_handlers(ctx);
    fz_document* doc = nullptr;
    QStringList pages;
    bool locked = false;
    bool readable = true;
    // fz_try is built on setjmp and longjmp. Variables changed inside it and read after a throw
    // must be marked with fz_var, or the code after the jump may see a stale value: here the
    // document to drop and the locked flag.
    fz_var(doc);
    fz_var(locked);
    fz_try(ctx) {
        doc = fz_open_document(ctx, QFile::encodeName(path).constData());
        // A PDF with only an owner password opens without one, so it does not count as locked here
        // and gets no "[locked]" in front.
        locked = fz_needs_password(ctx, doc);
        // A wrong password jumps to fz_catch, so the file ends up as "[unreadable]". "[locked]" in
        // a result therefore says two things: a password was needed, and the one given worked.
        if (locked && !fz_authenticate_password(ctx, doc, password.constData()))
            fz_throw(ctx, FZ_ERROR_GENERIC, "password");
        // The turn of a page is read from its PDF object, which only a PDF document has; any other
        // format MuPDF can open gives null here. The pointer is borrowed from `doc`, so dropping
        // `doc` is enough.
        pdf_document* pdf = pdf_document_from_fz_document(ctx, doc);
        if (!pdf) fz_throw(ctx, FZ_ERROR_GENERIC, "not a PDF");
        for (int i = 0; i < fz_count_pages(ctx, doc); ++i) {
            fz_buffer* text = fz_new_buffer_from_page_number(ctx, doc, i, nullptr);
            // The string belongs to the buffer, so it is copied into a QString before the buffer
            // is dropped.
            QStringList words = QString::fromUtf8(fz_string_from_buffer(ctx, text))
                                    .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            fz_drop_buffer(ctx, text);
            words.sort();
            // /Rotate may stand on a parent node instead of the page, hence the inheritable
            // lookup. When it is missing altogether the value converts to 0 and no "@" is added.
            const int turn =
                pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, pdf_lookup_page_obj(ctx, pdf, i), PDF_NAME(Rotate)));
            // A page without words is always "_", whatever its turn, so a rotated blank page
            // cannot be told from an upright one in these descriptions.
            pages << (words.isEmpty()
                          ? QStringLiteral("_")
                          : words.join(QLatin1Char('+')) + (turn ? QStringLiteral("@%1").arg(turn) : QString()));
        }
    }
    fz_always(ctx) {
        // fz_always runs both after success and after a throw. When opening failed `doc` is still
        // null, which fz_drop_document() accepts.
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        readable = false;
    }
    // The context goes last, since dropping the document still needs it. The early return for an
    // unreadable file comes after this line, so both results release everything.
    fz_drop_context(ctx);
    if (!readable) return QStringLiteral("[unreadable]");
    return (locked ? QStringLiteral("[locked]") : QString()) + pages.join(QLatin1Char(' '));
}

// SHA-256 of a file, taken before and after a run to show that an input kept its bytes. A file
// that cannot be opened gives an empty array, which differs from any real digest, so an input that
// vanished during the run fails the comparison.
QByteArray digest(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

struct Run {
    // Stays -1 when the program did not start, did not end in time or crashed. An exit code is
    // never negative on Unix, so each of these fails any check for an expected status.
    int status = -1;
    QString out;
    QString errors;
};

}  // namespace

// Qt Test runs the private slots in the order declared, and a slot whose name ends in _data
// supplies the rows for the one named before it. The first group calls the parser in this process;
// the second starts the real program through run() and inspects the work folder with outputs().
class TestToolCli : public QObject {
    Q_OBJECT
private slots:
    void commands_data();
    void commands();
    void usageErrors_data();
    void usageErrors();
    void helpAndUsage();
    void launchHandsToolArgumentsOver();
    void pageEditsUseTheInputsPages();

    // Called by Qt Test before each test function and again before each row, so no row sees what
    // an earlier one wrote. The parsing tests get the folder as well, though they do not use it.
    void init();
    void toolsWriteWhatTheySay_data();
    void toolsWriteWhatTheySay();
    void failuresWriteNothing_data();
    void failuresWriteNothing();
    void interruptedRunsLeaveNothing();
    void helpOnTheCommandLine();
    void errorsFollowTheLocale();

private:
    // The program with `arguments` ("{w}" is the work folder), `input` on its standard input.
    Run run(QStringList arguments, const QByteArray& input = {}, const QProcessEnvironment& extra = {});
    // Every file in the work folder but the inputs, as "name=description", sorted.
    QStringList outputs(const QByteArray& password);

    // QTemporaryDir deletes its folder when destroyed. Assigning a new one in init() therefore
    // clears away the previous row's files, and the last folder goes with the test object.
    std::unique_ptr<QTemporaryDir> _work;
};

void TestToolCli::commands_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("expected");
    // The parser turns relative paths into clean absolute ones, so rows with relative arguments
    // must build what they expect from the folder the test runs in.
    const QString cwd = QDir::currentPath();
    // The tool is stored as an int, a type Qt Test can hold in a column and print when a
    // comparison fails.
    const auto row = [](const char* name, const QStringList& arguments, Tool tool, const QString& expected) {
        QTest::newRow(name) << arguments << int(tool) << expected;
    };

    row("merge", {"merge", "-o", "/w/out.pdf", "/w/a.pdf", "/w/b.pdf"}, Tool::merge,
        "in=/w/a.pdf /w/b.pdf out=/w/out.pdf");
    // The output option may follow the inputs as well as precede them, and open or negative page
    // ranges are kept as text: without opening the file nobody knows which page "-1" is.
    row("merge with pages", {"merge", "/w/a.pdf:1-3", "/w/b.pdf:5-,-1", "-o", "/w/out.pdf"}, Tool::merge,
        "in=/w/a.pdf[1-3] /w/b.pdf[5-,-1] out=/w/out.pdf");
    // Only what follows the last ':' may be pages, and only when it reads as pages.
    row("merge, ':' in names", {"merge", "-o", "/w/o.pdf", "/w/x:y.pdf", "/w/ch:2.pdf:2", "/w/a.pdf:", "/w/12:30"},
        Tool::merge, "in=/w/x:y.pdf /w/ch:2.pdf[2] /w/a.pdf: /w/12[30] out=/w/o.pdf");
    // Covers the long spelling with '=' too. The ":2" has to be cut off before the path is
    // cleaned, otherwise it would end up as part of the file name.
    row("relative paths", {"merge", "--output=out/m.pdf", "a.pdf", "../b.pdf:2"}, Tool::merge,
        "in=" + QDir::cleanPath(cwd + "/a.pdf") + " " + QDir::cleanPath(cwd + "/../b.pdf") +
            "[2] out=" + QDir::cleanPath(cwd + "/out/m.pdf"));
    // After "--" nothing is an option any more, so "-a.pdf" is an ordinary relative path.
    row("a file named like an option", {"decrypt", "-o", "/w/o.pdf", "--", "-a.pdf"}, Tool::decrypt,
        "in=" + QDir::cleanPath(cwd + "/-a.pdf") + " out=/w/o.pdf");

    row("split by ranges", {"split", "/w/a.pdf", "-o", "/w/parts", "--ranges", "1-3,4-6"}, Tool::split,
        "in=/w/a.pdf out=/w/parts ranges=1-3,4-6");
    row("split every", {"split", "/w/a.pdf", "-o", "/w/parts", "--every=2"}, Tool::split,
        "in=/w/a.pdf out=/w/parts every=2");
    // The slash at the end of the folder is dropped, so "/w/parts/" and "/w/parts" are the same
    // output.
    row("split by outline", {"split", "--outline", "/w/a.pdf", "-o", "/w/parts/"}, Tool::split,
        "in=/w/a.pdf out=/w/parts outline");
    row("extract", {"extract", "/w/a.pdf", "-o", "/w/b.pdf", "--pages", "1,3,5-7"}, Tool::extract,
        "in=/w/a.pdf out=/w/b.pdf pages=1,3,5-7");

    // "-1" and "5:-90" start with or contain a minus sign and must still be taken as values.
    // Degrees are brought into the range from 0 to 359: -90 becomes 270.
    row("pages, all edits",
        {"pages", "/w/a.pdf", "-o", "/w/b.pdf", "--order", "3,1,2", "--delete", "-1", "--blank-after", "2", "--rotate",
         "1-3:90,5:-90"},
        Tool::pages, "in=/w/a.pdf out=/w/b.pdf order=3,1,2 delete=-1 blank=2 rotate=1-3:90;5:270");
    // A comma separates pages within a group as well as the groups themselves; a group ends at its
    // ":degrees". So "1,4:180, 6-:450" is pages 1 and 4 by 180, then 6 onwards by 450 - 360 = 90.
    // The space after the comma is ignored.
    row("pages, rotation groups", {"pages", "/w/a.pdf", "-o", "/w/b.pdf", "--rotate", "1,4:180, 6-:450"}, Tool::pages,
        "in=/w/a.pdf out=/w/b.pdf order= delete= blank= rotate=1,4:180;6-:90");

    row("compress, default level", {"compress", "/w/a.pdf", "-o", "/w/b.pdf"}, Tool::compress,
        QStringLiteral("in=/w/a.pdf out=/w/b.pdf level=%1").arg(int(tools::CompressLevel::standard)));
    row("compress light", {"compress", "/w/a.pdf", "-o", "/w/b.pdf", "--level", "light"}, Tool::compress,
        QStringLiteral("in=/w/a.pdf out=/w/b.pdf level=%1").arg(int(tools::CompressLevel::light)));
    row("compress strong", {"compress", "/w/a.pdf", "-o", "/w/b.pdf", "--level=strong"}, Tool::compress,
        QStringLiteral("in=/w/a.pdf out=/w/b.pdf level=%1").arg(int(tools::CompressLevel::strong)));

    row("encrypt, everything allowed", {"encrypt", "/w/a.pdf", "-o", "/w/b.pdf"}, Tool::encrypt,
        "in=/w/a.pdf out=/w/b.pdf allow=PCMA");
    row("encrypt, some allowed", {"encrypt", "/w/a.pdf", "-o", "/w/b.pdf", "--allow", "print,annotate"}, Tool::encrypt,
        "in=/w/a.pdf out=/w/b.pdf allow=P--A");
    row("encrypt, nothing allowed", {"encrypt", "/w/a.pdf", "-o", "/w/b.pdf", "--allow", ""}, Tool::encrypt,
        "in=/w/a.pdf out=/w/b.pdf allow=----");
    row("decrypt", {"decrypt", "/w/a.pdf", "-o", "/w/b.pdf"}, Tool::decrypt, "in=/w/a.pdf out=/w/b.pdf");
    // The output's suffix chooses the format, in upper or lower case. This row also fixes the
    // default resolution at 150.
    row("convert to Word", {"convert", "/w/a.pdf", "-o", "/w/b.DOCX"}, Tool::convert,
        "in=/w/a.pdf out=/w/b.DOCX format=0 dpi=150 pages=");
    row("convert to pictures", {"convert", "/w/a.pdf", "-o", "/w/p-%d.jpg", "--dpi", "300", "--pages", "2-"},
        Tool::convert, "in=/w/a.pdf out=/w/p-%d.jpg format=6 dpi=300 pages=2-");
    row("ocr", {"ocr", "/w/a.pdf", "-o", "/w/b.pdf", "--lang", "eng", "--force", "--pages", "1-2"}, Tool::ocr,
        "in=/w/a.pdf out=/w/b.pdf lang=eng force=1 pages=1-2");
    row("ocr, the defaults", {"ocr", "/w/a.pdf", "-o", "/w/b.pdf"}, Tool::ocr,
        "in=/w/a.pdf out=/w/b.pdf lang=chi_sim+eng force=0 pages=");
    row("images", {"images", "-o", "/w/b.pdf", "/w/1.png", "/w/2.tif", "--page-size", "a4"}, Tool::images,
        "in= out=/w/b.pdf images=/w/1.png /w/2.tif size=1");

    row("watermark, defaults", {"watermark", "/w/a.pdf", "-o", "/w/b.pdf", "--text", "机密"}, Tool::watermark,
        "in=/w/a.pdf out=/w/b.pdf text=机密 size=48 color=ff808080 opacity=0.3 angle=45 position=0 pages=");
    // Takes values from the edge of what is allowed: an opacity of exactly 1, a negative angle
    // that must not be mistaken for an option, and hex digits in mixed case, printed back in lower
    // case with the opaque "ff" in front.
    row("watermark, every option",
        {"watermark", "/w/a.pdf", "-o", "/w/b.pdf", "--text", "DRAFT copy", "--size", "24.5", "--color", "#1a2B3c",
         "--opacity", "1", "--angle", "-30", "--position", "bottom-right", "--pages", "2-"},
        Tool::watermark,
        QStringLiteral(
            "in=/w/a.pdf out=/w/b.pdf text=DRAFT copy size=24.5 color=ff1a2b3c opacity=1 angle=-30 position=%1 "
            "pages=2-")
            .arg(int(tools::Watermark::Position::bottomRight)));
    // The other end of the opacity range, 0, is allowed too. Size and colour keep their defaults
    // here even though the mark is a picture.
    row("watermark image, tiled",
        {"watermark", "/w/a.pdf", "-o", "/w/b.pdf", "--image", "/w/logo.png", "--position", "tile", "--opacity", "0"},
        Tool::watermark,
        QStringLiteral(
            "in=/w/a.pdf out=/w/b.pdf image=/w/logo.png size=48 color=ff808080 opacity=0 angle=45 position=%1 pages=")
            .arg(int(tools::Watermark::Position::tile)));
}

void TestToolCli::commands() {
    QFETCH(QStringList, arguments);
    QFETCH(int, tool);
    QFETCH(QString, expected);
    const ToolCommand command = parseToolCommand(arguments);
    // The error is compared before anything else, so when a row is wrongly refused the test log
    // shows the parser's own message instead of a puzzling difference in the description.
    QCOMPARE(command.error, QString());
    QVERIFY(!command.help);
    QCOMPARE(int(command.tool), tool);
    QCOMPARE(describe(command), expected);
}

void TestToolCli::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mentions");  // what the message must name for the user to fix it

    QTest::newRow("no tool") << QStringList{} << "";
    QTest::newRow("option first") << QStringList{"-o", "x.pdf"} << "";
    QTest::newRow("unknown tool") << QStringList{"frobnicate", "a.pdf"} << "frobnicate";
    QTest::newRow("unknown option") << QStringList{"merge", "-o", "o.pdf", "a.pdf", "--fast"} << "--fast";
    // An option has to belong to the tool in use: --level is known to compress, yet decrypt must
    // refuse it by name.
    QTest::newRow("option of another tool")
        << QStringList{"decrypt", "a.pdf", "-o", "o.pdf", "--level", "light"} << "--level";
    QTest::newRow("unknown short option") << QStringList{"decrypt", "a.pdf", "-x", "-o", "o.pdf"} << "-x";
    QTest::newRow("missing -o") << QStringList{"decrypt", "a.pdf"} << "-o";
    QTest::newRow("empty -o") << QStringList{"decrypt", "a.pdf", "-o", ""} << "-o";
    QTest::newRow("-o without its value") << QStringList{"decrypt", "a.pdf", "-o"} << "-o";
    // "-o" and "--output" are one option, so mixing the two spellings still counts as giving it
    // twice.
    QTest::newRow("given twice") << QStringList{"decrypt", "a.pdf", "-o", "b.pdf", "--output", "c.pdf"} << "-o";
    QTest::newRow("no input") << QStringList{"merge", "-o", "o.pdf"} << "";
    QTest::newRow("two inputs") << QStringList{"compress", "a.pdf", "b.pdf", "-o", "o.pdf"} << "b.pdf";
    QTest::newRow("flag with a value") << QStringList{"split", "a.pdf", "-o", "d", "--outline=yes"} << "--outline";

    QTest::newRow("split, no way") << QStringList{"split", "a.pdf", "-o", "d"} << "--every";
    // Exactly one way of splitting is required. None at all and two at once are both errors, and
    // both messages must name --every.
    QTest::newRow("split, two ways") << QStringList{"split", "a.pdf", "-o", "d", "--every", "2", "--outline"}
                                     << "--every";
    QTest::newRow("split every 0") << QStringList{"split", "a.pdf", "-o", "d", "--every", "0"} << "--every";
    QTest::newRow("split every x") << QStringList{"split", "a.pdf", "-o", "d", "--every", "x"} << "--every";
    QTest::newRow("split, bad ranges") << QStringList{"split", "a.pdf", "-o", "d", "--ranges", "1-3;4"} << "1-3;4";
    QTest::newRow("extract without pages") << QStringList{"extract", "a.pdf", "-o", "b.pdf"} << "--pages";
    QTest::newRow("extract, bad pages") << QStringList{"extract", "a.pdf", "-o", "b.pdf", "--pages", "one"} << "one";
    QTest::newRow("extract, empty pages")
        << QStringList{"extract", "a.pdf", "-o", "b.pdf", "--pages", " "} << "--pages";

    QTest::newRow("pages, nothing to do") << QStringList{"pages", "a.pdf", "-o", "b.pdf"} << "--order";
    QTest::newRow("pages, bad order") << QStringList{"pages", "a.pdf", "-o", "b.pdf", "--order", "3,,1"} << "3,,1";
    QTest::newRow("pages, bad delete") << QStringList{"pages", "a.pdf", "-o", "b.pdf", "--delete", "1--2"} << "1--2";
    QTest::newRow("pages, bad blank") << QStringList{"pages", "a.pdf", "-o", "b.pdf", "--blank-after", "x"} << "x";
    // Only multiples of 90 are turns, so 45 is refused here while -90 and 450 are accepted in
    // commands_data().
    QTest::newRow("rotate 45") << QStringList{"pages", "a.pdf", "-o", "b.pdf", "--rotate", "1:45"} << "45";
    QTest::newRow("rotate without degrees") << QStringList{"pages", "a.pdf", "-o", "b.pdf", "--rotate", "1-3"} << "1-3";
    // The "4" after the last comma starts a new group that never gets its degrees. The whole
    // argument is quoted in the message, since the mistake concerns how its parts fit together.
    QTest::newRow("rotate, pages left over")
        << QStringList{"pages", "a.pdf", "-o", "b.pdf", "--rotate", "1:90,4"} << "1:90,4";
    QTest::newRow("rotate, no pages") << QStringList{"pages", "a.pdf", "-o", "b.pdf", "--rotate", ":90"} << ":90";
    QTest::newRow("rotate, bad degrees") << QStringList{"pages", "a.pdf", "-o", "b.pdf", "--rotate", "2:right"}
                                         << "2:right";

    QTest::newRow("compress, bad level") << QStringList{"compress", "a.pdf", "-o", "b.pdf", "--level", "max"} << "max";
    QTest::newRow("encrypt, bad permission")
        << QStringList{"encrypt", "a.pdf", "-o", "b.pdf", "--allow", "print,fly"} << "fly";

    // The start shared by all watermark rows. It is valid but for the missing mark, so each row
    // fails only because of what it adds.
    const QStringList mark{"watermark", "a.pdf", "-o", "b.pdf"};
    QTest::newRow("watermark, no mark") << mark << "--image";
    QTest::newRow("watermark, both marks") << mark + QStringList{"--text", "A", "--image", "l.png"} << "--image";
    QTest::newRow("watermark, blank text") << mark + QStringList{"--text", "  "} << "";
    QTest::newRow("watermark, size 0") << mark + QStringList{"--text", "A", "--size", "0"} << "--size";
    QTest::newRow("watermark, size nan") << mark + QStringList{"--text", "A", "--size", "nan"} << "--size";
    QTest::newRow("watermark, short colour") << mark + QStringList{"--text", "A", "--color", "#fff"} << "#fff";
    QTest::newRow("watermark, colour name") << mark + QStringList{"--text", "A", "--color", "red"} << "red";
    // Together with the next row this lies just outside the range whose ends, 0 and 1,
    // commands_data() shows to be accepted.
    QTest::newRow("watermark, opacity 1.5") << mark + QStringList{"--text", "A", "--opacity", "1.5"} << "--opacity";
    QTest::newRow("watermark, opacity -0.1") << mark + QStringList{"--text", "A", "--opacity", "-0.1"} << "--opacity";
    QTest::newRow("watermark, angle") << mark + QStringList{"--text", "A", "--angle", "steep"} << "--angle";
    QTest::newRow("watermark, position") << mark + QStringList{"--text", "A", "--position", "middle"} << "middle";
    QTest::newRow("watermark, pages") << mark + QStringList{"--text", "A", "--pages", "1-2-3"} << "1-2-3";
}

void TestToolCli::usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, mentions);
    const ToolCommand command = parseToolCommand(arguments);
    QVERIFY(!command.help);
    // When a bad command is accepted by mistake, the description shows what the parser made of it.
    QVERIFY2(!command.error.isEmpty(), qPrintable(describe(command)));
    QVERIFY2(command.error.contains(mentions), qPrintable(command.error));
}

void TestToolCli::helpAndUsage() {
    // Help wins over any mistake written with it, and names the tool it was asked about.
    for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"-h"}, QStringList{"nonsense", "--help"}}) {
        const ToolCommand command = parseToolCommand(arguments);
        QVERIFY(command.help && command.error.isEmpty());
        QCOMPARE(command.tool, Tool::none);
    }
    // "--every 0" is an error by itself, as usageErrors_data() shows, but the -h after it wins.
    // The tool is kept so that the help can be about split alone.
    const ToolCommand split = parseToolCommand({"split", "--every", "0", "-h"});
    QVERIFY(split.help);
    QCOMPARE(split.tool, Tool::split);
    // After "--" it is a file name.
    QVERIFY(!parseToolCommand({"decrypt", "-o", "b.pdf", "--", "--help"}).help);

    const QString all = toolUsage(Tool::none);
    for (const char* name :
         {"merge", "split", "extract", "pages", "compress", "encrypt", "decrypt", "watermark", "convert", "images", "ocr"})
        QVERIFY2(all.contains(QLatin1String(name)), name);
    QVERIFY(toolUsage(Tool::split).contains(QStringLiteral("pagora tool split IN.pdf -o OUTDIR")));
    QVERIFY(toolUsage(Tool::watermark).contains(QStringLiteral("--position")));
    // Help for one tool must not drag in the others.
    QVERIFY(!toolUsage(Tool::encrypt).contains(QStringLiteral("merge")));
}

void TestToolCli::launchHandsToolArgumentsOver() {
    // The reader's own options mean nothing to a tool, and the other way round.
    const LaunchRequest tool = parseArguments({"pagora", "tool", "merge", "--page", "2", "-o", "x.pdf"});
    // Only the word right after the program's name selects the tools. What follows is handed on
    // untouched, even "--page", which merge does not know: judging it is left to
    // parseToolCommand(), so no error is raised here.
    QVERIFY(tool.tool && tool.error.isEmpty());
    QCOMPARE(tool.toolArguments, (QStringList{"merge", "--page", "2", "-o", "x.pdf"}));
    QVERIFY(tool.files.isEmpty() && !tool.page);
    // Here "tool" comes second, after a file, so it is a file name like any other and is made
    // absolute.
    const LaunchRequest file = parseArguments({"pagora", "/books/tool", "tool"});
    QVERIFY(!file.tool);
    QCOMPARE(file.files, (QStringList{"/books/tool", QDir::cleanPath(QDir::currentPath() + "/tool")}));
}

void TestToolCli::pageEditsUseTheInputsPages() {
    const ToolCommand command = parseToolCommand({"pages", "a.pdf", "-o", "b.pdf", "--order", "-1,1-2", "--delete",
                                                  "2-", "--blank-after", "1,-1", "--rotate", "1,-1:90,2-:180"});
    QVERIFY2(command.error.isEmpty(), qPrintable(command.error));
    QString error;
    // The input is said to have 4 pages, so the page texts become numbers: "-1,1-2" gives 4, 1, 2;
    // "2-" gives 2, 3, 4; "1,-1" gives 1, 4. In the rotations page 4 falls into both groups and is
    // listed twice, 90 and then 180, in the order written.
    const std::optional<tools::PageEdits> edits = pageEdits(command, 4, &error);
    QVERIFY2(edits, qPrintable(error));
    QCOMPARE(edits->order, (QList<int>{4, 1, 2}));
    QCOMPARE(edits->deletions, (QList<int>{2, 3, 4}));
    QCOMPARE(edits->blankAfter, (QList<int>{1, 4}));
    QCOMPARE(edits->rotations, (QList<std::pair<int, int>>{{1, 90}, {4, 90}, {2, 180}, {3, 180}, {4, 180}}));
    // With a single page "-1" still resolves, to page 1, but "1-2" in the same order asks for page
    // 2, and that is the number looked for in the message.
    QVERIFY(edits->blankBefore.isEmpty());
    // A page the input does not have is named in the message.
    QVERIFY(!pageEdits(command, 1, &error));
    QVERIFY2(error.contains(QLatin1Char('2')), qPrintable(error));
}

void TestToolCli::init() {
    // Inputs made afresh for each case: a.pdf A1-A3 (compressible), b.pdf B1-B2, locked.pdf: b.pdf
    // with the opening password "secret", restricted.pdf: b.pdf that opens freely but may not be
    // printed or copied (owner password "owner"), mark.png.
    _work = std::make_unique<QTemporaryDir>();
    // A failed check in init() makes Qt Test skip the test function, so no row runs on an
    // incomplete set of inputs.
    QVERIFY(_work->isValid());
    QVERIFY(test::writeFile(_work->filePath("a.pdf"), letteredPdf('A', 3, 20000)));
    QVERIFY(test::writeFile(_work->filePath("b.pdf"), letteredPdf('B', 2)));
    // b.pdf must already be on disk, since both protected files are made from it. They come from
    // the tools library directly and not from the program under test.
    const tools::ToolResult locked =
        tools::encrypt({_work->filePath("b.pdf"), {}, {}}, _work->filePath("locked.pdf"), "secret", "owner", {});
    QVERIFY2(locked.ok(), qPrintable(locked.message));
    const tools::ToolResult restricted = tools::encrypt({_work->filePath("b.pdf"), {}, {}},
                                                        _work->filePath("restricted.pdf"), {}, "owner",
                                                        {false, false, true, true});
    QVERIFY2(restricted.ok(), qPrintable(restricted.message));
    // A plain red picture without any text: stamped on a page or turned into one, it adds no words
    // to the descriptions.
    QImage mark(40, 20, QImage::Format_RGB32);
    mark.fill(Qt::red);
    QVERIFY(mark.save(_work->filePath("mark.png")));
}

Run TestToolCli::run(QStringList arguments, const QByteArray& input, const QProcessEnvironment& extra) {
    // The rows are built before init() has made a folder, so they carry "{w}" and the real path is
    // put in here. The list is taken by value, which leaves the row's own data unchanged.
    for (QString& argument : arguments) argument.replace(QLatin1String("{w}"), _work->path());
    QProcess pagora;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));  // a script without a display
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Fixes the language of the messages whatever the machine is set to. Under this locale they
    // come in Chinese, which is why the rows look for words such as 用法.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Applied last so that a test can override the lines above. An empty value removes the
    // variable, which errorsFollowTheLocale() relies on: LC_ALL as set above would otherwise
    // outrank its LANG.
    for (const QString& name : extra.keys()) {
        if (extra.value(name).isEmpty())
            env.remove(name);
        else
            env.insert(name, extra.value(name));
    }
    pagora.setProcessEnvironment(env);
    pagora.start(QStringLiteral(PAGORA_BINARY), QStringList{QStringLiteral("tool")} + arguments);
    Run result;
    if (!pagora.waitForStarted(20000)) return result;
    pagora.write(input);
    // Closing the channel sends end of file once the input is written. Without it a tool that asks
    // for a password it was not given would wait until the timeout instead of failing.
    pagora.closeWriteChannel();
    if (!pagora.waitForFinished(60000)) return result;
    // After a crash exitCode() means nothing, so -1 stands for that case as well.
    result.status = pagora.exitStatus() == QProcess::NormalExit ? pagora.exitCode() : -1;
    result.out = QString::fromUtf8(pagora.readAllStandardOutput());
    result.errors = QString::fromUtf8(pagora.readAllStandardError());
    return result;
}

QStringList TestToolCli::outputs(const QByteArray& password) {
    QStringList found;
    const QDir work(_work->path());
    // Hidden files and subfolders are included, so a forgotten temporary file with a leading dot
    // or an empty output folder shows up in the comparison.
    QDirIterator it(_work->path(), QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = work.relativeFilePath(path);
        // Names are relative to the work folder, so only the inputs at its top are passed over; a
        // "parts/a.pdf" would be listed. An input that was overwritten does not show here either,
        // which is why the tests compare the digest of a.pdf separately.
        static const QStringList inputs{"a.pdf", "b.pdf", "locked.pdf", "restricted.pdf", "mark.png"};
        if (inputs.contains(name)) continue;
        found << (QFileInfo(path).isDir() ? name + QLatin1Char('/')
                                          : name + QLatin1Char('=') + describeOutput(path, password));
    }
    // The iterator returns entries in no particular order, so they are sorted to match the
    // expected lists, which are written in sorted order.
    found.sort();
    return found;
}

void TestToolCli::toolsWriteWhatTheySay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("password");  // opens the outputs that need one
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("merge") << QStringList{"merge", "-o", "{w}/out.pdf", "{w}/a.pdf:2-3", "{w}/b.pdf"} << QByteArray()
                           << QByteArray() << QStringList{"out.pdf=A2 A3 B1 B2"};
    // The password arrives on standard input, one per line. "a.pdf:-1" is its last page, A3, and
    // the merged file opens without a password.
    QTest::newRow("merge, a locked input")
        << QStringList{"merge", "-o", "{w}/out.pdf", "{w}/a.pdf:-1", "{w}/locked.pdf"} << QByteArray("secret\n")
        << QByteArray() << QStringList{"out.pdf=A3 B1 B2"};
    // Three pages in twos leave a shorter last part: A1 A2, then A3. The "parts/" entry shows that
    // the tool creates the folder itself.
    QTest::newRow("split every 2") << QStringList{"split", "{w}/a.pdf", "-o", "{w}/parts", "--every", "2"}
                                   << QByteArray() << QByteArray()
                                   << QStringList{"parts/", "parts/a-1.pdf=A1 A2", "parts/a-2.pdf=A3"};
    // Parts are numbered in the order the ranges are written, not by page, so "3,1-2" puts A3 into
    // a-1.pdf. The output folder exists already, which is allowed.
    QTest::newRow("split by ranges") << QStringList{"split", "{w}/a.pdf", "-o", "{w}", "--ranges", "3,1-2"}
                                     << QByteArray() << QByteArray() << QStringList{"a-1.pdf=A3", "a-2.pdf=A1 A2"};
    QTest::newRow("extract") << QStringList{"extract", "{w}/a.pdf", "-o", "{w}/out.pdf", "--pages", "-1,1"}
                             << QByteArray() << QByteArray() << QStringList{"out.pdf=A3 A1"};
    // All page numbers refer to the input, whatever the other edits do. The order 3,1,2 without
    // page 2 leaves A3 A1, the blank page follows input page 3, and -90 becomes 270: "A3@270 _
    // A1@90".
    QTest::newRow("pages") << QStringList{"pages",         "{w}/a.pdf", "-o",       "{w}/out.pdf",
                                          "--order",       "3,1,2",     "--delete", "2",
                                          "--blank-after", "3",         "--rotate", "1:90,3:-90"}
                           << QByteArray() << QByteArray() << QStringList{"out.pdf=A3@270 _ A1@90"};
    // The password is offered for reading the output, but the expected text has no "[locked]": the
    // edited copy opens without one.
    QTest::newRow("pages of a locked input")
        << QStringList{"pages", "{w}/locked.pdf", "-o", "{w}/out.pdf", "--order", "2,1"} << QByteArray("secret\n")
        << QByteArray("secret") << QStringList{"out.pdf=B2 B1"};
    QTest::newRow("compress") << QStringList{"compress", "{w}/a.pdf", "-o", "{w}/out.pdf", "--level", "light"}
                              << QByteArray() << QByteArray() << QStringList{"out.pdf=A1 A2 A3"};
    // Two lines are read, first the opening password and then the owner's. The output is opened
    // with the first, and the space inside it must survive.
    QTest::newRow("encrypt") << QStringList{"encrypt", "{w}/b.pdf", "-o", "{w}/out.pdf", "--allow", "print"}
                             << QByteArray("open sesame\nowner\n") << QByteArray("open sesame")
                             << QStringList{"out.pdf=[locked]B1 B2"};
    QTest::newRow("decrypt") << QStringList{"decrypt", "{w}/locked.pdf", "-o", "{w}/out.pdf"} << QByteArray("secret\n")
                             << QByteArray() << QStringList{"out.pdf=B1 B2"};
    // This file opens without a password, so the line on standard input serves as the owner
    // password, which is what lifting the restrictions takes.
    QTest::newRow("decrypt: restrictions lifted by the owner")
        << QStringList{"decrypt", "{w}/restricted.pdf", "-o", "{w}/out.pdf"} << QByteArray("owner\n") << QByteArray()
        << QStringList{"out.pdf=B1 B2"};
    QTest::newRow("convert to text") << QStringList{"convert", "{w}/a.pdf", "-o", "{w}/out.txt", "--pages", "2-"}
                                     << QByteArray() << QByteArray() << QStringList{"out.txt=A2+A3"};
    // A page of 612 by 792 points at 36 dpi is 612 * 36 / 72 = 306 by 396 pixels. "%d" becomes the
    // page's number and not a running count, hence p-1 and p-3.
    QTest::newRow("convert to pictures") << QStringList{"convert", "{w}/a.pdf", "-o", "{w}/p-%d.png", "--dpi", "36",
                                                         "--pages", "1,3"}
                                         << QByteArray() << QByteArray()
                                         << QStringList{"p-1.png=306x396", "p-3.png=306x396"};
    // The same picture given twice makes two pages, and since neither holds any text, each reads
    // "_".
    QTest::newRow("images") << QStringList{"images", "-o", "{w}/out.pdf", "{w}/mark.png", "{w}/mark.png"} << QByteArray()
                            << QByteArray() << QStringList{"out.pdf=_ _"};
    QTest::newRow("watermark, an image") << QStringList{"watermark", "{w}/a.pdf",    "-o",         "{w}/out.pdf",
                                                        "--image",   "{w}/mark.png", "--position", "tile"}
                                         << QByteArray() << QByteArray() << QStringList{"out.pdf=A1 A2 A3"};
    // Only page 2 gets the mark. Its words are sorted, which puts "A2" before the Chinese text.
    QTest::newRow("watermark") << QStringList{"watermark", "{w}/a.pdf", "-o",      "{w}/out.pdf",
                                              "--text",    "草稿",      "--pages", "2"}
                               << QByteArray() << QByteArray() << QStringList{"out.pdf=A1 A2+草稿 A3"};
}

void TestToolCli::toolsWriteWhatTheySay() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, password);
    QFETCH(QStringList, expected);
    // Taken before the run and compared afterwards, because outputs() leaves the inputs out.
    const QByteArray a = digest(_work->filePath("a.pdf"));
    const Run result = run(arguments, input);
    QVERIFY2(result.status == 0, qPrintable(QStringLiteral("status %1: %2").arg(result.status).arg(result.errors)));
    QCOMPARE(outputs(password), expected);
    QCOMPARE(digest(_work->filePath("a.pdf")), a);
    // Passwords are read, never shown.
    for (const QByteArray& line : input.split('\n'))
        if (!line.isEmpty())
            QVERIFY(!result.out.contains(QString::fromUtf8(line)) && !result.errors.contains(QString::fromUtf8(line)));
    // Filtering on ".pdf=" leaves out the "parts/" entry, so with "--every 2" two lines are
    // expected for two files.
    if (arguments.first() == QLatin1String("split"))  // the files written, one a line, for scripts
        QCOMPARE(result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(),
                 expected.filter(QStringLiteral(".pdf=")).size());
    if (arguments.first() == QLatin1String("compress"))
        QVERIFY2(result.out.contains(QStringLiteral("→")), qPrintable(result.out));
}

// The status separates two kinds of failure: 2 when the command line itself is wrong, which also
// prints the usage, and 1 when a well-formed command cannot be carried out.
void TestToolCli::failuresWriteNothing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("mentions");

    QTest::newRow("unknown tool") << QStringList{"frobnicate", "{w}/a.pdf"} << QByteArray() << 2 << "frobnicate";
    QTest::newRow("missing -o") << QStringList{"decrypt", "{w}/a.pdf"} << QByteArray() << 2 << "-o";
    QTest::newRow("bad option") << QStringList{"compress", "{w}/a.pdf", "-o", "{w}/out.pdf", "--level", "max"}
                                << QByteArray() << 2 << "max";
    // Whether page 40 exists is known only once the file has been opened, so this is status 1
    // although the mistake is in the arguments.
    QTest::newRow("page out of range") << QStringList{"extract", "{w}/a.pdf", "-o", "{w}/out.pdf", "--pages", "2,40"}
                                       << QByteArray() << 1 << "40";
    QTest::newRow("pages: page out of range")
        << QStringList{"pages", "{w}/a.pdf", "-o", "{w}/out.pdf", "--delete", "9"} << QByteArray() << 1 << "9";
    // The first input is fine and only the second fails, so a merge already under way must not
    // leave a partial out.pdf.
    QTest::newRow("merge: page out of range")
        << QStringList{"merge", "-o", "{w}/out.pdf", "{w}/a.pdf", "{w}/b.pdf:5"} << QByteArray() << 1 << "5";
    // The one row here whose output path exists beforehand. outputs() passes over a.pdf, so it is
    // the digest that shows the file was not touched.
    QTest::newRow("output is the input") << QStringList{"decrypt", "{w}/a.pdf", "-o", "{w}/a.pdf"} << QByteArray() << 1
                                         << "";
    QTest::newRow("missing input") << QStringList{"compress", "{w}/none.pdf", "-o", "{w}/out.pdf"} << QByteArray() << 1
                                   << "none.pdf";
    QTest::newRow("missing output folder")
        << QStringList{"extract", "{w}/a.pdf", "-o", "{w}/no/out.pdf", "--pages", "1"} << QByteArray() << 1 << "";
    QTest::newRow("wrong password") << QStringList{"decrypt", "{w}/locked.pdf", "-o", "{w}/out.pdf"}
                                    << QByteArray("nope\n") << 1 << "";
    QTest::newRow("no password") << QStringList{"decrypt", "{w}/locked.pdf", "-o", "{w}/out.pdf"} << QByteArray() << 1
                                 << "";
    QTest::newRow("decrypt: restrictions, no owner password")
        << QStringList{"decrypt", "{w}/restricted.pdf", "-o", "{w}/out.pdf"} << QByteArray("\n") << 1 << "所有者密码";
    QTest::newRow("pages: no password") << QStringList{"pages", "{w}/locked.pdf", "-o", "{w}/out.pdf", "--order", "1"}
                                        << QByteArray() << 1 << "";
    // The first range is valid and the second is not, yet neither a-1.pdf nor the folder may
    // remain.
    QTest::newRow("split: page out of range")
        << QStringList{"split", "{w}/a.pdf", "-o", "{w}/parts", "--ranges", "1,7"} << QByteArray() << 1 << "7";
    QTest::newRow("encrypt: equal passwords")
        << QStringList{"encrypt", "{w}/a.pdf", "-o", "{w}/out.pdf"} << QByteArray("same\nsame\n") << 1 << "";
    // The format comes from the output's suffix, so an unknown one is a mistake in the command
    // line and gives status 2.
    QTest::newRow("convert: an unknown format") << QStringList{"convert", "{w}/a.pdf", "-o", "{w}/out.xyz"}
                                                << QByteArray() << 2 << "out.xyz";
    QTest::newRow("convert: a resolution too low")
        << QStringList{"convert", "{w}/a.pdf", "-o", "{w}/out.png", "--dpi", "5"} << QByteArray() << 2 << "--dpi";
    QTest::newRow("images: not an image") << QStringList{"images", "-o", "{w}/out.pdf", "{w}/a.pdf"} << QByteArray()
                                          << 1 << "a.pdf";
    // The message has to name the package to install, formed from the language that was asked for.
    QTest::newRow("ocr: a language not installed")
        << QStringList{"ocr", "{w}/a.pdf", "-o", "{w}/out.pdf", "--lang", "klingon"} << QByteArray() << 1
        << "tesseract-ocr-klingon";
    QTest::newRow("watermark: missing image")
        << QStringList{"watermark", "{w}/a.pdf", "-o", "{w}/out.pdf", "--image", "{w}/none.png"} << QByteArray() << 1
        << "";
}

void TestToolCli::failuresWriteNothing() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, mentions);
    const QByteArray a = digest(_work->filePath("a.pdf"));
    const Run result = run(arguments, input);
    QCOMPARE(result.status, status);
    QVERIFY2(result.errors.startsWith(QStringLiteral("pagora: ")), qPrintable(result.errors));
    QVERIFY2(result.errors.contains(mentions), qPrintable(result.errors));
    // The usage is required only with status 2.
    if (status == 2) QVERIFY2(result.errors.contains(QStringLiteral("用法")), qPrintable(result.errors));
    QCOMPARE(outputs({}), QStringList());  // nothing written, not even a folder or a temporary file
    QCOMPARE(digest(_work->filePath("a.pdf")), a);
    for (const QByteArray& line : input.split('\n'))
        if (!line.isEmpty()) QVERIFY(!result.errors.contains(QString::fromUtf8(line)));
}

void TestToolCli::interruptedRunsLeaveNothing() {
    // Merged four times below, this makes 12,000 pages, so that the interrupt has real work to
    // break into.
    QVERIFY(test::writeFile(_work->filePath("big.pdf"), letteredPdf('C', 3000)));
    const auto interrupt = [](QProcess& pagora) {
        // Once the program catches Ctrl-C (its handler shows in the kernel's view of it).
        const auto catching = [&pagora] {
            // This is Linux's own view of the process, so the test needs /proc. A file that cannot
            // be read yet counts as "not catching" and is tried again.
            QFile status(QStringLiteral("/proc/%1/status").arg(pagora.processId()));
            if (!status.open(QIODevice::ReadOnly)) return false;
            // SigCgt is a hexadecimal mask in which signal n has bit n - 1. SIGINT is 2, so its
            // bit is bit 1: a mask ending in 2 shifted right by one leaves 1, meaning that the
            // handler is installed.
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("SigCgt:"))
                    return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGINT - 1)) & 1) != 0;
            return false;
        };
        // A signal sent before the handler is in place would kill the program by default and say
        // nothing about its cleaning up, so this polls for up to 20 seconds first. On failure the
        // macro returns from the lambda only.
        QTRY_VERIFY_WITH_TIMEOUT(catching(), 20000);
        ::kill(pagora.processId(), SIGINT);
    };
    for (const QStringList& arguments :
         {QStringList{"encrypt", "a.pdf", "-o", "out.pdf"},  // waiting for its password
          QStringList{"merge", "-o", "out.pdf", "big.pdf", "big.pdf", "big.pdf", "big.pdf"}}) {
        QProcess pagora;
        pagora.setWorkingDirectory(_work->path());
        pagora.start(QStringLiteral(PAGORA_BINARY), QStringList{QStringLiteral("tool")} + arguments);
        QVERIFY(pagora.waitForStarted(20000));
        interrupt(pagora);
        // A failed check inside the lambda does not end this function, so it is looked for here;
        // otherwise the test would go on to wait for a process that was never interrupted.
        if (QTest::currentTestFailed()) return;
        QVERIFY(pagora.waitForFinished(60000));
        // The program must end by itself after catching the signal, not be killed by it. 130 is
        // the shell's convention for that, 128 plus signal number 2.
        QCOMPARE(pagora.exitStatus(), QProcess::NormalExit);
        QCOMPARE(pagora.exitCode(), 130);
        // The complete listing, hidden files included: the five inputs from init() and big.pdf,
        // and nothing the interrupted run had begun.
        QCOMPARE(QDir(_work->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"a.pdf", "b.pdf", "big.pdf", "locked.pdf", "mark.png", "restricted.pdf"}));
    }
}

void TestToolCli::helpOnTheCommandLine() {
    const Run all = run({"--help"});
    // Help that was asked for is a success and goes to standard output, leaving the error stream
    // empty. Running without any tool, checked at the end, is a usage error instead.
    QCOMPARE(all.status, 0);
    QVERIFY(all.out.contains(QStringLiteral("watermark")) && all.errors.isEmpty());
    const Run one = run({"split", "--help"});
    QCOMPARE(one.status, 0);
    QVERIFY(one.out.contains(QStringLiteral("--outline")));
    QCOMPARE(run({}).status, 2);
}

void TestToolCli::errorsFollowTheLocale() {
    // The input does not exist, which gives a message whose wording differs by language while the
    // status stays 1.
    QStringList arguments{"pages", "{w}/none.pdf", "-o", "{w}/out.pdf", "--order", "1"};
    QProcessEnvironment english;
    // Empty values make run() remove these variables. Both outrank LANG for messages, so they must
    // be gone before LANG can decide.
    english.insert(QStringLiteral("LC_ALL"), QString());
    english.insert(QStringLiteral("LC_MESSAGES"), QString());
    english.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    const Run inEnglish = run(arguments, {}, english);
    QCOMPARE(inEnglish.status, 1);
    QVERIFY2(inEnglish.errors.contains(QStringLiteral("does not exist")), qPrintable(inEnglish.errors));
    // The locale's own order: LC_ALL before LANG.
    english.insert(QStringLiteral("LC_ALL"), QStringLiteral("zh_CN.UTF-8"));
    // LANG still asks for English here, so a Chinese message proves that LC_ALL takes precedence.
    const Run inChinese = run(arguments, {}, english);
    QCOMPARE(inChinese.status, 1);
    QVERIFY2(inChinese.errors.contains(QStringLiteral("文件不存在")), qPrintable(inChinese.errors));
}

// This main creates a QCoreApplication and not a GUI one, so the test itself also runs without a
// display. The moc file is included below because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_GUILESS_MAIN(TestToolCli)
#include "test_tool_cli.moc"
