#include "modules/sync/process_syncing_look.h"

namespace tarvik {

ProcessSyncingLook makeProcessSyncingLook(const ThemeData &t)
{
    ProcessSyncingLook l;
    l.pictureWidth = 100;
    l.pictureGap = t.space3xl;
    l.textSize = t.font2xl;
    l.leaveGap = t.spaceXl;
    l.leaveWidth = 280;
    l.margin = t.spaceM;
    l.arcWidth = t.spaceXs;
    l.arc = t.primary;
    l.text = t.textStrong;
    return l;
}

QString processSyncingStyle(const ThemeData &theme)
{
    const ProcessSyncingLook &l = processSyncingLook(theme);
    return QStringLiteral("QLabel#processSyncingText { font-size: %1px; color: %2; }\n")
            .arg(l.textSize)
            .arg(cssColour(l.text));
}

} // namespace tarvik
