#pragma once

// The look of the synchronisation screen: a turning picture over one line of text, and the way
// out shown when the replay takes long.

#include "theme/theme.h"

#include <QColor>
#include <QString>

namespace tarvik {

struct ProcessSyncingLook
{
    int pictureWidth = 0;
    int pictureGap = 0; // picture to text
    int textSize = 0;
    int leaveGap = 0; // text to the way out
    int leaveWidth = 0;
    int margin = 0;
    int arcWidth = 0; // the ring drawn when the picture is missing

    QColor arc;
    QColor text;
};

ProcessSyncingLook makeProcessSyncingLook(const ThemeData &theme);
inline const ProcessSyncingLook &processSyncingLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeProcessSyncingLook);
}
QString processSyncingStyle(const ThemeData &theme);

} // namespace tarvik
