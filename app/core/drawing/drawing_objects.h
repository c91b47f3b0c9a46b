#pragma once

// What the drawing board draws on a photo or a PDF page: free-hand and eraser lines, circles and
// texts. Plain values in background units (photo pixels, PDF points), so a stored drawing does
// not depend on the screen it was made on. The core links no GUI module: texts are measured by a
// function the caller hands in.

#include "core/utils/color_utils.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace tarvik {

enum class StrokeCap { butt, round, square };
enum class StrokeJoin { miter, round, bevel };
enum class PaintStyle { fill, stroke };
// `clear` is the eraser: it takes away the marks drawn before it on the same layer.
enum class BlendMode { sourceOver, clear };

struct DrawingPaint
{
    Color color = Color::fromArgb(0xFF000000);
    float strokeWidth = 0.0f;
    StrokeCap cap = StrokeCap::butt;
    StrokeJoin join = StrokeJoin::miter;
    PaintStyle style = PaintStyle::fill;
    BlendMode blend = BlendMode::sourceOver;
    bool antiAlias = true;

    friend bool operator==(const DrawingPaint &, const DrawingPaint &) = default;
};

namespace drawing_kind {
inline constexpr auto line = QLatin1StringView("line");
inline constexpr auto circle = QLatin1StringView("circle");
inline constexpr auto text = QLatin1StringView("text");
} // namespace drawing_kind

// One drawn object. The kind is the `type` text and every operation branches on it, so one
// record carries the fields of all three kinds; those of the other kinds stay at their defaults.
struct DrawingObject
{
    qint64 id = 0;
    QString type;
    DrawingPaint paint;

    // "line": the points in drawing order; a straight line is drawn from the first to the last.
    QList<QPointF> points;
    bool isStraight = false;

    // "circle": `radius` is the outer radius, the centre line's radius plus half the stroke.
    QPointF center;
    double radius = 0.0;

    // "text": black, bold, `fontSize` high; `position` is the top-left of the laid-out text.
    QString text;
    double fontSize = 0.0;
    QPointF position;
    QSizeF textSize;

    bool isLine() const { return type == drawing_kind::line; }
    bool isCircle() const { return type == drawing_kind::circle; }
    bool isText() const { return type == drawing_kind::text; }

    friend bool operator==(const DrawingObject &, const DrawingObject &) = default;
};

using DrawingObjects = QList<DrawingObject>;

// The objects of one photo or PDF page in drawing order, and what undo and the delete control
// took off that page, the last on top: a redo puts a mark back where it was drawn.
struct DrawingPage
{
    int index = 0;
    DrawingObjects objects;
    DrawingObjects removed;

    friend bool operator==(const DrawingPage &, const DrawingPage &) = default;
};
// The pages in the order their lists were first made.
using DrawingPages = QList<DrawingPage>;
// The page of that index, appended empty when there is none yet.
DrawingPage &pageOf(DrawingPages &pages, int index);
const DrawingPage *findPage(const DrawingPages &pages, int index);

// The size of a text laid out bold, on one line, at the font size.
using TextMeasure = std::function<QSizeF(const QString &text, double fontSize)>;

// The board's five line colours, in the order of its colour bar.
struct DrawingPalette
{
    static constexpr Color black = Color::fromArgb(0xFF000000);
    static constexpr Color red = Color::fromArgb(0xFFF44336);
    static constexpr Color yellow = Color::fromArgb(0xFFFFEB3B);
    static constexpr Color green = Color::fromArgb(0xFF4CAF50);
    static constexpr Color blue = Color::fromArgb(0xFF2196F3);
    static constexpr Color white = Color::fromArgb(0xFFFFFFFF);
};

// A new line or circle at `position` for the board's tool; `count` objects are on the page
// already; no colour stands for the eraser. None for any other tool.
std::optional<DrawingObject> createDrawingObject(QPointF position, qsizetype count,
                                                 const QString &type, std::optional<Color> color,
                                                 double width);

// A new empty text at (0, 0).
DrawingObject addText(qint64 id, double fontSize, const TextMeasure &measure);

// Gives the text object at `index` the text, laid out again at `fontSize`; the empty text takes
// the object off the list. An index that names no text object changes nothing.
void modifyText(qsizetype index, const QString &text, DrawingObjects &objects, double fontSize,
                const TextMeasure &measure);

} // namespace tarvik
