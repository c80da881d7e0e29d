#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace pagora {

// What the command line asks for: `pagora [FILE…] [--page N]`, `--help`, `--version`, or
// `pagora --export-annotated BOOK.pdf OUT.pdf`, or `pagora tool NAME …` (see tool_command.h),
// or `pagora ask BOOK.pdf QUESTION …` (see ask_command.h).
struct LaunchRequest {
    QStringList files;        // absolute paths, in the order given
    std::optional<int> page;  // for the first file
    bool help = false;
    bool version = false;
    QString error;            // a usage error, for stderr
    // Write a copy of this book with its notes as PDF annotations to `exportTarget`, and quit.
    QString exportSource;
    QString exportTarget;
    // Write this book's notes as Markdown to `notesTarget`, and quit.
    QString notesSource;
    QString notesTarget;
    // Bring this book's own PDF annotations into its notes, and quit.
    QString importSource;
    // The program reports when the first page is on screen (milliseconds since it started) and
    // quits: for measurements.
    bool traceFirstPage = false;
    // Run one of the PDF tools with the arguments after "tool", and quit.
    bool tool = false;
    QStringList toolArguments;
    // Answer a question from a book with the arguments after "ask", and quit.
    bool ask = false;
    QStringList askArguments;
};

// `arguments` includes the program name, as QCoreApplication::arguments() gives it.
LaunchRequest parseArguments(const QStringList& arguments);
QString helpText();
// The command line's language: English when the locale's variables ask for it, Chinese otherwise.
bool englishFromEnvironment();
QString versionText();

// The request as one line of JSON, and back (for handing it to a running instance).
QByteArray encodeRequest(const LaunchRequest& request);
std::optional<LaunchRequest> decodeRequest(const QByteArray& line);

}  // namespace pagora

Q_DECLARE_METATYPE(pagora::LaunchRequest)
