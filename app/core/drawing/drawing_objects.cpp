/*
 * Builds new line, circle and text objects, edits the texts of a list, and finds or adds the page
 * that holds them. The lists belong to the caller and are changed in place. Text sizes come from
 * the caller's measure function and are an invalid QSizeF when none is given.
 */
#include "core/drawing/drawing_objects.h"

namespace tarvik {

std::optional<DrawingObject> createDrawingObject(QPointF position, qsizetype count,
                                                 const QString &type, std::optional<Color> color,
                                                 double width)
{
    DrawingObject object;
    // Starts at 2, as the background tracks of drawing_tracks.cpp carry id 1; with 3 objects on
    // the page the new id is 5.
    object.id = qint64(count) + 2;
    object.type = type;
    if (type == drawing_kind::line) {
        object.paint.color = color.value_or(DrawingPalette::white);
        object.paint.style = PaintStyle::stroke;
        object.paint.strokeWidth = float(width);
        object.paint.cap = StrokeCap::round;
        object.paint.join = StrokeJoin::round;
        object.paint.blend = color ? BlendMode::sourceOver : BlendMode::clear;
        object.points = {position};
        return object;
    }
    if (type == drawing_kind::circle) {
        // Circles are red whatever colour the bar holds.
        object.paint.color = DrawingPalette::red;
        object.paint.style = PaintStyle::stroke;
        object.paint.strokeWidth = float(width);
        object.center = position;
        return object;
    }
    return std::nullopt;
}

DrawingObject addText(qint64 id, double fontSize, const TextMeasure &measure)
{
    DrawingObject object;
    object.id = id;
    object.type = drawing_kind::text;
    object.fontSize = fontSize;
    object.textSize = measure ? measure(QString(), fontSize) : QSizeF();
    return object;
}

void modifyText(qsizetype index, const QString &text, DrawingObjects &objects, double fontSize,
                const TextMeasure &measure)
{
    // The range test must come first, since the type test reads the list at that index.
    if (index < 0 || index >= objects.size() || !objects[index].isText())
        return;
    if (text.isEmpty()) {
        objects.removeAt(index);
        return;
    }
    DrawingObject &object = objects[index];
    object.text = text;
    object.fontSize = fontSize;
    object.textSize = measure ? measure(text, fontSize) : QSizeF();
}

DrawingPage &pageOf(DrawingPages &pages, int index)
{
    for (DrawingPage &page : pages) {
        if (page.index == index)
            return page;
    }
    // Appending can move the list's storage, so a reference from an earlier call must not be used
    // after a call that adds a page.
    pages.append(DrawingPage{index, {}, {}});
    return pages.last();
}

const DrawingPage *findPage(const DrawingPages &pages, int index)
{
    for (const DrawingPage &page : pages) {
        if (page.index == index)
            return &page;
    }
    return nullptr;
}

} // namespace tarvik
