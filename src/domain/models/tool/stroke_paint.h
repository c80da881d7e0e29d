#pragma once

#include <QtGlobal>

#include <nlohmann/json.hpp>

namespace pagora {

enum class PaintingStyle { fill, stroke };
enum class StrokeCap { butt, round, square };
enum class StrokeJoin { miter, round, bevel };

// How a stroke or a marker is painted. A paint made in code starts opaque black, filled, width 0,
// butt caps and miter joins; caps and joins are not stored in the notes file.
struct StrokePaint {
    quint32 color = 0xFF000000;  // ARGB
    PaintingStyle style = PaintingStyle::fill;
    double strokeWidth = 0.0;
    StrokeCap cap = StrokeCap::butt;
    StrokeJoin join = StrokeJoin::miter;

    friend bool operator==(const StrokePaint&, const StrokePaint&) = default;
};

// The paint object of the notes file.
namespace PaintJson {
nlohmann::ordered_json toJson(const StrokePaint& paint);
// "alpha" replaces the top byte of "color". Throws FormatError.
StrokePaint fromJson(const nlohmann::ordered_json& json);
}  // namespace PaintJson

}  // namespace pagora
