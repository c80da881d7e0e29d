#include "domain/models/archive/archive_text.h"

#include "domain/models/archive/archive.h"
#include "domain/models/json_fields.h"

#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>

namespace pagora {

using nlohmann::ordered_json;

// ---- writing ------------------------------------------------------------------------------------

namespace {

// Reals always carry a fraction part or an exponent, so that they read back as reals: the
// shortest digits that read back exactly, placed as nlohmann places them (fixed notation while
// the decimal point lies within -4 to 15 places, exponent notation beyond). Writes at most 32 chars.
char* formatReal(double value, char* out) {
    if (!std::isfinite(value)) value = 0.0;  // JSON has no infinities; a file that cannot be read loses more
    char buffer[40];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const char* p = buffer;
    if (*p == '-') *out++ = *p++;
    char digits[24];
    int count = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    const int point = exponent + 1;  // digits before the decimal point
    if (count <= point && point <= 15) {
        out = std::copy(digits, digits + count, out);
        out = std::fill_n(out, point - count, '0');
        *out++ = '.';
        *out++ = '0';
    } else if (point > 0 && point <= 15) {
        out = std::copy(digits, digits + point, out);
        *out++ = '.';
        out = std::copy(digits + point, digits + count, out);
    } else if (point > -4 && point <= 0) {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -point, '0');
        out = std::copy(digits, digits + count, out);
    } else {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            out = std::copy(digits + 1, digits + count, out);
        }
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) *out++ = '0';
        out = std::to_chars(out, out + 4, magnitude).ptr;
    }
    return out;
}

class Writer {
public:
    explicit Writer(QIODevice* sink = nullptr) : _sink(sink) { out.reserve(sink ? chunk + 4096 : 1 << 16); }

    QByteArray out;

    // With a sink, the text goes out in pieces, so that a large file never sits in memory whole.
    bool flush(bool always = false) {
        if (!_sink || (!always && out.size() < chunk)) return true;
        const bool written = _sink->write(out) == out.size();
        out.resize(0);
        _failed = _failed || !written;
        return written;
    }
    bool failed() const { return _failed; }

    void raw(const char* text) { out.append(text); }
    void key(const char* name) {
        out += '"';
        out += name;
        out += "\":";
    }
    void integer(qint64 value) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        out.append(buffer, end - buffer);
    }
    void unsignedInteger(quint64 value) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        out.append(buffer, end - buffer);
    }
    void real(double value) {
        char buffer[48];
        out.append(buffer, formatReal(value, buffer) - buffer);
    }
    void string(const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        out += '"';
        for (const char c : utf8) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                    out.append(escaped);
                } else {
                    out += c;
                }
            }
        }
        out += '"';
    }
    void points(const QList<QPointF>& points) {
        out += '[';
        char buffer[112];
        for (qsizetype i = 0; i < points.size(); ++i) {
            // One append per point: the points are most of the file.
            char* p = buffer;
            if (i) *p++ = ',';
            *p++ = '[';
            p = formatReal(points[i].x(), p);
            *p++ = ',';
            p = formatReal(points[i].y(), p);
            *p++ = ']';
            out.append(buffer, p - buffer);
        }
        out += ']';
    }
    void paint(const StrokePaint& paint) {
        raw("{");
        key("color");
        unsignedInteger(paint.color);
        raw(",");
        key("style");
        raw(paint.style == PaintingStyle::fill ? "\"PaintingStyle.fill\"" : "\"PaintingStyle.stroke\"");
        raw(",");
        key("strokeWidth");
        real(paint.strokeWidth);
        raw(",");
        key("alpha");
        unsignedInteger(paint.color >> 24);
        raw("}");
    }
    void tool(const Tool* tool) {
        if (!tool) {
            raw("null");
            return;
        }
        raw("{");
        key("type");
        string(toolTypeName(tool->type()));
        if (const auto* shape = dynamic_cast<const Shape*>(tool)) {
            raw(",");
            key("shapeType");
            string(shapeTypeName(shape->shapeType));
            raw(",");
            key("fillPaint");
            if (shape->fillPaint)
                paint(*shape->fillPaint);
            else
                raw("null");
            if (shape->rotation != 0) {
                raw(",");
                key("rotation");
                real(shape->rotation);
            }
        } else if (const auto* text = dynamic_cast<const TextTool*>(tool)) {
            raw(",");
            key("text");
            string(text->text);
            raw(",");
            key("fontSize");
            real(text->fontSize);
            raw(",");
            key("color");
            unsignedInteger(text->color);
        } else if (const auto* image = dynamic_cast<const ImageTool*>(tool)) {
            raw(",");
            key("imagePath");
            string(image->imagePath);
            raw(",");
            key("imageSize");
            raw("{");
            key("width");
            real(image->imageSize.width());
            raw(",");
            key("height");
            real(image->imageSize.height());
            raw("}");
        }
        raw("}");
    }
    void markerTool(const MarkerTool* tool) {
        if (!tool) {
            raw("null");
            return;
        }
        raw("{");
        key("type");
        string(markerTypeName(tool->type()));
        if (const auto* underline = dynamic_cast<const UnderlineMarkerTool*>(tool)) {
            raw(",");
            key("style");
            string(underlineStyleName(underline->style));
        }
        raw("}");
    }
    void marker(const Marker& marker) {
        raw("{");
        key("timestamp");
        string(marker.timestamp.toIsoString(QLatin1Char(' ')));
        raw(",");
        key("paint");
        paint(marker.paint);
        raw(",");
        key("points");
        points(marker.points);
        raw(",");
        key("pageNumber");
        integer(marker.pageNumber);
        raw(",");
        key("tool");
        markerTool(marker.tool.get());
        if (!marker.comment.isEmpty()) {
            raw(",");
            key("comment");
            string(marker.comment);
        }
        raw("}");
    }
    void stroke(const Stroke& stroke) {
        raw("{");
        key("paint");
        paint(stroke.paint);
        raw(",");
        key("points");
        points(stroke.points);
        raw(",");
        key("pageNumber");
        integer(stroke.pageNumber);
        raw(",");
        key("tool");
        tool(stroke.tool.get());
        raw(",");
        key("timestamp");
        integer(stroke.timestamp);
        raw("}");
    }
    template <typename Record, typename Write>
    void pages(const PageMap<Record>& map, Write write) {
        raw("{");
        bool firstPage = true;
        for (const auto& [page, list] : map.entries()) {
            if (!firstPage) raw(",");
            firstPage = false;
            out += '"';
            integer(page);
            out += "\":[";
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (i) raw(",");
                write(*list[i]);
                flush();
            }
            raw("]");
        }
        raw("}");
    }

private:
    static constexpr qsizetype chunk = 1 << 18;
    QIODevice* _sink;
    bool _failed = false;
};

void writeArchive(Writer& w, const Archive& archive) {
    w.raw("{");
    w.key("version");
    w.integer(archive.version);
    w.raw(",");
    w.key("dateCreated");
    w.string(archive.dateCreated.toIsoString());
    w.raw(",");
    w.key("dateModified");
    if (archive.dateModified)
        w.string(archive.dateModified->toIsoString());
    else
        w.raw("null");
    w.raw(",");
    w.key("markers");
    w.pages(archive.markers, [&](const Marker& m) { w.marker(m); });
    w.raw(",");
    w.key("strokes");
    w.pages(archive.strokes, [&](const Stroke& s) { w.stroke(s); });
    if (!archive.bookmarks.isEmpty()) {
        w.raw(",");
        w.key("bookmarks");
        w.raw("[");
        for (qsizetype i = 0; i < archive.bookmarks.size(); ++i) {
            const Bookmark& bookmark = archive.bookmarks[i];
            w.raw(i ? ",{" : "{");
            w.key("page");
            w.integer(bookmark.page);
            w.raw(",");
            w.key("name");
            w.string(bookmark.name);
            w.raw(",");
            w.key("dateCreated");
            w.string(bookmark.dateCreated.toIsoString());
            w.raw("}");
        }
        w.raw("]");
    }
    if (archive.pdfAnnotations != Archive::PdfAnnotations::undecided) {
        w.raw(",");
        w.key("pdfAnnotations");
        w.string(archive.pdfAnnotations == Archive::PdfAnnotations::imported ? QStringLiteral("imported")
                                                                              : QStringLiteral("declined"));
    }
    if (!archive.settledCopy.isEmpty()) {
        w.raw(",");
        w.key("settledCopy");
        w.string(archive.settledCopy);
    }
    w.raw("}");
}

}  // namespace

QByteArray writeArchiveText(const Archive& archive) {
    Writer w;
    writeArchive(w, archive);
    return w.out;
}

bool writeArchiveText(const Archive& archive, QIODevice& device) {
    Writer w(&device);
    writeArchive(w, archive);
    return w.flush(true) && !w.failed();
}

// ---- reading ------------------------------------------------------------------------------------

namespace {

// Builds the JSON tree as nlohmann would, except that the "points" array of each record (and
// only there: the same key elsewhere is left alone) becomes one binary value holding its
// coordinates as doubles (x, y, x, y, ...); pointsFromJson reads either form. A points array the
// tree reader would refuse becomes an empty binary value whose subtype names the fault, so that
// both readers refuse the same files with the same errors, in the same order.
class CompactPointsParser : public nlohmann::detail::json_sax_dom_parser<ordered_json> {
    using Base = nlohmann::detail::json_sax_dom_parser<ordered_json>;

    // Where a container sits in the notes file.
    enum class Frame : std::uint8_t { other, root, pages, pageList, record };

public:
    // `recovering`: a syntax error ends the reading without throwing, the tree built so far kept
    // (see keepCompleteRecords).
    explicit CompactPointsParser(ordered_json& root, bool recovering = false) : Base(root, true), _recovering(recovering) {}

    bool key(string_t& name) {
        if (_inPoints) return true;  // a key inside something a point holds
        _key = name;
        _awaitingValue = true;
        return Base::key(name);
    }
    bool start_object(std::size_t size) {
        enter();
        _awaitingValue = false;
        if (_inPoints) return nested();
        Frame frame = Frame::other;
        if (_frames.empty())
            frame = Frame::root;
        else if (_frames.back() == Frame::root && (_key == "markers" || _key == "strokes"))
            frame = Frame::pages;
        else if (_frames.back() == Frame::pageList)
            frame = Frame::record;
        _frames.push_back(frame);
        _frameKeys.push_back(_key);
        return Base::start_object(size);
    }
    bool end_object() {
        --_nesting;
        if (_inPoints) return endNested();
        _frames.pop_back();
        _frameKeys.pop_back();
        return Base::end_object();
    }
    bool start_array(std::size_t size) {
        enter();
        _awaitingValue = false;
        if (_inPoints) {
            if (_skip > 0 || _depth == 2) return nested();
            _depth = 2;  // a point
            _coordinates = 0;
            _xNumber = _yNumber = false;
            return true;
        }
        if (!_frames.empty() && _frames.back() == Frame::record && _key == "points") {
            _inPoints = true;
            _depth = 1;
            _skip = 0;
            _fault = PointsFault::none;
            _bytes.clear();
            return true;
        }
        _frames.push_back(!_frames.empty() && _frames.back() == Frame::pages ? Frame::pageList : Frame::other);
        _frameKeys.push_back(_key);
        return Base::start_array(size);
    }
    bool end_array() {
        --_nesting;
        if (!_inPoints) {
            _frames.pop_back();
            _frameKeys.pop_back();
            return Base::end_array();
        }
        if (_skip > 0) return endNested();
        if (_depth == 2) {
            _depth = 1;
            if (_coordinates < 2)
                found(PointsFault::notAPoint);
            else if (!_xNumber)
                found(PointsFault::xNotANumber);
            else if (!_yNumber)
                found(PointsFault::yNotANumber);
            return true;
        }
        _inPoints = false;
        _depth = 0;
        binary_t packed(_fault == PointsFault::none ? std::move(_bytes) : std::vector<std::uint8_t>{});
        if (_fault != PointsFault::none) packed.set_subtype(static_cast<std::uint8_t>(_fault));
        return Base::binary(packed);
    }
    bool number_integer(number_integer_t value) {
        _awaitingValue = false;
        return _inPoints ? number(static_cast<double>(value)) : Base::number_integer(value);
    }
    bool number_unsigned(number_unsigned_t value) {
        _awaitingValue = false;
        return _inPoints ? number(static_cast<double>(value)) : Base::number_unsigned(value);
    }
    bool number_float(number_float_t value, const string_t& text) {
        _awaitingValue = false;
        return _inPoints ? number(value) : Base::number_float(value, text);
    }
    bool null() {
        _awaitingValue = false;
        return _inPoints ? other() : Base::null();
    }
    bool boolean(bool value) {
        _awaitingValue = false;
        return _inPoints ? other() : Base::boolean(value);
    }
    bool string(string_t& value) {
        _awaitingValue = false;
        return _inPoints ? other() : Base::string(value);
    }

    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
        if (!_recovering) return Base::parse_error(position, token, error);
        _brokeAt = position;
        return false;
    }
    // Where the text stopped being JSON (a byte count), once a recovering reading has failed.
    std::size_t brokeAt() const { return _brokeAt; }

    // After a recovering reading has stopped: what the tree holds of the containers still open is
    // kept but for a record (or bookmark) cut in two, which is taken out whole, and a key whose
    // value never came.
    void keepCompleteRecords(ordered_json& root) const {
        ordered_json* node = &root;
        for (std::size_t i = 1; i < _frames.size(); ++i) {
            const bool inArray = node->is_array();
            if (inArray ? node->empty() : !node->is_object() || !node->contains(_frameKeys[i])) return;
            const bool record = _frames[i] == Frame::record ||
                                (i == 2 && _frames[0] == Frame::root && _frameKeys[1] == "bookmarks" && inArray);
            if (record) {
                if (inArray) node->erase(node->size() - 1);
                else node->erase(_frameKeys[i]);
                return;
            }
            node = inArray ? &node->back() : &(*node)[_frameKeys[i]];
        }
        if (_awaitingValue && node->is_object()) node->erase(_key);
    }

private:
    // Copying and writing the tree recurse once per level: a file nested deeper than the notes
    // ever go is refused as it is read, before it can exhaust the stack.
    void enter() {
        if (++_nesting > deepestNesting) throw FormatError(notesNestedTooDeeply);
    }
    void found(PointsFault fault) {
        if (_fault == PointsFault::none) _fault = fault;
    }
    // A number inside a points array: a coordinate when it is the first or second of a point.
    bool number(double value) {
        if (_skip > 0) return true;
        if (_depth == 1) {
            found(PointsFault::notAPoint);
            return true;
        }
        const int index = _coordinates++;
        if (index < 2) {
            (index == 0 ? _xNumber : _yNumber) = true;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
            _bytes.insert(_bytes.end(), bytes, bytes + sizeof value);
        }
        return true;
    }
    // Any other value inside a points array: a fault, unless it follows a point's two coordinates.
    bool other() {
        if (_skip > 0) return true;
        if (_depth == 1)
            found(PointsFault::notAPoint);
        else
            ++_coordinates;  // leaves its flag unset, so a coordinate that is not a number is caught at the end
        return true;
    }
    bool nested() {
        if (_skip == 0) other();
        ++_skip;
        return true;
    }
    bool endNested() {
        --_skip;
        return true;
    }

    static constexpr int deepestNesting = 128;
    std::vector<Frame> _frames;
    std::vector<string_t> _frameKeys;  // the key each open container sits under (its parent's last)
    string_t _key;
    bool _awaitingValue = false;
    bool _recovering = false;
    std::size_t _brokeAt = 0;
    int _nesting = 0;
    bool _inPoints = false;
    int _depth = 0;  // 1 inside a points array, 2 inside one of its points
    int _skip = 0;   // depth inside a container that is not part of the coordinates
    int _coordinates = 0;
    bool _xNumber = false;
    bool _yNumber = false;
    PointsFault _fault = PointsFault::none;
    std::vector<std::uint8_t> _bytes;
};

}  // namespace

std::shared_ptr<Archive> readArchiveText(const QByteArray& text, QStringList* skipped) {
    ordered_json root;
    CompactPointsParser parser(root);
    if (!ordered_json::sax_parse(text.constBegin(), text.constEnd(), &parser))
        throw FormatError("the notes file is not valid JSON");
    return Archive::fromJson(root, skipped);
}

std::shared_ptr<Archive> recoverArchiveText(const QByteArray& text, QStringList& skipped) {
    try {
        return readArchiveText(text, &skipped);
    } catch (const nlohmann::json::parse_error&) {
        // Cut short or broken inside: read again, this time keeping what came before the break.
    }
    skipped.clear();
    ordered_json root;
    CompactPointsParser parser(root, true);
    if (ordered_json::sax_parse(text.constBegin(), text.constEnd(), &parser)) return readArchiveText(text, &skipped);
    const std::string where = notesBreakOff + std::to_string(parser.brokeAt());
    parser.keepCompleteRecords(root);
    std::shared_ptr<Archive> archive;
    try {
        archive = Archive::fromJson(root, &skipped);
    } catch (const FormatError&) {
        throw FormatError(where + ", before anything could be read");
    }
    skipped.append(QString::fromStdString(where + ": what follows is not read"));
    return archive;
}

}  // namespace pagora
