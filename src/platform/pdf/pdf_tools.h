#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>

namespace pagora::pdf::tools {

// The PDF tools: merging, splitting, page editing, compressing, encrypting, decrypting and
// watermarking. Shared by the window's tool screens and `pagora tool …`.
//
// Thread: each tool blocks, with its own MuPDF context; call it off the UI thread. Tools may run
// at the same time.
// Files: inputs are only read. Every output is written to a temporary file beside its target and
// renamed into place, so a failed or cancelled job leaves no file (and no partial one). An output
// naming an input (also through a link) is refused before anything is read.
// Cancellation: `cancel` (may be null) is polled between pages and inside MuPDF's own loops; a
// cancelled job stops within 200 ms and reports ToolError::cancelled.
// Errors: reported as a ToolError with a message in words for the user (translated), never
// thrown. Passwords are never logged or put into a message.

enum class ToolError {
    none,
    damaged,           // an input that MuPDF cannot read as a PDF
    passwordRequired,  // an input that needs a password and got none
    wrongPassword,
    noSpace,
    notWritable,       // the target folder cannot be written
    pageOutOfRange,    // "第 40 页超出范围（共 12 页）"
    malformedRange,
    sameAsInput,
    invalidOptions,    // anything else the caller asked that cannot be done (two equal passwords…)
    cancelled,
    failed,            // anything else MuPDF reported
};

struct ToolResult {
    ToolError error = ToolError::none;
    QString message;         // for the user, when error != none (or a note: "已是最小，保留原文件")
    QStringList written;     // the files written, in order
    qint64 bytesBefore = 0;  // compress: the input's size
    qint64 bytesAfter = 0;   // compress: the output's size (0 when nothing was written)
    bool ok() const { return error == ToolError::none; }
};

// Pages done and pages in all; called on the tool's thread.
using Progress = std::function<void(int done, int total)>;

struct Input {
    QString path;
    QByteArray password;  // empty: none
    QString ranges;       // merge: the pages taken from this input ("" = all)
};

// Page ranges as users write them: "1,3,5-7"; "N-" runs to the last page; "-N" is the Nth page
// counted from the end ("-1" the last; "-3-" the last three). A reversed range ("3-1") names its
// pages in descending order. Items are kept in the order written, repeats included; spaces, empty
// items and Chinese commas are accepted.
// `groups`: one list of pages per comma-separated item ("1-3,4-6" gives two). Returns nothing
// and sets `error` (ToolError::malformedRange or ToolError::pageOutOfRange, with its message) when
// the text is not a range or names a page beyond `pageCount`.
struct RangeParse {
    QList<int> pages;          // every page named, in order (1-based)
    QList<QList<int>> groups;  // per item
    ToolError error = ToolError::none;
    QString message;
};
RangeParse parseRanges(const QString& text, int pageCount);

// All inputs, each with its range, one after the other. Each input's outline is kept under a
// top-level entry named after its file (without ".pdf").
ToolResult merge(const QList<Input>& inputs, const QString& target, const std::atomic<bool>* cancel = nullptr,
                 const Progress& progress = {});

enum class SplitMode {
    extract,  // the chosen pages (`ranges`) into one file: `target` is that file
    ranges,   // one file per comma item of `ranges`: `target` is a folder
    every,    // a file per `every` pages: `target` is a folder
    outline,  // a file per top-level outline entry, named after it: `target` is a folder (pages
              // before the first entry go into the first file)
};
struct SplitOptions {
    SplitMode mode = SplitMode::extract;
    QString ranges;
    int every = 1;
};
// Files in a folder are named "<input name>-<n>.pdf" (n from 1, zero-padded to the count's width),
// or after the outline entry (made safe for a file name, numbered when two are the same).
ToolResult split(const Input& input, const QString& target, const SplitOptions& options, const std::atomic<bool>* cancel = nullptr,
                 const Progress& progress = {});

// Page editing, with page numbers of the input. Applied in this order: `order` (pages left out
// are dropped; empty = keep the order), then `deletions`, then blank pages, then `rotations`
// (turn the named input pages wherever they ended up, by a multiple of 90 degrees, clockwise).
struct PageEdits {
    QList<int> order;
    QList<int> deletions;
    QList<std::pair<int, int>> rotations;  // input page, degrees
    QList<int> blankAfter;                 // a blank page of the same size after this input page
    QList<int> blankBefore;
};
ToolResult editPages(const Input& input, const QString& target, const PageEdits& edits, const std::atomic<bool>* cancel = nullptr,
                     const Progress& progress = {});

enum class CompressLevel {
    light,     // lossless: streams recompressed, unused objects and duplicates removed
    standard,  // and images above 150 dpi resampled to 150 dpi, stored as JPEG quality 75
    strong,    // 100 dpi, quality 60
};
// When the result is not smaller, no file is written: ok() with `message` saying so and
// bytesAfter == 0.
ToolResult compress(const Input& input, const QString& target, CompressLevel level, const std::atomic<bool>* cancel = nullptr,
                    const Progress& progress = {});

struct Permissions {
    bool print = true;
    bool copy = true;
    bool modify = true;
    bool annotate = true;
};
// AES-256. The two passwords must differ (ToolError::invalidOptions); an empty owner password is
// replaced by a random one.
ToolResult encrypt(const Input& input, const QString& target, const QByteArray& openPassword, const QByteArray& ownerPassword,
                   const Permissions& permissions, const std::atomic<bool>* cancel = nullptr, const Progress& progress = {});
// A copy without encryption or restrictions. `input.password` opens a locked file; lifting
// restrictions takes the owner password (ToolError::passwordRequired without one,
// ToolError::wrongPassword with another), unless the file restricts nothing.
ToolResult decrypt(const Input& input, const QString& target, const std::atomic<bool>* cancel = nullptr,
                   const Progress& progress = {});

struct Watermark {
    enum class Position { center, tile, topLeft, topRight, bottomLeft, bottomRight };
    QString text;        // a text mark (Chinese included), or
    QString imagePath;   // an image mark
    double size = 48;    // text: font size in points; image: its width in points
    quint32 color = 0xFF808080;  // ARGB; text only
    double opacity = 0.3;
    double angle = 45;   // degrees, counter-clockwise
    Position position = Position::center;
    QString pages;       // "" = every page
};
// Added as page content: visible in every reader; a text mark is selectable text.
ToolResult watermark(const Input& input, const QString& target, const Watermark& mark, const std::atomic<bool>* cancel = nullptr,
                     const Progress& progress = {});

// Conversion to other formats. Documents: Word (.docx), OpenDocument (.odt), Markdown and HTML,
// with headings found by font size, lists, paragraphs and pictures (Markdown and HTML keep the
// pictures as PNG in a folder beside the file, "<name>_images"); plain text. Pictures: one PNG
// or JPEG per page, the target naming the files with "%d" for the page number ("page-%d.png";
// without it, "-<n>" goes before the extension).
// PowerPoint (.pptx): a slide per page (16:9 or 4:3 by the first page's shape) holding the page
// as a picture, with the page's text in the slide's notes.
// Excel (.xlsx): a sheet per table found ("第N页-表M"), from ruling lines or from text set in
// columns; numbers stay numbers. Pages without a table give no sheet; when no page has one,
// nothing is written (ToolError::invalidOptions).
enum class ConvertFormat { docx, odt, text, markdown, html, png, jpeg, pptx, xlsx };
// The format a target's extension names, or nothing when it names none of them.
std::optional<ConvertFormat> convertFormatOf(const QString& target);
struct ConvertOptions {
    QString pages;  // "" = every page
    int dpi = 150;  // pictures only
};
ToolResult convert(const Input& input, const QString& target, ConvertFormat format, const ConvertOptions& options,
                   const std::atomic<bool>* cancel = nullptr, const Progress& progress = {});

// Images (PNG, JPEG, TIFF with all its pages, GIF, BMP, JPEG 2000, PNM) into one PDF, a page per
// picture, in the order given: at the image's own size (by the resolution it names), or fitted to
// A4 or Letter with a margin, turned to landscape for a wide image. A JPEG is embedded as it is.
// An image that cannot be read is an error naming it (ToolError::damaged).
enum class ImagePageSize { automatic, a4, letter };
ToolResult imagesToPdf(const QStringList& images, const QString& target, ImagePageSize size,
                       const std::atomic<bool>* cancel = nullptr, const Progress& progress = {});

// Recognising scanned pages with Tesseract ("chi_sim+eng": the languages' data files, from
// Debian's tesseract-ocr-* packages) and laying the text over each page, invisible and word by
// word, the page's own content left as it was. Pages that already hold text are left alone
// unless `force`; when every chosen page does, nothing is written (ok(), `message` saying so).
// Pages are recognised on every core. A language whose data is missing is
// ToolError::invalidOptions, the message naming the package to install.
struct OcrOptions {
    QString languages = QStringLiteral("chi_sim+eng");
    bool force = false;
    QString pages;  // "" = every page
};
ToolResult ocr(const Input& input, const QString& target, const OcrOptions& options, const std::atomic<bool>* cancel = nullptr,
               const Progress& progress = {});
// The languages whose data is installed ("chi_sim", "eng"…).
QStringList ocrLanguages();

}  // namespace pagora::pdf::tools
