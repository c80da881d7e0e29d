/*
 * Turns Markdown bytes into one HTML string for Qt's rich text, in a single pass. md4c parses the
 * bytes and reports blocks, spans and text through C callbacks; a Renderer, handed along as user
 * data, appends the matching HTML to its buffer. The events arrive nested and in document order,
 * so tags pair up without a stack, and the output depends on little more state than being inside
 * an image or a code block. Colours are mixed from a background beforehand and reach the renderer
 * as text. Local images are looked up on disk while the HTML is written, so the same bytes can
 * give different output once those files change.
 */
#include "ui/viewer/widgets/split/markdown_render.h"

#include "theme/app_theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>

#include <md4c.h>

namespace pagora {

namespace {

// A note in place of an image, in the renderer's context.
QString note(const char* text) { return QCoreApplication::translate("pagora::MarkdownRender", text); }

// Moves each channel from the background towards 0x80 by `alpha`, giving an opaque colour, so
// nothing has to be blended when the page is painted. White at 0.1: 255 + (128 - 255) * 0.1 =
// 242.3, rounded to 242 (0xF2). On a dark background the same sum lightens instead.
QColor greyOver(const QColor& background, qreal alpha) {
    const auto mix = [alpha](int under) { return qRound(under + (0x80 - under) * alpha); };
    return QColor(mix(background.red()), mix(background.green()), mix(background.blue()));
}

// The state of one parse, used for a single document and then dropped. `html` only grows, apart
// from the newline cut at the end of a code block. The colour fields hold names ready to be put
// into attributes; `failedImages` is borrowed from the caller and must outlive the parse.
struct Renderer {
    QString baseDir;
    QString quoteFill;
    QString tableLine;
    QString greyLine;
    QString codeFill;
    QString noteColour;
    const QSet<QString>* failedImages = nullptr;
    QString html;
    int imageDepth = 0;  // inside an image: its alt text is not shown
    bool inCodeBlock = false;
    bool inTableHead = false;

    // md4c's strings are slices with a length and no closing zero, so the size has to be passed
    // on.
    static QString attribute(const MD_ATTRIBUTE& value) { return QString::fromUtf8(value.text, static_cast<int>(value.size)); }

    // Writes either an img tag or a coloured note, deciding in this order: web address, missing
    // file, unreadable file, usable file. Notes are escaped after the source is filled in, so
    // markup inside a file name shows as text.
    void image(const QString& source) {
        const QUrl url(source);
        // A one-letter scheme is taken for a drive letter: "C:/a.png" parses with the scheme "c"
        // and has to go down the local path. Longer schemes other than "file" count as web here,
        // whatever they are.
        const bool web = url.scheme().size() > 1 && url.scheme() != QLatin1String("file");
        if (web) {
            if (failedImages && failedImages->contains(source))
                html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                            .arg(noteColour, note(QT_TRANSLATE_NOOP("pagora::MarkdownRender", "无法加载图片: %1")).arg(source).toHtmlEscaped());
            else
                html += QStringLiteral("<img src=\"%1\">").arg(source.toHtmlEscaped());
            return;
        }
        // A plain source is percent-decoded to get the name on disk: "my%20pic.png" becomes "my
        // pic.png". A file URL is converted by QUrl, which does its own decoding.
        const QString local = url.scheme() == QLatin1String("file") ? url.toLocalFile() : QUrl::fromPercentEncoding(source.toUtf8());
        // With `baseDir` "/docs/notes", "../img/a.png" becomes "/docs/img/a.png"; a path starting
        // with a slash is used as it stands.
        const QString path = local.startsWith(QLatin1Char('/')) ? local : QDir::cleanPath(QDir(baseDir).filePath(local));
        if (!QFileInfo(path).isFile()) {
            html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                        .arg(noteColour, note(QT_TRANSLATE_NOOP("pagora::MarkdownRender", "图片不存在: %1")).arg(source).toHtmlEscaped());
            return;
        }
        QImageReader reader(path);
        // The size is asked of the reader without decoding the whole picture, which keeps a page
        // with many large images quick to render. A format that can't tell its size ends up with
        // the note below.
        const QSize size = reader.size();
        if (!reader.canRead() || !size.isValid()) {
            html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                        .arg(noteColour, note(QT_TRANSLATE_NOOP("pagora::MarkdownRender", "图片加载失败")).toHtmlEscaped());
            return;
        }
        // The width is written only when the image is too wide: 1000 pixels gives width="640",
        // while 300 gives no attribute and keeps its own size. Full encoding keeps spaces and a
        // '#' in the path from breaking the address.
        html += QStringLiteral("<img src=\"%1\"%2>")
                    .arg(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toHtmlEscaped(),
                         size.width() > maxImageWidth ? QStringLiteral(" width=\"%1\"").arg(maxImageWidth) : QString());
    }

    // Each value begins with a space because it is placed straight after the tag name; a column
    // without alignment adds nothing.
    static QString align(MD_ALIGN value) {
        switch (value) {
        case MD_ALIGN_CENTER: return QStringLiteral(" align=\"center\"");
        case MD_ALIGN_RIGHT: return QStringLiteral(" align=\"right\"");
        case MD_ALIGN_LEFT: return QStringLiteral(" align=\"left\"");
        default: return {};
        }
    }

    // Opens a block. `detail` points to a struct that depends on `type`, so a cast is valid only
    // in the case it belongs to. Whatever is opened here must be closed by the same case in
    // leaveBlock, or the rest of the page ends up nested inside it.
    void enterBlock(MD_BLOCKTYPE type, void* detail) {
        switch (type) {
        case MD_BLOCK_DOC: break;
        case MD_BLOCK_QUOTE:
            // Qt's rich text has no side borders: a thin first cell draws the bar.
            html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-top:6px; margin-bottom:6px\"><tr>"
                                   "<td width=\"4\" bgcolor=\"%1\"></td><td bgcolor=\"%2\" style=\"padding:8px; color:%3; font-style:italic\">")
                        .arg(greyLine, quoteFill, noteColour);
            break;
        case MD_BLOCK_UL: html += QStringLiteral("<ul>"); break;
        case MD_BLOCK_OL:
            // The list's own first number is kept: a list beginning with "3." goes on from 3.
            html += QStringLiteral("<ol start=\"%1\">").arg(static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start);
            break;
        case MD_BLOCK_LI: {
            const auto* item = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
            html += QStringLiteral("<li>");
            // A space between the brackets means an open task; the other marks md4c accepts, 'x'
            // and 'X', mean a done one.
            if (item->is_task) html += item->task_mark == ' ' ? QStringLiteral("☐ ") : QStringLiteral("☑ ");
            break;
        }
        case MD_BLOCK_HR:
            html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-top:8px; margin-bottom:8px\">"
                                   "<tr><td bgcolor=\"%1\" style=\"font-size:1px\">&nbsp;</td></tr></table>")
                        .arg(greyLine);
            break;
        case MD_BLOCK_H: {
            const unsigned level = static_cast<MD_BLOCK_H_DETAIL*>(detail)->level;
            const int sizes[] = {24, 20, 18};
            // Levels 1 to 3 get 24, 20 and 18 pixels; 4 to 6 keep Qt's own heading size. The test
            // on the level also guards the array, which has three entries and is not read for
            // deeper headings.
            html += level <= 3 ? QStringLiteral("<h%1 style=\"font-size:%2px; font-weight:bold\">").arg(level).arg(sizes[level - 1])
                               : QStringLiteral("<h%1>").arg(level);
            break;
        }
        case MD_BLOCK_CODE:
            inCodeBlock = true;
            html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" bgcolor=\"%1\" style=\"margin-top:6px; margin-bottom:6px\">"
                                   "<tr><td><pre style=\"font-family:monospace; font-size:14px\">")
                        .arg(codeFill);
            break;
        case MD_BLOCK_HTML: html += QStringLiteral("<pre>"); break;
        case MD_BLOCK_P: html += QStringLiteral("<p>"); break;
        case MD_BLOCK_TABLE:
            html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" style=\"border-collapse:collapse; border-color:%1; border-style:solid; margin-top:6px; margin-bottom:6px\">")
                        .arg(tableLine);
            break;
        case MD_BLOCK_THEAD: inTableHead = true; break;
        case MD_BLOCK_TBODY: break;
        case MD_BLOCK_TR: html += QStringLiteral("<tr>"); break;
        // Head and body cells share one detail struct, so one case serves both and only the tag
        // and the weight differ.
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            html += QStringLiteral("<%1%2 style=\"font-size:14px;%3\">")
                        .arg(type == MD_BLOCK_TH ? QStringLiteral("th") : QStringLiteral("td"),
                             align(static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align),
                             type == MD_BLOCK_TH ? QStringLiteral(" font-weight:bold") : QString());
            break;
        }
    }

    void leaveBlock(MD_BLOCKTYPE type, void* detail) {
        switch (type) {
        case MD_BLOCK_DOC: break;
        case MD_BLOCK_QUOTE: html += QStringLiteral("</td></tr></table>"); break;
        case MD_BLOCK_UL: html += QStringLiteral("</ul>"); break;
        case MD_BLOCK_OL: html += QStringLiteral("</ol>"); break;
        case MD_BLOCK_LI: html += QStringLiteral("</li>"); break;
        case MD_BLOCK_HR: break;
        case MD_BLOCK_H: html += QStringLiteral("</h%1>").arg(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level); break;
        case MD_BLOCK_CODE:
            inCodeBlock = false;
            // The last code line arrives with its newline, which inside pre would show as an empty
            // line at the bottom of the box. One newline is cut, so blank lines the author put at
            // the end remain except for that one; an empty block ends in a tag and loses nothing.
            if (html.endsWith(QLatin1Char('\n'))) html.chop(1);
            html += QStringLiteral("</pre></td></tr></table>");
            break;
        case MD_BLOCK_HTML: html += QStringLiteral("</pre>"); break;
        case MD_BLOCK_P: html += QStringLiteral("</p>"); break;
        case MD_BLOCK_TABLE: html += QStringLiteral("</table>"); break;
        case MD_BLOCK_THEAD: inTableHead = false; break;
        case MD_BLOCK_TBODY: break;
        case MD_BLOCK_TR: html += QStringLiteral("</tr>"); break;
        case MD_BLOCK_TH: html += QStringLiteral("</th>"); break;
        case MD_BLOCK_TD: html += QStringLiteral("</td>"); break;
        }
    }

    // Inside an image the spans belong to its alt text and write no tags. Nested images are still
    // counted, so that the end of an inner one isn't mistaken for the end of the outer: the depth
    // goes 1, 2, 1, 0.
    void enterSpan(MD_SPANTYPE type, void* detail) {
        if (imageDepth > 0) {
            if (type == MD_SPAN_IMG) ++imageDepth;
            return;
        }
        switch (type) {
        case MD_SPAN_EM: html += QStringLiteral("<i>"); break;
        case MD_SPAN_STRONG: html += QStringLiteral("<b>"); break;
        case MD_SPAN_U: html += QStringLiteral("<u>"); break;
        case MD_SPAN_DEL: html += QStringLiteral("<s>"); break;
        case MD_SPAN_CODE:
            html += QStringLiteral("<span style=\"font-family:monospace; font-size:14px; background-color:%1\">").arg(codeFill);
            break;
        case MD_SPAN_A:
            html += QStringLiteral("<a href=\"%1\">").arg(attribute(static_cast<MD_SPAN_A_DETAIL*>(detail)->href).toHtmlEscaped());
            break;
        case MD_SPAN_IMG:
            // Raised before leaving this case so that the alt text which follows is dropped; the
            // img tag itself is complete and needs no closing.
            ++imageDepth;
            image(attribute(static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src));
            break;
        default: break;
        }
    }

    // Mirrors enterSpan: the image's own end arrives while the depth is still above zero, so it is
    // counted down here and never reaches the switch.
    void leaveSpan(MD_SPANTYPE type) {
        if (imageDepth > 0) {
            if (type == MD_SPAN_IMG) --imageDepth;
            return;
        }
        switch (type) {
        case MD_SPAN_EM: html += QStringLiteral("</i>"); break;
        case MD_SPAN_STRONG: html += QStringLiteral("</b>"); break;
        case MD_SPAN_U: html += QStringLiteral("</u>"); break;
        case MD_SPAN_DEL: html += QStringLiteral("</s>"); break;
        case MD_SPAN_CODE: html += QStringLiteral("</span>"); break;
        case MD_SPAN_A: html += QStringLiteral("</a>"); break;
        default: break;
        }
    }

    void text(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size) {
        if (imageDepth > 0) return;
        const QString value = QString::fromUtf8(data, static_cast<int>(size));
        switch (type) {
        // A zero byte in the file becomes the replacement character, as CommonMark asks.
        case MD_TEXT_NULLCHAR: html += QChar(0xFFFD); break;
        // Inside pre a line break has to be a real newline. Elsewhere a hard break becomes a br
        // tag and a soft one, a mere line end in the source, a space.
        case MD_TEXT_BR: html += inCodeBlock ? QStringLiteral("\n") : QStringLiteral("<br>"); break;
        case MD_TEXT_SOFTBR: html += inCodeBlock ? QStringLiteral("\n") : QStringLiteral(" "); break;
        case MD_TEXT_ENTITY: {
            // An entity is passed through for Qt to decode, but only when the whole text has the
            // form of one: "&amp;" and "&#65;" stay as they are, and anything else is escaped like
            // ordinary text.
            static const QRegularExpression entity(QStringLiteral("^&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});$"));
            html += entity.match(value).hasMatch() ? value : value.toHtmlEscaped();
            break;
        }
        default: html += value.toHtmlEscaped(); break;
        }
    }
};

}  // namespace

// `note` isn't derived from the background and keeps its default grey.
MarkdownColours MarkdownColours::over(const QColor& background) {
    MarkdownColours colours;
    colours.quoteFill = greyOver(background, 0.1);
    colours.greyLine = greyOver(background, 0.5);
    colours.tableLine = greyOver(background, 0.3);
    colours.codeFill = greyOver(background, 0.12);
    return colours;
}

MarkdownColours MarkdownColours::current() { return over(themeColor("surfaceContainerLowest")); }

QString renderMarkdown(const QByteArray& utf8, const QString& baseDir, const QSet<QString>& failedImages,
                       const MarkdownColours& colours) {
    Renderer renderer;
    renderer.baseDir = baseDir;
    renderer.quoteFill = colours.quoteFill.name().toUpper();
    renderer.tableLine = colours.tableLine.name().toUpper();
    renderer.greyLine = colours.greyLine.name().toUpper();
    renderer.codeFill = colours.codeFill.name().toUpper();
    renderer.noteColour = colours.note.name().toUpper();
    // Points at the caller's set without copying it, which holds because md_parse has finished
    // before this function returns.
    renderer.failedImages = &failedImages;
    // A starting guess of two characters for each input byte, to save regrowing the buffer; longer
    // output still fits, as the string grows when needed.
    renderer.html.reserve(utf8.size() * 2);
    MD_PARSER parser{};
    parser.abi_version = 0;
    // Raw HTML is shown as text: nothing in the file is ever run or fetched but its images.
    parser.flags = MD_DIALECT_GITHUB | MD_FLAG_NOHTML;
    // md4c takes plain C function pointers, so these lambdas capture nothing and get the Renderer
    // back from the user pointer. Returning 0 tells the parser to go on; any other value would
    // stop it partway through the document.
    parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
        static_cast<Renderer*>(self)->enterBlock(type, detail);
        return 0;
    };
    parser.leave_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
        static_cast<Renderer*>(self)->leaveBlock(type, detail);
        return 0;
    };
    parser.enter_span = [](MD_SPANTYPE type, void* detail, void* self) {
        static_cast<Renderer*>(self)->enterSpan(type, detail);
        return 0;
    };
    parser.leave_span = [](MD_SPANTYPE type, void*, void* self) {
        static_cast<Renderer*>(self)->leaveSpan(type);
        return 0;
    };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size, void* self) {
        static_cast<Renderer*>(self)->text(type, data, size);
        return 0;
    };
    md_parse(utf8.constData(), static_cast<MD_SIZE>(utf8.size()), &parser, &renderer);
    return QStringLiteral("<html><body style=\"font-size:16px\">") + renderer.html + QStringLiteral("</body></html>");
}

}  // namespace pagora
