// The PDF tools as `pagora tool …` runs them, against the programs people use for the same jobs,
// in the same run: qpdf for merging, splitting and encrypting the pgf manual (1,321 pages),
// MuPDF's own command for its first 100 pages to Word, and Ghostscript's "ebook" setting for
// compressing a document of 20 photos at 300 dpi, and OCRmyPDF for recognising scanned pages.
// Each side is a separate process, timed from start to exit; every figure is a median of several
// runs (one for OCR). Prints "ratio NAME VALUE" (ours divided by the other program's) and
// "figure NAME VALUE UNIT".

#include "bench_support.h"
#include "support/character_error_rate.h"
#include "support/pdf_builder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace pagora::bench;
using pagora::test::characterErrorRate;
using pagora::test::PdfBuilder;

namespace {

// Runs a program to its end; the milliseconds it took, or a negative number when it failed.
double timedRun(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    // What either side says is not measured (MuPDF's own command reports on every page it writes).
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted()) return -1;
    if (!input.isEmpty()) process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed (exit %d)\n", qPrintable(QFileInfo(program).fileName()), process.exitCode());
        return -1;
    }
    return ms;
}

// The median of `runs` runs of each side, taking turns; nothing when either side fails.
struct Pair {
    double ours = -1;
    double theirs = -1;
};
Pair compare(int runs, const std::function<double()>& ours, const std::function<double()>& theirs) {
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        const double x = ours();
        const double y = theirs();
        if (x < 0 || y < 0) return {};
        a.push_back(x);
        b.push_back(y);
    }
    return {median(a), median(b)};
}

void report(const char* name, const Pair& pair) {
    if (pair.ours < 0 || pair.theirs < 0) {
        std::fprintf(stderr, "%s: not measured\n", name);
        return;
    }
    std::printf("ratio %s %.3f\n", name, pair.ours / pair.theirs);
    std::fprintf(stderr, "  %s: %.0f ms against %.0f ms\n", name, pair.ours, pair.theirs);
    std::fflush(stdout);
}

// One page of text, then 20 pages each with a 6 x 4 inch photo at 300 dpi (JPEG at quality 92, as
// cameras and scanners store them) and a caption. The photos are 1800 x 1200 pieces of a film scan
// of 6872 x 6872 pixels from the TeX Live documentation: sky, buildings, trees and grass.
QByteArray photoBook(const QImage& scan) {
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int root = pdf.reserve();
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    QByteArray kids;
    auto addPage = [&](const QByteArray& resources, const QByteArray& content) {
        kids += PdfBuilder::ref(pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(root) +
                                        " /MediaBox [0 0 612 792] /Resources " + resources +
                                        " /Contents " + PdfBuilder::ref(pdf.add(PdfBuilder::stream(content))) + " >>")) +
                " ";
    };
    const QByteArray fonts = "<< /F1 " + PdfBuilder::ref(font) + " >>";
    QByteArray words = "BT /F1 11 Tf 72 720 Td 14 TL ";
    for (int line = 0; line < 40; ++line)
        words += "(Line " + QByteArray::number(line + 1) + " of the text page, which compressing must leave as it is.) ' ";
    addPage("<< /Font " + fonts + " >>", words + "ET");
    for (int i = 0; i < 20; ++i) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        const int column = i % 4, row = i / 4;
        scan.copy((scan.width() - 1800) * column / 3, (scan.height() - 1200) * row / 4, 1800, 1200)
            .save(&buffer, "JPEG", 92);
        const int image = pdf.add("<< /Type /XObject /Subtype /Image /Width 1800 /Height 1200 /ColorSpace /DeviceRGB "
                                  "/BitsPerComponent 8 /Filter /DCTDecode /Length " +
                                  QByteArray::number(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream");
        addPage("<< /Font " + fonts + " /XObject << /Im1 " + PdfBuilder::ref(image) + " >> >>",
                "q 432 0 0 288 90 400 cm /Im1 Do Q BT /F1 11 Tf 90 380 Td (Photo " + QByteArray::number(i + 1) +
                    ") Tj ET");
    }
    pdf.set(root, "<< /Type /Pages /Kids [" + kids + "] /Count 21 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " >>");
    return pdf.build(catalog);
}

// The text of a document's first page, as MuPDF's own command reads it (empty when it cannot).
QByteArray firstPageText(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-F"), QStringLiteral("txt"),
                                             QStringLiteral("-o"), QStringLiteral("-"), path, QStringLiteral("1")});
    process.waitForFinished(-1);
    return process.readAllStandardOutput();
}

// Pages of a document drawn in grey at 300 dpi by MuPDF's own command, each made into a page of
// an image-only PDF of the page's size: what a scanner gives, with a known text.
QByteArray scannedPages(const QString& document, const QString& pages, const QString& folder) {
    QProcess draw;
    draw.start(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-r"), QStringLiteral("300"),
                                          QStringLiteral("-c"), QStringLiteral("gray"), QStringLiteral("-o"),
                                          folder + QStringLiteral("/scan-%d.png"), document, pages});
    draw.waitForFinished(-1);
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int root = pdf.reserve();
    QByteArray kids;
    int count = 0;
    QDir dir(folder);
    QStringList files = dir.entryList({QStringLiteral("scan-*.png")}, QDir::Files);
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return QStringView(a).mid(5).toInt() < QStringView(b).mid(5).toInt();
    });
    for (const QString& file : files) {
        const QImage image = QImage(dir.filePath(file)).convertToFormat(QImage::Format_Grayscale8);
        QByteArray rows;
        for (int y = 0; y < image.height(); ++y)
            rows.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width());
        const QByteArray packed = qCompress(rows, 6).mid(4);
        const int picture = pdf.add("<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(image.width()) +
                                    " /Height " + QByteArray::number(image.height()) +
                                    " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length " +
                                    QByteArray::number(packed.size()) + " >>\nstream\n" + packed + "\nendstream");
        const QByteArray w = QByteArray::number(image.width() * 72.0 / 300, 'f', 2);
        const QByteArray h = QByteArray::number(image.height() * 72.0 / 300, 'f', 2);
        kids += PdfBuilder::ref(pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(root) + " /MediaBox [0 0 " + w + ' ' +
                                        h + "] /Resources << /XObject << /Scan " + PdfBuilder::ref(picture) +
                                        " >> >> /Contents " +
                                        PdfBuilder::ref(pdf.add(PdfBuilder::stream("q " + w + " 0 0 " + h + " 0 0 cm /Scan Do Q"))) +
                                        " >>")) +
                " ";
        ++count;
    }
    pdf.set(root, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " >>");
    return count ? pdf.build(catalog) : QByteArray();
}

// A document's text as MuPDF's own command reads it, pages one after the other, without any
// white space: reading order and line breaks are the layout's, the letters are what is compared.
QString letters(const QString& path, const QString& pages = {}) {
    QProcess process;
    QStringList arguments{QStringLiteral("draw"), QStringLiteral("-F"), QStringLiteral("txt"), QStringLiteral("-o"),
                          QStringLiteral("-"), path};
    if (!pages.isEmpty()) arguments << pages;
    process.start(QStringLiteral("mutool"), arguments);
    process.waitForFinished(-1);
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString pagora = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/pagora");
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    const QString manual = requireDocument(QStringLiteral("pgfmanual.pdf"));
    if (!QFileInfo(pagora).isExecutable() || qpdf.isEmpty() || gs.isEmpty() || manual.isEmpty()) {
        std::fprintf(stderr, "bench_pdf_tools needs the pagora program, qpdf and gs: run `make bench`\n");
        return 0;
    }
    QTemporaryDir dir;
    // PAGORA_BENCH_KEEP=1 keeps the files written, to look at them afterwards.
    if (qEnvironmentVariableIsSet("PAGORA_BENCH_KEEP")) {
        dir.setAutoRemove(false);
        std::fprintf(stderr, "files kept in %s\n", qPrintable(dir.path()));
    }
    useFoldersIn(dir.filePath(QStringLiteral("home")));
    auto path = [&](const QString& name) { return dir.filePath(name); };
    auto freshFolder = [&](const QString& name) {
        QDir(path(name)).removeRecursively();
        QDir().mkpath(path(name));
        return path(name);
    };
    // Arguments, if any, name the figures to measure ("merge", "split", "encrypt", "docx", "ocr",
    // "compress").
    const QStringList only = app.arguments().mid(1);
    auto wanted = [&](const char* name) { return only.isEmpty() || only.contains(QLatin1String(name)); };
    const QString tool = QStringLiteral("tool");
    const QString out = QStringLiteral("-o");

    if (wanted("merge"))
    report("merge_vs_qpdf",
           compare(
               3, [&] { return timedRun(pagora, {tool, QStringLiteral("merge"), out, path("m1.pdf"), manual, manual, manual}); },
               [&] {
                   return timedRun(qpdf, {QStringLiteral("--empty"), QStringLiteral("--pages"), manual, manual, manual,
                                          QStringLiteral("--"), path("m2.pdf")});
               }));

    if (wanted("split"))
    report("split_every_100_vs_qpdf",
           compare(
               3,
               [&] {
                   return timedRun(pagora, {tool, QStringLiteral("split"), manual, out, freshFolder("s1"),
                                            QStringLiteral("--every"), QStringLiteral("100")});
               },
               [&] {
                   return timedRun(qpdf, {QStringLiteral("--split-pages=100"), manual,
                                          freshFolder("s2") + QStringLiteral("/part.pdf")});
               }));

    const QByteArray passwords = "open-sesame\nowner-secret\n";
    if (wanted("encrypt"))
    report("encrypt_vs_qpdf",
           compare(
               5, [&] { return timedRun(pagora, {tool, QStringLiteral("encrypt"), manual, out, path("e1.pdf")}, passwords); },
               [&] {
                   return timedRun(qpdf, {QStringLiteral("--encrypt"), QStringLiteral("open-sesame"),
                                          QStringLiteral("owner-secret"), QStringLiteral("256"), QStringLiteral("--"),
                                          manual, path("e2.pdf")});
               }));

    const QString mutool = QStandardPaths::findExecutable(QStringLiteral("mutool"));
    if (wanted("docx") && !mutool.isEmpty())
    report("docx_vs_mutool",
           compare(
               5,
               [&] {
                   return timedRun(pagora, {tool, QStringLiteral("convert"), manual, out, path("d1.docx"),
                                            QStringLiteral("--pages"), QStringLiteral("1-100")});
               },
               [&] {
                   return timedRun(mutool, {QStringLiteral("convert"), QStringLiteral("-F"), QStringLiteral("docx"),
                                            QStringLiteral("-o"), path("d2.docx"), manual, QStringLiteral("1-100")});
               }));

    // Ten pages of the manual's prose, code and figures, scanned, then recognised in English.
    const QString ocrmypdf = QStandardPaths::findExecutable(QStringLiteral("ocrmypdf"));
    if (wanted("ocr") && !ocrmypdf.isEmpty() && !mutool.isEmpty()) {
        const QString scanned = path("scanned.pdf");
        const QString pages = QStringLiteral("101-110");
        pagora::test::writeFile(scanned, scannedPages(manual, pages, freshFolder("scan")));
        const Pair time = compare(
            1,
            [&] {
                return timedRun(pagora, {tool, QStringLiteral("ocr"), scanned, out, path("o1.pdf"), QStringLiteral("--lang"),
                                         QStringLiteral("eng")});
            },
            [&] { return timedRun(ocrmypdf, {QStringLiteral("-l"), QStringLiteral("eng"), scanned, path("o2.pdf")}); });
        report("ocr_time_vs_ocrmypdf", time);
        if (time.ours >= 0) {
            const QString truth = letters(manual, pages);
            std::printf("figure ocr_cer_percent %.2f %%\n", characterErrorRate(truth, letters(path("o1.pdf"))));
            std::printf("figure ocr_cer_percent_ocrmypdf %.2f %%\n", characterErrorRate(truth, letters(path("o2.pdf"))));
            std::fflush(stdout);
        }
    }
    // Three pages of prose of the Chinese LaTeX introduction, in simplified Chinese.
    const QString chinese = findDocument(QStringLiteral("lshort-zh-cn.pdf"));
    if (wanted("ocr") && !chinese.isEmpty() && !mutool.isEmpty()) {
        const QString scanned = path("scanned-zh.pdf");
        const QString pages = QStringLiteral("20-22");
        pagora::test::writeFile(scanned, scannedPages(chinese, pages, freshFolder("scan-zh")));
        if (timedRun(pagora, {tool, QStringLiteral("ocr"), scanned, out, path("o3.pdf"), QStringLiteral("--lang"),
                              QStringLiteral("chi_sim")}) >= 0) {
            std::printf("figure ocr_cer_percent_chinese %.2f %%\n",
                        characterErrorRate(letters(chinese, pages), letters(path("o3.pdf"))));
            std::fflush(stdout);
        }
    }

    if (!wanted("compress")) return 0;
    QImageReader::setAllocationLimit(512);  // the scan is 47 megapixels
    const QImage scan(requireDocument(QStringLiteral("koepi.jpg")));
    if (scan.width() < 1800 * 2 || scan.height() < 1200 * 2) return 0;
    const QString photos = path("photos.pdf");
    pagora::test::writeFile(photos, photoBook(scan));
    const Pair compressTime = compare(
        3,
        [&] {
            return timedRun(pagora, {tool, QStringLiteral("compress"), photos, out, path("c1.pdf"),
                                     QStringLiteral("--level"), QStringLiteral("standard")});
        },
        [&] {
            return timedRun(gs, {QStringLiteral("-q"), QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
                                 QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
                                 QStringLiteral("-dPDFSETTINGS=/ebook"), QStringLiteral("-sOutputFile=") + path("c2.pdf"),
                                 photos});
        });
    report("compress_time_vs_gs", compressTime);
    const qint64 input = QFileInfo(photos).size();
    const qint64 ours = QFileInfo(path("c1.pdf")).size();
    const qint64 theirs = QFileInfo(path("c2.pdf")).size();
    if (compressTime.ours >= 0 && ours > 0 && theirs > 0) {
        std::printf("ratio compress_size_vs_gs %.3f\n", static_cast<double>(ours) / static_cast<double>(theirs));
        std::fprintf(stderr, "  compress_size_vs_gs: %lld bytes against %lld (from %lld)\n", static_cast<long long>(ours),
                     static_cast<long long>(theirs), static_cast<long long>(input));
        if (firstPageText(path("c1.pdf")) != firstPageText(photos))
            std::fprintf(stderr, "  compress: the text page's text changed\n");
    }
    return 0;
}
