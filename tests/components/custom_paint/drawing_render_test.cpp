/*
 * Checks the rendering of drawing marks over a photo by painting the same marks by hand with
 * QPainter and comparing the two pictures pixel by pixel. renderTestObjects gives the marks as
 * drawing objects and referenceRendering repeats them as painter calls, so a change to a position,
 * width or colour in one must be made in the other. Further tests cover a photo without marks, a
 * missing photo, the size limits for compression and the measuring of text.
 */
#include "components/shared/custom_paint/drawing_render.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

using namespace tarvik;

namespace {

// Fully opaque, so a pixel where the layer is empty comes out as exactly this value and can be
// compared directly.
constexpr quint32 kRenderBackground = 0xFF3C78B4;

// The format serves both as file extension and as encoder name. The file lives as long as the
// caller's temporary folder.
QString writeRenderPhoto(const QTemporaryDir &dir, const char *format)
{
    QImage photo(80, 60, QImage::Format_RGB32);
    photo.fill(kRenderBackground);
    const QString path = dir.filePath(QStringLiteral("photo.") + QLatin1String(format));
    EXPECT_TRUE(photo.save(path, format));
    return path;
}

// The same drawing painted by hand: the background, then one layer holding the marks in order,
// the eraser clearing that layer only.
QImage referenceRendering(const QImage &background)
{
    QImage layer(80, 60, QImage::Format_ARGB32_Premultiplied);
    layer.fill(0);
    {
        // The inner scope ends this painter before the layer is drawn onto the result; an image
        // should not be read while it is still being painted on.
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        QPen red(QColor::fromRgba(DrawingPalette::red.argb()), 6, Qt::SolidLine, Qt::RoundCap,
                 Qt::RoundJoin);
        p.setPen(red);
        QPainterPath path(QPointF(10, 30));
        path.lineTo(QPointF(10, 30));
        path.lineTo(QPointF(40, 30));
        path.lineTo(QPointF(70, 30));
        p.drawPath(path);
        // The ring is expected in red, although renderTestObjects creates the circle with the
        // black palette entry: the colour given for a circle does not reach the picture.
        p.setPen(QPen(QColor::fromRgba(DrawingPalette::red.argb()), 2, Qt::SolidLine, Qt::FlatCap,
                      Qt::MiterJoin));
        p.drawEllipse(QPointF(40, 30), 14.0, 14.0);
        // Clear mode sets the covered pixels to transparent whatever the pen colour, so the white
        // below leaves no trace. Without the switch back to SourceOver further down, the blue line
        // would erase too.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(QPen(QColor::fromRgba(DrawingPalette::white.argb()), 8, Qt::SolidLine,
                      Qt::RoundCap, Qt::RoundJoin));
        QPainterPath erased(QPointF(25, 10));
        erased.lineTo(QPointF(25, 10));
        erased.lineTo(QPointF(25, 50));
        p.drawPath(erased);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(QPen(QColor::fromRgba(DrawingPalette::blue.argb()), 4, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        QPainterPath after(QPointF(55, 10));
        after.lineTo(QPointF(55, 10));
        after.lineTo(QPointF(55, 50));
        p.drawPath(after);
    }
    QImage out(80, 60, QImage::Format_ARGB32_Premultiplied);
    out.fill(0);
    QPainter p(&out);
    p.drawImage(0, 0, background);
    p.drawImage(0, 0, layer);
    return out;
}

DrawingObjects renderTestObjects()
{
    DrawingObject red = *createDrawingObject({10, 30}, 0, "line", DrawingPalette::red, 6);
    red.points.append({40, 30});
    red.points.append({70, 30});
    DrawingObject ring = *createDrawingObject({40, 30}, 1, "circle", DrawingPalette::black, 2);
    ring.radius = 15; // the outer radius: the centre line runs at 14
    // A line without a colour is the eraser; its position in the list decides what it clears, here
    // the red line and the ring but not the blue line.
    DrawingObject eraser = *createDrawingObject({25, 10}, 2, "line", std::nullopt, 8);
    eraser.points.append({25, 50});
    DrawingObject blue = *createDrawingObject({55, 10}, 3, "line", DrawingPalette::blue, 4);
    blue.points.append({55, 50});
    return {red, ring, eraser, blue};
}

} // namespace

TEST(DrawingRender, MergedPhotoMatchesTheDrawingPaintedByHand)
{
    QTemporaryDir dir;
    const QString photo = writeRenderPhoto(dir, "png");
    // Height comes before width: 60, 80 gives a picture 80 wide and 60 high.
    const std::optional<QByteArray> png = toPngBytes(renderTestObjects(), 60, 80, photo);
    ASSERT_TRUE(png);
    const QImage merged = QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_ARGB32);
    const QImage expected
            = referenceRendering(QImage(photo)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(merged.size(), QSize(80, 60));
    int differing = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            differing += merged.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0);

    // The eraser shows the photo again where it crossed the red line, and leaves the blue line
    // drawn after it alone.
    EXPECT_EQ(merged.pixel(25, 30), kRenderBackground);
    EXPECT_EQ(merged.pixel(55, 20), DrawingPalette::blue.argb());
    EXPECT_EQ(merged.pixel(15, 30), DrawingPalette::red.argb());
    EXPECT_EQ(merged.pixel(5, 5), kRenderBackground);
}

TEST(DrawingRender, PhotoWithoutMarksIsHandedOverAsItsOwnBytes)
{
    QTemporaryDir dir;
    const QString photo = writeRenderPhoto(dir, "jpg");
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The JPEG bytes come back unchanged, without being encoded again. With marks, a photo that
    // cannot be read gives no picture at all.
    EXPECT_EQ(toPngBytes({}, 60, 80, photo), std::optional<QByteArray>(file.readAll()));
    EXPECT_EQ(toPngBytes(renderTestObjects(), 60, 80, dir.filePath("missing.png")), std::nullopt);
}

TEST(DrawingRender, LargeMergedPicturesGoThroughTheCompressor)
{
    // The cases fit two strict limits: more than 13,000,000 bytes, or more than 1,500,000 bytes
    // above the original file. 2,100,001 against 600,000 is 1,500,001 over and is compressed; one
    // byte less is not.
    const struct
    {
        qint64 png;
        qint64 file;
        bool compressed;
    } cases[] = {
            {0, 0, false},
            {13'000'000, 11'500'000, false},
            {13'000'001, 13'000'000, true},
            {1'500'000, 0, false},
            {1'500'001, 0, true},
            {2'100'001, 600'000, true},
            {2'100'000, 600'000, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(needsCompression(c.png, c.file), c.compressed) << c.png << " " << c.file;
}

TEST(DrawingRender, TextsAreMeasuredWiderForLongerText)
{
    const QSizeF one = measureDrawingText("Fuite", 25);
    EXPECT_GT(measureDrawingText("Fuite d'eau", 25).width(), one.width());
    EXPECT_GT(measureDrawingText("Fuite", 50).height(), one.height());
}
