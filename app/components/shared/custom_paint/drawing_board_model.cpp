/*
 * Turns taps, drags and the bar's commands into changes to the current page's object list. A tap
 * picks the circle to select or the text to edit; dragStart then decides whether the drag creates,
 * moves or resizes, dragUpdate applies each new position and dragEnd closes the gesture. Undo and
 * delete move objects to the page's removed list, from which redo takes them back. The selection
 * and the edited text are held as indexes into the object list, so code that shortens it has to
 * keep them in step.
 */
#include "components/shared/custom_paint/drawing_board_model.h"

#include "components/shared/custom_paint/drawing_render.h"

#include <QLineF>

#include <limits>

namespace tarvik {

// Comparing the two aspect ratios tells which side limits the size. A 400 × 800 view of a 1000 ×
// 500 picture has 2 against 0.5, so the width limits: scale 0.4, shown as 400 × 200.
DrawingLayout drawingLayout(double viewWidth, double viewHeight, int imageWidth, int imageHeight)
{
    DrawingLayout l;
    // An empty view or picture keeps the default scale of 1, so dividing by it stays defined.
    if (imageWidth <= 0 || imageHeight <= 0 || viewWidth <= 0 || viewHeight <= 0)
        return l;
    const double wr = viewWidth / imageWidth;
    const double hr = viewHeight / imageHeight;
    l.scale = viewHeight / viewWidth > double(imageHeight) / imageWidth ? wr : hr;
    l.shownWidth = l.scale == wr ? viewWidth : imageWidth * l.scale;
    l.shownHeight = l.scale == hr ? viewHeight : imageHeight * l.scale;
    return l;
}

void updateDrawingObject(QPointF position, DrawingObject &object, bool move)
{
    if (object.isLine()) {
        object.points.append(position);
    } else if (object.isCircle()) {
        // Either the centre or the rim follows the pointer: with the centre at (10, 10) and the
        // pointer at (13, 14), the radius becomes 5.
        if (move)
            object.center = position;
        else
            object.radius = QLineF(object.center, position).length();
    }
}

std::optional<QRectF> setBoundingBox(const DrawingObject &object)
{
    if (!object.isCircle())
        return std::nullopt;
    return QRectF(object.center.x() - object.radius, object.center.y() - object.radius,
                  2 * object.radius, 2 * object.radius);
}

bool isPointInsideCircle(const DrawingObject &circle, QPointF position)
{
    return QLineF(circle.center, position).length() < circle.radius;
}

qsizetype focusCircle(QPointF position, const DrawingObjects &objects)
{
    // The first match wins, so where circles overlap, the one painted earlier is picked.
    for (qsizetype i = 0; i < objects.size(); ++i) {
        if (objects[i].isCircle() && isPointInsideCircle(objects[i], position))
            return i;
    }
    return -1;
}

// Distance is taken to the text's top left corner and has no limit: a far tap still finds a text,
// and -1 means the page has none. On a tie the earlier text stays.
qsizetype chooseTextField(QPointF position, const DrawingObjects &objects)
{
    qsizetype best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i < objects.size(); ++i) {
        if (!objects[i].isText())
            continue;
        const double d = QLineF(objects[i].position, position).length();
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

DrawingPage &DrawingBoardModel::page()
{
    return pageOf(pages, currentPage);
}

DrawingObjects &DrawingBoardModel::pageList()
{
    return page().objects;
}

void DrawingBoardModel::clearSelection()
{
    selectedIndex = -1;
    bounding.reset();
}

bool DrawingBoardModel::tap(QPointF position)
{
    DrawingObjects &list = pageList();
    if (drawingType == drawing_kind::text) {
        textIndex = chooseTextField(position, list);
        if (textIndex == -1)
            return false;
        openTextPanel();
        return true;
    }
    // A tap outside the circles drops the selection, so that the next drag draws again.
    selectedIndex = focusCircle(position, list);
    if (selectedIndex == -1)
        bounding.reset();
    else
        bounding = setBoundingBox(list[selectedIndex]);
    return false;
}

void DrawingBoardModel::dragStart(QPointF position)
{
    if (isLocked)
        return;
    DrawingObjects &list = pageList();
    if (drawingType == drawing_kind::text) {
        textIndex = chooseTextField(position, list);
        return;
    }
    // A selected circle takes the drag even while a line or eraser is chosen; a new object is made
    // only without one.
    if (selectedIndex == -1 || selectedIndex >= list.size() || !list[selectedIndex].isCircle()) {
        // The stroke keeps its width on screen: 5 at scale 0.5 is stored as 10 background units.
        std::optional<DrawingObject> made = createDrawingObject(position, list.size(), drawingType,
                                                                color, strokeWidth / scale);
        drawing = true;
        if (made)
            list.append(std::move(*made));
        return;
    }
    // A drag begun inside the circle moves it, one begun outside resizes it. The choice holds for
    // the whole drag, wherever the pointer goes.
    moveMode = isPointInsideCircle(list[selectedIndex], position);
}

void DrawingBoardModel::dragUpdate(QPointF position)
{
    if (isLocked)
        return;
    DrawingObjects &list = pageList();
    if (drawingType == drawing_kind::text) {
        if (textIndex >= 0 && textIndex < list.size())
            list[textIndex].position = position;
        return;
    }
    if (list.isEmpty())
        return;
    // Without a selection the target is the last object, where dragStart appends. moveMode may be
    // left over from an earlier drag, so it counts only with a selection.
    const bool selected = selectedIndex >= 0 && selectedIndex < list.size();
    DrawingObject &target = selected ? list[selectedIndex] : list.last();
    updateDrawingObject(position, target, selected && moveMode);
    if (selected)
        bounding = setBoundingBox(target);
    else
        bounding.reset();
}

void DrawingBoardModel::dragEnd()
{
    if (drawingType != drawing_kind::text)
        drawing = false;
}

void DrawingBoardModel::undo()
{
    DrawingPage &p = page();
    if (p.objects.isEmpty())
        return;
    // With 3 objects and index 2 selected, the object about to go is the selected one, and its
    // index would point past the end.
    if (p.objects.size() == selectedIndex + 1)
        clearSelection();
    p.removed.append(p.objects.takeLast());
}

void DrawingBoardModel::redo()
{
    DrawingPage &p = page();
    if (p.removed.isEmpty())
        return;
    p.objects.append(p.removed.takeLast());
}

// The removed list is emptied too, so redo cannot bring a cleared page back.
void DrawingBoardModel::clear()
{
    DrawingPage &p = page();
    p.objects.clear();
    p.removed.clear();
    clearSelection();
}

void DrawingBoardModel::select(std::optional<Color> newColor, const QString &type)
{
    color = newColor;
    drawingType = type;
}

bool DrawingBoardModel::addNewText()
{
    DrawingObjects &list = pageList();
    list.append(addText(list.size() + 2, 25.0 / scale, &measureDrawingText));
    textIndex = list.size() - 1;
    if (textIndex != -1 && drawingType == drawing_kind::text) {
        openTextPanel();
        return true;
    }
    return false;
}

QString DrawingBoardModel::editedText() const
{
    // Looks the page up without making it, which keeps this method const.
    const DrawingPage *p = findPage(pages, currentPage);
    if (!p || m_panelIndex < 0 || m_panelIndex >= p->objects.size())
        return QString();
    return p->objects[m_panelIndex].text;
}

void DrawingBoardModel::applyText(const QString &text)
{
    DrawingObjects &list = pageList();
    if (m_panelIndex < 0 || m_panelIndex >= list.size())
        return;
    // A shorter list afterwards is the sign that modifyText removed the text.
    const qsizetype before = list.size();
    modifyText(m_panelIndex, text, list, 25.0 / scale, &measureDrawingText);
    if (list.size() < before) {
        // Objects after the removed text moved down by one: the selection follows its circle.
        if (selectedIndex > m_panelIndex)
            --selectedIndex;
        m_panelIndex = -1;
        textIndex = -1;
    }
}

void DrawingBoardModel::deleteSelected()
{
    DrawingPage &p = page();
    // Redo appends, so a deleted circle comes back on top: index 0 of 3 returns as index 2.
    if (selectedIndex >= 0 && selectedIndex < p.objects.size())
        p.removed.append(p.objects.takeAt(selectedIndex));
    clearSelection();
}

void DrawingBoardModel::showPage(int newPage)
{
    currentPage = newPage;
    clearSelection();
    // Called for its side effect: the page gets its entry now if it had none.
    pageOf(pages, currentPage);
}

} // namespace tarvik
