#pragma once

#include "domain/models/local_date_time.h"
#include "domain/models/tool/stroke_paint.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace pagora {

enum class MarkerType { highlight, underline, strikethrough };
enum class UnderlineStyle { solid, dashed, dotted, wavy };

QString markerTypeName(MarkerType type);
QString underlineStyleName(UnderlineStyle style);
std::optional<UnderlineStyle> underlineStyleFromName(const QString& name);

// What kind of markup a marker is.
class MarkerTool {
public:
    virtual ~MarkerTool() = default;
    virtual MarkerType type() const = 0;
    virtual nlohmann::ordered_json toJson() const;
    virtual std::shared_ptr<MarkerTool> clone() const = 0;

    // Throws FormatError "Unknown tool type" for anything else.
    static std::shared_ptr<MarkerTool> fromJson(const nlohmann::ordered_json& json);
};

class HighlightMarkerTool : public MarkerTool {
public:
    MarkerType type() const override { return MarkerType::highlight; }
    std::shared_ptr<MarkerTool> clone() const override { return std::make_shared<HighlightMarkerTool>(*this); }
};

class UnderlineMarkerTool : public MarkerTool {
public:
    explicit UnderlineMarkerTool(UnderlineStyle style = UnderlineStyle::solid) : style(style) {}
    MarkerType type() const override { return MarkerType::underline; }
    nlohmann::ordered_json toJson() const override;
    std::shared_ptr<MarkerTool> clone() const override { return std::make_shared<UnderlineMarkerTool>(*this); }

    UnderlineStyle style;
};

class StrikethroughMarkerTool : public MarkerTool {
public:
    MarkerType type() const override { return MarkerType::strikethrough; }
    std::shared_ptr<MarkerTool> clone() const override { return std::make_shared<StrikethroughMarkerTool>(*this); }
};

// Character ranges [start, end) of one page's text, as the PDF engine numbers its characters.
struct TextRange {
    int start = 0;
    int end = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// The part of a selection that lies on one page. `firstRangeBounds` is the box around the first
// range in PDF page space, taken from the engine when the selection was made; `pdfLineBoxes` are
// the engine's boxes of every line the ranges touch, in PDF page space too.
struct PageTextRanges {
    int pageNumber = 1;
    QList<TextRange> ranges{};
    std::optional<QRectF> firstRangeBounds{};
    QList<QRectF> pdfLineBoxes{};
};

// One text markup. Points are in PDF page space (origin bottom-left, y up), in pairs of (left, top)
// and (right, bottom): first the box around the marked text, then, when the text runs over more
// than one line, one pair per line. Readers that know only the first pair still find the whole
// markup there.
class Marker {
public:
    Marker(LocalDateTime timestamp, StrokePaint paint, int pageNumber, QList<QPointF> points,
           std::shared_ptr<MarkerTool> tool, std::optional<PageTextRanges> textRanges = std::nullopt);

    // A marker over a selection on one page; its two points come from the selection at once, so
    // that it can be saved and painted before anything has drawn it.
    static std::shared_ptr<Marker> fromSelection(StrokePaint paint, std::shared_ptr<MarkerTool> tool,
                                                 PageTextRanges selection);

    LocalDateTime timestamp;
    StrokePaint paint;
    int pageNumber;
    QList<QPointF> points;
    std::shared_ptr<MarkerTool> tool;
    std::optional<PageTextRanges> textRanges;  // only in memory, never written
    // The reader's note on the marked text. Written as "comment" only when there is one, so that
    // files without comments stay as they were and readers that do not know the key pass it by.
    QString comment;

    // The boxes to mark, PDF page space: one per line, or the one box of a marker with a single
    // pair of points (from an older file); none with fewer than two points.
    QList<QRectF> pdfBoxes() const;
    // Points for these line boxes: the box around them all, then each line when there are several.
    static QList<QPointF> pointsOfLines(const QList<QRectF>& pdfLines);

    nlohmann::ordered_json toJson() const;
    static std::shared_ptr<Marker> fromJson(const nlohmann::ordered_json& json);
    std::shared_ptr<Marker> clone() const;
};

using MarkerPtr = std::shared_ptr<Marker>;

}  // namespace pagora
