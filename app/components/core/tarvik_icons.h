#pragma once

// The pictograms of the "TarvikIcons" font. The server names them ("icon-verrouiller") on menu
// items, statuses and equipment kinds; views use some of them directly.

#include <QChar>
#include <QHash>
#include <QString>

namespace tarvik {

class TarvikIcons
{
public:
    static QString fontFamily() { return QStringLiteral("TarvikIcons"); }

    // The glyph of "icon-chantier", shown for a name the table does not have.
    static constexpr char16_t kFallback = 0xE9AD;
    // The telephone glyph of the contact card; it has no name.
    static constexpr char16_t kPhone = 0xE90E;

    // The table, name to glyph; names are compared whole and case counts. Built once.
    static const QHash<QString, QChar> &mapIcon();
    // The glyph of the name, the fallback for a name not in the table, empty or null.
    static QChar getIconData(const QString &name);
};

} // namespace tarvik
