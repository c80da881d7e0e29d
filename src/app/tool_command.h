#pragma once

#include "platform/pdf/pdf_tools.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace pagora {

// `pagora tool NAME …`: the PDF tools on the command line, without a window.
struct ToolCommand {
    enum class Tool { none, merge, split, extract, pages, compress, encrypt, decrypt, watermark, convert, images, ocr };
    Tool tool = Tool::none;
    bool help = false;  // print the usage of `tool` (of every tool for Tool::none) and exit
    QString error;      // a usage error, in the interface language

    QList<pdf::tools::Input> inputs;  // merge: each input with its pages; the other tools: one
    QString output;                   // the file written, or the folder split writes into
    pdf::tools::SplitOptions split;   // split and extract
    // pages: page numbers of the input as written; they become PageEdits once its page count is
    // known ("-1" is its last page).
    QString order;
    QString deletions;
    QString blankAfter;
    QList<std::pair<QString, int>> rotations;  // pages, degrees clockwise: 0, 90, 180 or 270
    pdf::tools::CompressLevel level = pdf::tools::CompressLevel::standard;
    pdf::tools::Permissions permissions;
    pdf::tools::Watermark watermark;
    pdf::tools::ConvertFormat format = pdf::tools::ConvertFormat::docx;  // convert: from the output's extension
    pdf::tools::ConvertOptions convert;
    QStringList images;  // images: the pictures, in order
    pdf::tools::ImagePageSize pageSize = pdf::tools::ImagePageSize::automatic;
    pdf::tools::OcrOptions ocr;
};

// The arguments after "tool". Reads no file; relative paths are taken from the current folder.
ToolCommand parseToolCommand(const QStringList& arguments);

// How to call `tool`, or the list of tools for Tool::none, in the interface language.
QString toolUsage(ToolCommand::Tool tool);

// Whether `text` is written as page ranges are ("1,3,5-7", "5-", "-2"), whatever the page count.
bool looksLikeRanges(const QString& text);

// The page edits of a `pages` command for an input of `pageCount` pages; nothing, with the
// reason in `error`, when one names a page the input does not have.
std::optional<pdf::tools::PageEdits> pageEdits(const ToolCommand& command, int pageCount, QString* error);

// Runs `pagora tool …` given the arguments after "tool": the usage, or the tool with its
// passwords read from standard input, errors on standard error in the interface language (English
// when the locale's language is). Returns the exit status: 0 when every output was written, 1
// when the tool failed or wrote nothing, 2 for a usage error, 130 when interrupted.
// Needs a Q(Gui)Application.
int runToolCommand(const QStringList& arguments);

}  // namespace pagora
