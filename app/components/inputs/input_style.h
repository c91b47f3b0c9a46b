#pragma once

// Small shared pieces of the text fields: restyling after a state change, and the painted
// platform glyphs (expand, clear, calendar, clock) that the fields show beside their text.

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace tarvik {

// Sets a property the style sheet selects on and applies the rules again.
void setStyleState(QWidget *widget, const char *name, const QVariant &value);

// Shows a view just put into a parent. One that is not hidden shows with a parent not shown yet,
// and showing it now would style it ahead of the rest, and again at its next state change.
void showInside(QWidget *view);

class KitGlyph final : public QWidget
{
    Q_OBJECT
    // From the style sheet, by the "kind" property.
    Q_PROPERTY(QColor glyphColor READ glyphColor WRITE setGlyphColor)
public:
    enum class Shape { ExpandMore, Cancel, Calendar, Clock };

    // `kind` picks the colour: "muted" (grey), "accent" (the primary colour), "disabled".
    KitGlyph(Shape shape, const char *kind, QWidget *parent = nullptr);

    Shape shape() const { return m_shape; }
    QColor glyphColor() const { return m_color; }
    void setGlyphColor(const QColor &color);
    // A clickable glyph takes the pointing cursor and reports clicks.
    void setClickable(bool clickable);

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Shape m_shape;
    QColor m_color;
    bool m_clickable = false;
    bool m_pressed = false;
};

// Draws a glyph as KitGlyph does, into `area` (square); `base` is the colour of the cross on the
// clear glyph's disc.
void paintKitGlyph(QPainter &p, KitGlyph::Shape shape, const QColor &color, const QRectF &area,
                   const QColor &base);

} // namespace tarvik
