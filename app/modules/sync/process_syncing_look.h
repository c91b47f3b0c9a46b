#pragma once

// The look of the synchronisation screen: a turning picture over one line of text, the list of
// the work still on the device (each piece a card, the refused ones marked, with their answers),
// and the way on.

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
    int columnMaxWidth = 0; // of the texts and the list on a wide window
    int countSize = 0;
    int countGap = 0; // text to the counts
    int listGap = 0; // counts to the list, and between cards
    int cardPadding = 0;
    int cardRadius = 0;
    int cardBorder = 0;
    int cardLineGap = 0; // between the lines of a card
    int labelSize = 0;
    int noteSize = 0; // the queue's title and the piece's status
    int actionGap = 0;
    int scrollWidth = 0;

    QColor arc;
    QColor text;
    QColor cardFill;
    QColor cardEdge;
    QColor refusedEdge;
    QColor label;
    QColor note;
    QColor refusedNote;
    QColor retry;
    QColor discard;
    QColor scrollHandle;
};

ProcessSyncingLook makeProcessSyncingLook(const ThemeData &theme);
inline const ProcessSyncingLook &processSyncingLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeProcessSyncingLook);
}
QString processSyncingStyle(const ThemeData &theme);

} // namespace tarvik
