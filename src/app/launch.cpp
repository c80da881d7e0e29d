/*
 * Turns a command line into a launch request, and a request into a line of JSON and back. Parsing
 * settles on one mode, tried in a fixed order: tool, ask, import, notes export, annotated export,
 * and last opening files. Bad arguments do not throw but fill the request's error text, so a
 * caller has to look at that before using the other fields. The JSON line carries only the files
 * and the page, so the other modes do not survive the trip.
 */
#include "app/launch.h"

#include "ui/export/open_link.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace pagora {

namespace {

// The parser and its options in one place, so the help text lists the same options that parsing
// accepts. Help and version are ordinary options here, which leaves acting on them to the caller.
struct Options {
    QCommandLineParser parser;
    QCommandLineOption page{QStringLiteral("page"), QStringLiteral("Open the first file at page N."), QStringLiteral("N")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Show the version and exit.")};
    QCommandLineOption exportAnnotated{
        QStringLiteral("export-annotated"),
        QStringLiteral("Write a copy of BOOK with its annotations as standard PDF annotations to the file given after it, then exit."),
        QStringLiteral("BOOK")};
    QCommandLineOption exportNotes{
        QStringLiteral("export-notes"),
        QStringLiteral("Write BOOK's annotations as Markdown to the file given after it, then exit."),
        QStringLiteral("BOOK")};
    QCommandLineOption importAnnotations{
        QStringLiteral("import-annotations"),
        QStringLiteral("Bring the standard annotations in BOOK (highlights, ink, shapes, notes, ...) into its Pagora notes, then exit."),
        QStringLiteral("BOOK")};
    QCommandLineOption trace{QStringLiteral("trace-first-page"),
                             QStringLiteral("Print the milliseconds from start to the first page on screen, then quit.")};

    Options() {
        parser.setApplicationDescription(
            QStringLiteral("Pagora: a PDF reader and annotator.\n`pagora tool --help` lists the PDF tools for the command line;\n`pagora ask --help` tells how to ask a book a question."));
        parser.addOptions({page, help, version, exportAnnotated, exportNotes, importAnnotations, trace});
        parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("PDF files to open."), QStringLiteral("[FILE…]"));
    }
};

}  // namespace

// Expects the program's name as the first argument. Fields set before an error is found keep their
// values.
LaunchRequest parseArguments(const QStringList& arguments) {
    LaunchRequest request;
    // The tools take their own options, which the reader's parser does not know.
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("tool")) {
        request.tool = true;
        // Drops the program's name and the word "tool": pagora, tool, x leaves just x.
        request.toolArguments = arguments.mid(2);
        return request;
    }
    // Only the first word counts, so `pagora ./ask` still opens a file called ask.
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("ask")) {
        request.ask = true;
        request.askArguments = arguments.mid(2);
        return request;
    }
    Options options;
    // parse() reports an unknown option or a missing value by returning false, where process()
    // would print the error and exit.
    if (!options.parser.parse(arguments)) {
        request.error = options.parser.errorText();
        return request;
    }
    // Parsing goes on after these flags, so a request can hold both help and an error.
    request.help = options.parser.isSet(options.help);
    request.version = options.parser.isSet(options.version);
    request.traceFirstPage = options.parser.isSet(options.trace);
    if (options.parser.isSet(options.page)) {
        bool ok = false;
        const int page = options.parser.value(options.page).toInt(&ok);
        // Refuses "0", "-2", "abc" and numbers too large for an int.
        if (!ok || page < 1) {
            request.error = QStringLiteral("--page takes a page number from 1 up");
            return request;
        }
        request.page = page;
    }
    // Each mode rules out only those tested after it: import checks for both exports, notes export
    // checks for the annotated one, and the last needs neither check.
    if (options.parser.isSet(options.importAnnotations)) {
        if (!options.parser.positionalArguments().isEmpty() || request.page || options.parser.isSet(options.exportNotes) ||
            options.parser.isSet(options.exportAnnotated)) {
            request.error = QStringLiteral("--import-annotations takes one book: BOOK.pdf");
            return request;
        }
        // A relative path is resolved against the current directory, and cleanPath folds its dots:
        // /books/x/../a.pdf becomes /books/a.pdf.
        request.importSource = QDir::cleanPath(QFileInfo(options.parser.value(options.importAnnotations)).absoluteFilePath());
        return request;
    }
    if (options.parser.isSet(options.exportNotes)) {
        // The book is the option's own value, so the output file is the single positional argument
        // left.
        const QStringList rest = options.parser.positionalArguments();
        if (rest.size() != 1 || request.page || options.parser.isSet(options.exportAnnotated)) {
            request.error = QStringLiteral("--export-notes takes a book and the file to write: BOOK.pdf OUT.md");
            return request;
        }
        request.notesSource = QDir::cleanPath(QFileInfo(options.parser.value(options.exportNotes)).absoluteFilePath());
        request.notesTarget = QDir::cleanPath(QFileInfo(rest.first()).absoluteFilePath());
        return request;
    }
    if (options.parser.isSet(options.exportAnnotated)) {
        const QStringList rest = options.parser.positionalArguments();
        if (rest.size() != 1 || request.page) {
            request.error = QStringLiteral("--export-annotated takes a book and the file to write: BOOK.pdf OUT.pdf");
            return request;
        }
        request.exportSource = QDir::cleanPath(QFileInfo(options.parser.value(options.exportAnnotated)).absoluteFilePath());
        request.exportTarget = QDir::cleanPath(QFileInfo(rest.first()).absoluteFilePath());
        return request;
    }
    for (const QString& file : options.parser.positionalArguments()) {
        // A desktop passes files as addresses too, and a notes program pagora://open links.
        const QUrl url(file);
        if (url.scheme() == QLatin1String("pagora")) {
            const std::optional<std::pair<QString, int>> opened = parseOpenLink(url);
            // A relative path in a link is refused, as it would otherwise depend on the directory
            // the program was started in.
            if (!opened || !QFileInfo(opened->first).isAbsolute()) {
                request.error = QStringLiteral("not a Pagora address: %1").arg(file);
                return request;
            }
            request.files << QDir::cleanPath(opened->first);
            // The page applies to the first file only. A link in first place replaces the value of
            // --page, and the page of a later link is dropped.
            if (request.files.size() == 1) request.page = opened->second;
            continue;
        }
        request.files << QDir::cleanPath(QFileInfo(url.isLocalFile() ? url.toLocalFile() : file).absoluteFilePath());
    }
    if (request.page && request.files.isEmpty()) request.error = QStringLiteral("--page needs a file to open");
    return request;
}

// The first variable that is not empty decides alone: LC_ALL=zh_CN with LANG=en_US gives false.
bool englishFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty()) return value.startsWith("en");
    }
    return false;
}

QString helpText() {
    Options options;
    // Without an application object the parser does not know the program's name.
    // The program's own name, whatever binary (a test) asks.
    QString text = options.parser.helpText();
    // Without the multiline option '^' matches only at the very start, so just the opening usage
    // line is changed.
    static const QRegularExpression usage(QStringLiteral("^Usage: \\S+"));
    return text.replace(usage, QStringLiteral("Usage: pagora"));
}

QString versionText() { return QStringLiteral("Pagora %1\n").arg(QStringLiteral(PAGORA_VERSION)); }

// Compact JSON escapes line breaks inside file names, so the final newline is the only one and can
// mark the end of the request, as in {"files":["/books/a.pdf"],"page":3}.
QByteArray encodeRequest(const LaunchRequest& request) {
    QJsonObject object{{QStringLiteral("files"), QJsonArray::fromStringList(request.files)}};
    if (request.page) object.insert(QStringLiteral("page"), *request.page);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Gives nothing for text that is not a JSON object, a file that is not a string, or a page below
// 1. A missing "files" is accepted as an empty list.
std::optional<LaunchRequest> decodeRequest(const QByteArray& line) {
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed());
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    LaunchRequest request;
    for (const QJsonValue& file : object.value(QStringLiteral("files")).toArray()) {
        if (!file.isString()) return std::nullopt;
        // Paths are kept as sent; parseArguments has already made them absolute, since the
        // receiver may run in another directory.
        request.files << file.toString();
    }
    if (object.contains(QStringLiteral("page"))) {
        // A page that is no whole number, such as "3" in quotes or 2.5, falls back to 0 and is
        // refused by the next check.
        const int page = object.value(QStringLiteral("page")).toInt(0);
        if (page < 1) return std::nullopt;
        request.page = page;
    }
    return request;
}

}  // namespace pagora
