#include "components/core/tarvik_icons.h"

#include <gtest/gtest.h>

#include <QSet>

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
    EXPECT_EQ(glyphs.size(), 161);
}
