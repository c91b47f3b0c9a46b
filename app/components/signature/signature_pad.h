#pragma once

// The pad a signature is drawn on, with the mouse, a pen or a finger, and the controller that
// holds its strokes. The controller belongs to the caller, so strokes outlive a dialog that
// shows them and come back at its next opening.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSize>
#include <QWidget>

class QTabletEvent;
class QTouchEvent;

namespace tarvik {

inline constexpr const char *kSignaturePadName = "signaturePad";

class SignaturePadController final : public QObject
{
    Q_OBJECT
public:
    using Stroke = QList<QPointF>;

    // Room around the strokes in an export, on each side.
    static constexpr int kExportMargin = 4;

    explicit SignaturePadController(QObject *parent = nullptr);

    const QList<Stroke> &strokes() const { return m_strokes; }
    bool isEmpty() const;
    bool isNotEmpty() const { return !isEmpty(); }

    void beginStroke(QPointF at);
    // Extends the last stroke; starts one when none is under way.
    void addPoint(QPointF at);
    void endStroke();
    void setStrokes(QList<Stroke> strokes);
    void clear();

    // The size of an export: the strokes' extent plus the margin on each side; empty without
    // points.
    QSize exportSize() const;
    // The strokes in black on a transparent background, as PNG; empty without points.
    QByteArray toPngBytes() const;

Q_SIGNALS:
    void changed();

private:
    QList<Stroke> m_strokes;
    bool m_drawing = false;
};

// The white drawing surface over a controller.
class SignaturePad final : public QWidget
{
    Q_OBJECT
public:
    explicit SignaturePad(SignaturePadController &controller, QWidget *parent = nullptr);

    SignaturePadController &controller() const { return m_controller; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void tabletEvent(QTabletEvent *event) override;
    bool event(QEvent *event) override;

private:
    void touch(QTouchEvent *event);

    SignaturePadController &m_controller;
};

} // namespace tarvik
