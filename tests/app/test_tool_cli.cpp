// `pagora tool …`: the arguments read into a command, for every tool and option.

#include "app/launch.h"
#include "app/tool_command.h"

#include <QDir>
#include <QtTest>

using namespace pagora;
using Tool = ToolCommand::Tool;
namespace tools = pagora::pdf::tools;

namespace {

// The command in one line, with only what its tool uses, so that a table row can state it all.
QString describe(const ToolCommand& command) {
    QStringList parts;
    QStringList inputs;
    for (const tools::Input& input : command.inputs)
        inputs << (input.ranges.isEmpty() ? input.path
                                          : input.path + QLatin1Char('[') + input.ranges + QLatin1Char(']'));
    parts << QStringLiteral("in=") + inputs.join(QLatin1Char(' ')) << QStringLiteral("out=") + command.output;
    switch (command.tool) {
        case Tool::none:
        case Tool::merge:
        case Tool::decrypt:
            break;
        case Tool::split:
        case Tool::extract:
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
            parts << QStringLiteral("allow=%1%2%3%4")
                         .arg(allowed.print ? "P" : "-", allowed.copy ? "C" : "-", allowed.modify ? "M" : "-",
                              allowed.annotate ? "A" : "-");
            break;
        }
        case Tool::watermark: {
            const tools::Watermark& mark = command.watermark;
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
    }
    return parts.join(QLatin1Char(' '));
}

}  // namespace

class TestToolCli : public QObject {
    Q_OBJECT
private slots:
    void commands_data();
    void commands();
    void usageErrors_data();
    void usageErrors();
    void helpAndUsage();
    void launchHandsToolArgumentsOver();
};

void TestToolCli::commands_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("expected");
    const QString cwd = QDir::currentPath();
    const auto row = [](const char* name, const QStringList& arguments, Tool tool, const QString& expected) {
        QTest::newRow(name) << arguments << int(tool) << expected;
    };

    row("merge", {"merge", "-o", "/w/out.pdf", "/w/a.pdf", "/w/b.pdf"}, Tool::merge,
        "in=/w/a.pdf /w/b.pdf out=/w/out.pdf");
    row("merge with pages", {"merge", "/w/a.pdf:1-3", "/w/b.pdf:5-,-1", "-o", "/w/out.pdf"}, Tool::merge,
        "in=/w/a.pdf[1-3] /w/b.pdf[5-,-1] out=/w/out.pdf");
    // Only what follows the last ':' may be pages, and only when it reads as pages.
    row("merge, ':' in names", {"merge", "-o", "/w/o.pdf", "/w/x:y.pdf", "/w/ch:2.pdf:2", "/w/a.pdf:", "/w/12:30"},
        Tool::merge, "in=/w/x:y.pdf /w/ch:2.pdf[2] /w/a.pdf: /w/12[30] out=/w/o.pdf");
    row("relative paths", {"merge", "--output=out/m.pdf", "a.pdf", "../b.pdf:2"}, Tool::merge,
        "in=" + QDir::cleanPath(cwd + "/a.pdf") + " " + QDir::cleanPath(cwd + "/../b.pdf") +
            "[2] out=" + QDir::cleanPath(cwd + "/out/m.pdf"));
    row("a file named like an option", {"decrypt", "-o", "/w/o.pdf", "--", "-a.pdf"}, Tool::decrypt,
        "in=" + QDir::cleanPath(cwd + "/-a.pdf") + " out=/w/o.pdf");

    row("split by ranges", {"split", "/w/a.pdf", "-o", "/w/parts", "--ranges", "1-3,4-6"}, Tool::split,
        "in=/w/a.pdf out=/w/parts ranges=1-3,4-6");
    row("split every", {"split", "/w/a.pdf", "-o", "/w/parts", "--every=2"}, Tool::split,
        "in=/w/a.pdf out=/w/parts every=2");
    row("split by outline", {"split", "--outline", "/w/a.pdf", "-o", "/w/parts/"}, Tool::split,
        "in=/w/a.pdf out=/w/parts outline");
    row("extract", {"extract", "/w/a.pdf", "-o", "/w/b.pdf", "--pages", "1,3,5-7"}, Tool::extract,
        "in=/w/a.pdf out=/w/b.pdf pages=1,3,5-7");

    row("pages, all edits",
        {"pages", "/w/a.pdf", "-o", "/w/b.pdf", "--order", "3,1,2", "--delete", "-1", "--blank-after", "2", "--rotate",
         "1-3:90,5:-90"},
        Tool::pages, "in=/w/a.pdf out=/w/b.pdf order=3,1,2 delete=-1 blank=2 rotate=1-3:90;5:270");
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

    row("watermark, defaults", {"watermark", "/w/a.pdf", "-o", "/w/b.pdf", "--text", "机密"}, Tool::watermark,
        "in=/w/a.pdf out=/w/b.pdf text=机密 size=48 color=ff808080 opacity=0.3 angle=45 position=0 pages=");
    row("watermark, every option",
        {"watermark", "/w/a.pdf", "-o", "/w/b.pdf", "--text", "DRAFT copy", "--size", "24.5", "--color", "#1a2B3c",
         "--opacity", "1", "--angle", "-30", "--position", "bottom-right", "--pages", "2-"},
        Tool::watermark,
        QStringLiteral(
            "in=/w/a.pdf out=/w/b.pdf text=DRAFT copy size=24.5 color=ff1a2b3c opacity=1 angle=-30 position=%1 "
            "pages=2-")
            .arg(int(tools::Watermark::Position::bottomRight)));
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
    QTest::newRow("option of another tool")
        << QStringList{"decrypt", "a.pdf", "-o", "o.pdf", "--level", "light"} << "--level";
    QTest::newRow("unknown short option") << QStringList{"decrypt", "a.pdf", "-x", "-o", "o.pdf"} << "-x";
    QTest::newRow("missing -o") << QStringList{"decrypt", "a.pdf"} << "-o";
    QTest::newRow("empty -o") << QStringList{"decrypt", "a.pdf", "-o", ""} << "-o";
    QTest::newRow("-o without its value") << QStringList{"decrypt", "a.pdf", "-o"} << "-o";
    QTest::newRow("given twice") << QStringList{"decrypt", "a.pdf", "-o", "b.pdf", "--output", "c.pdf"} << "-o";
    QTest::newRow("no input") << QStringList{"merge", "-o", "o.pdf"} << "";
    QTest::newRow("two inputs") << QStringList{"compress", "a.pdf", "b.pdf", "-o", "o.pdf"} << "b.pdf";
    QTest::newRow("flag with a value") << QStringList{"split", "a.pdf", "-o", "d", "--outline=yes"} << "--outline";

    QTest::newRow("split, no way") << QStringList{"split", "a.pdf", "-o", "d"} << "--every";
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
    QTest::newRow("rotate 45") << QStringList{"pages", "a.pdf", "-o", "b.pdf", "--rotate", "1:45"} << "45";
    QTest::newRow("rotate without degrees") << QStringList{"pages", "a.pdf", "-o", "b.pdf", "--rotate", "1-3"} << "1-3";
    QTest::newRow("rotate, pages left over")
        << QStringList{"pages", "a.pdf", "-o", "b.pdf", "--rotate", "1:90,4"} << "1:90,4";
    QTest::newRow("rotate, no pages") << QStringList{"pages", "a.pdf", "-o", "b.pdf", "--rotate", ":90"} << ":90";
    QTest::newRow("rotate, bad degrees") << QStringList{"pages", "a.pdf", "-o", "b.pdf", "--rotate", "2:right"}
                                         << "2:right";

    QTest::newRow("compress, bad level") << QStringList{"compress", "a.pdf", "-o", "b.pdf", "--level", "max"} << "max";
    QTest::newRow("encrypt, bad permission")
        << QStringList{"encrypt", "a.pdf", "-o", "b.pdf", "--allow", "print,fly"} << "fly";

    const QStringList mark{"watermark", "a.pdf", "-o", "b.pdf"};
    QTest::newRow("watermark, no mark") << mark << "--image";
    QTest::newRow("watermark, both marks") << mark + QStringList{"--text", "A", "--image", "l.png"} << "--image";
    QTest::newRow("watermark, blank text") << mark + QStringList{"--text", "  "} << "";
    QTest::newRow("watermark, size 0") << mark + QStringList{"--text", "A", "--size", "0"} << "--size";
    QTest::newRow("watermark, size nan") << mark + QStringList{"--text", "A", "--size", "nan"} << "--size";
    QTest::newRow("watermark, short colour") << mark + QStringList{"--text", "A", "--color", "#fff"} << "#fff";
    QTest::newRow("watermark, colour name") << mark + QStringList{"--text", "A", "--color", "red"} << "red";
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
    const ToolCommand split = parseToolCommand({"split", "--every", "0", "-h"});
    QVERIFY(split.help);
    QCOMPARE(split.tool, Tool::split);
    // After "--" it is a file name.
    QVERIFY(!parseToolCommand({"decrypt", "-o", "b.pdf", "--", "--help"}).help);

    const QString all = toolUsage(Tool::none);
    for (const char* name : {"merge", "split", "extract", "pages", "compress", "encrypt", "decrypt", "watermark"})
        QVERIFY2(all.contains(QLatin1String(name)), name);
    QVERIFY(toolUsage(Tool::split).contains(QStringLiteral("pagora tool split IN.pdf -o OUTDIR")));
    QVERIFY(toolUsage(Tool::watermark).contains(QStringLiteral("--position")));
    QVERIFY(!toolUsage(Tool::encrypt).contains(QStringLiteral("merge")));
}

void TestToolCli::launchHandsToolArgumentsOver() {
    // The reader's own options mean nothing to a tool, and the other way round.
    const LaunchRequest tool = parseArguments({"pagora", "tool", "merge", "--page", "2", "-o", "x.pdf"});
    QVERIFY(tool.tool && tool.error.isEmpty());
    QCOMPARE(tool.toolArguments, (QStringList{"merge", "--page", "2", "-o", "x.pdf"}));
    QVERIFY(tool.files.isEmpty() && !tool.page);
    const LaunchRequest file = parseArguments({"pagora", "/books/tool", "tool"});
    QVERIFY(!file.tool);
    QCOMPARE(file.files, (QStringList{"/books/tool", QDir::cleanPath(QDir::currentPath() + "/tool")}));
}

QTEST_GUILESS_MAIN(TestToolCli)
#include "test_tool_cli.moc"
