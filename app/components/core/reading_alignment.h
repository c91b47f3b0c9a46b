#pragma once

// A label's text starts on the side the user reads from: a French name on an Arabic screen
// starts on the right, as the screen's own texts do.

#include <QGuiApplication>
#include <QLabel>

namespace tarvik {

inline void alignToReading(QLabel &label)
{
    const Qt::Alignment side = QGuiApplication::isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft;
    label.setAlignment(side | Qt::AlignAbsolute | (label.alignment() & Qt::AlignVertical_Mask));
}

} // namespace tarvik
