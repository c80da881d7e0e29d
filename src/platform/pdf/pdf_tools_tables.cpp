// Finding tables on PDF pages, and writing them as an Excel workbook.
//
// A ruled table is found from the lines drawn on the page: horizontal and vertical rules that meet
// make a grid, and each word goes into the grid cell its middle lies in. An unruled table is
// found from the text alone: consecutive lines that break into the same columns at wide gaps.

#include "platform/pdf/pdf_tools_support.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace pagora::pdf::tools::detail {

using pagora::pdf::detail::guarded;

namespace {

// A rule: horizontal (y fixed, from a to b in x) or vertical (x fixed, from a to b in y).
struct Rule {
    // Both ends come ordered, a <= b: addSegment takes the min and max, and fillRules reads them
    // from a rectangle. joined depends on that order.
    float at, a, b;
};

// Filled by the device callbacks while the page runs, then read by ruledTables. The two directions
// stay apart because `at` is a y in one and an x in the other.
struct Rules {
    std::vector<Rule> horizontal;
    std::vector<Rule> vertical;
};

// In page units. Rules may miss each other by this much and still meet, and grid edges this close
// count as one; joined uses half of it to decide that two rules lie on the same line.
constexpr float ruleTolerance = 2.0f;

// Slanted segments and those of 2 units or less are dropped. A segment from (10, 50) to (200,
// 50.4) has dy 0.4 and dx 190, so it becomes a horizontal rule at 50.2 from 10 to 200.
void addSegment(Rules& rules, fz_point p, fz_point q) {
    const float dx = std::abs(p.x - q.x);
    const float dy = std::abs(p.y - q.y);
    if (dy < 1.0f && dx > 2.0f)
        rules.horizontal.push_back({(p.y + q.y) / 2, std::min(p.x, q.x), std::max(p.x, q.x)});
    else if (dx < 1.0f && dy > 2.0f)
        rules.vertical.push_back({(p.x + q.x) / 2, std::min(p.y, q.y), std::max(p.y, q.y)});
}

// Collects the straight segments of a path, in page space.
struct PathSegments {
    // Applied to each point as it is recorded, so a path drawn under a rotated or scaled matrix is
    // judged by how it lies on the page.
    fz_matrix ctm;
    std::vector<std::pair<fz_point, fz_point>> segments;
    // `current` is where the next segment begins; `start` is where closePath returns to.
    fz_point start{}, current{};
    bool curved = false;  // a path with curves is a drawing, not rules
};

void moveTo(fz_context*, void* arg, float x, float y) {
    auto* p = static_cast<PathSegments*>(arg);
    p->start = p->current = fz_transform_point_xy(x, y, p->ctm);
}
void lineTo(fz_context*, void* arg, float x, float y) {
    auto* p = static_cast<PathSegments*>(arg);
    const fz_point to = fz_transform_point_xy(x, y, p->ctm);
    p->segments.emplace_back(p->current, to);
    p->current = to;
}
// The control points are ignored because both callers discard a curved path. `current` still moves
// on, so that the walk stays consistent.
void curveTo(fz_context*, void* arg, float, float, float, float, float x3, float y3) {
    auto* p = static_cast<PathSegments*>(arg);
    p->curved = true;
    p->current = fz_transform_point_xy(x3, y3, p->ctm);
}
// Adds the closing edge. When the path is already back at its start this is a segment of no
// length, which addSegment drops.
void closePath(fz_context*, void* arg) {
    auto* p = static_cast<PathSegments*>(arg);
    p->segments.emplace_back(p->current, p->start);
    p->current = p->start;
}
// The four corners are transformed one by one, since under a rotation two opposite corners would
// not give the other two. The current point ends at the first corner, as after a closed subpath.
void rectTo(fz_context*, void* arg, float x0, float y0, float x1, float y1) {
    auto* p = static_cast<PathSegments*>(arg);
    const fz_point a = fz_transform_point_xy(x0, y0, p->ctm);
    const fz_point b = fz_transform_point_xy(x1, y0, p->ctm);
    const fz_point c = fz_transform_point_xy(x1, y1, p->ctm);
    const fz_point d = fz_transform_point_xy(x0, y1, p->ctm);
    p->segments.insert(p->segments.end(), {{a, b}, {b, c}, {c, d}, {d, a}});
    p->start = p->current = a;
}

PathSegments segmentsOf(fz_context* ctx, const fz_path* path, fz_matrix ctm) {
    // The null entries are the walker's optional curve forms, which MuPDF then reports through
    // curveTo, so those curves mark the path as curved too. The order of the entries is that of
    // MuPDF's struct.
    static const fz_path_walker walker = {moveTo, lineTo, curveTo, closePath, nullptr, nullptr, nullptr, rectTo};
    PathSegments segments;
    segments.ctm = ctm;
    fz_walk_path(ctx, path, &walker, &segments);
    return segments;
}

// `super` has to stay the first member: MuPDF passes the callbacks an fz_device pointer, and they
// cast it back to RuleDevice to reach `rules`.
struct RuleDevice {
    fz_device super;
    Rules* rules;
};

// Stroked paths give their straight segments; filled ones count when they are thin bars (rules
// drawn as rectangles), not shapes or cell shading.
void strokeRules(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state*, fz_matrix ctm,
                 fz_colorspace*, const float*, float alpha, fz_color_params) {
    // A fully transparent stroke shows nothing on the page, so it cannot rule a table.
    if (alpha <= 0) return;
    const PathSegments p = segmentsOf(ctx, path, ctm);
    if (p.curved) return;
    // Each edge counts by itself, so a stroked rectangle gives two horizontal and two vertical
    // rules, enough for a grid of one cell.
    for (const auto& [from, to] : p.segments) addSegment(*reinterpret_cast<RuleDevice*>(dev)->rules, from, to);
}

void fillRules(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm, fz_colorspace*, const float*,
               float alpha, fz_color_params) {
    if (alpha <= 0) return;
    const PathSegments p = segmentsOf(ctx, path, ctm);
    if (p.curved || p.segments.empty()) return;
    fz_rect box = fz_empty_rect;
    for (const auto& [from, to] : p.segments) box = fz_include_point_in_rect(fz_include_point_in_rect(box, from), to);
    Rules& rules = *reinterpret_cast<RuleDevice*>(dev)->rules;
    // Up to 3 units thick and more than 2 long makes a rule. Where both sides would pass, as in a
    // mark of 2.5 by 2.5, the horizontal case is tested first and wins.
    const float w = box.x1 - box.x0;
    const float h = box.y1 - box.y0;
    if (h <= 3.0f && w > 2.0f)
        rules.horizontal.push_back({(box.y0 + box.y1) / 2, box.x0, box.x1});
    else if (w <= 3.0f && h > 2.0f)
        rules.vertical.push_back({(box.x0 + box.x1) / 2, box.y0, box.y1});
}

// Joins rules on one line that touch or overlap.
std::vector<Rule> joined(std::vector<Rule> rules) {
    // Brings rules on the same line next to each other, ordered by where they begin, so that one
    // pass comparing with the last output rule is enough.
    std::sort(rules.begin(), rules.end(), [](const Rule& l, const Rule& r) {
        return std::abs(l.at - r.at) > ruleTolerance / 2 ? l.at < r.at : l.a < r.a;
    });
    std::vector<Rule> out;
    for (const Rule& rule : rules) {
        // Rules at y 100 from 10 to 50 and from 51 to 90 become one from 10 to 90, because 51 is
        // within 50 + 2. This matters for grids whose borders are drawn cell by cell. The joined
        // rule keeps the position of the first.
        if (!out.empty() && std::abs(out.back().at - rule.at) <= ruleTolerance / 2 && rule.a <= out.back().b + ruleTolerance) {
            // The maximum, because the later rule may lie wholly within the earlier one.
            out.back().b = std::max(out.back().b, rule.b);
            continue;
        }
        out.push_back(rule);
    }
    return out;
}

// A word on the page: its text, box and the size of its letters.
struct Word {
    QString text;
    fz_rect box;
    // The largest letter's size. The tolerances for sharing a line and for splitting cells are
    // fractions of it, so they scale with the text.
    float size;
    // Set by ruledTables once a grid is accepted. linesOf skips such words, so the same text is
    // not reported again as an aligned table.
    bool used = false;
    // Cells and lines are chosen by the middle, so a word that slightly overhangs a border still
    // goes to the cell holding most of it.
    float middleX() const { return (box.x0 + box.x1) / 2; }
    float middleY() const { return (box.y0 + box.y1) / 2; }
};

// The page's words: runs of letters between spaces and gaps. Chinese text, which has no spaces,
// breaks only at gaps.
std::vector<Word> wordsOf(fz_stext_page* page) {
    std::vector<Word> words;
    for (fz_stext_block* block = page->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            Word word{};
            bool open = false;
            float lastX = 0;
            // Stores the open word, if it has visible text, and ends it. It can be called when no
            // word is open, as after two spaces in a row.
            auto close = [&] {
                if (open && !word.text.trimmed().isEmpty()) words.push_back(word);
                open = false;
            };
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                // Besides the space and tab, the no-break space and the ideographic space end a
                // word. The separator itself goes into no word.
                if (ch->c == ' ' || ch->c == '\t' || ch->c == 0xA0 || ch->c == 0x3000) {
                    close();
                    continue;
                }
                const fz_rect box = fz_rect_from_quad(ch->quad);
                // The gap runs from the previous letter's right edge. At size 10, a gap of more
                // than 2 units starts a new word even without a space character.
                if (open && box.x0 - lastX > 0.2f * ch->size) close();
                if (!open) {
                    // The box starts as the first letter's own, so the union below does not
                    // stretch from the page's origin.
                    word = Word{QString(), box, ch->size};
                    open = true;
                }
                // One code point may become two UTF-16 units, so characters outside the basic
                // plane survive.
                word.text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&ch->c), 1);
                word.box = fz_union_rect(word.box, box);
                word.size = std::max(word.size, ch->size);
                lastX = box.x1;
            }
            // A line need not end in a space, so its last word is still open here.
            close();
        }
    }
    return words;
}

// Words of one cell in reading order, lines joined by a space (none between Chinese letters).
QString cellText(std::vector<const Word*> words) {
    // Words whose middles differ by no more than 0.4 of the smaller size count as one line and go
    // left to right; otherwise the higher goes first. At size 10 that allows 4 units, enough for
    // small baseline shifts.
    std::sort(words.begin(), words.end(), [](const Word* l, const Word* r) {
        const float tolerance = std::min(l->size, r->size) * 0.4f;
        return std::abs(l->middleY() - r->middleY()) > tolerance ? l->middleY() < r->middleY() : l->box.x0 < r->box.x0;
    });
    QString text;
    for (const Word* word : words) {
        // front() needs a non-empty word, which wordsOf ensures by dropping blank ones.
        if (!text.isEmpty() && !(isCjk(text.back()) && isCjk(word->text.front())))
            text += QLatin1Char(' ');
        text += word->text;
    }
    return text;
}

// Positions that lie within `tolerance` of each other, as one.
std::vector<float> distinct(std::vector<float> values, float tolerance) {
    // Each value is compared with the last one kept, not with its neighbour, so a chain of close
    // values is not swallowed whole: 0, 1.5 and 3 with a tolerance of 2 give 0 and 3.
    std::sort(values.begin(), values.end());
    std::vector<float> out;
    for (const float v : values)
        if (out.empty() || v - out.back() > tolerance) out.push_back(v);
    return out;
}

// Grids made by rules that meet: each connected set of rules with at least two of each kind.
std::vector<Table> ruledTables(const Rules& found, std::vector<Word>& words) {
    // Groups the rules with a union-find: two rules that meet share a root, and every group
    // becomes one candidate grid. Words are then placed by their middles, and the words of an
    // accepted grid are marked used. `words` is modified only in that flag.
    const std::vector<Rule> horizontal = joined(found.horizontal);
    const std::vector<Rule> vertical = joined(found.vertical);
    const size_t count = horizontal.size() + vertical.size();
    // Horizontal rules take the indices from 0 and vertical ones follow after horizontal.size(),
    // so vertical rule v is always horizontal.size() + v here.
    std::vector<size_t> parent(count);
    std::iota(parent.begin(), parent.end(), 0);
    // Follows the parents to the group's representative and shortens the path on the way, which
    // keeps later lookups quick.
    auto root = [&](size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    for (size_t h = 0; h < horizontal.size(); ++h)
        for (size_t v = 0; v < vertical.size(); ++v) {
            const Rule& a = horizontal[h];
            const Rule& b = vertical[v];
            // Each rule's position must lie within the other's length, give or take the tolerance.
            // A horizontal at y 100 from 10 to 200 meets a vertical at x 201 from 99 to 300: 201
            // is under 202, and 100 is over 97.
            if (b.at >= a.a - ruleTolerance && b.at <= a.b + ruleTolerance && a.at >= b.a - ruleTolerance &&
                a.at <= b.b + ruleTolerance)
                parent[root(h)] = root(horizontal.size() + v);
        }
    std::vector<Table> tables;
    std::vector<bool> seen(count, false);
    for (size_t i = 0; i < count; ++i) {
        const size_t group = root(i);
        // A group is handled when its first rule comes up; its other rules lead to the same root
        // and are passed over.
        if (seen[group]) continue;
        seen[group] = true;
        // Only positions are kept, not lengths, so a rule crossing part of the grid still divides
        // all of it. A merged cell thus comes out as several cells, with each of its words in the
        // one its middle lies in.
        std::vector<float> ys;
        std::vector<float> xs;
        for (size_t h = 0; h < horizontal.size(); ++h)
            if (root(h) == group) ys.push_back(horizontal[h].at);
        for (size_t v = 0; v < vertical.size(); ++v)
            if (root(horizontal.size() + v) == group) xs.push_back(vertical[v].at);
        ys = distinct(ys, ruleTolerance);
        xs = distinct(xs, ruleTolerance);
        // One cell needs two edges each way. Underlines and separators that meet nothing stop
        // here.
        if (ys.size() < 2 || xs.size() < 2) continue;
        const size_t rows = ys.size() - 1;
        const size_t columns = xs.size() - 1;
        // Stored row by row: the cell in row r and column c is at r * columns + c.
        std::vector<std::vector<const Word*>> cells(rows * columns);
        // Finds the strip a position falls in. With edges 10, 50 and 90, a position of 60 gives 1,
        // and 50 itself also gives 1, as an inner edge belongs to the strip after it. On or beyond
        // the outer edges there is no strip.
        auto slot = [](const std::vector<float>& edges, float at) -> std::optional<size_t> {
            if (at <= edges.front() || at >= edges.back()) return std::nullopt;
            return static_cast<size_t>(std::upper_bound(edges.begin(), edges.end(), at) - edges.begin() - 1);
        };
        // Remembered rather than marked at once, so that a frame turned down below leaves its
        // words free for alignedTables.
        std::vector<Word*> inside;
        for (Word& word : words) {
            const auto row = slot(ys, word.middleY());
            const auto column = slot(xs, word.middleX());
            if (!row || !column) continue;
            cells[*row * columns + *column].push_back(&word);
            inside.push_back(&word);
        }
        Table table;
        int filled = 0;
        for (size_t r = 0; r < rows; ++r) {
            QStringList row;
            for (size_t c = 0; c < columns; ++c) {
                row << cellText(cells[r * columns + c]);
                // Counts cells with text, not words: a frame around a paragraph has many words but
                // a single filled cell.
                if (!row.back().isEmpty()) ++filled;
            }
            table.rows << row;
        }
        // Used by tablesOnPage to put the tables in order down the page.
        table.top = ys.front();
        // A framed paragraph or a lone box is not a table.
        if (filled < 2) continue;
        for (Word* word : inside) word->used = true;
        tables.push_back(table);
    }
    return tables;
}

// A line of text split at wide gaps into cells.
struct TextCell {
    float x0, x1;
    // These point into the word vector owned by tablesOnPage, which must not grow or be reordered
    // while the lines are in use.
    std::vector<const Word*> words;
};
struct TextLine {
    float top, bottom, size;
    std::vector<TextCell> cells;
};

std::vector<TextLine> linesOf(const std::vector<Word>& words) {
    // Pointers are sorted instead of the words themselves, leaving the caller's vector untouched.
    std::vector<const Word*> free;
    for (const Word& word : words)
        if (!word.used) free.push_back(&word);
    std::sort(free.begin(), free.end(), [](const Word* l, const Word* r) { return l->middleY() < r->middleY(); });
    std::vector<std::vector<const Word*>> grouped;
    for (const Word* word : free) {
        if (!grouped.empty()) {
            const Word* last = grouped.back().back();
            // Compared with the word added last, using the smaller of the two sizes: for sizes 10
            // and 8, the middles must be less than 3.2 units apart.
            if (std::abs(word->middleY() - last->middleY()) < 0.4f * std::min(word->size, last->size)) {
                grouped.back().push_back(word);
                continue;
            }
        }
        grouped.push_back({word});
    }
    std::vector<TextLine> lines;
    for (auto& group : grouped) {
        // Left to right, because each gap below is measured from the right edge of the last cell.
        // At size 10, a word 5 units further on joins that cell, and one 7 units further on opens
        // a new cell.
        std::sort(group.begin(), group.end(), [](const Word* l, const Word* r) { return l->box.x0 < r->box.x0; });
        TextLine line{group.front()->box.y0, group.front()->box.y1, 0, {}};
        for (const Word* word : group) {
            line.top = std::min(line.top, word->box.y0);
            line.bottom = std::max(line.bottom, word->box.y1);
            line.size = std::max(line.size, word->size);
            // Columns stand further apart than words do (a space is a quarter to a third of an em,
            // seldom more than half in a justified line); a spreadsheet's columns can be as close
            // as 0.8 em.
            if (line.cells.empty() || word->box.x0 - line.cells.back().x1 > 0.6f * word->size)
                line.cells.push_back({word->box.x0, word->box.x1, {}});
            // The maximum keeps the cell's right edge in place when a word ends before the one
            // ahead of it.
            line.cells.back().x1 = std::max(line.cells.back().x1, word->box.x1);
            line.cells.back().words.push_back(word);
        }
        lines.push_back(line);
    }
    return lines;
}

// A table made of rows `first`..`last`, or nothing when they do not share columns.
std::optional<Table> alignedTable(const std::vector<TextLine>& lines, size_t first, size_t last, float pageWidth) {
    // The columns are those of the rows with the most cells; the other rows' cells fall into them.
    size_t most = 0;
    // The first of two passes over the rows: this one settles the columns from the fullest rows,
    // and the later one assigns every row's cells to them.
    for (size_t i = first; i <= last; ++i) most = std::max(most, lines[i].cells.size());
    std::vector<std::pair<float, float>> columns;
    for (size_t i = first; i <= last; ++i) {
        // A row with fewer cells may have one that spans several columns, and merging its extent
        // would run those columns together.
        if (lines[i].cells.size() != most) continue;
        for (const TextCell& cell : lines[i].cells) columns.emplace_back(cell.x0, cell.x1);
    }
    // Sorted by left edge, so an interval can only overlap the last merged one. Rows with cells
    // 10–40 and 100–130, and 12–60 and 105–120, merge into 10–60 and 100–130: two columns, as many
    // as the cells.
    std::sort(columns.begin(), columns.end());
    std::vector<std::pair<float, float>> merged;
    for (const auto& column : columns) {
        if (!merged.empty() && column.first <= merged.back().second) {
            merged.back().second = std::max(merged.back().second, column.second);
            continue;
        }
        merged.push_back(column);
    }
    // Rows with the most cells that do not line up would have merged into fewer columns.
    if (merged.size() != most || most < 2) return std::nullopt;
    // Two wide columns of prose, as a two-column page has, are not a table.
    float widths = 0;
    // The average column width decides. On a page 600 wide the limit is 180, so two columns of 250
    // are refused while five of 100 pass.
    for (const auto& [x0, x1] : merged) widths += x1 - x0;
    if (widths / static_cast<float>(merged.size()) > 0.3f * pageWidth) return std::nullopt;

    Table table;
    table.top = lines[first].top;
    for (size_t i = first; i <= last; ++i) {
        std::vector<std::vector<const Word*>> cells(merged.size());
        for (const TextCell& cell : lines[i].cells) {
            // The column the cell overlaps most, or the nearest.
            size_t best = 0;
            // Low enough that a negative overlap can still win, so a cell touching no column gets
            // one.
            float bestScore = -1e9f;
            for (size_t c = 0; c < merged.size(); ++c) {
                // Negative when the two do not touch, and then it is the distance between them. A
                // cell at 70–80 scores -10 against 10–60 and -20 against 100–130, so the first,
                // being nearer, wins. A tie goes to the left column.
                const float overlap = std::min(cell.x1, merged[c].second) - std::max(cell.x0, merged[c].first);
                if (overlap > bestScore) {
                    bestScore = overlap;
                    best = c;
                }
            }
            // Appended, since two cells of one row can fall into the same column; cellText then
            // puts all their words in order.
            cells[best].insert(cells[best].end(), cell.words.begin(), cell.words.end());
        }
        QStringList row;
        // A column without words gives an empty string, so all rows of the table have the same
        // length.
        for (const auto& words : cells) row << cellText(words);
        table.rows << row;
    }
    return table;
}

// Runs of at least three consecutive lines that break into two or more cells, close together.
std::vector<Table> alignedTables(const std::vector<TextLine>& lines, float pageWidth) {
    std::vector<Table> tables;
    size_t i = 0;
    while (i < lines.size()) {
        if (lines[i].cells.size() < 2) {
            ++i;
            continue;
        }
        size_t last = i;
        // The distance allowed depends on the last line's size: at size 10 with its bottom at 100,
        // a next line with its top at 115 continues the run, and one at 120 ends it.
        while (last + 1 < lines.size() && lines[last + 1].cells.size() >= 2 &&
               lines[last + 1].top - lines[last].bottom < 2.0f * lines[last].size)
            ++last;
        if (last - i + 1 >= 3)
            if (std::optional<Table> table = alignedTable(lines, i, last, pageWidth)) tables.push_back(*table);
        // The whole run is passed over even when alignedTable refused it; shorter parts of it are
        // not tried.
        i = last + 1;
    }
    return tables;
}

}  // namespace

// `index` counts from 0. Rules and words are gathered in one pass through MuPDF, after which the
// page is released and the tables are worked out from the copied data alone.
std::vector<Table> tablesOnPage(fz_context* ctx, pdf_document* doc, int index) {
    Rules rules;
    std::vector<Word> words;
    float pageWidth = 0;
    // Null until created, so the clean-up can drop all three even when loading fails early;
    // MuPDF's drop functions ignore null.
    fz_page* page = nullptr;
    fz_device* dev = nullptr;
    fz_stext_page* text = nullptr;
    guarded(ctx, [&] {
        fz_try(ctx) {
            page = fz_load_page(ctx, &doc->super, index);
            const fz_rect bounds = fz_bound_page(ctx, page);
            pageWidth = bounds.x1 - bounds.x0;
            // The device comes zeroed, and MuPDF skips the operations left null. Only filled and
            // stroked paths reach it, while text is read separately below.
            auto* ruleDevice = fz_new_derived_device(ctx, RuleDevice);
            dev = &ruleDevice->super;
            ruleDevice->rules = &rules;
            dev->fill_path = fillRules;
            dev->stroke_path = strokeRules;
            // The identity matrix leaves the rules in page space, where the text's boxes lie too;
            // otherwise words could not be matched to grid cells.
            fz_run_page(ctx, page, dev, fz_identity, nullptr);
            // MuPDF wants a device closed before it is dropped.
            fz_close_device(ctx, dev);
            fz_stext_options options{};
            text = fz_new_stext_page_from_page(ctx, page, &options);
            // The words hold their own text and boxes, so they outlive the text page dropped
            // below.
            words = wordsOf(text);
        }
        fz_always(ctx) {
            fz_drop_stext_page(ctx, text);
            fz_drop_device(ctx, dev);
            fz_drop_page(ctx, page);
        }
        // Passes the error on to guarded once everything has been dropped.
        fz_catch(ctx) fz_rethrow(ctx);
    });
    // Must come before linesOf, which leaves out the words marked as used here.
    std::vector<Table> tables = ruledTables(rules, words);
    std::vector<Table> aligned = alignedTables(linesOf(words), pageWidth);
    tables.insert(tables.end(), aligned.begin(), aligned.end());
    // Page space has y pointing down, so the smallest top is the highest table. The stable sort
    // keeps a ruled table ahead of an aligned one with the same top.
    std::stable_sort(tables.begin(), tables.end(), [](const Table& l, const Table& r) { return l.top < r.top; });
    return tables;
}

namespace {

// "1,234.5" and "-0.25" are numbers; "007" and "1.2.3" are not (a leading zero is kept as text,
// as identifiers have it).
std::optional<QString> numberIn(const QString& text) {
    // Commas are accepted only as thousands separators before groups of exactly three digits:
    // "12,345" matches, "12,34" stays text.
    static const QRegularExpression number(QStringLiteral("^[-+]?(\\d{1,3}(,\\d{3})+|\\d+)(\\.\\d+)?$|^[-+]?\\.\\d+$"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch()) return std::nullopt;
    QString plain = trimmed;
    // Brings the number to the form a cell value takes: "+1,234.50" becomes "1234.50".
    plain.remove(QLatin1Char(',')).remove(QLatin1Char('+'));
    // The sign is set aside so that "-007" is kept as text just like "007", while "0" and "-0.25"
    // stay numbers.
    const QString digits = plain.startsWith(QLatin1Char('-')) ? plain.mid(1) : plain;
    if (digits.size() > 1 && digits.startsWith(QLatin1Char('0')) && digits[1] != QLatin1Char('.')) return std::nullopt;
    // Beyond 15 digits a spreadsheet would round it.
    if (digits.count(QRegularExpression(QStringLiteral("\\d"))) > 15) return std::nullopt;
    // Holds only ASCII digits, a point and perhaps a minus sign, so xlsxParts can write it as
    // Latin-1 without escaping.
    return plain;
}

// Takes a column counted from 0. Letters have no zero digit, hence the n - 1 at each step: 25
// gives Z, 26 gives AA, and 27 gives n = 28, first B, then n = 1 for A, so AB.
QByteArray columnName(int column) {
    QByteArray name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26) name.prepend(static_cast<char>('A' + (n - 1) % 26));
    return name;
}

}  // namespace

// Builds the workbook's parts in memory as path and content. Each sheet must be named alike in the
// content types, the workbook, its relationships and its own path, so the loop extends all of them
// together with the same number.
QList<std::tuple<QByteArray, QByteArray, bool>> xlsxParts(const QList<std::pair<QString, Table>>& sheets) {
    QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    QByteArray workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
    QByteArray workbookRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdStyles\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
    // Collected apart so that the fixed parts can go first in the returned list.
    QList<std::tuple<QByteArray, QByteArray, bool>> sheetParts;
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        // The name is escaped but otherwise written as given, so the caller has to supply names
        // Excel accepts: distinct and at most 31 characters long. The r:id must match the
        // relationship added next.
        workbook += "<sheet name=\"" + xmlEscaped(sheets[i].first) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        workbookRels += "<Relationship Id=\"rId" + n +
                        "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                        "Target=\"worksheets/sheet" + n + ".xml\"/>";
        QByteArray sheet =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        const Table& table = sheets[i].second;
        for (qsizetype r = 0; r < table.rows.size(); ++r) {
            // Rows count from 1 in cell references, so the table's first cell is A1.
            const QByteArray rowNumber = QByteArray::number(r + 1);
            sheet += "<row r=\"" + rowNumber + "\">";
            for (qsizetype c = 0; c < table.rows[r].size(); ++c) {
                const QString& cell = table.rows[r][c];
                // Leaving out empty cells shifts nothing, because every cell written carries its
                // own reference.
                if (cell.isEmpty()) continue;
                const QByteArray ref = columnName(static_cast<int>(c)) + rowNumber;
                // Numbers are stored as values a spreadsheet can calculate with. Other text goes
                // inline in the cell, so no shared string table is needed.
                if (const std::optional<QString> number = numberIn(cell))
                    sheet += "<c r=\"" + ref + "\"><v>" + number->toLatin1() + "</v></c>";
                else
                    sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + xmlEscaped(cell) +
                             "</t></is></c>";
            }
            sheet += "</row>";
        }
        sheet += "</sheetData></worksheet>";
        sheetParts.append({"xl/worksheets/sheet" + n + ".xml", sheet, false});
    }
    types += "</Types>";
    workbook += "</sheets></workbook>";
    workbookRels += "</Relationships>";
    // The package's entry point: it leads a reader to the workbook, whose own relationships then
    // lead to the sheets and styles.
    const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>";
    // The least a spreadsheet program expects of styles: one of each, the default.
    const QByteArray styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
        "</styleSheet>";
    QList<std::tuple<QByteArray, QByteArray, bool>> parts{{"[Content_Types].xml", types, false},
                                                          {"_rels/.rels", rels, false},
                                                          {"xl/workbook.xml", workbook, false},
                                                          {"xl/_rels/workbook.xml.rels", workbookRels, false},
                                                          {"xl/styles.xml", styles, false}};
    parts += sheetParts;
    return parts;
}

}  // namespace pagora::pdf::tools::detail
