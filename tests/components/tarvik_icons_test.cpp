/*
 * Checks the table that turns icon names into glyphs, and the PNG picture drawn from a glyph. A
 * name goes through getIconData, which answers with a fallback when mapIcon has no such entry. A
 * glyph and a colour then go through createIconFromIconMoon, run to its end by runSync, and the
 * bytes are decoded back into pixels to compare. The pixel test loads the assets before it looks
 * up a size or draws.
 */
#include "components/core/tarvik_icons.h"

#include "core/async.h"
#include "support/test_paths.h"
#include "theme/assets.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QSet>

#include <cmath>

using namespace tarvik;

TEST(TarvikIcons, NamesGiveTheirGlyphs)
{
    const std::pair<const char *, char16_t> cases[] = {
            {"icon-annuler", 0xE9AF},
            {"croix", 0xE93A},
            {"icon-equipement", 0xE97D},
            {"icon-gestion-equipement", 0xE97D},
            {"icon-Localisation-ouvrages", 0xE900},
            {"icon-valider", 0xE99E},
            {"icon-chantier", 0xE9AD},
            {"icon-gestion-habilitation", 0xE971},
            {"icon-gestion-documents2", 0xE973},
    };
    for (const auto &[name, codePoint] : cases)
        EXPECT_EQ(TarvikIcons::getIconData(QString::fromUtf8(name)), QChar(codePoint)) << name;
}

TEST(TarvikIcons, UnknownNamesGiveTheFallback)
{
    for (const QString &name : {QStringLiteral("icon-inconnue"), QString(), QStringLiteral(""),
                                QStringLiteral("icon-gps")}) {
        EXPECT_EQ(TarvikIcons::getIconData(name), QChar(TarvikIcons::kFallback));
        EXPECT_FALSE(TarvikIcons::mapIcon().contains(name));
    }
}

TEST(TarvikIcons, TableCoversItsRange)
{
    const auto &table = TarvikIcons::mapIcon();
    EXPECT_EQ(table.size(), 162);
    QSet<QChar> glyphs;
    for (const QChar glyph : table) {
        EXPECT_GE(glyph.unicode(), 0xE900);
        EXPECT_LE(glyph.unicode(), 0xE9AF);
        glyphs.insert(glyph);
    }
    // One less than the number of names: icon-equipement and icon-gestion-equipement share 0xE97D,
    // and no other two names share a glyph.
    EXPECT_EQ(glyphs.size(), 161);
}

namespace {

QImage iconImage(const QColor &colour, QChar glyph)
{
    const QByteArray png = runSync(createIconFromIconMoon(colour, glyph));
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    return QImage::fromData(png, "PNG");
}

// Works out the expected size from the font metrics at 48 pixels. Both sides are rounded up, so a
// fractional advance such as 47.2 needs 48 pixels.
QSize laidOutSize(QChar glyph)
{
    QFont font(TarvikIcons::fontFamily());
    font.setPixelSize(48);
    const QFontMetricsF metrics(font);
    return {int(std::ceil(metrics.horizontalAdvance(glyph))), int(std::ceil(metrics.height()))};
}

} // namespace

TEST(TarvikIcons, IconPictureIsTheGlyphInItsColourAtItsLaidOutSize)
{
    loadAssets(tarvik::testing::sourcePath(u"assets"));
    const QChar valider = TarvikIcons::getIconData(QStringLiteral("icon-valider"));
    const QImage image = iconImage(QColor(0xD3, 0x2F, 0x2F), valider);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), laidOutSize(valider));
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Only opaque pixels are compared, since the smoothed edges of a glyph are partly
            // transparent and their colour may be rounded. The count proves that the loop compared
            // something.
            if (pixel.alpha() == 255) {
                ++drawn;
                EXPECT_EQ(pixel.rgb(), qRgb(0xD3, 0x2F, 0x2F));
            }
        }
    }
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the corner outside the glyph is clear";
}

TEST(TarvikIcons, AGlyphThatLaysOutToNothingFails)
{
    // U+200B is the zero-width space: it has no advance, so there is no picture to make, and the
    // failure surfaces as an exception from runSync.
    EXPECT_THROW(runSync(createIconFromIconMoon(QColor(0, 0, 0), QChar(0x200B))), IconImageError);
}
