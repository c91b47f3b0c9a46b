/*
 * Checks that the icon font can draw what the icon table names, and that loadAssets() registers
 * the fonts and sets the folder assetPath() answers from. That folder and the font database belong
 * to the whole process, so a test that points them elsewhere loads the real folder again before it
 * ends.
 */
#include "theme/assets.h"

#include "components/core/tarvik_icons.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QPainterPath>
#include <QRawFont>
#include <QTemporaryDir>

using namespace tarvik;

namespace {

const QString kAssets = tarvik::testing::sourcePath(u"assets");

} // namespace

TEST(Assets, TheIconFontDrawsEveryNamedGlyphAndThePhone)
{
    QRawFont font(kAssets + QStringLiteral("/fonts/TarvikIcons.ttf"), 48);
    ASSERT_TRUE(font.isValid());
    EXPECT_EQ(font.familyName(), TarvikIcons::fontFamily());
    const auto &table = TarvikIcons::mapIcon();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        ASSERT_TRUE(font.supportsCharacter(it.value())) << qPrintable(it.key());
        // A glyph that exists but is empty would show nothing.
        const QList<quint32> glyphs = font.glyphIndexesForString(QString(it.value()));
        // One character has to map to exactly one glyph, which is also what makes front() below
        // valid.
        ASSERT_EQ(glyphs.size(), 1);
        EXPECT_FALSE(font.pathForGlyph(glyphs.front()).isEmpty()) << qPrintable(it.key());
    }
    EXPECT_TRUE(font.supportsCharacter(QChar(TarvikIcons::kPhone)));
    // Plain text is not drawn with pictograms.
    EXPECT_FALSE(font.supportsCharacter(QChar(u'a')));
}

TEST(Assets, LoadsTheFontsOnceAndGivesPaths)
{
    EXPECT_TRUE(loadAssets(kAssets));
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains(TarvikIcons::fontFamily()));
    EXPECT_TRUE(families.contains(QStringLiteral("Roboto")));
    EXPECT_TRUE(QFontDatabase::styles(QStringLiteral("Roboto")).contains(QStringLiteral("Bold")));
    // Counting the families around a second load shows that loading the same folder again adds no
    // family.
    const int before = int(QFontDatabase::families().size());
    EXPECT_TRUE(loadAssets(kAssets));
    EXPECT_EQ(int(QFontDatabase::families().size()), before);
    EXPECT_EQ(assetPath(u"images/denied.png"), kAssets + QStringLiteral("/images/denied.png"));
}

TEST(Assets, AMissingFontIsReportedWithoutStoppingTheStart)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    EXPECT_FALSE(loadAssets(empty.path()));
    EXPECT_EQ(assetPath(u"fonts/x.ttf"), empty.path() + QStringLiteral("/fonts/x.ttf"));
    // The failed load still moved the asset folder, so the real one is put back for tests that run
    // later.
    loadAssets(kAssets);
}
