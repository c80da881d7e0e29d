/*
 * Runs the command-line tools that work on PDFs: it turns the arguments into a ToolCommand,
 * carries it out and returns an exit status. One table describes the tools, and the parser, the
 * usage text and the option checks all read it, while a switch per tool interprets the option
 * values. Parsing comes first and reports its failures in the command's error field, so nothing is
 * run for a malformed command line. The run then asks for passwords where they are needed, hands
 * the work to pdf::tools, and repeats it when a locked input has been given a password. One atomic
 * flag, set by the signal handler, is passed to the tools as their cancel flag and also decides
 * how a failed run is reported. Results go to standard output; errors, prompts and progress go to
 * standard error.
 */
#include "app/tool_command.h"

#include "app/launch.h"

#include "platform/pdf/pdf_document.h"
#include "platform/preferences/app_settings.h"
#include "ui/common/look.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <set>

#include <termios.h>
#include <unistd.h>

namespace pagora {

namespace {

using Tool = ToolCommand::Tool;
namespace tools = pdf::tools;

// A text marked for translation (in the table below), in the interface language.
QString shown(const char* text) {
    // The context string has to equal the one in the table's QT_TRANSLATE_NOOP marks, because Qt
    // looks a translation up by context and source text together. When no translation is found, Qt
    // returns the source text itself.
    return QCoreApplication::translate("pagora::pdf::tools", text);
}

// One row of the table. The pointers refer to string literals, which live as long as the program,
// so rows can be kept and pointed to freely.
struct ToolInfo {
    Tool tool;
    const char* name;
    // Printed as it stands, without going through shown(), and read as Latin-1, so it must stay
    // plain ASCII.
    const char* synopsis;  // command syntax: the same in every language
    const char* summary;
    // May be null, as it is for extract; toolUsage leaves the paragraph out then.
    const char* details;
    // The parser rejects a name that is in neither this list nor flags. A new option therefore
    // needs its name here and a reader in the tool's case in parseToolCommand; with the name alone
    // it would be accepted and have no effect.
    QList<const char*> options;  // long names; "o" is -o
    // A flag is given by its name alone: "--force" is right and "--force=yes" is a usage error.
    QList<const char*> flags;    // options without a value
};

// Built on the first call and kept for the rest of the run, which is what lets findTool return
// pointers into it. QT_TRANSLATE_NOOP only marks a text and leaves the source string in place, so
// the table does not depend on the language in use when it is built; shown() translates at the
// moment of printing. The order of the rows is the order in the general help.
const QList<ToolInfo>& toolTable() {
    static const QList<ToolInfo> table{
        {Tool::merge,
         "merge",
         "pagora tool merge -o OUT.pdf IN.pdf[:RANGES] ...",
         QT_TRANSLATE_NOOP("pagora::pdf::tools", "按顺序合并多个 PDF"),
         QT_TRANSLATE_NOOP("pagora::pdf::tools",
                           "文件名后加“:页码”只取这些页，例如 a.pdf:1-3。每个文件的目录放在以文件名命名的一项之下。"),
         {"o"},
         {}},
        {Tool::split,
         "split",
         "pagora tool split IN.pdf -o OUTDIR (--ranges \"1-3,4-6\" | --every N | --outline)",
         QT_TRANSLATE_NOOP("pagora::pdf::tools", "把一个 PDF 拆成多个文件"),
         QT_TRANSLATE_NOOP("pagora::pdf::tools",
                           "文件写入文件夹 OUTDIR。\n"
                           "  --ranges RANGES  逗号分隔的每一段成为一个文件\n"
                           "  --every N        每 N 页一个文件\n"
                           "  --outline        第一级目录的每一项一个文件，以目录项命名"),
         {"o", "ranges", "every"},
         {"outline"}},
        {Tool::extract,
         "extract",
         "pagora tool extract IN.pdf -o OUT.pdf --pages RANGES",
         QT_TRANSLATE_NOOP("pagora::pdf::tools", "把选定的页面提取为一个新文件"),
         nullptr,
         {"o", "pages"},
         {}},
        {Tool::pages,
         "pages",
         "pagora tool pages IN.pdf -o OUT.pdf [--order \"3,1,2,...\"] [--rotate \"RANGES:90,...\"] [--delete RANGES] "
         "[--blank-after N]",
         QT_TRANSLATE_NOOP("pagora::pdf::tools", "重排、旋转、删除页面，插入空白页"),
         QT_TRANSLATE_NOOP("pagora::pdf::tools",
                           "页码都指输入文件的页。\n"
                           "  --order RANGES          新的页面顺序，未列出的页被删除\n"
                           "  --rotate RANGES:角度,…  顺时针旋转 90 的倍数度，例如 1-3:90,5:180\n"
                           "  --delete RANGES         删除这些页\n"
                           "  --blank-after N         在第 N 页之后插入一张同样大小的空白页（可写多个：2,5）"),
         {"o", "order", "rotate", "delete", "blank-after"},
         {}},
        {Tool::compress,
         "compress",
         "pagora tool compress IN.pdf -o OUT.pdf [--level light|standard|strong]",
         QT_TRANSLATE_NOOP("pagora::pdf::tools", "压缩 PDF"),
         QT_TRANSLATE_NOOP("pagora::pdf::tools",
                           "  light     无损：重新压缩数据，去掉无用和重复的对象\n"
                           "  standard  （默认）另把图片降到 150 dpi\n"
                           "  strong    另把图片降到 100 dpi\n"
                           "结果不比原文件小时不写文件，退出状态为 1。"),
         {"o", "level"},
         {}},
        {Tool::encrypt,
         "encrypt",
         "pagora tool encrypt IN.pdf -o OUT.pdf [--allow print,copy,modify,annotate]",
         QT_TRANSLATE_NOOP("pagora::pdf::tools", "用密码加密 PDF（AES-256）"),
         QT_TRANSLATE_NOOP("pagora::pdf::tools",
                           "从标准输入依次读取打开密码和所有者密码，每行一个；在终端上会提示输入且不回显。\n"
                           "所有者密码为空时使用随机密码。\n"
                           "  --allow 权限  只允许这些操作（逗号分隔）：print、copy、modify、annotate；不写则全部允许"),
         {"o", "allow"},
         {}},
        {Tool::decrypt,
         "decrypt",
         "pagora tool decrypt IN.pdf -o OUT.pdf",
         QT_TRANSLATE_NOOP("pagora::pdf::tools", "去掉密码和限制"),
         QT_TRANSLATE_NOOP("pagora::pdf::tools", "需要密码时从标准输入读取一行；在终端上会提示输入且不回显。"),
         {"o"},
         {}},
        {Tool::watermark,
         "watermark",
         "pagora tool watermark IN.pdf -o OUT.pdf (--text TEXT | --image FILE) [--size PT] [--color \"#RRGGBB\"] "
         "[--opacity 0..1] [--angle DEG] [--position center|tile|top-left|top-right|bottom-left|bottom-right] "
         "[--pages RANGES]",
         QT_TRANSLATE_NOOP("pagora::pdf::tools", "添加文字或图片水印"),
         QT_TRANSLATE_NOOP("pagora::pdf::tools",
                           "  --size PT      文字的字号，或图片的宽度（磅，默认 48）\n"
                           "  --color        文字颜色（默认 #808080）\n"
                           "  --opacity      不透明度（默认 0.3）\n"
                           "  --angle DEG    逆时针旋转的角度（默认 45）\n"
                           "  --position     位置（默认 center；tile 铺满页面）\n"
                           "  --pages RANGES 只加在这些页上"),
         {"o", "text", "image", "size", "color", "opacity", "angle", "position", "pages"},
         {}},
        {Tool::convert,
         "convert",
         "pagora tool convert IN.pdf -o OUT.(docx|odt|pptx|xlsx|txt|md|html) [--pages RANGES]\n"
         "       pagora tool convert IN.pdf -o OUT-%d.(png|jpg) [--dpi N] [--pages RANGES]",
         QT_TRANSLATE_NOOP("pagora::pdf::tools", "把 PDF 转换为文档或图片"),
         QT_TRANSLATE_NOOP("pagora::pdf::tools",
                           "格式由输出文件的扩展名决定。\n"
                           "  docx、odt       Word 或 OpenDocument 文档\n"
                           "  pptx            PowerPoint 演示文稿：每页一张幻灯片，页面文字在备注中\n"
                           "  xlsx            Excel 表格：找到的每个表格一张工作表，数字仍是数字\n"
                           "  txt             纯文本\n"
                           "  md、html        按字号识别标题，含列表和段落；图片存入旁边的“<名称>_images”文件夹\n"
                           "  png、jpg        每页一张图片，文件名中的 %d 换成页码\n"
                           "  --dpi N         图片的分辨率（默认 150）\n"
                           "  --pages RANGES  只转换这些页"),
         {"o", "pages", "dpi"},
         {}},
        {Tool::images,
         "images",
         "pagora tool images -o OUT.pdf IMAGE... [--page-size auto|a4|letter]",
         QT_TRANSLATE_NOOP("pagora::pdf::tools", "把图片合成一个 PDF"),
         QT_TRANSLATE_NOOP("pagora::pdf::tools",
                           "每张图片一页，按给出的顺序；多页的 TIFF 每页一页。\n"
                           "  --page-size auto   页面与图片同样大小（默认）\n"
                           "  --page-size a4     放进 A4 页面，宽图横放\n"
                           "  --page-size letter 放进 Letter 页面"),
         {"o", "page-size"},
         {}},
        {Tool::ocr,
         "ocr",
         "pagora tool ocr IN.pdf -o OUT.pdf [--lang chi_sim+eng] [--force] [--pages RANGES]",
         QT_TRANSLATE_NOOP("pagora::pdf::tools", "识别扫描页面的文字，生成可搜索的 PDF"),
         QT_TRANSLATE_NOOP("pagora::pdf::tools",
                           "页面图像不变，文字以不可见的一层逐词放在其上。\n"
                           "  --lang 语言      Tesseract 的语言，用 + 连接（默认 chi_sim+eng）\n"
                           "  --force          已有文字的页面也识别（默认跳过）\n"
                           "  --pages RANGES   只识别这些页"),
         {"o", "lang", "pages"},
         {"force"}},
    };
    return table;
}

// The match is exact and case-sensitive: "merge" is found, "Merge" is not. Null means that there
// is no such tool.
const ToolInfo* findTool(const QString& name) {
    for (const ToolInfo& info : toolTable())
        if (name == QLatin1String(info.name)) return &info;
    return nullptr;
}

// Tool::none has no row, so it gives null, and toolUsage relies on that to choose the general list
// of tools.
const ToolInfo* findTool(Tool tool) {
    for (const ToolInfo& info : toolTable())
        if (info.tool == tool) return &info;
    return nullptr;
}

// Turns the key used in the parser's value map back into what a user types, for error messages:
// "o" becomes "-o" and "pages" becomes "--pages".
QString optionName(const QString& name) {
    return name == QLatin1String("o") ? QStringLiteral("-o") : QStringLiteral("--") + name;
}

// Resolves a path against the current folder and tidies it as text, without following symbolic
// links. From /home/u, "../x//a.pdf" becomes "/home/x/a.pdf".
QString absolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A merge input: "a.pdf:1-3" takes pages; a name that merely holds a ':' is a name.
tools::Input mergeInput(const QString& argument) {
    tools::Input input;
    // The last colon counts, so "a:b.pdf:2-4" gives the path "a:b.pdf" and the ranges "2-4". In
    // "a:b.pdf" the part after the colon is not a list of pages, so the whole argument is the
    // name. A colon in first place would leave an empty path, hence the test for more than 0.
    const qsizetype colon = argument.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && looksLikeRanges(argument.mid(colon + 1))) {
        input.path = absolute(argument.left(colon));
        input.ranges = argument.mid(colon + 1).trimmed();
    } else {
        input.path = absolute(argument);
    }
    return input;
}

// "1-3:90,5:180" (pages written as ranges, each group ending in its degrees; "1,4:90" turns
// pages 1 and 4).
bool parseRotations(const QString& text, QList<std::pair<QString, int>>* rotations, QString* error) {
    // Page groups and rotations share the comma as separator, so pieces without a colon wait here
    // until one arrives that carries the degrees. For "1,4:90,5:180" the pieces are "1", "4:90"
    // and "5:180": "1" waits, "4:90" completes "1,4" with 90, and "5:180" stands alone. On failure
    // the list may already hold the groups before the bad one, so callers must look at the return
    // value.
    QStringList pending;
    static const QRegularExpression separator(QStringLiteral("[,，]"));
    for (const QString& piece : text.split(separator)) {
        const qsizetype colon = piece.lastIndexOf(QLatin1Char(':'));
        if (colon < 0) {
            pending << piece;
            continue;
        }
        pending << piece.left(colon);
        const QString pages = pending.join(QLatin1Char(','));
        pending.clear();
        bool ok = false;
        const int degrees = piece.mid(colon + 1).trimmed().toInt(&ok);
        if (!looksLikeRanges(pages) || !ok) {
            *error =
                QCoreApplication::translate("pagora::pdf::tools", "旋转的写法不对：%1（应如 1-3:90,5:180）").arg(text);
            return false;
        }
        if (degrees % 90 != 0) {
            *error = QCoreApplication::translate("pagora::pdf::tools", "旋转角度须为 90 的倍数：%1").arg(degrees);
            return false;
        }
        // Brings the angle into 0 to 359. The remainder of a negative number is negative in C++,
        // so 360 is added before the second remainder: -90 gives -90, then 270, and 450 gives 90,
        // then 450, then 90 again.
        rotations->append({pages.trimmed(), ((degrees % 360) + 360) % 360});
    }
    // Pages left waiting have no degrees, as the 3 in "1:90,3". Empty text ends here too, since
    // splitting it yields one empty piece that keeps waiting.
    if (!pending.isEmpty() || rotations->isEmpty()) {
        *error = QCoreApplication::translate("pagora::pdf::tools", "旋转的写法不对：%1（应如 1-3:90,5:180）").arg(text);
        return false;
    }
    return true;
}

// Reads a finite number. The value is written even when the result is false, so it means something
// only after true.
bool parseNumber(const QString& text, double* value) {
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(*value);
}

// Takes and returns the command by value so that a parse error fits in one return statement. What
// was parsed so far stays in it, above all the tool, and that lets runToolCommand print the usage
// of that tool instead of the general list.
ToolCommand usageError(ToolCommand command, const QString& error) {
    command.error = error;
    return command;
}

}  // namespace

// Tests the form of a page list and nothing more: single pages "4", spans "5-7", open spans "5-"
// and pages counted from the end "-1", separated by an ASCII or a full-width comma. Whether the
// pages exist depends on the document, so "0" and "9-2" pass here.
bool looksLikeRanges(const QString& text) {
    static const QRegularExpression item(QStringLiteral("^\\s*(\\d+|\\d+\\s*-\\s*\\d*|-\\s*\\d+)\\s*$"));
    static const QRegularExpression separator(QStringLiteral("[,，]"));
    if (text.trimmed().isEmpty()) return false;
    const QStringList items = text.split(separator);
    // The split keeps empty parts, and an empty part does not match the pattern, so "1,,3" and a
    // trailing comma as in "1," are refused.
    return std::all_of(items.begin(), items.end(), [](const QString& part) { return item.match(part).hasMatch(); });
}

// Goes from the tool's name to the options, the files, the output and finally the values that
// belong to the tool. The first problem found ends the parse with error set; a caller must test
// help first, then error, before it uses the other fields. The page lists are stored as text,
// because the page count is not known at this point.
ToolCommand parseToolCommand(const QStringList& arguments) {
    ToolCommand command;
    // Help wins over anything else written with it.
    for (const QString& argument : arguments) {
        // What follows "--" is a file name, so "merge -o x.pdf -- --help" names a file called
        // "--help" and does not ask for help.
        if (argument == QLatin1String("--")) break;
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) command.help = true;
    }
    if (arguments.isEmpty() || arguments.first().startsWith(QLatin1Char('-'))) {
        if (command.help) return command;
        return usageError(command, QCoreApplication::translate("pagora::pdf::tools", "请给出工具的名称"));
    }
    const ToolInfo* info = findTool(arguments.first());
    if (!info) {
        // Help asked for an unknown tool is still help: the tool stays none, and the general list
        // is shown instead of an error.
        if (command.help) return command;
        return usageError(command,
                          QCoreApplication::translate("pagora::pdf::tools", "没有这个工具：%1").arg(arguments.first()));
    }
    command.tool = info->tool;
    if (command.help) return command;

    // Options, written "--name value" or "--name=value", in any order among the files.
    QHash<QString, QString> values;
    QStringList files;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone "-" is taken as a file name, and absolute() later makes it a path in the current
        // folder; it does not stand for standard input. After "--" everything is a file, including
        // a second "--".
        if (optionsEnded || argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
            files << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString name = argument.startsWith(QLatin1String("--")) ? argument.mid(2) : argument.mid(1);
        std::optional<QString> inlineValue;
        // Only the long form can carry its value after "=", and the first "=" divides it:
        // "--text=a=b" has the value "a=b". In "-o=x.pdf" the name stays "o=x.pdf", which is
        // refused below as unknown. With "=" straight after the dashes there is no name to cut
        // off, so the text is left whole and refused as well.
        if (const qsizetype equals = name.indexOf(QLatin1Char('='));
            argument.startsWith(QLatin1String("--")) && equals > 0) {
            inlineValue = name.mid(equals + 1);
            name.truncate(equals);
        }
        // The long spelling is folded into "o" before the lookup and the duplicate test, so "-o
        // a.pdf --output b.pdf" counts as the same option given twice.
        if (name == QLatin1String("output") && argument.startsWith(QLatin1String("--"))) name = QStringLiteral("o");
        const bool shortOption = !argument.startsWith(QLatin1String("--"));
        if (shortOption && name != QLatin1String("o"))
            return usageError(command,
                              QCoreApplication::translate("pagora::pdf::tools", "未知的选项：%1").arg(argument));
        const auto matches = [&name](const char* known) { return name == QLatin1String(known); };
        // Looked up in the row of the chosen tool, so an option of another tool is unknown here:
        // "--dpi" works for convert and is refused for merge.
        const bool takesValue = std::any_of(info->options.begin(), info->options.end(), matches);
        const bool flag = std::any_of(info->flags.begin(), info->flags.end(), matches);
        if (!takesValue && !flag)
            return usageError(command,
                              QCoreApplication::translate("pagora::pdf::tools", "未知的选项：%1").arg(argument));
        if (values.contains(name))
            return usageError(
                command, QCoreApplication::translate("pagora::pdf::tools", "选项 %1 只能给一次").arg(optionName(name)));
        if (flag) {
            if (inlineValue)
                return usageError(
                    command, QCoreApplication::translate("pagora::pdf::tools", "选项 %1 不带值").arg(optionName(name)));
            values.insert(name, QString());
        } else if (inlineValue) {
            values.insert(name, *inlineValue);
        } else if (i + 1 < arguments.size()) {
            // The next argument is the value whatever it looks like. That makes "--angle -30" and
            // "--delete -1" work although their values start with a dash. The increment keeps the
            // loop from reading the value again as a file or an option.
            values.insert(name, arguments.at(++i));
        } else {
            return usageError(
                command, QCoreApplication::translate("pagora::pdf::tools", "选项 %1 需要一个值").arg(optionName(name)));
        }
    }

    // The files.
    if (files.isEmpty())
        return usageError(command, QCoreApplication::translate("pagora::pdf::tools", "请给出输入文件"));
    if (command.tool == Tool::merge) {
        // Merging is the one case where page ranges are split off the file name. Elsewhere
        // "a.pdf:1-3" is a plain name, and pages come from an option.
        for (const QString& file : std::as_const(files)) command.inputs << mergeInput(file);
    } else if (command.tool == Tool::images) {
        // Images go to a list of their own and inputs stays empty, so code that runs after parsing
        // must not call inputs.first() for this tool.
        for (const QString& file : std::as_const(files)) command.images << absolute(file);
    } else {
        if (files.size() > 1)
            return usageError(
                command,
                QCoreApplication::translate("pagora::pdf::tools", "只能有一个输入文件，多出：%1").arg(files.at(1)));
        // From here on the remaining tools have exactly one input, and runOnce and runTool rely on
        // that when they take inputs.first().
        command.inputs << tools::Input{absolute(files.first()), {}, {}};
    }
    // Every tool needs an output. The test for an empty value catches "--output=", where the
    // option is present but names nothing.
    if (!values.contains(QStringLiteral("o")) || values.value(QStringLiteral("o")).isEmpty())
        return usageError(command, command.tool == Tool::split
                                       ? QCoreApplication::translate("pagora::pdf::tools", "请用 -o 给出输出文件夹")
                                       : QCoreApplication::translate("pagora::pdf::tools", "请用 -o 给出输出文件"));
    command.output = absolute(values.value(QStringLiteral("o")));

    // Copies a page-list option into a field of the command. An absent option is a success and
    // leaves the field as it was. When the form is wrong it fills in command.error itself, so a
    // caller only has to return the command as it is.
    const auto ranges = [&values, &command](const char* name, QString* into) {
        const QString key = QLatin1String(name);
        if (!values.contains(key)) return true;
        const QString text = values.value(key).trimmed();
        if (!looksLikeRanges(text)) {
            command.error =
                QCoreApplication::translate("pagora::pdf::tools", "页码范围的写法不对：%1 %2（应如 1,3,5-7）")
                    .arg(optionName(key), values.value(key));
            return false;
        }
        *into = text;
        return true;
    };

    switch (command.tool) {
        case Tool::none:
        case Tool::merge:
        case Tool::decrypt:
            break;
        case Tool::split: {
            const int ways = int(values.contains(QStringLiteral("ranges"))) +
                             int(values.contains(QStringLiteral("every"))) +
                             int(values.contains(QStringLiteral("outline")));
            // Adding up the three presences catches both mistakes at once: 0 means no way was
            // chosen, and 2 or 3 means that several were.
            if (ways != 1)
                return usageError(command,
                                  QCoreApplication::translate("pagora::pdf::tools",
                                                              "请选择一种拆分方式：--ranges、--every 或 --outline"));
            if (values.contains(QStringLiteral("ranges"))) {
                command.split.mode = tools::SplitMode::ranges;
                if (!ranges("ranges", &command.split.ranges)) return command;
            } else if (values.contains(QStringLiteral("every"))) {
                command.split.mode = tools::SplitMode::every;
                bool ok = false;
                command.split.every = values.value(QStringLiteral("every")).trimmed().toInt(&ok);
                // toInt fails for text such as "2.5" and for numbers too large for an int, so ok
                // covers those, while the second test covers 0 and negative numbers.
                if (!ok || command.split.every < 1)
                    return usageError(command,
                                      QCoreApplication::translate("pagora::pdf::tools", "--every 需要一个正整数"));
            } else {
                command.split.mode = tools::SplitMode::outline;
            }
            break;
        }
        case Tool::extract:
            // Extracting is run as a kind of split: it fills the same split options, and runOnce
            // sends both tools to the same function. The mode set here is what tells them apart.
            command.split.mode = tools::SplitMode::extract;
            if (!values.contains(QStringLiteral("pages")))
                return usageError(command,
                                  QCoreApplication::translate("pagora::pdf::tools", "请用 --pages 给出要提取的页"));
            if (!ranges("pages", &command.split.ranges)) return command;
            break;
        case Tool::pages:
            // The short circuit stops at the first bad list, so the error reported is that of the
            // first one in this order and is not overwritten by a later one.
            if (!ranges("order", &command.order) || !ranges("delete", &command.deletions) ||
                !ranges("blank-after", &command.blankAfter))
                return command;
            if (values.contains(QStringLiteral("rotate")) &&
                !parseRotations(values.value(QStringLiteral("rotate")), &command.rotations, &command.error))
                return command;
            // Judged by the parsed fields and not by which options were present. Without this test
            // a bare "pages IN.pdf -o OUT.pdf" would go on to run with no edit to make.
            if (command.order.isEmpty() && command.deletions.isEmpty() && command.blankAfter.isEmpty() &&
                command.rotations.isEmpty())
                return usageError(command, QCoreApplication::translate(
                                               "pagora::pdf::tools",
                                               "没有要做的修改：请给出 --order、--rotate、--delete 或 --blank-after"));
            break;
        case Tool::compress:
            if (values.contains(QStringLiteral("level"))) {
                const QString level = values.value(QStringLiteral("level"));
                if (level == QLatin1String("light"))
                    command.level = tools::CompressLevel::light;
                else if (level == QLatin1String("standard"))
                    command.level = tools::CompressLevel::standard;
                else if (level == QLatin1String("strong"))
                    command.level = tools::CompressLevel::strong;
                else
                    return usageError(command, QCoreApplication::translate("pagora::pdf::tools",
                                                                           "压缩级别须为 light、standard 或 strong：%1")
                                                   .arg(level));
            }
            break;
        case Tool::encrypt:
            if (values.contains(QStringLiteral("allow"))) {
                // Giving --allow at all starts from nothing allowed, and each word then switches
                // one permission on: "print,copy" leaves modify and annotate off. Since empty
                // parts are skipped, an empty value allows none of the four. Without the option
                // the defaults of the command stay.
                command.permissions = {false, false, false, false};
                static const QRegularExpression separator(QStringLiteral("[,，]"));
                for (const QString& word : values.value(QStringLiteral("allow")).split(separator, Qt::SkipEmptyParts)) {
                    const QString permission = word.trimmed();
                    if (permission == QLatin1String("print"))
                        command.permissions.print = true;
                    else if (permission == QLatin1String("copy"))
                        command.permissions.copy = true;
                    else if (permission == QLatin1String("modify"))
                        command.permissions.modify = true;
                    else if (permission == QLatin1String("annotate"))
                        command.permissions.annotate = true;
                    else
                        return usageError(
                            command, QCoreApplication::translate(
                                         "pagora::pdf::tools", "没有这种权限：%1（可用 print、copy、modify、annotate）")
                                         .arg(permission));
                }
            }
            break;
        case Tool::watermark: {
            tools::Watermark& mark = command.watermark;
            const bool text = values.contains(QStringLiteral("text"));
            // The two sides are equal when both options are given or when neither is, so this one
            // comparison refuses both cases.
            if (text == values.contains(QStringLiteral("image")))
                return usageError(command,
                                  QCoreApplication::translate("pagora::pdf::tools", "请给出 --text 或 --image 之一"));
            if (text) {
                mark.text = values.value(QStringLiteral("text"));
                // Only the test trims the text; the mark keeps its leading and trailing spaces.
                if (mark.text.trimmed().isEmpty())
                    return usageError(command, QCoreApplication::translate("pagora::pdf::tools", "水印文字不能为空"));
            } else {
                if (values.value(QStringLiteral("image")).isEmpty())
                    return usageError(command, QCoreApplication::translate("pagora::pdf::tools", "请给出水印图片"));
                mark.imagePath = absolute(values.value(QStringLiteral("image")));
            }
            // The number is written straight into the mark, so a rejected size may remain in the
            // field. That does no harm to the flow, as a command with its error set is not run.
            if (values.contains(QStringLiteral("size")) &&
                (!parseNumber(values.value(QStringLiteral("size")), &mark.size) || mark.size <= 0))
                return usageError(command, QCoreApplication::translate("pagora::pdf::tools", "--size 须为正数：%1")
                                               .arg(values.value(QStringLiteral("size"))));
            if (values.contains(QStringLiteral("color"))) {
                static const QRegularExpression hex(QStringLiteral("^#([0-9A-Fa-f]{6})$"));
                const QRegularExpressionMatch match = hex.match(values.value(QStringLiteral("color")).trimmed());
                if (!match.hasMatch())
                    return usageError(command,
                                      QCoreApplication::translate("pagora::pdf::tools", "颜色须写作 #RRGGBB：%1")
                                          .arg(values.value(QStringLiteral("color"))));
                // Puts a fully opaque alpha byte above the six hex digits, giving AARRGGBB:
                // "#808080" becomes 0xFF808080. The pattern has already ensured that there are
                // exactly six hex digits, so the conversion needs no check of its own. How
                // transparent the mark is comes separately from --opacity.
                mark.color = 0xFF000000u | match.captured(1).toUInt(nullptr, 16);
            }
            if (values.contains(QStringLiteral("opacity")) &&
                (!parseNumber(values.value(QStringLiteral("opacity")), &mark.opacity) || mark.opacity < 0 ||
                 mark.opacity > 1))
                return usageError(command,
                                  QCoreApplication::translate("pagora::pdf::tools", "--opacity 须在 0 到 1 之间：%1")
                                      .arg(values.value(QStringLiteral("opacity"))));
            if (values.contains(QStringLiteral("angle")) &&
                !parseNumber(values.value(QStringLiteral("angle")), &mark.angle))
                return usageError(command, QCoreApplication::translate("pagora::pdf::tools", "--angle 须为角度数：%1")
                                               .arg(values.value(QStringLiteral("angle"))));
            if (values.contains(QStringLiteral("position"))) {
                // The keys are the words the user types, so a new position has to be added here,
                // in the error message below and in the tool's synopsis.
                static const QHash<QString, tools::Watermark::Position> positions{
                    {QStringLiteral("center"), tools::Watermark::Position::center},
                    {QStringLiteral("tile"), tools::Watermark::Position::tile},
                    {QStringLiteral("top-left"), tools::Watermark::Position::topLeft},
                    {QStringLiteral("top-right"), tools::Watermark::Position::topRight},
                    {QStringLiteral("bottom-left"), tools::Watermark::Position::bottomLeft},
                    {QStringLiteral("bottom-right"), tools::Watermark::Position::bottomRight},
                };
                const QString position = values.value(QStringLiteral("position"));
                if (!positions.contains(position))
                    return usageError(command,
                                      QCoreApplication::translate(
                                          "pagora::pdf::tools",
                                          "位置须为 center、tile、top-left、top-right、bottom-left 或 bottom-right：%1")
                                          .arg(position));
                mark.position = positions.value(position);
            }
            if (!ranges("pages", &mark.pages)) return command;
            break;
        }
        case Tool::convert: {
            // The format follows from the output name, so there is no option for it. It is settled
            // before the run, and an unsupported name is a usage error with status 2 rather than a
            // failed run with status 1.
            const std::optional<tools::ConvertFormat> format = tools::convertFormatOf(command.output);
            if (!format)
                return usageError(command, QCoreApplication::translate(
                                               "pagora::pdf::tools",
                                               "不支持的输出格式：%1（可用 docx、odt、pptx、xlsx、txt、md、html、png、jpg）")
                                               .arg(QFileInfo(command.output).fileName()));
            command.format = *format;
            if (values.contains(QStringLiteral("dpi"))) {
                bool ok = false;
                command.convert.dpi = values.value(QStringLiteral("dpi")).trimmed().toInt(&ok);
                if (!ok || command.convert.dpi < 10 || command.convert.dpi > 1200)
                    return usageError(command, QCoreApplication::translate("pagora::pdf::tools",
                                                                           "--dpi 须为 10 到 1200 之间的整数：%1")
                                                   .arg(values.value(QStringLiteral("dpi"))));
            }
            if (!ranges("pages", &command.convert.pages)) return command;
            break;
        }
        case Tool::ocr:
            if (values.contains(QStringLiteral("lang"))) {
                // One or more names of letters and underscores joined by "+": "eng" and
                // "chi_sim+eng" pass, while "+eng", "eng+" and names with digits, hyphens or
                // slashes are refused.
                static const QRegularExpression languages(QStringLiteral("^[A-Za-z_]+(\\+[A-Za-z_]+)*$"));
                const QString lang = values.value(QStringLiteral("lang")).trimmed();
                if (!languages.match(lang).hasMatch())
                    return usageError(command, QCoreApplication::translate("pagora::pdf::tools",
                                                                           "语言须写作 chi_sim+eng 这样：%1")
                                                   .arg(lang));
                command.ocr.languages = lang;
            }
            command.ocr.force = values.contains(QStringLiteral("force"));
            if (!ranges("pages", &command.ocr.pages)) return command;
            break;
        case Tool::images:
            if (values.contains(QStringLiteral("page-size"))) {
                const QString size = values.value(QStringLiteral("page-size"));
                if (size == QLatin1String("auto"))
                    command.pageSize = tools::ImagePageSize::automatic;
                else if (size == QLatin1String("a4"))
                    command.pageSize = tools::ImagePageSize::a4;
                else if (size == QLatin1String("letter"))
                    command.pageSize = tools::ImagePageSize::letter;
                else
                    return usageError(command, QCoreApplication::translate("pagora::pdf::tools",
                                                                           "页面大小须为 auto、a4 或 letter：%1")
                                                   .arg(size));
            }
            break;
    }
    return command;
}

// Gives the usage of one tool, or the list of all tools for Tool::none. Both end with the same
// notes on page ranges and exit statuses. The caller chooses the stream: standard output when help
// was asked for, standard error after a mistake.
QString toolUsage(Tool tool) {
    QString text;
    const ToolInfo* info = findTool(tool);
    if (!info) {
        text = QCoreApplication::translate("pagora::pdf::tools", "用法：%1").arg(QStringLiteral("pagora tool NAME …")) +
               QLatin1Char('\n') + QLatin1Char('\n');
        for (const ToolInfo& each : toolTable())
            text +=
                QStringLiteral("  %1%2\n").arg(QString::fromLatin1(each.name).leftJustified(11), shown(each.summary));
        text += QLatin1Char('\n') +
                QCoreApplication::translate("pagora::pdf::tools", "“pagora tool NAME --help”说明一个工具的用法。") +
                QLatin1Char('\n');
    } else {
        text = QCoreApplication::translate("pagora::pdf::tools", "用法：%1").arg(QLatin1String(info->synopsis)) +
               QLatin1Char('\n') + shown(info->summary) + QLatin1Char('\n');
        if (info->details) text += shown(info->details) + QLatin1Char('\n');
    }
    text +=
        QCoreApplication::translate("pagora::pdf::tools", "页码范围写作 1,3,5-7；“5-”到最后一页，“-1”是最后一页。") +
        QLatin1Char('\n');
    text +=
        QCoreApplication::translate("pagora::pdf::tools", "退出状态：0 成功，1 失败或没有写入文件，2 用法错误，130 被中断。") + QLatin1Char('\n');
    return text;
}

// Turns the page lists of a pages command into page numbers, now that the page count is known. It
// returns nothing when a list does not fit the document, and error then holds the message of the
// first one that failed. All the lists are resolved against the same page count, that of the
// input, so deleting a page does not shift the numbers in the other options.
std::optional<tools::PageEdits> pageEdits(const ToolCommand& command, int pageCount, QString* error) {
    tools::PageEdits edits;
    const auto pages = [pageCount, error](const QString& text, QList<int>* into) {
        // An option that was not given is an empty text here and must be left alone: it means no
        // change, not a faulty list.
        if (text.isEmpty()) return true;
        const tools::RangeParse parsed = tools::parseRanges(text, pageCount);
        if (parsed.error != tools::ToolError::none) {
            *error = parsed.message;
            return false;
        }
        *into = parsed.pages;
        return true;
    };
    if (!pages(command.order, &edits.order) || !pages(command.deletions, &edits.deletions) ||
        !pages(command.blankAfter, &edits.blankAfter))
        return std::nullopt;
    for (const auto& [text, degrees] : command.rotations) {
        QList<int> turned;
        if (!pages(text, &turned)) return std::nullopt;
        // Spreads a group into one entry per page: a group that resolves to three pages with 90
        // degrees adds three entries of 90. Groups are added in the order they were written.
        for (const int page : std::as_const(turned)) edits.rotations.append({page, degrees});
    }
    return edits;
}

namespace {

// These numbers are what scripts see and are also listed in toolUsage, so the two must change
// together. 130 follows the shell convention of 128 plus the signal number, SIGINT being 2; it is
// used for an interruption by TERM or HUP as well.
enum ExitStatus { exitSucceeded = 0, exitFailed = 1, exitUsage = 2, exitInterrupted = 130 };

// Set by Ctrl-C (or a TERM): the running tool stops and removes what it was writing. A second
// one ends the program at once.
std::atomic<bool> toolInterrupted{false};

// Runs as a signal handler, so it may do very little: printing or allocating memory is not allowed
// here. The first signal sets the flag and returns to the program. exchange() gives back the old
// value, so a second signal finds true, restores the default action and raises the signal again,
// which ends the process. The flag is shared by the three signals, so Ctrl-C followed by a TERM
// counts as two.
void interruptTool(int signal) {
    if (toolInterrupted.exchange(true)) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

// Must be called before runTool, so that an interruption during the work reaches the tools through
// the flag instead of ending the process while a file is being written.
void catchInterrupts() {
    struct sigaction action {};
    action.sa_handler = interruptTool;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a password prompt waiting on the terminal returns
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

// Standard error is used so that messages do not mix with the file names and sizes that printOut
// writes for scripts to read.
void printError(const QString& message) {
    std::fputs(("pagora: " + message + '\n').toUtf8().constData(), stderr);
    std::fflush(stderr);
}

void printOut(const QString& text) {
    std::fputs((text + '\n').toUtf8().constData(), stdout);
}

// What the locale asks for, as the C library reads it: LC_ALL, then LC_MESSAGES, then LANG.
// One line of standard input. On a terminal, `prompt` goes to standard error and what is typed
// is not shown. Nothing when interrupted; an empty line at the end of the input.
std::optional<QByteArray> readPassword(const QString& prompt) {
    // Prompting and hiding the input make sense only on a terminal. With a pipe or a file the line
    // is simply read, so a script sees no prompt.
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fputs(prompt.toUtf8().constData(), stderr);
        std::fflush(stderr);
        if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios quiet = saved;
            // Turns off the echo of typed characters but still echoes the newline; without ECHONL
            // the next output would start on the prompt's own line. TCSAFLUSH also drops what was
            // typed before the prompt appeared.
            quiet.c_lflag &= ~tcflag_t(ECHO);
            quiet.c_lflag |= ECHONL;
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    QByteArray line;
    bool stopped = false;
    for (;;) {
        char byte = 0;
        // Reads one byte at a time on purpose. Encrypting calls this function twice for two lines
        // of the same input, and a buffered read could swallow the second line together with the
        // first when the input is a pipe.
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        // A signal can break off the read with EINTR. If it was not one that set the flag, the
        // read is simply tried again; if it was, the function stops and returns nothing. That
        // differs from an empty line, which is a valid answer.
        if (got < 0 && errno == EINTR && !toolInterrupted.load()) continue;
        if (got < 0 && errno == EINTR) stopped = true;
        // The end of the input finishes the line just as a newline does, so a last line without a
        // newline is still returned whole.
        if (got <= 0 || byte == '\n') break;
        line.append(byte);
    }
    if (terminal) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    if (stopped) {
        line.fill('\0');
        return std::nullopt;
    }
    // Removes the carriage return of a line that ends in CR LF, which would otherwise become part
    // of the password.
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

// Progress on a terminal, on one line that is cleared at the end.
class ProgressLine {
public:
    ProgressLine() : _shown(::isatty(STDERR_FILENO)) {}
    ~ProgressLine() {
        // The eight spaces cover the widest text, "100%". Nothing is printed if no percentage was
        // ever shown, as _percent then still has its starting value of -1.
        if (_percent >= 0) std::fputs("\r        \r", stderr);
    }
    tools::Progress callback() {
        if (!_shown) return {};
        return [this](int done, int total) {
            // The product is computed in 64 bits: 30,000,000 of 40,000,000 times 100 is
            // 3,000,000,000, which does not fit a 32-bit int. A total of 0 shows 0% instead of
            // dividing by zero.
            const int percent = total > 0 ? int(qint64(done) * 100 / total) : 0;
            // Tools may report far more often than the percentage changes, so equal values are
            // dropped and the terminal is written to only for a new one.
            if (percent == _percent) return;
            _percent = percent;
            std::fprintf(stderr, "\r%3d%%", percent);
            std::fflush(stderr);
        };
    }

private:
    bool _shown;
    // Starts at -1 so that the first report is printed even when it is 0%.
    int _percent = -1;
};

// The first input, among those without a password yet, that cannot be opened without one.
int lockedInput(const QList<tools::Input>& inputs) {
    pdf::OpenOptions options;
    options.workers = 1;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        if (!inputs.at(i).password.isEmpty()) continue;
        if (pdf::PdfDocument::openBlocking(inputs.at(i).path, {}, options).error == pdf::OpenError::passwordRequired)
            return int(i);
    }
    return -1;
}

QString passwordPrompt(const QString& path) {
    return QCoreApplication::translate("pagora::pdf::tools", "“%1”的密码：").arg(fileName(path));
}

// The page count of a `pages` input, asking for its password when it needs one.
std::optional<int> pageCountOf(tools::Input& input, ExitStatus* status) {
    pdf::OpenOptions options;
    options.workers = 1;
    bool asked = false;
    for (;;) {
        const pdf::PdfDocument::OpenResult opened = pdf::PdfDocument::openBlocking(input.path, input.password, options);
        if (opened.document) return opened.document->pageCount();
        // After one question the same error falls through to the message below, so a wrong
        // password ends the attempt instead of prompting for ever.
        if (opened.error == pdf::OpenError::passwordRequired && !asked) {
            asked = true;
            const std::optional<QByteArray> password = readPassword(passwordPrompt(input.path));
            if (!password) {
                *status = exitInterrupted;
                return std::nullopt;
            }
            input.password = *password;
            continue;
        }
        printError(QStringLiteral("%1: %2").arg(fileName(input.path), pdf::openErrorMessage(opened.error)));
        *status = exitFailed;
        return std::nullopt;
    }
}

// One attempt at the tool, with no prompting or printing of its own, so runTool can call it again
// after adding a password to the inputs. Each tool gets the address of the interrupt flag as its
// cancel flag, and a signal can thus reach it while it works.
tools::ToolResult runOnce(const ToolCommand& command, const QList<tools::Input>& inputs, const tools::PageEdits& edits,
                          const QByteArray& openPassword, const QByteArray& ownerPassword,
                          const tools::Progress& progress) {
    const std::atomic<bool>* cancel = &toolInterrupted;
    switch (command.tool) {
        case Tool::merge:
            return tools::merge(inputs, command.output, cancel, progress);
        case Tool::split:
        case Tool::extract:
            return tools::split(inputs.first(), command.output, command.split, cancel, progress);
        case Tool::pages:
            return tools::editPages(inputs.first(), command.output, edits, cancel, progress);
        case Tool::compress:
            return tools::compress(inputs.first(), command.output, command.level, cancel, progress);
        case Tool::encrypt:
            return tools::encrypt(inputs.first(), command.output, openPassword, ownerPassword, command.permissions,
                                  cancel, progress);
        case Tool::decrypt:
            return tools::decrypt(inputs.first(), command.output, cancel, progress);
        case Tool::watermark:
            return tools::watermark(inputs.first(), command.output, command.watermark, cancel, progress);
        case Tool::convert:
            return tools::convert(inputs.first(), command.output, command.format, command.convert, cancel, progress);
        case Tool::images:
            return tools::imagesToPdf(command.images, command.output, command.pageSize, cancel, progress);
        case Tool::ocr:
            return tools::ocr(inputs.first(), command.output, command.ocr, cancel, progress);
        // Not reached through runToolCommand: the parser leaves the tool at none only together
        // with help or an error, and both are dealt with before the run.
        case Tool::none:
            break;
    }
    return {};
}

ExitStatus runTool(const ToolCommand& command) {
    // A copy, because passwords typed during the run are stored in the inputs while the command
    // itself is const.
    QList<tools::Input> inputs = command.inputs;
    ExitStatus status = exitFailed;

    tools::PageEdits edits;
    // The edits have to be resolved before the run, and that takes the page count. This tool may
    // therefore ask for its password here, ahead of the loop below.
    if (command.tool == Tool::pages) {
        const std::optional<int> count = pageCountOf(inputs.first(), &status);
        if (!count) return status;
        QString error;
        const std::optional<tools::PageEdits> resolved = pageEdits(command, *count, &error);
        if (!resolved) {
            printError(error);
            return exitFailed;
        }
        edits = *resolved;
    }

    QByteArray openPassword;
    QByteArray ownerPassword;
    if (command.tool == Tool::encrypt) {
        // The order is fixed, because a script supplies the two lines in this order: first the
        // open password, then the owner's. After an interruption at the first prompt the second
        // one is not shown. Empty answers are accepted and passed on.
        const std::optional<QByteArray> open =
            readPassword(QCoreApplication::translate("pagora::pdf::tools", "打开密码（留空则不设）："));
        const std::optional<QByteArray> owner =
            open ? readPassword(QCoreApplication::translate("pagora::pdf::tools", "所有者密码（留空则随机生成）："))
                 : std::nullopt;
        if (!open || !owner) return exitInterrupted;
        openPassword = *open;
        ownerPassword = *owner;
    }

    // A folder split writes into is made when missing, and taken away again if nothing went in.
    bool madeFolder = false;
    // mkdir makes only the last folder of the path, so its parent must exist. madeFolder stays
    // false for a folder that was already there, which keeps the clean-up below from removing a
    // folder the user made.
    if (command.tool == Tool::split && !QFileInfo::exists(command.output)) madeFolder = QDir().mkdir(command.output);

    ProgressLine progress;
    tools::ToolResult result;
    std::set<qsizetype> asked;
    // Runs the tool, and as long as it reports a missing password, asks for one and starts again.
    // With three merge inputs of which the first and third are locked, it asks for the first,
    // runs, asks for the third and runs once more. Other results, success included, leave the loop
    // at once.
    for (;;) {
        result = runOnce(command, inputs, edits, openPassword, ownerPassword, progress.callback());
        if (result.error != tools::ToolError::passwordRequired) break;
        // With a single input there is no doubt about which one is meant, so it is not opened
        // again to find out. With several, lockedInput has to look. No inputs at all, as for
        // images, gives -1 and ends the loop.
        int locked = inputs.size() == 1 ? 0 : lockedInput(inputs);
        QString prompt = locked >= 0 ? passwordPrompt(inputs.at(locked).path) : QString();
        // A file that opens freely but restricts what may be done: decrypting it asks its owner.
        if (command.tool == Tool::decrypt && lockedInput(inputs) < 0) {
            printError(result.message);
            locked = 0;
            prompt = QCoreApplication::translate("pagora::pdf::tools", "“%1”的所有者密码：").arg(fileName(inputs.first().path));
        }
        // Each input is asked about once. Without the set, an empty answer would loop for ever:
        // lockedInput treats an empty password as none and would return the same file again. The
        // error from the last attempt is then reported below.
        if (locked < 0 || asked.count(locked)) break;
        asked.insert(locked);
        const std::optional<QByteArray> password = readPassword(prompt);
        if (!password) {
            result.error = tools::ToolError::cancelled;
            break;
        }
        inputs[locked].password = *password;
    }
    // Overwrites the passwords held here as soon as the last attempt is over, before any result is
    // printed.
    openPassword.fill('\0');
    ownerPassword.fill('\0');
    for (tools::Input& input : inputs) input.password.fill('\0');
    // rmdir removes a folder only when it is empty, so files that were written into it before a
    // failure stay where they are.
    if (madeFolder && !result.ok()) QDir().rmdir(command.output);

    // A tool may report an interruption as some other failure, so a failed result with the flag
    // set counts as interrupted too. A result that is fine is kept even if a signal came in late,
    // because the output is then complete.
    if (result.error == tools::ToolError::cancelled || (!result.ok() && toolInterrupted.load())) {
        printError(QCoreApplication::translate("pagora::pdf::tools", "已中断，没有写入文件"));
        return exitInterrupted;
    }
    if (!result.ok()) {
        printError(result.message.isEmpty() ? QCoreApplication::translate("pagora::pdf::tools", "处理失败")
                                            : result.message);
        return exitFailed;
    }
    // Success without a written file still gives status 1, so that a script does not go on to use
    // an output that is not there.
    if (result.written.isEmpty()) {
        // Compressing found nothing to gain: the input stays the smaller file.
        printError(result.message.isEmpty() ? QCoreApplication::translate("pagora::pdf::tools", "没有写入文件")
                                            : result.message);
        return exitFailed;
    }
    // Names are listed where the user cannot know them from the command line: the parts of a
    // split, or the pages of a conversion into several files. Extracting writes to the name given
    // with -o and prints nothing.
    if (command.tool == Tool::split || (command.tool == Tool::convert && result.written.size() > 1))
        for (const QString& written : std::as_const(result.written)) printOut(written);
    if (command.tool == Tool::compress) {
        const QLocale locale;
        // The traditional format counts in steps of 1024 but uses the familiar unit names, with
        // one decimal here: 2,097,152 bytes are shown as 2.0 MB in an English locale.
        printOut(QStringLiteral("%1 → %2").arg(
            locale.formattedDataSize(result.bytesBefore, 1, QLocale::DataSizeTraditionalFormat),
            locale.formattedDataSize(result.bytesAfter, 1, QLocale::DataSizeTraditionalFormat)));
    }
    return exitSucceeded;
}

}  // namespace

// Expects the arguments that come after "tool", with the tool's name first. It returns the
// process's exit status.
int runToolCommand(const QStringList& arguments) {
    // Has to come before parsing, since the parser builds its error messages already translated.
    if (englishFromEnvironment()) applyInterfaceLanguage(InterfaceLanguage::english);
    const ToolCommand command = parseToolCommand(arguments);
    if (command.help) {
        std::fputs(toolUsage(command.tool).toUtf8().constData(), stdout);
        return exitSucceeded;
    }
    if (!command.error.isEmpty()) {
        printError(command.error);
        std::fputs(toolUsage(command.tool).toUtf8().constData(), stderr);
        return exitUsage;
    }
    // Installed only now, so that during parsing and help a Ctrl-C still ends the program in the
    // ordinary way.
    catchInterrupts();
    const int status = runTool(command);
    // Documents opened to count pages or to find a locked input go away before the program does.
    pdf::PdfDocument::waitForClosed();
    return status;
}

}  // namespace pagora
