#pragma once

// The frame every reading input draws in: a rounded box whose fill carries the conformity tone
// of the value, with a soft shadow, and the title rule the inputs share.

#include "core/value.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace tarvik {

class CapTureBox : public QWidget
{
public:
    // Takes `child` as its content; a null child leaves the frame empty.
    CapTureBox(QWidget *child, QColor color, QWidget *parent = nullptr);

    // The conformity tone, redrawn at once.
    void setColor(QColor color);
    QColor color() const { return m_color; }
    QWidget *child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child = nullptr;
    QColor m_color;
};

// The title of an input: the reading's name, followed by " *" when it is required.
QString surveyTitle(const QString &name, bool required);

// The tone of a numeric reading: light red when the value is a number outside the bounds,
// light orange when there is no number but the previous value is one outside them, white
// otherwise. An absent bound is not tested; a value with a decimal comma is no number.
QColor valueBoxColor(const Value &value, const Value &previousValue, std::optional<double> min,
                     std::optional<double> max);

} // namespace tarvik
