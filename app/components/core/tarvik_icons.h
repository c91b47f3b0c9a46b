#pragma once

// The pictograms of the "TarvikIcons" font. The server names them ("icon-verrouiller") on menu
// items, statuses and equipment kinds; views use some of them directly.

#include <QByteArray>
#include <QChar>
#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QString>

#include <stdexcept>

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

// A picture of a glyph that cannot be made.
class IconImageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// PNG bytes of the glyph in the colour, drawn in the icon font at 48 pixels, left to right; the
// picture is as large as the laid-out glyph, not a fixed square (the map and location views use
// it as a marker). Throws IconImageError when the picture cannot be encoded, as for a glyph
// that lays out to nothing.
QCoro::Task<QByteArray> createIconFromIconMoon(QColor colour, QChar glyph);

} // namespace tarvik
