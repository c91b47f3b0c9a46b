/*
 * Checks the conversion between drawing objects and the JSON tracks they are stored as. fromJson
 * turns a track into a page number and its objects, using a function that measures text, and
 * toJson writes an object and its page back. Pages count from 0 in memory, while the stored
 * "frame" counts from 1. The table covers the round trip; the tests after it cover lines, circles,
 * colours, background tracks, refused input and the editing of text on a page.
 */
#include "core/drawing/drawing_tracks.h"
#include "core/json.h"
#include "core/json_reader.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::drawing;

namespace {

// Half the font size a character: enough to tell texts apart without a GUI.
QSizeF drawingTracksMeasure(const QString &text, double fontSize)
{
    // "Vanne 3" has 7 characters, so at size 20 it is 70 wide. "Fuite" at 25 is 62.5 wide, which
    // the table shows written as 62.
    return QSizeF(text.size() * fontSize * 0.5, fontSize);
}

// The expected text is compared byte for byte, so the order of keys and the difference between 10
// and 10.0 matter.
struct TrackCase
{
    const char *name;
    const char *stored;
    // What the track is written back as, when it is not the stored text.
    const char *written = nullptr;
};

// Rows with a second text show what reading normalises. With a ratio of 2 by 4, the line's point
// (10, 40) becomes (5, 10) and its width 8 becomes 4, so the width follows the horizontal ratio.
// The circle in the scaled group lands at x = 100 + 10 * 2 / 2 = 110 and y = 200 + 10 * 3 / 2 =
// 215. A circle with no "fill" key becomes a filled disc, while an empty fill keeps it a ring.
// Text keeps its words and size, but x 12.7 is cut to 12, red turns black and the rotation is
// dropped.
const TrackCase kTrackCases[] = {
        {"free-hand line on a photo",
         R"({"id":2,"type":"group","config":{"children":[{"id":"group-2.1","type":"line",)"
         R"("config":{"globalCompositeOperation":"source-over","points":[10.5,20.0,30.25,40.0,)"
         R"(50.0,60.125],"stroke":"#000000","lineCap":"round","lineJoin":"round",)"
         R"("strokeWidth":5.0,"zIndex":2}}],"name":"node-2","frame":1}})"},
        {"eraser line on the third page, width of a float",
         R"({"id":4,"type":"group","config":{"children":[{"id":"group-4.1","type":"line",)"
         R"("config":{"globalCompositeOperation":"destination-out","points":[1.0,2.0,3.0,4.0,)"
         R"(5.0,6.0],"stroke":"#ffffff","lineCap":"round","lineJoin":"round",)"
         R"("strokeWidth":0.6000000238418579,"zIndex":2}}],"name":"node-4","frame":3}})"},
        {"line of a palette colour",
         R"({"id":3,"type":"group","config":{"children":[{"id":"group-3.1","type":"line",)"
         R"("config":{"globalCompositeOperation":"source-over","points":[1.0,1.0,2.0,2.0,)"
         R"(3.0,3.0],"stroke":"#f44336","lineCap":"square","lineJoin":"round",)"
         R"("strokeWidth":12.5,"zIndex":2}}],"name":"node-3","frame":1}})"},
        {"straight line of two points",
         R"({"id":5,"type":"group","config":{"children":[{"id":"group-5.1","type":"line",)"
         R"("config":{"globalCompositeOperation":"source-over","points":[0.0,0.0,100.0,50.0],)"
         R"("stroke":"#2196f3","lineCap":"butt","lineJoin":"round","strokeWidth":2.0,)"
         R"("zIndex":2}}],"name":"node-5","frame":1}})"},
        {"ring on the second page",
         R"({"id":6,"type":"group","config":{"children":[{"id":"group-6.1","type":"circle",)"
         R"j("config":{"x":120.5,"y":80.0,"fill":"","radius":40,"stroke":"rgb(244, 67, 54)",)j"
         R"("strokeWidth":6}}],"draggable":true,"frame":2}})"},
        {"disc of a track without fill",
         R"({"id":7,"type":"group","config":{"children":[{"id":"group-7.1","type":"circle",)"
         R"("config":{"x":10,"y":20,"radius":5,"strokeWidth":1}}],"draggable":true,"frame":1}})",
         R"({"id":7,"type":"group","config":{"children":[{"id":"group-7.1","type":"circle",)"
         R"j("config":{"x":10.0,"y":20.0,"fill":"rgb(244, 67, 54)","radius":5,)j"
         R"j("stroke":"rgb(244, 67, 54)","strokeWidth":1}}],"draggable":true,"frame":1}})j"},
        {"circle drawn thinner than one unit",
         R"({"id":8,"type":"group","config":{"children":[{"id":"group-8.1","type":"circle",)"
         R"j("config":{"x":1.0,"y":1.0,"fill":"","radius":9,"stroke":"rgb(244, 67, 54)",)j"
         R"("strokeWidth":0}}],"draggable":true,"frame":1}})",
         R"({"id":8,"type":"group","config":{"children":[{"id":"group-8.1","type":"circle",)"
         // Read back one unit wide, so the inner radius loses half a unit.
         R"j("config":{"x":1.0,"y":1.0,"fill":"","radius":8,"stroke":"rgb(244, 67, 54)",)j"
         R"("strokeWidth":1}}],"draggable":true,"frame":1}})"},
        {"text of another client, red and rotated",
         R"({"id":9,"type":"text","config":{"fill":"red","x":12.7,"y":30,"text":"Vanne 3",)"
         R"("fontSize":20,"rotation":45}})",
         R"({"id":9,"type":"text","config":{"fill":"black","x":12,"y":30,"name":"node-9",)"
         R"("text":"Vanne 3","skewX":0,"skewY":0,"width":70,"scaleX":1,"scaleY":1,)"
         R"("offsetX":0,"offsetY":0,"visible":true,"fontSize":20,"rotation":0,)"
         R"("draggable":true,"frame":1}})"},
        {"text on the fourth page",
         R"({"id":10,"type":"text","config":{"fill":"black","x":5,"y":6,"name":"node-10",)"
         R"("text":"Fuite","skewX":0,"skewY":0,"width":62,"scaleX":1,"scaleY":1,)"
         R"("offsetX":0,"offsetY":0,"visible":true,"fontSize":25,"rotation":0,)"
         R"("draggable":true,"frame":4}})"},
        {"line of a canvas larger than the background, without a join",
         R"({"id":11,"type":"group","config":{"ratio":{"width":2,"height":4},"children":[)"
         R"({"id":"group-11.1","type":"line","config":{"points":[10,40,20,80,30,120],)"
         R"("stroke":"#4caf50","lineCap":"round","strokeWidth":8}}],"frame":1}})",
         R"({"id":11,"type":"group","config":{"children":[{"id":"group-11.1","type":"line",)"
         R"("config":{"globalCompositeOperation":"source-over","points":[5.0,10.0,10.0,20.0,)"
         R"(15.0,30.0],"stroke":"#4caf50","lineCap":"round","lineJoin":"miter",)"
         R"("strokeWidth":4.0,"zIndex":2}}],"name":"node-11","frame":1}})"},
        {"circle of a scaled canvas group",
         R"({"id":12,"type":"group","config":{"x":100,"y":200,"scaleX":2,"scaleY":3,)"
         R"("ratio":{"width":2,"height":2},"children":[{"id":"group-12.1","type":"circle",)"
         R"("config":{"x":10,"y":10,"fill":"","radius":20,"strokeWidth":8}}],"frame":1}})",
         R"({"id":12,"type":"group","config":{"children":[{"id":"group-12.1","type":"circle",)"
         R"j("config":{"x":110.0,"y":215.0,"fill":"","radius":20,"stroke":"rgb(244, 67, 54)",)j"
         R"("strokeWidth":4}}],"draggable":true,"frame":1}})"},
};

} // namespace

TEST(DrawingTracks, StoredTracksReadBackAndWriteTheSameText)
{
    for (const TrackCase &c : kTrackCases) {
        SCOPED_TRACE(c.name);
        const TrackObjects read = fromJson(parseJson(c.stored), &drawingTracksMeasure);
        ASSERT_EQ(read.objects.size(), 1);
        const std::optional<Value> written = toJson(read.objects.first(), read.page);
        ASSERT_TRUE(written);
        // Rows without a text of their own must come back exactly as stored.
        const QByteArray expected = c.written ? c.written : c.stored;
        EXPECT_EQ(toJson(*written), expected);
        // What this client wrote reads back into the same object.
        const TrackObjects again = fromJson(*written, &drawingTracksMeasure);
        EXPECT_EQ(again.page, read.page);
        // Changes happen only on the first pass: the thin circle goes from radius 9 and width 0 to
        // 8 and 1, and must then stay at 8 and 1.
        EXPECT_EQ(toJson(*toJson(again.objects.first(), again.page)), expected);
    }
}

TEST(DrawingTracks, LinesDrawnOnTheBoardKeepTheirShapeThroughASave)
{
    // The new line already holds its starting point, so the append below makes it a line of two
    // points.
    DrawingObject line = *createDrawingObject({1, 2}, 0, "line", DrawingPalette::blue, 5);
    line.points.append({3, 4});
    // A track has no field that says a line is straight; the reader concludes it from there being
    // just two points.
    TrackObjects read = fromJson(*toJson(line), &drawingTracksMeasure);
    // One segment comes back as a straight line.
    EXPECT_TRUE(read.objects.first().isStraight);
    EXPECT_EQ(read.objects.first().points, (QList<QPointF>{{1, 2}, {3, 4}}));

    line.isStraight = true;
    line.points = {{0, 0}, {5, 5}, {9, 1}, {7, 7}};
    // Of a straight line only the first and last points are written; (5, 5) and (9, 1) are
    // dropped.
    EXPECT_EQ(toJson((*toJson(line))["config"]["children"].toList().first()["config"]["points"]),
              "[0.0,0.0,7.0,7.0]");

    // No colour makes the line an eraser, which is stored as a white stroke with the
    // "destination-out" operation.
    DrawingObject eraser = *createDrawingObject({1, 1}, 3, "line", std::nullopt, 10);
    const Value track = *toJson(eraser, 2);
    // The id is the second argument plus 2: 3 gives 5. Id 1 is the one the background tracks
    // carry.
    EXPECT_EQ(track["id"].toInt(), 5);
    // Page 2 in memory is frame 3 in the track.
    EXPECT_EQ(track["config"]["frame"].toInt(), 3);
    const Value &config = track["config"]["children"].toList().first()["config"];
    EXPECT_EQ(config["globalCompositeOperation"].toText(), "destination-out");
    EXPECT_EQ(config["stroke"].toText(), "#ffffff");

    // A line without a stroke colour is an eraser.
    ValueMap bare = config.toMap();
    bare.remove("stroke");
    // Set to the operation of an ordinary line, so that the missing stroke alone must be what
    // makes it an eraser.
    bare.insert("globalCompositeOperation", "source-over");
    Value stripped = track;
    // Only the child's config is swapped in this copy; the rest of the track stays as it was
    // written.
    stripped.map()["config"].map()["children"].list()[0].map()["config"] = bare;
    const DrawingObject back = lineFromJson(stripped);
    EXPECT_EQ(back.paint.blend, BlendMode::clear);
    EXPECT_EQ(back.paint.color, DrawingPalette::white);
}

TEST(DrawingTracks, ThinCircleWritesTheTruncatedOuterRadius)
{
    DrawingObject circle = *createDrawingObject({10, 10}, 0, "circle", DrawingPalette::black, 0.6);
    // 20.9 is written as 20 and the width 0.6 as 1. Adding half of the real width first would give
    // 21.2 and so 21, which means a width below one unit adds nothing to the radius.
    circle.radius = 20.9;
    const Value track = *toJson(circle);
    const Value &config = track["config"]["children"].toList().first()["config"];
    EXPECT_EQ(config["strokeWidth"], Value(1));
    EXPECT_EQ(config["radius"], Value(20));
    // The circle was created black, but the stroke is written in the same red as for the circles
    // in the table.
    EXPECT_EQ(config["stroke"].toText(), "rgb(244, 67, 54)");
}

TEST(DrawingTracks, ColoursAreParsedAsStored)
{
    // The rgb form must be lower case with a space after each comma, may stand anywhere in the
    // text, and its first match counts. Text that fits neither form gives white. A component keeps
    // only its low 8 bits: 300 - 256 = 44, or 0x2C. Hex digits are read as one number to which
    // 0xFF000000 is added within 32 bits, so "#fff" is 0x000FFF with full alpha, not white, and
    // 0x80123456 wraps round to 0x7F123456.
    const struct
    {
        const char *text;
        quint32 argb;
    } cases[] = {
            {"rgb(0, 128, 255)", 0xFF0080FF},
            {"RGB(0, 128, 255)", 0xFFFFFFFF},
            {"rgb(0,128,255)", 0xFFFFFFFF},
            {"rgb(300, 0, 0)", 0xFF2C0000},
            {"solid rgb(1, 2, 3) then rgb(4, 5, 6)", 0xFF010203},
            {"#4caf50", 0xFF4CAF50},
            {"#fff", 0xFF000FFF},
            {"#80123456", 0x7F123456},
            {"black", 0xFFFFFFFF},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseColor(c.text).argb(), c.argb) << c.text;
    // After a "#" there is no fallback to white: missing or invalid digits throw.
    EXPECT_THROW(parseColor("#"), TrackValueError);
    EXPECT_THROW(parseColor("#12g456"), TrackValueError);
}

TEST(DrawingTracks, BackgroundAndUnknownTracksGiveNoObject)
{
    // The page is still found when there is nothing to draw: frame 3 gives page 2, and a track
    // without a frame or even without a config gives page 0. A child of an unknown type such as
    // "rect" is passed over without an error.
    const struct
    {
        const char *track;
        int page;
    } cases[] = {
            {R"({"id":1,"type":"image","config":{"name":"node-1","x":0,"y":0,"image":{}}})", 0},
            {R"({"id":1,"type":"pdf"})", 0},
            {R"({"id":1,"type":"pdf","config":{"frame":3}})", 2},
            {R"({"id":3,"type":"group","config":{"children":[{"type":"rect"}],"frame":2}})", 1},
            {R"({"id":3,"type":"group","config":{"children":[]}})", 0},
    };
    for (const auto &c : cases) {
        const TrackObjects read = fromJson(parseJson(c.track), &drawingTracksMeasure);
        EXPECT_EQ(read.page, c.page) << c.track;
        EXPECT_TRUE(read.objects.isEmpty()) << c.track;
    }
    EXPECT_EQ(toJson(photoBackgroundTrack()),
              R"({"id":1,"type":"image","config":{"name":"node-1","x":0,"y":0,"image":{}}})");
    EXPECT_EQ(toJson(pdfBackgroundTrack()), R"({"id":1,"type":"pdf"})");
    // The kind is looked up only under the key that is passed in, so a "type" entry does not count
    // when "typeMIME" is asked for.
    EXPECT_TRUE(isBackgroundTrack(parseJson(R"({"typeMIME":"pdf"})"), "typeMIME"));
    EXPECT_FALSE(isBackgroundTrack(parseJson(R"({"type":"pdf"})"), "typeMIME"));
}

TEST(DrawingTracks, TracksThatCannotBeReadAreRefused)
{
    // A field that is absent or of the wrong JSON type raises JsonTypeError. Numbers are not
    // converted from strings, and frame must be an integer, so 1.0 is refused. The last two tracks
    // lack the line's "lineCap" and the circle's "radius"; a missing "lineJoin" or "fill" is
    // accepted, as the table shows.
    const char *typeErrors[] = {
            R"({"id":"2","type":"text","config":{"x":1,"y":1,"fontSize":5}})",
            R"({"id":2,"type":"text","config":{"x":1,"y":1,"fontSize":"5"}})",
            R"({"id":2,"type":"text","config":{"x":1,"y":1,"frame":1.0,"fontSize":5}})",
            R"({"id":2,"type":"group"})",
            R"({"id":2,"type":"group","config":{"frame":1}})",
            R"({"id":2,"type":"group","config":{"children":[{"type":"line","config":)"
            R"({"points":[],"strokeWidth":1}}]}})",
            R"({"id":2,"type":"group","config":{"children":[{"type":"circle","config":)"
            R"({"x":1,"y":1,"strokeWidth":1}}]}})",
    };
    for (const char *track : typeErrors)
        EXPECT_THROW(fromJson(parseJson(track), &drawingTracksMeasure), JsonTypeError) << track;
    // Here the types are right but the values can't be used, which is a different exception: three
    // numbers do not pair up into points, and "pointy" is no known cap.
    const char *valueErrors[] = {
            R"({"id":2,"type":"group","config":{"children":[{"type":"line","config":)"
            R"({"points":[1,2,3],"lineCap":"round","strokeWidth":1}}]}})",
            R"({"id":2,"type":"group","config":{"children":[{"type":"line","config":)"
            R"({"points":[1,2],"lineCap":"pointy","strokeWidth":1}}]}})",
    };
    for (const char *track : valueErrors)
        EXPECT_THROW(fromJson(parseJson(track), &drawingTracksMeasure), TrackValueError) << track;
    try {
        // The message is compared in full, so its wording is part of what this test holds fixed.
        parseLineCap("flat");
        FAIL();
    } catch (const TrackValueError &e) {
        EXPECT_STREQ(e.what(), "Invalid lineCap value");
    }
}

TEST(DrawingTracks, EmptyTextTakesTheObjectOffThePage)
{
    // The two texts get ids 2 and 3, which tells them apart after one has gone.
    DrawingObjects page{addText(2, 25, &drawingTracksMeasure),
                        addText(3, 25, &drawingTracksMeasure)};
    modifyText(0, "Joint", page, 30, &drawingTracksMeasure);
    EXPECT_EQ(page[0].text, "Joint");
    // The size is measured anew with the new text and font size: 5 characters * 30 * 0.5 = 75 wide
    // and 30 high.
    EXPECT_EQ(page[0].textSize, QSizeF(75, 30));
    // Empty text removes the entry from the list itself, so later objects move down by one and
    // indices held from before no longer fit: index 0 is now the object with id 3.
    modifyText(0, QString(), page, 30, &drawingTracksMeasure);
    ASSERT_EQ(page.size(), 1);
    EXPECT_EQ(page[0].id, 3);
}
