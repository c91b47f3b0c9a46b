/*
 * Checks the helpers that pick a translation out of a Value map keyed by language code, where an
 * optional firstLanguage entry names the code to try next. When neither gives a usable entry, a
 * name falls back to a default text and an option list to no result. Some tests pass the language
 * directly, others pass a TranslationService, whose current language then decides.
 */
#include "core/translation_service.h"
#include "core/utils/translation_utils.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

// The entries are Values, so a case can put a number or a list where a text belongs.
Value texts(std::initializer_list<std::pair<const char *, Value>> entries)
{
    ValueMap map;
    for (const auto &[key, value] : entries)
        map.insert(key, value);
    return Value(map);
}

// Returns a bare ValueList, which callers wrap in Value to use it as an option list or a map
// entry.
ValueList strings(std::initializer_list<const char *> items)
{
    ValueList list;
    for (const char *item : items)
        list.append(Value(QString::fromUtf8(item)));
    return list;
}

} // namespace

// Only an empty text becomes nullopt. A single blank is kept as it is, so a caller that needs
// visible text has to trim it first.
TEST(ValidateOrNull, KeepsNonEmptyTextsUntrimmed)
{
    EXPECT_EQ(validateOrNull(QStringLiteral(" ")), QStringLiteral(" "));
    EXPECT_EQ(validateOrNull(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(validateOrNull(std::nullopt), std::nullopt);
}

// A non-empty text under the language wins, then the one under the code that firstLanguage names,
// then the default. With en empty, Pompe under fr is used only if firstLanguage says fr; other
// languages are not searched.
TEST(GetName, FollowsLanguageThenFirstLanguageThenDefault)
{
    const QString def = QStringLiteral("Défaut");
    const struct
    {
        const char *what;
        Value value;
        const char *expected;
    } cases[] = {
            {"language entry", texts({{"en", "Pump"}, {"fr", "Pompe"}}), "Pump"},
            {"empty entry, no firstLanguage", texts({{"en", ""}, {"fr", "Pompe"}}), "Défaut"},
            {"firstLanguage entry", texts({{"en", ""}, {"fr", "Pompe"}, {"firstLanguage", "fr"}}),
             "Pompe"},
            {"missing entry, firstLanguage", texts({{"de", "Pumpe"}, {"firstLanguage", "de"}}),
             "Pumpe"},
            {"firstLanguage entry empty", texts({{"fr", ""}, {"firstLanguage", "fr"}}), "Défaut"},
            {"entry not a text", texts({{"en", 3}, {"firstLanguage", 1}}), "Défaut"},
            {"empty map", Value(ValueMap{}), "Défaut"},
            {"null", Value(), "Défaut"},
            {"list", Value(strings({"Pump"})), "Défaut"},
            {"text", Value(QStringLiteral("Pump")), "Défaut"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getName(def, c.value, QStringLiteral("en")), QString::fromUtf8(c.expected))
                << c.what;
}

TEST(TranslationHelpers, UseTheServiceLanguage)
{
    TranslationService service(tarvik::testing::sourcePath(u"assets"), QStringLiteral("en_US"));
    EXPECT_EQ(getLocale(service), QStringLiteral("en"));
    EXPECT_EQ(getTxtTranslate(service, QStringLiteral("Pompe"), texts({{"en", "Pump"}})),
              QStringLiteral("Pump"));
    // A list in place of the language map is treated like a missing translation and gives the
    // default text.
    EXPECT_EQ(getTxtTranslate(service, QStringLiteral("Pompe"), Value(strings({"Pump"}))),
              QStringLiteral("Pompe"));
    // The language is read at call time: after the switch the same map has no de entry and no
    // firstLanguage, so the default comes back.
    service.setLanguage(QStringLiteral("de"));
    EXPECT_EQ(getTxtTranslate(service, QStringLiteral("Pompe"), texts({{"en", "Pump"}})),
              QStringLiteral("Pompe"));

    const auto options = getOptionsByLanguage(service, Value(strings({"A", "B"})),
                                              texts({{"de", Value(strings({"a", "b"}))}}));
    // Stops the test here, because dereferencing an empty optional is undefined behaviour.
    ASSERT_TRUE(options);
    EXPECT_EQ(options->value("A"), Value(QStringLiteral("a")));
}

// Options and translations are paired by position, with the option as the key. A, B, C against a,
// b gives A to a, B to b and C to itself, since the third option has no counterpart.
TEST(GetOptionsByLanguage, MapsOptionsToTheTranslatedList)
{
    const Value abc(strings({"A", "B", "C"}));
    const QString en = QStringLiteral("en");

    auto mapped = getOptionsByLanguage(en, abc, texts({{"en", Value(strings({"a", "b"}))}}));
    ASSERT_TRUE(mapped);
    // The order is checked through keys(), because two ValueMaps compare equal whatever their
    // order.
    EXPECT_EQ(mapped->keys(), (QList<MapKey>{"A", "B", "C"}));
    EXPECT_EQ(mapped->value("A"), Value(QStringLiteral("a")));
    EXPECT_EQ(mapped->value("B"), Value(QStringLiteral("b")));
    EXPECT_EQ(mapped->value("C"), Value(QStringLiteral("C")));

    // Without an entry for the language, the firstLanguage one serves.
    mapped = getOptionsByLanguage(
            en, abc, texts({{"fr", Value(strings({"x", "y", "z"}))}, {"firstLanguage", "fr"}}));
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->value("C"), Value(QStringLiteral("z")));

    // A repeated option keeps its first place and its last mapping.
    mapped = getOptionsByLanguage(en, Value(strings({"A", "B", "A"})),
                                  texts({{"en", Value(strings({"1", "2", "3"}))}}));
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->keys(), (QList<MapKey>{"A", "B"}));
    // A is mapped to 1 at the first position and then to 3 at the third.
    EXPECT_EQ(mapped->value("A"), Value(QStringLiteral("3")));

    // Each of these gives nullopt, not an empty map. In the last case the en entry exists but is
    // not a list, and that ends the lookup: firstLanguage serves only when the entry is missing,
    // whereas getName also moves on from an empty one.
    const struct
    {
        const char *what;
        Value options, byLanguage;
    } none[] = {
            {"null options", Value(), texts({{"en", Value(strings({"a"}))}})},
            {"empty options", Value(ValueList{}), texts({{"en", Value(strings({"a"}))}})},
            {"null translations", abc, Value()},
            {"no entry, no firstLanguage", abc, texts({{"fr", Value(strings({"a"}))}})},
            {"entry not a list, firstLanguage a list", abc,
             texts({{"en", "a"}, {"fr", Value(strings({"a"}))}, {"firstLanguage", "fr"}})},
    };
    for (const auto &c : none)
        EXPECT_EQ(getOptionsByLanguage(en, c.options, c.byLanguage), std::nullopt) << c.what;
}
