#pragma once

// What the drawing board's gestures and controls do to the drawing, without a window: the pages'
// objects, the per-page redo stacks, the tool, the selected circle and the text being edited.
// Positions are in background units (the screen position divided by `scale`).

#include "core/drawing/drawing_objects.h"

#include <QRectF>

#include <optional>

namespace tarvik {

// Screen units per background unit and the background's size on screen, for a view of
// viewWidth × viewHeight: the smaller of the two ratios.
struct DrawingLayout
{
    double scale = 1.0;
    double shownWidth = 0.0;
    double shownHeight = 0.0;
};
DrawingLayout drawingLayout(double viewWidth, double viewHeight, int imageWidth, int imageHeight);

void updateDrawingObject(QPointF position, DrawingObject &object, bool move);
std::optional<QRectF> setBoundingBox(const DrawingObject &object);
bool isPointInsideCircle(const DrawingObject &circle, QPointF position);
qsizetype focusCircle(QPointF position, const DrawingObjects &objects);
qsizetype chooseTextField(QPointF position, const DrawingObjects &objects);

class DrawingBoardModel
{
public:
    DrawingPages pages;
    int currentPage = 0;
    qsizetype selectedIndex = -1;
    std::optional<Color> color = DrawingPalette::black;
    double strokeWidth = 5.0; // screen units
    bool isLocked = false;
    QString drawingType = QStringLiteral("line");
    double scale = 1.0;
    qsizetype textIndex = -1;
    bool moveMode = false;
    bool drawing = false; // a drag that draws a line or circle is under way
    std::optional<QRectF> bounding;

    // The current page's list, made when missing.
    DrawingObjects &pageList();
    DrawingPage &page();

    // A tap; true when the text panel opens for the text at `textIndex`.
    bool tap(QPointF position);
    void dragStart(QPointF position);
    void dragUpdate(QPointF position);
    void dragEnd();

    void undo();
    void redo();
    void clear();
    void toggleLock() { isLocked = !isLocked; }
    // The colour bar's choice of colour (none: the eraser or the text tool) and tool.
    void select(std::optional<Color> newColor, const QString &type);
    // Adds an empty text and makes it the one edited; true when the text panel opens.
    bool addNewText();
    // The text panel's text applied to the text it was opened for; the empty text removes it.
    void openTextPanel() { m_panelIndex = textIndex; }
    void applyText(const QString &text);
    QString editedText() const;
    void deleteSelected();
    void showPage(int page);

private:
    void clearSelection();
    qsizetype m_panelIndex = -1;
};

} // namespace tarvik
