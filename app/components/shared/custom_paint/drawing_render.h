#pragma once

// Painting drawn objects: on screen, into the merged PNG of a photo and into the overlays of an
// annotated PDF. The objects share one transparent layer above the background, so an eraser
// takes away earlier marks and never the background.

#include "core/drawing/drawing_objects.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

class QPainter;

namespace tarvik {

QColor toQColor(Color color);
QFont drawingTextFont(double fontSize);
// The layout size of a text of the board: bold, one line, at the font size.
QSizeF measureDrawingText(const QString &text, double fontSize);

// The objects painted at `scale` on a transparent layer of `size` pixels.
QImage drawingLayer(const DrawingObjects &objects, double scale, QSize size);
// Paints the objects' layer over what the painter holds, from its origin.
void paintDrawing(QPainter &painter, const DrawingObjects &objects, double scale, QSize size);
// The background photo at `scale`, from the origin.
void paintDrawingPhoto(QPainter &painter, const QImage &image, double scale);

// Beyond these sizes the merged PNG goes through the compressor.
inline constexpr qint64 kMergedPngGrowthLimit = 1'500'000;
inline constexpr qint64 kMergedPngSizeLimit = 13'000'000;

// The merged picture: with a file and no objects the file's own bytes; otherwise the file's
// image (when given) under the objects, width × height pixels, as PNG. None when it cannot be
// made (the reason is logged).
std::optional<QByteArray> toPngBytes(const DrawingObjects &objects, int height, int width,
                                     const std::optional<QString> &file = std::nullopt);
// Whether a merged PNG of `pngBytes` over a file of `fileBytes` goes through the compressor.
bool needsCompression(qint64 pngBytes, qint64 fileBytes);
// The compressor: the same picture, PNG at the strongest compression. Throws when it cannot.
QByteArray compressPng(const QByteArray &png);

} // namespace tarvik
