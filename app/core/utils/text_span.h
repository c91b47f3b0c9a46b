#pragma once

// Styled text as plain values; the UI turns a list of spans into one paragraph.

#include "core/utils/color_utils.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

// Unset fields take the paragraph's defaults.
struct TextStyle
{
    std::optional<int> weight; // 100 to 900, 400 normal, 700 bold
    std::optional<Color> color;

    friend bool operator==(const TextStyle &, const TextStyle &) = default;
};

struct TextSpan
{
    QString text;
    std::optional<TextStyle> style; // none: the paragraph's style

    friend bool operator==(const TextSpan &, const TextSpan &) = default;
};

using TextSpans = QList<TextSpan>;

} // namespace tarvik
