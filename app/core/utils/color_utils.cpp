#include "core/utils/color_utils.h"

namespace tarvik {

Color hexToColor(const QString &text)
{
    constexpr Color white = Color::fromArgb(0xFFFFFFFF);
    if (text.size() < 7)
        return white;
    // Read digit by digit: a number parser would also take a sign or surrounding spaces.
    quint32 rgb = 0;
    for (QChar c : QStringView(text).mid(1, 6)) {
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        if (digit < 0)
            return white;
        rgb = (rgb << 4) | quint32(digit);
    }
    return Color::fromArgb(0xFF000000u | rgb);
}

} // namespace tarvik
