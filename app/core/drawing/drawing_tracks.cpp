/*
 * Turns drawing objects into track values and tracks back into objects. Writing picks a converter
 * by the object's type: lines and circles become a group with one child, texts a single flat
 * track. Reading goes by the track's type and the first child's type, checks the values it needs
 * through small helpers that throw with the key's name, and undoes the group's ratio and scale.
 * Pages count from 0 in the program and from 1 in a track's frame. The round trip is not exact,
 * because circles and texts are written in whole numbers.
 */
#include "core/drawing/drawing_tracks.h"

#include "core/json_reader.h"

#include <QRegularExpression>

#include <cmath>

namespace tarvik::drawing {

namespace {

// Hands back a reference, so the value passed in must outlive its use. A wrong type throws here,
// which lets callers use the result without a test of their own.
const ValueMap &mapOf(const Value &v, const char *key)
{
    if (!v.isMap())
        json::throwType(key, "map", v);
    return v.toMap();
}

const ValueList &listOf(const Value &v, const char *key)
{
    if (!v.isList())
        json::throwType(key, "list", v);
    return v.toList();
}

// Less strict than intOf: line widths are written as doubles and circle widths as integers, and
// both are read through here.
double numberOf(const Value &v, const char *key)
{
    if (!v.isNumber())
        json::throwType(key, "num", v);
    return v.toDouble();
}

qint64 intOf(const Value &v, const char *key)
{
    if (!v.isInt())
        json::throwType(key, "int", v);
    return v.toInt();
}

const QString &textOf(const Value &v, const char *key)
{
    if (!v.isText())
        json::throwType(key, "String", v);
    return v.toText();
}

QString capName(StrokeCap cap)
{
    switch (cap) {
    case StrokeCap::butt:
        return QStringLiteral("butt");
    case StrokeCap::round:
        return QStringLiteral("round");
    case StrokeCap::square:
        return QStringLiteral("square");
    }
    // Each enumerator returns inside the switch, so this serves just a value from outside the
    // enum.
    return QStringLiteral("butt");
}

QString joinName(StrokeJoin join)
{
    switch (join) {
    case StrokeJoin::miter:
        return QStringLiteral("miter");
    case StrokeJoin::round:
        return QStringLiteral("round");
    case StrokeJoin::bevel:
        return QStringLiteral("bevel");
    }
    return QStringLiteral("miter");
}

// Forgiving where parseLineCap throws: a track without a usable join can still be opened.
StrokeJoin joinOf(const QString &name)
{
    if (name == QLatin1String("round"))
        return StrokeJoin::round;
    if (name == QLatin1String("bevel"))
        return StrokeJoin::bevel;
    return StrokeJoin::miter;
}

// The child's id is built from its group's: object 5 gets the child "group-5.1".
ValueMap childOf(qint64 id, const char *type, ValueMap config)
{
    ValueMap child;
    child.insert("id", QStringLiteral("group-%1.1").arg(id));
    child.insert("type", type);
    child.insert("config", std::move(config));
    return child;
}

QString nodeName(qint64 id)
{
    return QStringLiteral("node-%1").arg(id);
}

// The "ratio" factors of a group: its stored canvas size, or 1 and 1.
std::pair<double, double> ratioOf(const ValueMap &groupConfig)
{
    const Value &ratio = groupConfig.value("ratio");
    // Both sizes must be present: a ratio with one of them counts as no ratio, while a size that
    // is not a number throws.
    if (ratio.isMap() && ratio.contains("width") && ratio.contains("height"))
        return {numberOf(ratio["width"], "width"), numberOf(ratio["height"], "height")};
    return {1.0, 1.0};
}

// Guarantees a list but not a filled one, so callers test for empty before they take the first
// child.
const ValueList &childrenOf(const Value &track)
{
    const ValueMap &config = mapOf(track["config"], "config");
    return listOf(config.value("children"), "children");
}

} // namespace

QString hexTrackColor(Color color)
{
    // Opaque red, 0xFFF44336, prints as "fff44336"; dropping the two alpha digits leaves
    // "#f44336".
    return QLatin1Char('#') + QString::number(color.argb(), 16).mid(2);
}

QString rgbTrackColor(Color color)
{
    // The single space after each comma has to stay, because the pattern in parseColor accepts
    // just this spelling.
    return QStringLiteral("rgb(%1, %2, %3)").arg(int(color.r)).arg(int(color.g)).arg(int(color.b));
}

Value lineToJson(const DrawingObject &line, int currentPage)
{
    ValueList points;
    QList<QPointF> written = line.points;
    // Points between the ends are dropped, so a straight line of 40 points is stored as two. The
    // format has no flag for it: lineFromJson knows a straight line by its two points.
    if (line.isStraight && written.size() > 1)
        written = {written.first(), written.last()};
    // Coordinates go out as one flat run: (1, 2) and (3, 4) become 1, 2, 3, 4. parsePoints pairs
    // them up again.
    for (const QPointF &p : written) {
        points.append(p.x());
        points.append(p.y());
    }
    ValueMap config;
    // lineFromJson recognises an eraser by "destination-out", so both places must use the same
    // word.
    config.insert("globalCompositeOperation",
                  line.paint.blend == BlendMode::clear ? "destination-out" : "source-over");
    config.insert("points", Value(std::move(points)));
    config.insert("stroke", hexTrackColor(line.paint.color));
    config.insert("lineCap", capName(line.paint.cap));
    config.insert("lineJoin", joinName(line.paint.join));
    config.insert("strokeWidth", double(line.paint.strokeWidth));
    config.insert("zIndex", 2);

    ValueMap group;
    group.insert("children", ValueList{childOf(line.id, "line", std::move(config))});
    group.insert("name", nodeName(line.id));
    // Page 0 is written as frame 1; fromJson takes the 1 off again.
    group.insert("frame", currentPage + 1);
    ValueMap track;
    track.insert("id", line.id);
    track.insert("type", "group");
    track.insert("config", std::move(group));
    return track;
}

Value circleToJson(const DrawingObject &circle, int currentPage)
{
    // The cut width is also used for the radius below, so that reading gives back a matching outer
    // radius. A stroke of 4.7 with radius 30 is stored as width 4 and radius 28, and
    // circleFromJson returns 28 + 4 / 2 = 30.
    const qint64 width = qint64(std::trunc(double(circle.paint.strokeWidth)));
    ValueMap config;
    config.insert("x", circle.center.x());
    config.insert("y", circle.center.y());
    // A stroked circle is written without a fill colour, which is how circleFromJson tells it from
    // a filled one.
    config.insert("fill",
                  circle.paint.style == PaintStyle::stroke ? QString()
                                                           : rgbTrackColor(circle.paint.color));
    config.insert("radius", qint64(std::trunc(circle.radius - double(width) / 2.0)));
    config.insert("stroke", rgbTrackColor(circle.paint.color));
    // A stroke thinner than 1 would be cut to 0, so 1 is the least width stored.
    config.insert("strokeWidth", width < 1 ? qint64(1) : width);

    ValueMap group;
    group.insert("children", ValueList{childOf(circle.id, "circle", std::move(config))});
    group.insert("draggable", true);
    group.insert("frame", currentPage + 1);
    ValueMap track;
    track.insert("id", circle.id);
    track.insert("type", "group");
    track.insert("config", std::move(group));
    return track;
}

Value textToJson(const DrawingObject &text, int currentPage)
{
    ValueMap config;
    config.insert("fill", "black");
    // Cut toward zero, not rounded: 12.9 becomes 12 and -3.7 becomes -3.
    config.insert("x", qint64(std::trunc(text.position.x())));
    config.insert("y", qint64(std::trunc(text.position.y())));
    config.insert("name", nodeName(text.id));
    config.insert("text", text.text);
    config.insert("skewX", 0);
    config.insert("skewY", 0);
    // Not read back: textFromJson measures the text again.
    config.insert("width", qint64(std::trunc(text.textSize.width())));
    config.insert("scaleX", 1);
    config.insert("scaleY", 1);
    config.insert("offsetX", 0);
    config.insert("offsetY", 0);
    config.insert("visible", true);
    config.insert("fontSize", qint64(std::trunc(text.fontSize)));
    config.insert("rotation", 0);
    config.insert("draggable", true);
    // A text has no group around it, but its frame still sits directly in the track's config,
    // where fromJson looks for the frame of both shapes.
    config.insert("frame", currentPage + 1);
    ValueMap track;
    track.insert("id", text.id);
    track.insert("type", "text");
    track.insert("config", std::move(config));
    return track;
}

std::optional<Value> toJson(const DrawingObject &object, int currentPage)
{
    if (object.type == drawing_kind::line)
        return lineToJson(object, currentPage);
    if (object.type == drawing_kind::text)
        return textToJson(object, currentPage);
    if (object.type == drawing_kind::circle)
        return circleToJson(object, currentPage);
    return std::nullopt;
}

TrackObjects fromJson(const Value &track, const TextMeasure &measure)
{
    // Called for its check alone: a track that is not a map throws before anything is looked up in
    // it.
    mapOf(track, "track");
    TrackObjects result;
    const Value &config = track["config"];
    // A track without a frame stays on page 0; frame 3 gives page 2. A frame that is not an
    // integer throws.
    if (config.isMap() && config.contains("frame"))
        result.page = int(intOf(config["frame"], "frame") - 1);
    const QString &type = track["type"].toText();
    if (type == QLatin1String("text")) {
        result.objects.append(textFromJson(track, measure));
    } else if (type == QLatin1String("group")) {
        // The first child decides the kind. An empty group or an unknown child type gives no
        // object, but a group whose children are not a list throws.
        const ValueList &children = childrenOf(track);
        if (!children.isEmpty()) {
            const QString &childType = children.first()["type"].toText();
            if (childType == drawing_kind::line)
                result.objects.append(lineFromJson(track));
            else if (childType == drawing_kind::circle)
                result.objects.append(circleFromJson(track));
        }
    }
    return result;
}

DrawingObject lineFromJson(const Value &track)
{
    const ValueMap &group = mapOf(track["config"], "config");
    const ValueList &children = childrenOf(track);
    const auto [rw, rh] = ratioOf(group);
    if (children.isEmpty())
        json::throwType("children", "non-empty list", group.value("children"));
    DrawingObject line;
    line.type = drawing_kind::line;
    for (const Value &child : children) {
        const ValueMap &config = mapOf(child["config"], "config");
        // The points of all children are joined into one line, while the paint below comes from
        // the first child. Dividing by the ratio restores background units: with a width ratio of
        // 0.5, a stored x of 100 becomes 200.
        line.points.append(
                parsePoints(listOf(config.value("points"), "points"), 1.0 / rw, 1.0 / rh));
    }
    // Any line read with exactly two points counts as straight, also one that was drawn free-hand.
    line.isStraight = line.points.size() == 2;
    const Value &first = children.first()["config"];
    const Value &stroke = first["stroke"];
    // A null stroke belongs to an eraser and reads as white, the colour createDrawingObject gives
    // erasers. Any other stroke has to be a text.
    line.paint.color
            = parseColor(stroke.isNull() ? QStringLiteral("#FFFFFF") : textOf(stroke, "stroke"));
    line.paint.cap = parseLineCap(textOf(first["lineCap"], "lineCap"));
    // A stroke has one width, so the horizontal ratio alone scales it.
    line.paint.strokeWidth = float(numberOf(first["strokeWidth"], "strokeWidth") / rw);
    line.paint.style = PaintStyle::stroke;
    // The stored join is kept, so a reopened line looks as drawn; mitred when absent or unknown.
    line.paint.join = joinOf(first["lineJoin"].toText());
    // Either sign is enough: a null stroke or the "destination-out" operation.
    const bool eraser = stroke.isNull()
            || first["globalCompositeOperation"].toText() == QLatin1String("destination-out");
    line.paint.blend = eraser ? BlendMode::clear : BlendMode::sourceOver;
    line.id = intOf(track["id"], "id");
    return line;
}

DrawingObject circleFromJson(const Value &track)
{
    const ValueMap &group = mapOf(track["config"], "config");
    const ValueList &children = childrenOf(track);
    if (children.isEmpty())
        json::throwType("children", "non-empty list", group.value("children"));
    const ValueMap &child = mapOf(children.first()["config"], "config");
    double sx = 1.0;
    double sy = 1.0;
    // The scale counts when both factors are there; otherwise both stay 1.
    if (group.contains("scaleX") && group.contains("scaleY")) {
        sx = numberOf(group.value("scaleX"), "scaleX");
        sy = numberOf(group.value("scaleY"), "scaleY");
    }
    const auto [rw, rh] = ratioOf(group);
    DrawingObject circle;
    circle.type = drawing_kind::circle;
    circle.center = QPointF(numberOf(child.value("x"), "x") * sx / rw,
                            numberOf(child.value("y"), "y") * sy / rh);
    // The group's own offset is added after scaling and is not scaled itself. With x 50, scale 2,
    // ratio 0.5 and a group x of 10, the centre is at 50 * 2 / 0.5 + 10 = 210.
    if (group.contains("x") && group.contains("y"))
        circle.center += QPointF(numberOf(group.value("x"), "x"), numberOf(group.value("y"), "y"));
    const double width = numberOf(child.value("strokeWidth"), "strokeWidth") / rw;
    circle.paint.strokeWidth = float(width < 1.0 ? 1.0 : width);
    // The stored stroke colour is not read; circles are red here as in createDrawingObject.
    circle.paint.color = DrawingPalette::red;
    const Value &fill = child.value("fill");
    // Anything but an empty text, a null fill included, reads as a filled circle.
    circle.paint.style
            = fill.isText() && fill.toText().isEmpty() ? PaintStyle::stroke : PaintStyle::fill;
    // Adds back the half stroke that circleToJson took off: radius 40 and width 5 give 42.5. The
    // horizontal scale alone is used, so a group stretched unevenly still gives a true circle.
    circle.radius = numberOf(child.value("radius"), "radius") * sx / rw + width / 2.0;
    circle.id = intOf(track["id"], "id");
    return circle;
}

DrawingObject textFromJson(const Value &track, const TextMeasure &measure)
{
    const ValueMap &config = mapOf(track["config"], "config");
    DrawingObject text;
    text.type = drawing_kind::text;
    const Value &words = config.value("text");
    // Null words read as no text, while a value of another type throws.
    text.text = words.isNull() ? QString() : textOf(words, "text");
    text.fontSize = numberOf(config.value("fontSize"), "fontSize");
    text.position = QPointF(numberOf(config.value("x"), "x"), numberOf(config.value("y"), "y"));
    // Measured afresh, so the size fits the fonts of this device and not those of the one that
    // stored the text.
    text.textSize = measure ? measure(text.text, text.fontSize) : QSizeF();
    text.id = intOf(track["id"], "id");
    return text;
}

Color parseColor(const QString &text)
{
    // Static, so the pattern is compiled once. It is not anchored and also matches inside a longer
    // text.
    static const QRegularExpression rgb(
            QStringLiteral(R"(rgb\((\d{1,3}), (\d{1,3}), (\d{1,3})\))"));
    const QRegularExpressionMatch match = rgb.match(text);
    if (match.hasMatch()) {
        // Three digits can go past a byte, and the mask keeps the low eight bits: 300 becomes 44.
        return Color{0xFF, quint8(match.captured(1).toInt() & 0xFF),
                     quint8(match.captured(2).toInt() & 0xFF),
                     quint8(match.captured(3).toInt() & 0xFF)};
    }
    // A text in neither form gives white, whereas a "#" with bad digits after it throws.
    if (!text.startsWith(u'#'))
        return DrawingPalette::white;
    const QStringView digits = QStringView(text).mid(1);
    // Sixteen digits of four bits fill the 64-bit total exactly, so the shifts below lose nothing.
    if (digits.isEmpty() || digits.size() > 16)
        throw TrackValueError("Invalid radix-16 number: " + text.toStdString());
    quint64 v = 0;
    for (const QChar c : digits) {
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c.unicode() - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c.unicode() - u'A' + 10;
        if (d < 0)
            throw TrackValueError("Invalid radix-16 number: " + text.toStdString());
        v = (v << 4) | quint64(d);
    }
    // Adds the alpha that hexTrackColor left out: "#f44336" is 0x00F44336 and becomes 0xFFF44336.
    // The mask drops whatever lies above 32 bits.
    return Color::fromArgb(quint32((v + 0xFF000000ULL) & 0xFFFFFFFFULL));
}

StrokeCap parseLineCap(const QString &text)
{
    if (text == QLatin1String("butt"))
        return StrokeCap::butt;
    if (text == QLatin1String("round"))
        return StrokeCap::round;
    if (text == QLatin1String("square"))
        return StrokeCap::square;
    throw TrackValueError("Invalid lineCap value");
}

QList<QPointF> parsePoints(const ValueList &numbers, double xFactor, double yFactor)
{
    // With an even count the loop below can read the number after each x without going past the
    // end.
    if (numbers.size() % 2 != 0)
        throw TrackValueError("Odd number of point coordinates");
    QList<QPointF> points;
    points.reserve(numbers.size() / 2);
    for (qsizetype i = 0; i < numbers.size(); i += 2)
        points.append(QPointF(numberOf(numbers[i], "points") * xFactor,
                              numberOf(numbers[i + 1], "points") * yFactor));
    return points;
}

// Id 1 and the name "node-1" go together as in nodeName; objects from createDrawingObject start at
// id 2 and so do not clash with it.
Value photoBackgroundTrack()
{
    ValueMap config;
    config.insert("name", "node-1");
    config.insert("x", 0);
    config.insert("y", 0);
    config.insert("image", ValueMap());
    ValueMap track;
    track.insert("id", 1);
    track.insert("type", "image");
    track.insert("config", std::move(config));
    return track;
}

Value pdfBackgroundTrack()
{
    ValueMap track;
    track.insert("id", 1);
    track.insert("type", "pdf");
    return track;
}

// The caller names the key that holds the kind; the two kinds tested are those the background
// functions above write.
bool isBackgroundTrack(const Value &track, const QString &kindKey)
{
    const QString &kind = track[MapKey(kindKey)].toText();
    return kind == QLatin1String("image") || kind == QLatin1String("pdf");
}

} // namespace tarvik::drawing
