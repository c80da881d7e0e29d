// Converting PDF pages to documents and pictures, and images to a PDF.

#include "platform/pdf/pdf_tools.h"

#include "platform/pdf/mupdf_support.h"
#include "platform/pdf/pdf_tools_support.h"

#include <QBuffer>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>

#include <md4c-html.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace pagora::pdf::tools {

using pagora::pdf::detail::guarded;
using pagora::pdf::detail::MuPdfError;
using namespace detail;

namespace {

// An output that hands everything to another one without owning it: MuPDF's document writers
// take ownership of the output they are given, and the file's output belongs to writeAtomically.
fz_output* borrowedOutput(fz_context* ctx, fz_output* real) {
    // With a buffer size of 0 each write goes straight to `real`, so nothing is left waiting in
    // the wrapper when it is dropped. The two null callbacks are close and drop: ending the
    // wrapper does not touch `real`, which stays open for writeAtomically. The wrapper keeps a
    // bare pointer, so `real` must outlive it.
    fz_output* out = fz_new_output(ctx, 0, real, [](fz_context* c, void* opaque, const void* data, size_t size) {
        fz_write_data(c, static_cast<fz_output*>(opaque), data, size);
    }, nullptr, nullptr);
    // A new output has no seek or tell until they are set, and MuPDF raises an error when one that
    // is missing is asked for. Forwarding both means that positions are those of the real file.
    out->seek = [](fz_context* c, void* opaque, int64_t offset, int whence) {
        fz_seek_output(c, static_cast<fz_output*>(opaque), offset, whence);
    };
    out->tell = [](fz_context* c, void* opaque) { return fz_tell_output(c, static_cast<fz_output*>(opaque)); };
    return out;
}

// Throws a MuPDF error once the job is cancelled, so that a write in progress stops; the atomic
// writer reports it as a cancel.
void throwIfCancelled(fz_context* ctx, const Job& job) {
    // fz_throw jumps out instead of returning, so call this only where a MuPDF error can be
    // caught. In convert's text case it runs before each page is loaded, inside the fz_try whose
    // fz_always drops the writer.
    if (job.cancelled()) fz_throw(ctx, FZ_ERROR_GENERIC, "cancelled");
}

// The file for page `page` of a picture conversion: "%d" replaced by the page number, or
// "-<page>" before the extension; a single page goes to the target itself.
QString pictureTarget(const QString& target, int page, bool single) {
    // The number is the page's number in the PDF, not its place in the selection, and is not
    // padded: page 7 of "scan-%d.png" gives "scan-7.png". This test comes first, so a target with
    // "%d" gets its number even when a single page is converted.
    if (target.contains(QLatin1String("%d"))) return QString(target).replace(QLatin1String("%d"), QString::number(page));
    if (single) return target;
    // completeBaseName() cuts at the last dot only, so "a.b.png" for page 3 becomes "a.b-3.png"
    // and keeps the inner dot.
    const QFileInfo info(target);
    return info.dir().filePath(info.completeBaseName() + QLatin1Char('-') + QString::number(page) + QLatin1Char('.') +
                               info.suffix());
}

// ---- Markdown from the page's text

struct TextLine {
    QString text;
    // The largest character size in the line, in points, so a small superscript or footnote mark
    // does not lower it. Body size and heading levels are worked out from this value.
    float size = 0;
    bool bold = false;
    // In page space, where y grows downwards: y0 is the top edge and y1 the bottom. The paragraph
    // test in itemsOf depends on that direction.
    fz_rect box{};
};

// Joins the lines of a paragraph: no space between Chinese characters, none after a hyphen MuPDF
// kept, one space otherwise.
QString joinLines(const QStringList& lines) {
    QString out;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        // The space is left out only when both neighbours are Chinese: "中文" and "字" join directly,
        // while "中文" and "PDF" get a space. "well-" and "known" become "well-known". `out` must be
        // tested for emptiness first, since back() needs a character; `line` is known not to be
        // empty here.
        if (!out.isEmpty() && !(isCjk(out.back()) && isCjk(line.front())) && !out.endsWith(QLatin1Char('-')))
            out += QLatin1Char(' ');
        out += line;
    }
    return out;
}

// Characters that Markdown would read as markup, escaped.
QString escapeMarkdown(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // These are escaped anywhere in the text: "snake_case" becomes "snake\_case". Escaping "<"
        // also matters to htmlOf, which renders this Markdown: without it, page text that looks
        // like a tag would pass into the HTML as a tag.
        if (QStringLiteral("\\`*_[]<>|").contains(c)) out += QLatin1Char('\\');
        out += c;
    }
    // What would start a heading, a quote or a list at the start of a paragraph.
    static const QRegularExpression opening(QStringLiteral("^(#|>|[-+]\\s|\\d+[.)]\\s)"));
    // The test runs on the text already escaped above and looks only at its start, as a "#" or "-
    // " further in has no meaning to Markdown. "- text" becomes "\- text", which stays a
    // paragraph.
    if (opening.match(out).hasMatch()) out.prepend(QLatin1Char('\\'));
    return out;
}

// A list item's marker, and what follows it: "- " for bullets, "N. " for numbers.
std::optional<std::pair<QString, QString>> listItem(const QString& line) {
    // A bullet needs white space after it, so a line starting with a negative number such as "-5"
    // is not taken for a list item.
    static const QRegularExpression bullet(QStringLiteral("^\\s*[•·◦▪‣●○■□\\-–*]\\s+(.*)$"));
    // At most three digits, so a line that opens with a year, such as "2024.", stays ordinary
    // text. Whatever separator was matched, the marker is rewritten with a full stop: "3）" is not
    // in the set, but "3)" and "3、" both give "3. ".
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d{1,3})[.)、．]\\s*(.+)$"));
    QRegularExpressionMatch match = bullet.match(line);
    if (match.hasMatch()) return std::pair{QStringLiteral("- "), match.captured(1)};
    match = number.match(line);
    if (match.hasMatch()) return std::pair{match.captured(1) + QStringLiteral(". "), match.captured(2)};
    return std::nullopt;
}

// A picture of the page, as PNG, and the size it was drawn at.
struct Picture {
    QByteArray png;
    QSize pixels;
    // The size of the picture's box on the page, which has no fixed relation to `pixels`.
    // Documents are laid out from this one, through shownSize.
    QSizeF points;
    QString name;  // "page<N>-<k>.png"
};

// Either text or a picture, by `kind`. A text block made by pageBlocks has at least one line, and
// itemsOf relies on that when it calls lines.first(). A picture block holds an index and not a
// pointer, because the vector of pictures grows from page to page and may move its elements.
struct Block {
    enum class Kind { text, picture } kind = Kind::text;
    QList<TextLine> lines;
    int picture = -1;  // into the pictures
};

// The page's blocks in MuPDF's reading order; its pictures are added to `pictures`. A picture
// MuPDF cannot draw is left out.
QList<Block> pageBlocks(fz_context* ctx, pdf_document* doc, int index, std::vector<Picture>& pictures) {
    QList<Block> blocks;
    fz_stext_page* text = nullptr;
    guarded(ctx, [&] {
        fz_stext_options options{};
        // Without the first flag MuPDF reports no image blocks at all. With the second it rejoins
        // words broken at a line end, so a hyphen still ending a line is taken by joinLines as
        // part of the word.
        options.flags = FZ_STEXT_PRESERVE_IMAGES | FZ_STEXT_DEHYPHENATE;
        text = fz_new_stext_page_from_page_number(ctx, &doc->super, index, &options);
    });
    int count = 0;
    for (fz_stext_block* block = text->first_block; block; block = block->next) {
        if (block->type == FZ_STEXT_BLOCK_IMAGE) {
            const fz_rect r = block->bbox;
            // Measured on the page in points, a third of an inch. Either side being short is
            // enough, so a long thin rule drawn as an image is dropped too.
            if (r.x1 - r.x0 < 24 || r.y1 - r.y0 < 24) continue;  // rules and specks
            Picture picture;
            fz_pixmap* pixmap = nullptr;
            fz_buffer* png = nullptr;
            // Errors are caught here, for each picture, so one that cannot be decoded costs only
            // itself. An error while reading the page's text, above, goes on to the caller and
            // ends the conversion.
            try {
                guarded(ctx, [&] {
                    pixmap = fz_get_pixmap_from_image(ctx, block->u.i.image, nullptr, nullptr, nullptr, nullptr);
                    // PNG holds grey and RGB only.
                    if (!fz_colorspace_is_gray(ctx, pixmap->colorspace) && !fz_colorspace_is_rgb(ctx, pixmap->colorspace)) {
                        // `pixmap` is replaced only after the conversion has succeeded. If it
                        // throws, `pixmap` still names the first pixmap, which is dropped once
                        // below; dropping it earlier would leave a dangling pointer for that drop.
                        fz_pixmap* rgb = fz_convert_pixmap(ctx, pixmap, fz_device_rgb(ctx), nullptr, nullptr,
                                                           fz_default_color_params, 1);
                        fz_drop_pixmap(ctx, pixmap);
                        pixmap = rgb;
                    }
                    png = fz_new_buffer_from_pixmap_as_png(ctx, pixmap, fz_default_color_params);
                    unsigned char* data = nullptr;
                    const size_t length = fz_buffer_storage(ctx, png, &data);
                    // This QByteArray constructor copies the bytes, which is needed because the
                    // MuPDF buffer is dropped a few lines further on.
                    picture.png = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
                    picture.pixels = QSize(pixmap->w, pixmap->h);
                });
            } catch (const MuPdfError&) {
                picture.png.clear();
            }
            // Reached both after success and after a caught error. What was not made is still
            // null, which MuPDF's drop functions accept.
            fz_drop_buffer(ctx, png);
            fz_drop_pixmap(ctx, pixmap);
            // Skipped before the counter goes up, so the numbers in the names run without gaps
            // over the pictures that were kept: if the first of two fails, the other is
            // "page5-1.png" on page 5.
            if (picture.png.isEmpty()) continue;
            picture.points = QSizeF(r.x1 - r.x0, r.y1 - r.y0);
            picture.name = QStringLiteral("page%1-%2.png").arg(index + 1).arg(++count);
            Block image;
            image.kind = Block::Kind::picture;
            // Taken before push_back, when the size is the index the new element is about to get.
            image.picture = static_cast<int>(pictures.size());
            pictures.push_back(std::move(picture));
            blocks.append(image);
            continue;
        }
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        Block paragraph;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            TextLine read;
            int chars = 0;
            int boldChars = 0;
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                // MuPDF gives one Unicode code point per character. fromUcs4 turns one beyond the
                // basic plane into a surrogate pair, which a plain QChar could not hold.
                read.text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&ch->c), 1);
                read.size = std::max(read.size, ch->size);
                ++chars;
                if (ch->font && fz_font_is_bold(ctx, ch->font)) ++boldChars;
            }
            read.bold = chars > 0 && boldChars * 2 > chars;
            read.box = line->bbox;
            // Lines of nothing but spaces are dropped here and empty blocks just below, which
            // keeps the rule that a text block has a line.
            if (!read.text.trimmed().isEmpty()) paragraph.lines.append(read);
        }
        if (!paragraph.lines.isEmpty()) blocks.append(paragraph);
    }
    fz_drop_stext_page(ctx, text);
    return blocks;
}

// The size most of the text is set in.
float bodySize(const QList<QList<Block>>& pages) {
    // Rounding to tenths puts sizes that differ only by float noise under one key, so 10.48 and
    // 10.52 both count as 105. The size with the most characters wins, not the one with the most
    // lines, so many short captions do not outweigh long paragraphs. With equal counts the smaller
    // size wins, as max_element returns the first one and the map is in ascending order.
    std::map<int, qsizetype> chars;  // tenths of a point -> characters
    for (const QList<Block>& blocks : pages)
        for (const Block& block : blocks)
            for (const TextLine& line : block.lines) chars[qRound(line.size * 10)] += line.text.size();
    // A selection with pictures only, or with nothing, has no size to count. max_element would
    // then return end(), which must not be dereferenced.
    if (chars.empty()) return 10;
    return static_cast<float>(std::max_element(chars.begin(), chars.end(), [](const auto& a, const auto& b) {
                                  return a.second < b.second;
                              })->first) / 10.0f;
}

// What a document is made of, whatever it is written as.
struct Item {
    // Items are what the writers below share: they come in reading order, and `kind` tells which
    // of the other fields are set. `picture` is an index into the same vector that pageBlocks
    // filled.
    enum class Kind { heading, paragraph, bullet, numbered, picture } kind = Kind::paragraph;
    int level = 0;   // headings: 1 to 4
    QString text;
    QString number;  // numbered items: as written
    int picture = -1;
};

// Works in two passes. The first collects heading sizes over all the chosen pages, so a given size
// has the same level throughout. The second walks the blocks in order and gathers lines in
// `paragraph` until a heading, a picture, a list marker, a break in the layout or the end of the
// page closes it. `last`, `left` and `right` describe the paragraph being gathered and mean
// something only while it is not empty.
QList<Item> itemsOf(const QList<QList<Block>>& pages) {
    const float body = bodySize(pages);
    // Heading levels by size: the larger sizes above the body text, largest first.
    std::vector<int> sizes;
    // A heading candidate is a text block of at most three lines whose first line is at least 15%
    // larger than the body: with a body of 10.5 points, from about 12.1 points up. The kind is
    // checked first because a picture block has no first line.
    for (const QList<Block>& blocks : pages)
        for (const Block& block : blocks)
            if (block.kind == Block::Kind::text && block.lines.size() <= 3 && block.lines.first().size >= body * 1.15f)
                sizes.push_back(qRound(block.lines.first().size * 2));
    // Sizes are kept in half points, so 18.0 and 18.2 both become 36 and share a level. With 24,
    // 18 and 14 points found, the list is 48, 36, 28 and the levels are 1, 2 and 3. Every size
    // from the fourth on gets level 4. levelOf gives 0 for a size not in the list, meaning body
    // text.
    std::sort(sizes.begin(), sizes.end(), std::greater<>());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    auto levelOf = [&](float size) {
        const auto it = std::find(sizes.begin(), sizes.end(), qRound(size * 2));
        return it == sizes.end() ? 0 : std::min(4, static_cast<int>(it - sizes.begin()) + 1);
    };

    QList<Item> items;
    QStringList paragraph;
    std::optional<Item> listItemOpen;  // the kind and number of the paragraph gathered, when a list item
    TextLine last;
    float left = 0;  // where the paragraph's lines start and end, so far
    float right = 0;
    // Closes the gathered paragraph, if there is one, as a plain paragraph or as the list item
    // opened for it. It clears both variables in either case and can be called when nothing is
    // open. Call it before appending another item, or the gathered text would come out after that
    // item.
    auto endParagraph = [&] {
        if (!paragraph.isEmpty()) {
            Item item = listItemOpen.value_or(Item{});
            item.text = joinLines(paragraph);
            items.append(item);
        }
        paragraph.clear();
        listItemOpen.reset();
    };
    for (const QList<Block>& blocks : pages) {
        for (const Block& block : blocks) {
            if (block.kind == Block::Kind::picture) {
                endParagraph();
                Item picture;
                picture.kind = Item::Kind::picture;
                picture.picture = block.picture;
                items.append(picture);
                continue;
            }
            // The three-line limit is the same as when the sizes were collected. A longer block in
            // a heading size is read as body text, so a page set entirely in large type does not
            // become one long heading.
            const int level = block.lines.size() <= 3 ? levelOf(block.lines.first().size) : 0;
            if (level > 0) {
                endParagraph();
                QStringList texts;
                for (const TextLine& line : block.lines) texts << line.text;
                Item heading;
                heading.kind = Item::Kind::heading;
                heading.level = level;
                heading.text = joinLines(texts);
                items.append(heading);
                continue;
            }
            // MuPDF may give each line a block of its own: a line goes on with the paragraph above
            // when it follows closely, is not indented, and the line above ran to the right edge.
            for (const TextLine& line : block.lines) {
                // Checked before the test for a continued line, so each marker opens an item of
                // its own even when the lines are tightly set. The text stays in `paragraph`, and
                // endParagraph puts it into the item once the lines that follow are known.
                if (const auto found = listItem(line.text)) {
                    endParagraph();
                    Item item;
                    item.kind = found->first == QLatin1String("- ") ? Item::Kind::bullet : Item::Kind::numbered;
                    // Trimmed to "3.", and the writers add the space. For a bullet this holds "-",
                    // which none of the writers reads.
                    item.number = found->first.trimmed();
                    listItemOpen = item;
                    paragraph << found->second;
                    last = line;
                    left = line.box.x0;
                    right = line.box.x1;
                    continue;
                }
                // Distances are measured in the line's own size, so the same factors serve small
                // and large type. The floor of 1 keeps the limits above zero for a line that
                // reports no size.
                const float em = std::max(line.size, 1.0f);
                // At 10 points a line continues when the gap above is under 8 points, it does not
                // start higher than the last line (as the top of a next column would), the last
                // line ended within 15 points of the right edge, and it starts at most 6 points to
                // the right of `left`. So with `left` at 72, a first-line indent at 92 opens a new
                // paragraph. A list item drops the right-edge test and allows 30 points from the
                // last line's start, which covers a hanging indent.
                const bool goesOn =
                    !paragraph.isEmpty() && line.box.y0 - last.box.y1 < em * 0.8f && line.box.y0 >= last.box.y0 &&
                    (last.box.x1 >= std::max(right, line.box.x1) - em * 1.5f || listItemOpen) &&
                    line.box.x0 <= (listItemOpen ? last.box.x0 + em * 3 : left + em * 0.6f);
                // A new paragraph starts with its own edges. Keeping the old ones would judge it
                // by the margins of the text above, perhaps that of another column.
                if (!goesOn) {
                    endParagraph();
                    left = line.box.x0;
                    right = line.box.x1;
                }
                paragraph << line.text;
                last = line;
                // The edges widen as lines are added, so a paragraph with an indented first line
                // takes its real left margin from the second line, and the right edge comes from
                // the longest line so far.
                left = std::min(left, line.box.x0);
                right = std::max(right, line.box.x1);
            }
        }
        // Once per page, not per block: blocks of one line each can still join, but a paragraph
        // does not run on to the next page.
        endParagraph();
    }
    return items;
}

// Turns the items into CommonMark, which htmlOf also takes as its source. Items are parted by
// blank lines, without which neighbouring paragraphs would merge into one. `pictureFolder` is a
// bare folder name, so the links are relative and stay good when the document and its folder are
// moved together.
QString markdownOf(const QList<Item>& items, const std::vector<Picture>& pictures, const QString& pictureFolder) {
    QStringList out;
    for (const Item& item : items) {
        switch (item.kind) {
            case Item::Kind::heading:
                out << QString(item.level, QLatin1Char('#')) + QLatin1Char(' ') + escapeMarkdown(item.text);
                break;
            case Item::Kind::paragraph:
                out << escapeMarkdown(item.text);
                break;
            case Item::Kind::bullet:
                out << QStringLiteral("- ") + escapeMarkdown(item.text);
                break;
            case Item::Kind::numbered:
                out << item.number + QLatin1Char(' ') + escapeMarkdown(item.text);
                break;
            case Item::Kind::picture:
                // Both values go into a single arg call, which fills the places in one pass. With
                // two chained calls, a "%2" in the folder's name would be taken for a place to
                // fill.
                out << QStringLiteral("![](%1/%2)").arg(pictureFolder, pictures[static_cast<size_t>(item.picture)].name);
                break;
        }
    }
    return out.join(QStringLiteral("\n\n")) + QLatin1Char('\n');
}

// A picture's size in the document: as drawn on the page, in points, at most a page's text width.
QSizeF shownSize(const Picture& picture) {
    QSizeF size = picture.points;
    // Multiplying the whole size keeps the proportions: 600 by 300 points becomes 450 by 225.
    // Smaller pictures are never enlarged.
    if (size.width() > 450) size *= 450 / size.width();
    return size;
}

// Word (Office Open XML): headings in the built-in heading styles, paragraphs, list items, and
// the pictures embedded.
QList<std::tuple<QByteArray, QByteArray, bool>> docxParts(const QList<Item>& items, const std::vector<Picture>& pictures) {
    // Builds the parts of the package as name, content and a flag, which is true for the PNG files
    // and false for the XML. Body and relationships grow together in one walk over the items,
    // because a picture in the body works only through a relationship with the same id in
    // document.xml.rels.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    QByteArray body;
    QByteArray relations;
    int pictureId = 0;
    auto paragraph = [&](const QByteArray& style, const QString& text) {
        body += "<w:p>";
        if (!style.isEmpty()) body += "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>";
        // Without xml:space="preserve" Word drops spaces at the ends of the text. The text goes
        // through xmlEscaped because it comes from the page and may hold "<" or "&".
        body += "<w:r><w:t xml:space=\"preserve\">" + xmlEscaped(text) + "</w:t></w:r></w:p>\n";
    };
    for (const Item& item : items) {
        switch (item.kind) {
            case Item::Kind::heading:
                paragraph("Heading" + QByteArray::number(item.level), item.text);
                break;
            case Item::Kind::paragraph:
                paragraph({}, item.text);
                break;
            case Item::Kind::bullet:
                paragraph("ListParagraph", QStringLiteral("• ") + item.text);
                break;
            case Item::Kind::numbered:
                paragraph("ListParagraph", item.number + QLatin1Char(' ') + item.text);
                break;
            case Item::Kind::picture: {
                const Picture& picture = pictures[static_cast<size_t>(item.picture)];
                const QSizeF size = shownSize(picture);
                // DrawingML measures in EMU, of which 914400 make an inch and so 12700 a point: a
                // width of 450 points is written as 5715000.
                const QByteArray cx = QByteArray::number(qRound64(size.width() * 12700));
                const QByteArray cy = QByteArray::number(qRound64(size.height() * 12700));
                const QByteArray id = QByteArray::number(++pictureId);
                const QByteArray rel = "rIdPicture" + id;
                // The target is relative to the folder of document.xml, so "media/…" here is the
                // part added below as "word/media/…". Change one only with the other.
                relations += "<Relationship Id=\"" + rel +
                             "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                             "Target=\"media/" + picture.name.toUtf8() + "\"/>";
                body += "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"" + cx + "\" cy=\"" + cy +
                        "\"/><wp:docPr id=\"" + id + "\" name=\"Picture " + id +
                        "\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                        "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"" + id + "\" name=\"" + picture.name.toUtf8() +
                        "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + rel +
                        "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
                        "<a:ext cx=\"" + cx + "\" cy=\"" + cy +
                        "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
                        "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>\n";
                break;
            }
        }
    }
    QByteArray headingStyles;
    // The four styles match the highest level itemsOf gives; raising its cap needs more styles
    // here. w:sz counts half points, so level 1 gets 36, which is 18 points, and level 4 gets 24,
    // which is 12. w:outlineLvl counts from 0, hence level - 1.
    for (int level = 1; level <= 4; ++level) {
        const QByteArray n = QByteArray::number(level);
        headingStyles += "<w:style w:type=\"paragraph\" w:styleId=\"Heading" + n + "\"><w:name w:val=\"heading " + n +
                         "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/>"
                         "<w:spacing w:before=\"240\" w:after=\"120\"/><w:outlineLvl w:val=\"" +
                         QByteArray::number(level - 1) + "\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"" +
                         QByteArray::number(40 - level * 4) + "\"/></w:rPr></w:style>";
    }
    QList<std::tuple<QByteArray, QByteArray, bool>> parts{
        {"[Content_Types].xml",
         head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                "<Override PartName=\"/word/document.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                "<Override PartName=\"/word/styles.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>",
         false},
        {"_rels/.rels",
         head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                "Target=\"word/document.xml\"/></Relationships>",
         false},
        {"word/_rels/document.xml.rels",
         head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rIdStyles\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                "Target=\"styles.xml\"/>" +
             relations + "</Relationships>",
         false},
        {"word/styles.xml",
         head + "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
                "<w:qFormat/><w:pPr><w:spacing w:after=\"120\"/></w:pPr></w:style>" +
             headingStyles +
             "<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\"><w:name w:val=\"List Paragraph\"/>"
             "<w:basedOn w:val=\"Normal\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:style></w:styles>",
         false},
        {"word/document.xml",
         head + "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>\n" +
             body + "<w:sectPr/></w:body></w:document>",
         false},
    };
    // The picture bytes are added from the items, as the relationships were, so what the body
    // refers to is also in the package.
    for (const Item& item : items)
        if (item.kind == Item::Kind::picture) {
            const Picture& picture = pictures[static_cast<size_t>(item.picture)];
            parts.append({"word/media/" + picture.name.toUtf8(), picture.png, true});
        }
    return parts;
}

// OpenDocument text: headings with their outline level, paragraphs, lists, pictures embedded.
QList<std::tuple<QByteArray, QByteArray, bool>> odtParts(const QList<Item>& items, const std::vector<Picture>& pictures) {
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    QByteArray body;
    QByteArray manifest;
    // Items come one by one, but ODF wants neighbouring list items inside one text:list element.
    // This flag remembers whether that element is open: the first list item opens it, and the next
    // item of another kind closes it.
    bool inList = false;
    auto closeList = [&] {
        if (inList) body += "</text:list>\n";
        inList = false;
    };
    for (const Item& item : items) {
        const bool listed = item.kind == Item::Kind::bullet || item.kind == Item::Kind::numbered;
        if (!listed) closeList();
        switch (item.kind) {
            case Item::Kind::heading:
                body += "<text:h text:outline-level=\"" + QByteArray::number(item.level) + "\">" + xmlEscaped(item.text) +
                        "</text:h>\n";
                break;
            case Item::Kind::paragraph:
                body += "<text:p>" + xmlEscaped(item.text) + "</text:p>\n";
                break;
            case Item::Kind::bullet:
            case Item::Kind::numbered:
                if (!inList) body += "<text:list>";
                inList = true;
                // The marker is written as part of the text, so a numbered item shows the number
                // found on the page and is not counted anew.
                body += "<text:list-item><text:p>" +
                        xmlEscaped((item.kind == Item::Kind::bullet ? QStringLiteral("• ") : item.number + QLatin1Char(' ')) +
                                   item.text) +
                        "</text:p></text:list-item>";
                break;
            case Item::Kind::picture: {
                const Picture& picture = pictures[static_cast<size_t>(item.picture)];
                const QSizeF size = shownSize(picture);
                body += "<text:p><draw:frame text:anchor-type=\"as-char\" svg:width=\"" +
                        QByteArray::number(size.width(), 'f', 2) + "pt\" svg:height=\"" +
                        QByteArray::number(size.height(), 'f', 2) + "pt\"><draw:image xlink:href=\"Pictures/" +
                        picture.name.toUtf8() +
                        "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/></draw:frame></text:p>\n";
                // ODF lists the files of a package in its manifest, so each picture needs an entry
                // here as well as the link in the body. Both use the same "Pictures/" path as the
                // part added at the end.
                manifest += "<manifest:file-entry manifest:full-path=\"Pictures/" + picture.name.toUtf8() +
                            "\" manifest:media-type=\"image/png\"/>";
                break;
            }
        }
    }
    // A document that ends with a list still has its element open, and content.xml would not be
    // well formed without this.
    closeList();
    // "mimetype" must stay first: ODF expects it as the first entry of the package and
    // uncompressed, so that the type can be read at a fixed place. It holds plain text without a
    // line end.
    QList<std::tuple<QByteArray, QByteArray, bool>> parts{
        {"mimetype", "application/vnd.oasis.opendocument.text", true},
        {"META-INF/manifest.xml",
         head + "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                "manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
                "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
                "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>" +
             manifest + "</manifest:manifest>",
         false},
        {"content.xml",
         head + "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
                "xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.2\"><office:body><office:text>\n" +
             body + "</office:text></office:body></office:document-content>",
         false},
    };
    for (const Item& item : items)
        if (item.kind == Item::Kind::picture) {
            const Picture& picture = pictures[static_cast<size_t>(item.picture)];
            parts.append({"Pictures/" + picture.name.toUtf8(), picture.png, true});
        }
    return parts;
}

// ---- PowerPoint

struct Slide {
    QByteArray png;
    // The page's size after scaling to fit, not the slide's. pptxParts centres it with the
    // difference between the two.
    QSizeF shown;  // on the slide, in EMU
    QString notes;
};

constexpr double emuPerPoint = 12700;

// The slide size for pages of this shape: 16:9 for wide pages, 4:3 for the rest.
QSizeF slideSize(const QSizeF& page) {
    // The nearer of the two shapes is taken, so the switch lies at about 1.56: a ratio of 1.5 is
    // 0.17 from 4:3 and 0.28 from 16:9 and gives 4:3. Portrait pages give 4:3 too. The floor of 1
    // guards the division against a page with no height.
    const double ratio = page.width() / std::max(1.0, page.height());
    return std::abs(ratio - 16.0 / 9) < std::abs(ratio - 4.0 / 3) ? QSizeF(12192000, 6858000) : QSizeF(9144000, 6858000);
}

// The page drawn to fit the slide at 200 dpi, and its text.
Slide slideOf(fz_context* ctx, pdf_document* doc, int index, const QSizeF& slide) {
    Slide out;
    fz_page* page = nullptr;
    fz_pixmap* pixmap = nullptr;
    fz_buffer* png = nullptr;
    fz_buffer* text = nullptr;
    try {
        guarded(ctx, [&] {
            page = fz_load_page(ctx, &doc->super, index);
            const fz_rect bounds = fz_bound_page(ctx, page);
            const double width = bounds.x1 - bounds.x0;
            const double height = bounds.y1 - bounds.y0;
            // The smaller factor makes the whole page fit. An A4 page of 595 by 842 points on a
            // 4:3 slide of 720 by 540 gives min(1.21, 0.641), so it is shown at about 382 by 540
            // points.
            const double fit = std::min(slide.width() / emuPerPoint / std::max(1.0, width),
                                        slide.height() / emuPerPoint / std::max(1.0, height));
            out.shown = QSizeF(width * fit * emuPerPoint, height * fit * emuPerPoint);
            // PDF space has 72 units to the inch, so 200 / 72 turns the fitted size into pixels at
            // 200 dpi. For the A4 page above the scale is about 1.78 and the picture about 1060 by
            // 1500 pixels, whatever size the PDF page has.
            const float scale = static_cast<float>(fit * 200.0 / 72.0);
            pixmap = fz_new_pixmap_from_page(ctx, page, fz_scale(scale, scale), fz_device_rgb(ctx), 0);
            png = fz_new_buffer_from_pixmap_as_png(ctx, pixmap, fz_default_color_params);
            unsigned char* data = nullptr;
            size_t length = fz_buffer_storage(ctx, png, &data);
            out.png = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
            fz_stext_options options{};
            text = fz_new_buffer_from_page(ctx, page, &options);
            length = fz_buffer_storage(ctx, text, &data);
            out.notes = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length)).trimmed();
        });
    } catch (...) {
        fz_drop_buffer(ctx, text);
        fz_drop_buffer(ctx, png);
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_page(ctx, page);
        throw;
    }
    fz_drop_buffer(ctx, text);
    fz_drop_buffer(ctx, png);
    fz_drop_pixmap(ctx, pixmap);
    fz_drop_page(ctx, page);
    return out;
}

// Builds the fixed skeleton that PowerPoint expects (a master, a layout, a notes master and their
// themes) and, for each slide, its XML, its notes, their relationships and its picture. Three
// texts grow inside the loop: the content types, the slide ids and the presentation's
// relationships. The parts that hold them are therefore put together after it.
QList<std::tuple<QByteArray, QByteArray, bool>> pptxParts(const std::vector<Slide>& slides, const QSizeF& size) {
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const QByteArray names = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                             "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
    const QByteArray relNames = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
    const QByteArray relType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const QByteArray emptyTree = "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
                                 "<p:grpSpPr/>";
    const QByteArray colourMap = "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
                                 "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" "
                                 "accent6=\"accent6\" hlink=\"hlink\" folHlink=\"folHlink\"/>";
    auto relation = [&](const QByteArray& id, const QByteArray& type, const QByteArray& target) {
        return "<Relationship Id=\"" + id + "\" Type=\"" + relType + type + "\" Target=\"" + target + "\"/>";
    };
    auto colour = [](const char* name, const char* value) {
        return QByteArray("<a:") + name + "><a:srgbClr val=\"" + value + "\"/></a:" + name + ">";
    };
    QByteArray fills;
    QByteArray lines;
    QByteArray effects;
    // The theme format asks for at least three entries in each of its style lists, so the same
    // plain one is repeated.
    for (int i = 0; i < 3; ++i) {
        fills += "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
        lines += "<a:ln w=\"6350\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>";
        effects += "<a:effectStyle><a:effectLst/></a:effectStyle>";
    }
    const QByteArray font = "<a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>";
    const QByteArray theme =
        head + "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Pagora\"><a:themeElements>"
               "<a:clrScheme name=\"Pagora\">" +
        colour("dk1", "000000") + colour("lt1", "FFFFFF") + colour("dk2", "44546A") + colour("lt2", "E7E6E6") +
        colour("accent1", "4472C4") + colour("accent2", "ED7D31") + colour("accent3", "A5A5A5") +
        colour("accent4", "FFC000") + colour("accent5", "5B9BD5") + colour("accent6", "70AD47") +
        colour("hlink", "0563C1") + colour("folHlink", "954F72") +
        "</a:clrScheme><a:fontScheme name=\"Pagora\"><a:majorFont>" + font + "</a:majorFont><a:minorFont>" + font +
        "</a:minorFont></a:fontScheme><a:fmtScheme name=\"Pagora\"><a:fillStyleLst>" + fills +
        "</a:fillStyleLst><a:lnStyleLst>" + lines + "</a:lnStyleLst><a:effectStyleLst>" + effects +
        "</a:effectStyleLst><a:bgFillStyleLst>" + fills +
        "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";

    QByteArray types = head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                              "<Default Extension=\"png\" ContentType=\"image/png\"/>";
    // Declares the type of one XML part and appends to `types`. A part without such an entry falls
    // under the general "xml" default, and PowerPoint would not know what it is, so every XML part
    // added to this package needs a call here.
    auto override = [&types](const QByteArray& part, const QByteArray& type) {
        types += "<Override PartName=\"/" + part + "\" ContentType=\"application/vnd.openxmlformats-officedocument." + type +
                 "\"/>";
    };
    override("ppt/presentation.xml", "presentationml.presentation.main+xml");
    override("ppt/slideMasters/slideMaster1.xml", "presentationml.slideMaster+xml");
    override("ppt/slideLayouts/slideLayout1.xml", "presentationml.slideLayout+xml");
    override("ppt/notesMasters/notesMaster1.xml", "presentationml.notesMaster+xml");
    override("ppt/theme/theme1.xml", "theme+xml");
    // The slide master and the notes master each refer to a theme part of their own, which is why
    // the same theme is stored twice.
    override("ppt/theme/theme2.xml", "theme+xml");

    QList<std::tuple<QByteArray, QByteArray, bool>> parts;
    QByteArray slideIds;
    QByteArray presentationRels = relation("rIdMaster", "slideMaster", "slideMasters/slideMaster1.xml") +
                                  relation("rIdNotesMaster", "notesMaster", "notesMasters/notesMaster1.xml") +
                                  relation("rIdTheme", "theme", "theme/theme1.xml");
    for (size_t i = 0; i < slides.size(); ++i) {
        const Slide& slide = slides[i];
        // Files are numbered by position in the selection and not by PDF page, so a page chosen
        // twice gives two slides with different part names.
        const QByteArray n = QByteArray::number(static_cast<qulonglong>(i + 1));
        override("ppt/slides/slide" + n + ".xml", "presentationml.slide+xml");
        override("ppt/notesSlides/notesSlide" + n + ".xml", "presentationml.notesSlide+xml");
        // Slide ids must be 256 or more, so the first slide gets 255 + 0 + 1 = 256. The ids of the
        // master and the layout come from another range, which starts at 2147483648.
        slideIds += "<p:sldId id=\"" + QByteArray::number(static_cast<qulonglong>(255 + i + 1)) + "\" r:id=\"rIdSlide" + n +
                    "\"/>";
        presentationRels += relation("rIdSlide" + n, "slide", "slides/slide" + n + ".xml");
        const QByteArray cx = QByteArray::number(qRound64(slide.shown.width()));
        const QByteArray cy = QByteArray::number(qRound64(slide.shown.height()));
        // Half of the space left over on each side. A portrait A4 page on a 4:3 slide gets about
        // 2.15 million EMU on the left and right and 0 above and below.
        const QByteArray x = QByteArray::number(qRound64((size.width() - slide.shown.width()) / 2));
        const QByteArray y = QByteArray::number(qRound64((size.height() - slide.shown.height()) / 2));
        parts.append({"ppt/slides/slide" + n + ".xml",
                      head + "<p:sld " + names + "><p:cSld><p:spTree>" + emptyTree +
                          "<p:pic><p:nvPicPr><p:cNvPr id=\"2\" name=\"Page " + n +
                          "\"/><p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></p:cNvPicPr><p:nvPr/></p:nvPicPr>"
                          "<p:blipFill><a:blip r:embed=\"rIdImage\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>"
                          "<p:spPr><a:xfrm><a:off x=\"" + x + "\" y=\"" + y + "\"/><a:ext cx=\"" + cx + "\" cy=\"" + cy +
                          "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>"
                          "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>",
                      false});
        // Relationship ids count only within their own part, so each slide can use the same
        // "rIdImage" for a different picture. The targets are relative to ppt/slides.
        parts.append({"ppt/slides/_rels/slide" + n + ".xml.rels",
                      head + "<Relationships " + relNames + ">" +
                          relation("rIdLayout", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                          relation("rIdImage", "image", "../media/page" + n + ".png") +
                          relation("rIdNotes", "notesSlide", "../notesSlides/notesSlide" + n + ".xml") + "</Relationships>",
                      false});
        QByteArray paragraphs;
        // Each line of the page's text becomes a paragraph of the notes. A page without text still
        // gives one empty paragraph, because split returns a single empty string, and a text body
        // must hold at least one.
        for (const QString& line : slide.notes.split(QLatin1Char('\n')))
            paragraphs += line.trimmed().isEmpty()
                              ? QByteArray("<a:p/>")
                              : "<a:p><a:r><a:rPr lang=\"zh-CN\"/><a:t>" + xmlEscaped(line) + "</a:t></a:r></a:p>";
        if (paragraphs.isEmpty()) paragraphs = "<a:p/>";
        parts.append({"ppt/notesSlides/notesSlide" + n + ".xml",
                      head + "<p:notes " + names + "><p:cSld><p:spTree>" + emptyTree +
                          "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Notes\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/>"
                          "</p:cNvSpPr><p:nvPr><p:ph type=\"body\" idx=\"1\"/></p:nvPr></p:nvSpPr><p:spPr/>"
                          "<p:txBody><a:bodyPr/><a:lstStyle/>" + paragraphs +
                          "</p:txBody></p:sp></p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:notes>",
                      false});
        parts.append({"ppt/notesSlides/_rels/notesSlide" + n + ".xml.rels",
                      head + "<Relationships " + relNames + ">" +
                          relation("rIdNotesMaster", "notesMaster", "../notesMasters/notesMaster1.xml") +
                          relation("rIdSlide", "slide", "../slides/slide" + n + ".xml") + "</Relationships>",
                      false});
        parts.append({"ppt/media/page" + n + ".png", slide.png, true});
    }
    // Closed only now, since each slide added its own entries to the list.
    types += "</Types>";
    QList<std::tuple<QByteArray, QByteArray, bool>> package{
        {"[Content_Types].xml", types, false},
        {"_rels/.rels",
         head + "<Relationships " + relNames + ">" + relation("rId1", "officeDocument", "ppt/presentation.xml") +
             "</Relationships>",
         false},
        {"ppt/presentation.xml",
         head + "<p:presentation " + names +
             "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rIdMaster\"/></p:sldMasterIdLst>"
             "<p:notesMasterIdLst><p:notesMasterId r:id=\"rIdNotesMaster\"/></p:notesMasterIdLst><p:sldIdLst>" +
             slideIds + "</p:sldIdLst><p:sldSz cx=\"" + QByteArray::number(qRound64(size.width())) + "\" cy=\"" +
             QByteArray::number(qRound64(size.height())) +
             "\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>",
         false},
        {"ppt/_rels/presentation.xml.rels", head + "<Relationships " + relNames + ">" + presentationRels + "</Relationships>",
         false},
        {"ppt/slideMasters/slideMaster1.xml",
         head + "<p:sldMaster " + names + "><p:cSld><p:spTree>" + emptyTree + "</p:spTree></p:cSld>" + colourMap +
             "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rIdLayout\"/></p:sldLayoutIdLst></p:sldMaster>",
         false},
        {"ppt/slideMasters/_rels/slideMaster1.xml.rels",
         head + "<Relationships " + relNames + ">" + relation("rIdLayout", "slideLayout", "../slideLayouts/slideLayout1.xml") +
             relation("rIdTheme", "theme", "../theme/theme1.xml") + "</Relationships>",
         false},
        {"ppt/slideLayouts/slideLayout1.xml",
         head + "<p:sldLayout " + names + " type=\"blank\"><p:cSld name=\"Blank\"><p:spTree>" + emptyTree +
             "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>",
         false},
        {"ppt/slideLayouts/_rels/slideLayout1.xml.rels",
         head + "<Relationships " + relNames + ">" + relation("rIdMaster", "slideMaster", "../slideMasters/slideMaster1.xml") +
             "</Relationships>",
         false},
        {"ppt/notesMasters/notesMaster1.xml",
         head + "<p:notesMaster " + names + "><p:cSld><p:spTree>" + emptyTree + "</p:spTree></p:cSld>" + colourMap +
             "</p:notesMaster>",
         false},
        {"ppt/notesMasters/_rels/notesMaster1.xml.rels",
         head + "<Relationships " + relNames + ">" + relation("rIdTheme", "theme", "../theme/theme2.xml") + "</Relationships>",
         false},
        {"ppt/theme/theme1.xml", theme, false},
        {"ppt/theme/theme2.xml", theme, false},
    };
    return package + parts;
}

// Renders the same Markdown that the .md output would hold, so the two formats cannot drift apart
// in structure. md4c hands over the output in pieces, which the callback appends, and gives only
// the body's content; the frame around it is added here. The title comes from the file's name and
// is escaped for that reason.
QByteArray htmlOf(const QString& markdown, const QString& title) {
    QByteArray body;
    const QByteArray utf8 = markdown.toUtf8();
    md_html(utf8.constData(), static_cast<MD_SIZE>(utf8.size()),
            [](const MD_CHAR* text, MD_SIZE size, void* into) { static_cast<QByteArray*>(into)->append(text, size); },
            &body, MD_DIALECT_COMMONMARK, 0);
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + title.toHtmlEscaped().toUtf8() +
           "</title>\n</head>\n<body>\n" + body + "</body>\n</html>\n";
}

// A JPEG of the pixmap, through Qt's writer (MuPDF 1.21 writes none).
QByteArray jpegOf(const fz_pixmap* pixmap) {
    // QImage uses the pixmap's memory without copying it, so the pixmap must live until the writer
    // is done. RGB888 expects three bytes per pixel, which holds because convert draws in device
    // RGB without alpha. The stride is passed because a row need not end where Qt would expect it.
    const QImage image(pixmap->samples, pixmap->w, pixmap->h, static_cast<qsizetype>(pixmap->stride),
                       QImage::Format_RGB888);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setOptimizedWrite(true);
    // An empty result is the only sign of failure. The caller must check for it, or it would write
    // an empty file.
    if (!writer.write(image)) jpeg.clear();
    return jpeg;
}

void writeBytes(fz_context* ctx, fz_output* out, const QByteArray& bytes) {
    fz_write_data(ctx, out, bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

std::optional<ConvertFormat> convertFormatOf(const QString& target) {
    // Only the part after the last dot counts, in any case, so "Report.DOCX" is a Word target. A
    // name without an extension gives an empty suffix, which is not in the table.
    const QString suffix = QFileInfo(target).suffix().toLower();
    static const std::map<QString, ConvertFormat> formats{
        {QStringLiteral("docx"), ConvertFormat::docx},     {QStringLiteral("odt"), ConvertFormat::odt},
        {QStringLiteral("txt"), ConvertFormat::text},      {QStringLiteral("md"), ConvertFormat::markdown},
        {QStringLiteral("markdown"), ConvertFormat::markdown}, {QStringLiteral("html"), ConvertFormat::html},
        {QStringLiteral("htm"), ConvertFormat::html},      {QStringLiteral("png"), ConvertFormat::png},
        {QStringLiteral("jpg"), ConvertFormat::jpeg},      {QStringLiteral("jpeg"), ConvertFormat::jpeg},
        {QStringLiteral("pptx"), ConvertFormat::pptx},     {QStringLiteral("xlsx"), ConvertFormat::xlsx},
    };
    const auto it = formats.find(suffix);
    if (it == formats.end()) return std::nullopt;
    return it->second;
}

ToolResult convert(const Input& input, const QString& target, ConvertFormat format, const ConvertOptions& options,
                   const std::atomic<bool>* cancel, const Progress& progress) {
    ToolResult result;
    // For pictures this checks the target as typed, while the real file names are known only page
    // by page, so the loop below checks each of them again.
    if (refuseSameAsInput({input.path}, {target}, result)) return result;
    if ((format == ConvertFormat::png || format == ConvertFormat::jpeg) && (options.dpi < 10 || options.dpi > 1200)) {
        fail(result, ToolError::invalidOptions, tr("分辨率须在 10 到 1200 dpi 之间"));
        return result;
    }
    Job job(cancel, progress);
    if (!job.start(result)) return result;
    pdf_document* doc = job.open(input, result);
    if (!doc) return result;
    fz_context* ctx = job.ctx();
    QList<int> pages;
    // Gives page numbers counted from 1, while MuPDF counts from 0; hence the `page - 1` in the
    // calls below.
    if (!job.pagesIn(doc, options.pages, pages, result)) return result;
    // One step per page, plus one for the work after the last page. finish() is called only once
    // the output has been written.
    job.setTotal(static_cast<int>(pages.size()) + 1);

    switch (format) {
        case ConvertFormat::text: {
            CancelCookie cookie(cancel);
            const bool written = writeAtomically(ctx, target, cancel, result, [&](fz_output* out) {
                // The writer takes over the output it is given and drops it with itself, so it
                // gets a borrowed one; the real one is still needed by writeAtomically.
                fz_document_writer* writer = fz_new_document_writer_with_output(ctx, borrowedOutput(ctx, out), "text", "");
                // Do not leave this block with return or break: fz_try keeps a stack of handlers
                // that only its normal end or an error unwinds. The inner block does the same job
                // for the loaded page.
                fz_try(ctx) {
                    for (const int page : pages) {
                        throwIfCancelled(ctx, job);
                        fz_page* loaded = fz_load_page(ctx, &doc->super, page - 1);
                        fz_try(ctx) {
                            fz_device* dev = fz_begin_page(ctx, writer, fz_bound_page(ctx, loaded));
                            // The cookie lets a cancel take effect in the middle of a page;
                            // throwIfCancelled then ends the loop before the next one.
                            fz_run_page(ctx, loaded, dev, fz_identity, cookie.get());
                            fz_end_page(ctx, writer);
                        }
                        fz_always(ctx) fz_drop_page(ctx, loaded);
                        fz_catch(ctx) fz_rethrow(ctx);
                        job.step();
                    }
                    // Must come after the last page and before the drop. It stays inside the try
                    // so that an error while finishing the text is reported; after an earlier
                    // error it is skipped and the writer is only dropped.
                    fz_close_document_writer(ctx, writer);
                }
                fz_always(ctx) fz_drop_document_writer(ctx, writer);
                fz_catch(ctx) fz_rethrow(ctx);
            });
            if (written) job.finish();
            return result;
        }
        case ConvertFormat::png:
        case ConvertFormat::jpeg: {
            // The two lists run in parallel: staged[i] is the temporary file that becomes
            // targets[i]. Nothing is renamed until every page has been written, so a job that
            // stops at page 9 of 10 leaves none of the first eight behind.
            QStringList staged;
            QStringList targets;
            const float scale = static_cast<float>(options.dpi) / 72.0f;
            for (const int page : pages) {
                // Leaves the loop and not the function, so that the files staged so far are
                // removed below. The same goes for the other errors in this loop.
                if (job.stopIfCancelled(result)) break;
                const QString file = pictureTarget(target, page, pages.size() == 1);
                if (refuseSameAsInput({input.path}, {file}, result)) break;
                fz_pixmap* pixmap = nullptr;
                try {
                    guarded(ctx, [&] {
                        pixmap = fz_new_pixmap_from_page_number(ctx, &doc->super, page - 1, fz_scale(scale, scale),
                                                                fz_device_rgb(ctx), 0);
                    });
                } catch (const MuPdfError& error) {
                    fail(result, ToolError::failed, failedMessage(error));
                    break;
                }
                QString made;
                const QByteArray jpeg = format == ConvertFormat::jpeg ? jpegOf(pixmap) : QByteArray();
                const bool written = writeAtomically(ctx, file, cancel, result, [&](fz_output* out) {
                    if (format == ConvertFormat::png)
                        fz_write_pixmap_as_png(ctx, out, pixmap);
                    else if (jpeg.isEmpty())
                        fz_throw(ctx, FZ_ERROR_GENERIC, "JPEG");
                    else
                        writeBytes(ctx, out, jpeg);
                }, &made);
                fz_drop_pixmap(ctx, pixmap);
                if (!written) break;
                staged.append(made);
                targets.append(file);
                job.step();
            }
            if (!result.ok()) {
                for (const QString& file : staged) QFile::remove(file);
                return result;
            }
            if (renameStaged(staged, targets, result)) job.finish();
            return result;
        }
        case ConvertFormat::pptx: {
            std::vector<Slide> slides;
            QSizeF size;
            try {
                for (const int page : pages) {
                    if (job.stopIfCancelled(result)) return result;
                    // The first chosen page decides the slide size for the whole presentation,
                    // which has only one. A default QSizeF counts as empty, so this runs once;
                    // later pages of another shape are fitted into that size.
                    if (size.isEmpty())
                        guarded(ctx, [&] {
                            fz_page* first = fz_load_page(ctx, &doc->super, page - 1);
                            const fz_rect bounds = fz_bound_page(ctx, first);
                            fz_drop_page(ctx, first);
                            size = slideSize(QSizeF(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0));
                        });
                    slides.push_back(slideOf(ctx, doc, page - 1, size));
                    job.step();
                }
            } catch (const MuPdfError& error) {
                fail(result, ToolError::failed, failedMessage(error));
                return result;
            }
            const QByteArray package = zipPackage(pptxParts(slides, size));
            if (writeAtomically(ctx, target, cancel, result, [&](fz_output* out) { writeBytes(ctx, out, package); }))
                job.finish();
            return result;
        }
        case ConvertFormat::xlsx: {
            QList<std::pair<QString, Table>> sheets;
            try {
                for (const int page : pages) {
                    if (job.stopIfCancelled(result)) return result;
                    // Starts again on each page, so the second table of page 3 is named "第3页-表2".
                    // A page without tables adds no sheet.
                    int number = 0;
                    for (const Table& table : tablesOnPage(ctx, doc, page - 1))
                        sheets.append({tr("第%1页-表%2").arg(page).arg(++number), table});
                    job.step();
                }
            } catch (const MuPdfError& error) {
                fail(result, ToolError::failed, failedMessage(error));
                return result;
            }
            // A workbook must hold a sheet; an empty one would say nothing.
            if (sheets.isEmpty()) {
                fail(result, ToolError::invalidOptions, tr("所选页面中没有找到表格"));
                return result;
            }
            const QByteArray package = zipPackage(xlsxParts(sheets));
            if (writeAtomically(ctx, target, cancel, result, [&](fz_output* out) { writeBytes(ctx, out, package); }))
                job.finish();
            return result;
        }
        case ConvertFormat::docx:
        case ConvertFormat::odt:
        case ConvertFormat::markdown:
        case ConvertFormat::html: {
            // Read page by page into headings, paragraphs, lists and pictures, then written.
            std::vector<Picture> pictures;
            // One list of blocks per page, all read before anything is interpreted, since itemsOf
            // needs the sizes from the whole selection. Picture blocks index into the one
            // `pictures` vector shared by all pages, which must therefore stay unchanged until the
            // output is built.
            QList<QList<Block>> blocks;
            for (const int page : pages) {
                if (job.stopIfCancelled(result)) return result;
                try {
                    blocks.append(pageBlocks(ctx, doc, page - 1, pictures));
                } catch (const MuPdfError& error) {
                    fail(result, ToolError::failed, failedMessage(error));
                    return result;
                }
                job.step();
            }
            const QList<Item> items = itemsOf(blocks);
            if (format == ConvertFormat::docx || format == ConvertFormat::odt) {
                const QByteArray package =
                    zipPackage(format == ConvertFormat::docx ? docxParts(items, pictures) : odtParts(items, pictures));
                if (writeAtomically(ctx, target, cancel, result, [&](fz_output* out) { writeBytes(ctx, out, package); }))
                    job.finish();
                return result;
            }
            // Markdown and HTML keep their pictures in a folder beside them.
            const QFileInfo info(target);
            // The bare name goes into the links and the full path is used for writing. "notes.md"
            // keeps its pictures in "notes_images".
            const QString folderName = info.completeBaseName() + QStringLiteral("_images");
            const QString folder = info.dir().filePath(folderName);
            QStringList staged;
            QStringList targets;
            bool madeFolder = false;
            // Removes the temporary files first, because rmdir takes away only an empty folder. A
            // folder that was there before the job is left alone, as `madeFolder` is then false.
            // The caller returns its value, which carries the error already set in `result`.
            auto giveUp = [&] {
                for (const QString& file : staged) QFile::remove(file);
                if (madeFolder) QDir().rmdir(folder);
                return result;
            };
            const QString markdown = markdownOf(items, pictures, folderName);
            const QByteArray bytes =
                format == ConvertFormat::markdown ? markdown.toUtf8() : htmlOf(markdown, info.completeBaseName());
            QString made;
            if (!writeAtomically(ctx, target, cancel, result, [&](fz_output* out) { writeBytes(ctx, out, bytes); }, &made))
                return giveUp();
            staged << made;
            targets << target;
            for (const Item& item : items) {
                if (item.kind != Item::Kind::picture) continue;
                // Made when the first picture comes up, so a document without pictures gets no
                // folder. It must exist before the write below, as the temporary file is placed
                // beside its target.
                if (!madeFolder && !QFileInfo::exists(folder)) madeFolder = QDir().mkpath(folder);
                const Picture& picture = pictures[static_cast<size_t>(item.picture)];
                const QString file = QDir(folder).filePath(picture.name);
                if (!writeAtomically(ctx, file, cancel, result, [&](fz_output* out) { writeBytes(ctx, out, picture.png); },
                                     &made))
                    return giveUp();
                staged << made;
                targets << file;
            }
            // The document and its pictures are put in place together, after all of them have been
            // written, so the text does not appear with links to pictures that failed.
            if (!renameStaged(staged, targets, result)) return giveUp();
            job.finish();
            return result;
        }
    }
    return result;
}

// ---- Images to a PDF

namespace {

// Every picture in an image file (a TIFF can hold several), read by MuPDF: a JPEG stays the JPEG
// it was, unrecompressed. Throws MuPdfError when the file is not an image MuPDF reads.
std::vector<fz_image*> imagesIn(fz_context* ctx, const QString& path) {
    std::vector<fz_image*> images;
    fz_buffer* data = nullptr;
    const QByteArray local = QFile::encodeName(path);
    try {
        guarded(ctx, [&] {
            data = fz_read_file(ctx, local.constData());
            unsigned char* bytes = nullptr;
            const size_t length = fz_buffer_storage(ctx, data, &bytes);
            // The format is told from the first 8 bytes, so a shorter file must not reach that
            // check; it goes to the general reader. The file's extension plays no part.
            if (length >= 8 && fz_recognize_image_format(ctx, bytes) == FZ_IMAGE_TIFF) {
                const int count = fz_load_tiff_subimage_count(ctx, bytes, length);
                for (int i = 0; i < count; ++i) {
                    fz_pixmap* pixmap = fz_load_tiff_subimage(ctx, bytes, length, i);
                    // The image holds its own reference to the pixmap, so ours is dropped whether
                    // or not the image could be made. TIFF pages are decoded here one by one,
                    // because the general reader would give a single image.
                    fz_try(ctx) images.push_back(fz_new_image_from_pixmap(ctx, pixmap, nullptr));
                    fz_always(ctx) fz_drop_pixmap(ctx, pixmap);
                    fz_catch(ctx) fz_rethrow(ctx);
                }
            } else {
                // Keeps the compressed data of the file, which is how a JPEG gets into the PDF
                // unchanged. The image holds a reference to the buffer, so dropping ours at the
                // end is fine.
                images.push_back(fz_new_image_from_buffer(ctx, data));
            }
        });
    } catch (...) {
        // With a TIFF some pages may already be in the list when a later one fails. They are
        // dropped here because the caller gets no list. On success the caller owns one reference
        // to each image.
        for (fz_image* image : images) fz_drop_image(ctx, image);
        fz_drop_buffer(ctx, data);
        throw;
    }
    fz_drop_buffer(ctx, data);
    return images;
}

}  // namespace

ToolResult imagesToPdf(const QStringList& images, const QString& target, ImagePageSize size, const std::atomic<bool>* cancel,
                       const Progress& progress) {
    ToolResult result;
    if (images.isEmpty()) {
        fail(result, ToolError::invalidOptions, tr("请至少选择一张图片"));
        return result;
    }
    if (refuseSameAsInput(images, {target}, result)) return result;
    Job job(cancel, progress);
    if (!job.start(result)) return result;
    fz_context* ctx = job.ctx();
    pdf_document* doc = job.create(result);
    if (!doc) return result;
    // Counts files, not pages: a TIFF with five pages is one step. The extra one is for saving.
    job.setTotal(static_cast<int>(images.size()) + 1);

    for (const QString& path : images) {
        if (job.stopIfCancelled(result)) return result;
        std::vector<fz_image*> pictures;
        try {
            pictures = imagesIn(ctx, path);
        } catch (const MuPdfError& error) {
            // Names the file, since the user may have chosen many, and stops the whole job: no PDF
            // is written with an image missing.
            fail(result, ToolError::damaged,
                 tr("无法读取图片“%1”（%2）").arg(QFileInfo(path).fileName(), QString::fromUtf8(error.what())));
            return result;
        }
        bool failed = false;
        for (fz_image* image : pictures) {
            if (failed) break;
            // Starting values, replaced by what MuPDF reports for the image.
            int xres = 96;
            int yres = 96;
            fz_image_resolution(image, &xres, &yres);
            // Pixels at the given resolution turned into points: 1240 pixels at 150 dpi are 595.2
            // points, the width of an A4 page. The lower bound of 1 keeps the division valid.
            double width = image->w * 72.0 / std::max(xres, 1);
            double height = image->h * 72.0 / std::max(yres, 1);
            double pageWidth = width;
            double pageHeight = height;
            if (size != ImagePageSize::automatic) {
                pageWidth = size == ImagePageSize::a4 ? 595.276 : 612.0;
                pageHeight = size == ImagePageSize::a4 ? 841.89 : 792.0;
                // The page turns only for an image wider than it is high; a square one stays
                // upright. The swap must come before `fit`, which depends on the final page shape.
                if (width > height) std::swap(pageWidth, pageHeight);
                const double margin = 36;
                // Enlarges as well as shrinks. An image of 600 by 450 points on landscape A4
                // (841.89 by 595.276) gives min(769.89 / 600, 523.276 / 450) = 1.163, so it is
                // drawn at about 698 by 523 points, with 36 points free above and below and 72 at
                // the sides.
                const double fit = std::min((pageWidth - 2 * margin) / width, (pageHeight - 2 * margin) / height);
                width *= fit;
                height *= fit;
            }
            pdf_obj* resources = nullptr;
            fz_buffer* contents = nullptr;
            pdf_obj* page = nullptr;
            try {
                guarded(ctx, [&] {
                    resources = pdf_new_dict(ctx, doc, 1);
                    pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1);
                    pdf_dict_puts_drop(ctx, xobjects, "Im0", pdf_add_image(ctx, doc, image));
                    contents = fz_new_buffer(ctx, 64);
                    // An image in PDF is drawn into a square of side 1, so the matrix sets its
                    // size with the first and fourth numbers and moves its lower left corner with
                    // the last two. "Im0" must match the name put into the resources above. For
                    // the automatic size both offsets are 0 and the image fills the page.
                    fz_append_printf(ctx, contents, "q %g 0 0 %g %g %g cm /Im0 Do Q", width, height,
                                     (pageWidth - width) / 2, (pageHeight - height) / 2);
                    page = pdf_add_page(ctx, doc,
                                        fz_make_rect(0, 0, static_cast<float>(pageWidth), static_cast<float>(pageHeight)), 0,
                                        resources, contents);
                    // MuPDF takes -1 as the end of the document, so the pages keep the order of
                    // the files. pdf_add_page only creates the page; without this call it would
                    // not be part of the page tree.
                    pdf_insert_page(ctx, doc, -1, page);
                });
            } catch (const MuPdfError& error) {
                fail(result, ToolError::failed, failedMessage(error));
                failed = true;
            }
            // These are our own references. The document keeps those it needs, so they are dropped
            // after success too.
            pdf_drop_obj(ctx, resources);
            fz_drop_buffer(ctx, contents);
            pdf_drop_obj(ctx, page);
        }
        // Runs before the check for failure, so the images are released on both ways out. That is
        // why the loop above stops by a flag instead of returning.
        for (fz_image* image : pictures) fz_drop_image(ctx, image);
        if (failed) return result;
        job.step();
    }
    // The target is first touched here, after every image has been read and placed.
    if (saveAtomically(ctx, doc, target, defaultWriteOptions(), cancel, result)) job.finish();
    return result;
}

}  // namespace pagora::pdf::tools
