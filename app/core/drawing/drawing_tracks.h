#pragma once

// The drawing exchange format: every object is stored as one JSON "track" whose keys and number
// forms the server and the other clients read; a saved list starts with the background track.

#include "core/drawing/drawing_objects.h"
#include "core/value.h"

#include <optional>
#include <stdexcept>

namespace tarvik::drawing {

// A value of a track that cannot be read: a colour, a line cap or a point list.
class TrackValueError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// The track of the object on the page (frame page + 1); none for an unknown type.
std::optional<Value> toJson(const DrawingObject &object, int currentPage = 0);
Value lineToJson(const DrawingObject &line, int currentPage);
Value circleToJson(const DrawingObject &circle, int currentPage);
Value textToJson(const DrawingObject &text, int currentPage);

// The objects of one track with the page they belong to: none or one object. Background tracks
// and unknown kinds give an empty list. Throws JsonTypeError or TrackValueError on a track it
// cannot read.
struct TrackObjects
{
    int page = 0;
    DrawingObjects objects;
};
TrackObjects fromJson(const Value &track, const TextMeasure &measure);
DrawingObject lineFromJson(const Value &track);
DrawingObject circleFromJson(const Value &track);
DrawingObject textFromJson(const Value &track, const TextMeasure &measure);

Color parseColor(const QString &text);
StrokeCap parseLineCap(const QString &text);
QList<QPointF> parsePoints(const ValueList &numbers, double xFactor, double yFactor);

// The colour as tracks write it: "#" and the ARGB value in lower-case hexadecimal without its
// first two digits (RRGGBB for an opaque colour), and "rgb(r, g, b)".
QString hexTrackColor(Color color);
QString rgbTrackColor(Color color);

// Background tracks written when the drawing had none.
Value photoBackgroundTrack();
Value pdfBackgroundTrack();
// Whether the track describes the annotated file itself, by its value under `kindKey`.
bool isBackgroundTrack(const Value &track, const QString &kindKey);

} // namespace tarvik::drawing
