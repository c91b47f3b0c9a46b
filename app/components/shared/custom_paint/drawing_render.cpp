/*
 * Renders drawing objects for the screen and for saved pictures through the same painting code.
 * drawingLayer paints the objects in list order on a transparent image of their own; paintDrawing
 * then lays that image over whatever the painter already holds. toPngBytes combines photo and
 * layer into PNG bytes and recompresses them when they grow too large. Text is measured and
 * painted with the same font, so that its stored size fits what is drawn.
 */
#include "components/shared/custom_paint/drawing_render.h"

#include "core/log.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <stdexcept>

namespace tarvik {

namespace {

// A value outside the enumeration falls through to the flat cap.
Qt::PenCapStyle qtCap(StrokeCap cap)
{
    switch (cap) {
    case StrokeCap::butt:
        return Qt::FlatCap;
    case StrokeCap::round:
        return Qt::RoundCap;
    case StrokeCap::square:
        return Qt::SquareCap;
    }
    return Qt::FlatCap;
}

Qt::PenJoinStyle qtJoin(StrokeJoin join)
{
    switch (join) {
    case StrokeJoin::miter:
        return Qt::MiterJoin;
    case StrokeJoin::round:
        return Qt::RoundJoin;
    case StrokeJoin::bevel:
        return Qt::BevelJoin;
    }
    return Qt::MiterJoin;
}

// Sets pen, brush and composition for the paint; stroke and fill as the paint's style says.
void usePaint(QPainter &painter, const DrawingPaint &paint)
{
    painter.setRenderHint(QPainter::Antialiasing, paint.antiAlias);
    // Clear makes the covered pixels transparent whatever the pen's colour is, which is how an
    // eraser stroke works.
    painter.setCompositionMode(paint.blend == BlendMode::clear
                                       ? QPainter::CompositionMode_Clear
                                       : QPainter::CompositionMode_SourceOver);
    if (paint.style == PaintStyle::stroke) {
        QPen pen(toQColor(paint.color));
        pen.setWidthF(paint.strokeWidth);
        pen.setCapStyle(qtCap(paint.cap));
        pen.setJoinStyle(qtJoin(paint.join));
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(paint.color));
    }
}

void paintObject(QPainter &painter, const DrawingObject &object)
{
    if (object.isLine()) {
        if (object.points.isEmpty())
            return;
        usePaint(painter, object.paint);
        // Dragging records every position, but a straight line uses only the first and the last.
        if (object.isStraight) {
            painter.drawLine(object.points.first(), object.points.last());
            return;
        }
        QPainterPath path(object.points.first());
        for (const QPointF &p : object.points)
            path.lineTo(p);
        painter.drawPath(path);
    } else if (object.isCircle()) {
        usePaint(painter, object.paint);
        // The pen straddles the outline, so the radius shrinks by half its width: radius 50 with a
        // stroke of 10 is drawn at 45 and its outer edge lies at 50, inside the selection box.
        const double r = object.radius - double(object.paint.strokeWidth) / 2.0;
        painter.drawEllipse(object.center, r, r);
    } else if (object.isText()) {
        // The painter may still be in Clear mode from an eraser stroke before this object, which
        // would make the text punch a hole.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setPen(toQColor(DrawingPalette::black));
        painter.setFont(drawingTextFont(object.fontSize));
        // Text is centred in its measured box, and TextDontClip keeps glyphs that reach beyond it
        // from being cut.
        painter.drawText(QRectF(object.position, object.textSize),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, object.text);
    }
}

// One shared pixel is enough, since only its resolution matters to the metrics.
const QImage &metricsDevice()
{
    // Texts are laid out for images at their default resolution, on screen and in files alike.
    static const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    return device;
}

} // namespace

QColor toQColor(Color color)
{
    return QColor::fromRgba(color.argb());
}

QFont drawingTextFont(double fontSize)
{
    // A fontSize of 20 becomes 15 points, which is 20 pixels at 96 dpi. The lower bound is there
    // because Qt rejects a point size of zero or less.
    QFont font;
    font.setWeight(QFont::Bold);
    // Points of a 96 dpi image: the size in pixels, fractions kept.
    font.setPointSizeF(qMax(fontSize, 0.1) * 72.0 / 96.0);
    return font;
}

QSizeF measureDrawingText(const QString &text, double fontSize)
{
    const QFontMetricsF metrics(drawingTextFont(fontSize), const_cast<QImage *>(&metricsDevice()));
    // The height is that of a font line whatever the text, so an empty text has width 0 but still
    // a height.
    return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}

QImage drawingLayer(const DrawingObjects &objects, double scale, QSize size)
{
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared even when there is nothing to draw.
    layer.fill(0);
    if (objects.isEmpty() || size.isEmpty())
        return layer;
    QPainter painter(&layer);
    painter.scale(scale, scale);
    // Later objects cover earlier ones, and an eraser stroke removes only what was painted before
    // it.
    for (const DrawingObject &object : objects)
        paintObject(painter, object);
    return layer;
}

void paintDrawing(QPainter &painter, const DrawingObjects &objects, double scale, QSize size)
{
    if (objects.isEmpty())
        return;
    // The detour through a layer confines erasing to the marks; painted directly, an eraser stroke
    // would cut into the photo as well.
    painter.drawImage(QPointF(0, 0), drawingLayer(objects, scale, size));
}

void paintDrawingPhoto(QPainter &painter, const QImage &image, double scale)
{
    painter.save();
    painter.scale(scale, scale);
    painter.drawImage(QPointF(0, 0), image);
    painter.restore();
}

// Either limit is enough: growth over the original file, or the size of the PNG itself. With no
// original, fileBytes is 0 and the whole PNG counts as growth.
bool needsCompression(qint64 pngBytes, qint64 fileBytes)
{
    if (pngBytes == 0)
        return false;
    return pngBytes - fileBytes > kMergedPngGrowthLimit || pngBytes > kMergedPngSizeLimit;
}

QByteArray compressPng(const QByteArray &png)
{
    QImage image = QImage::fromData(png, "PNG");
    if (image.isNull())
        throw std::runtime_error("The merged picture cannot be read again");
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // For PNG, quality 0 asks Qt for the strongest compression; the format is lossless, so the
    // pixels stay the same.
    if (!image.save(&buffer, "PNG", 0) || out.isEmpty())
        throw std::runtime_error("The merged picture cannot be compressed");
    return out;
}

// Returns nothing on failure and logs the reason. Note the order of the parameters: height comes
// before width.
std::optional<QByteArray> toPngBytes(const DrawingObjects &objects, int height, int width,
                                     const std::optional<QString> &file)
{
    try {
        qint64 fileBytes = 0;
        QImage background;
        if (file) {
            QFile f(*file);
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error(
                        QStringLiteral("%1: %2").arg(*file, f.errorString()).toStdString());
            const QByteArray bytes = f.readAll();
            // Without marks the file goes back byte for byte, undecoded, so the result has the
            // file's own format and the size is not checked.
            if (objects.isEmpty())
                return bytes;
            fileBytes = bytes.size();
            QBuffer buffer;
            buffer.setData(bytes);
            QImageReader reader(&buffer);
            // The pixels are taken as stored, ignoring any rotation named in the photo's metadata.
            reader.setAutoTransform(false);
            background = reader.read();
            if (background.isNull())
                throw std::runtime_error(reader.errorString().toStdString());
        }
        if (width <= 0 || height <= 0)
            throw std::runtime_error("The picture has no size");
        // The photo is drawn unscaled from the top left corner, so width and height have to be in
        // its own pixels; a smaller size would crop it.
        QImage merged(width, height, QImage::Format_ARGB32_Premultiplied);
        merged.fill(0);
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&merged);
            if (!background.isNull())
                paintDrawingPhoto(painter, background, 1.0);
            paintDrawing(painter, objects, 1.0, merged.size());
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!merged.save(&buffer, "PNG") || png.isEmpty())
            return std::nullopt;
        if (!needsCompression(png.size(), fileBytes))
            return png;
        return compressPng(png);
    } catch (const std::exception &e) {
        // Errors thrown by compressPng end here too, so a caller sees one kind of failure.
        qCWarning(lcUi) << "Drawing not rendered:" << e.what();
        return std::nullopt;
    }
}

} // namespace tarvik
