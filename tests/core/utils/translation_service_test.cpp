/*
 * Checks how a device locale becomes one of the supported interface languages and how a text is
 * looked up in that language's JSON map, with the French text standing in when there is no usable
 * entry. The fixture builds a throwaway assets folder with small French and German maps, so the
 * lookup, switching and damage tests decide exactly which entries exist. The asset tests read the
 * real language files instead and hold them to the format the service relies on.
 */
#include "core/json.h"
#include "core/translation_service.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace tarvik;

namespace {

// googletest builds a new fixture object for each test, so each one gets its own folder and a file
// damaged in one test cannot reach another.
class TranslationFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps googletest from running the test body.
        ASSERT_TRUE(m_dir.isValid());
        // QFile does not create missing folders, so i18n has to exist before the first write.
        QDir(m_dir.path()).mkpath(QStringLiteral("i18n"));
        write("fr", R"({"Valider": "Valider", "Annuler": "Annuler"})");
        write("de", R"({"Valider": "Bestätigen", "Vide": ""})");
    }

    // Opening with WriteOnly truncates, so a second call for the same code replaces the map that
    // SetUp wrote.
    void write(const char *code, const QByteArray &content)
    {
        QFile file(m_dir.path() + QStringLiteral("/i18n/") + QLatin1String(code)
                   + QStringLiteral(".json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QString assets() const { return m_dir.path(); }

    QTemporaryDir m_dir;
};

} // namespace

// The part before the underscore or hyphen decides if it is a supported code: en-GB gives en.
// Otherwise the result is fr, as for pt_BR, C and the empty string.
TEST(TranslationLocale, ChoosesFromTheDeviceLocale)
{
    const struct
    {
        const char *device, *chosen;
    } cases[] = {
            {"de_DE", "de"}, {"de", "de"},    {"en-GB", "en"}, {"ar_MA", "ar"}, {"vi_VN", "vi"},
            {"es", "es"},    {"pt_BR", "fr"}, {"xx", "fr"},    {"", "fr"},      {"C", "fr"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TranslationService::chooseLocale(QString::fromUtf8(c.device)),
                  QString::fromUtf8(c.chosen))
                << c.device;
    // List equality includes the order, so fr has to stay first.
    EXPECT_EQ(TranslationService::supportedLocales(),
              (QStringList{"fr", "en", "ar", "de", "vi", "es"}));
}

TEST_F(TranslationFiles, LooksUpTheCurrentLanguageThenFrench)
{
    TranslationService service(assets(), QStringLiteral("de_DE"));
    EXPECT_EQ(service.language(), QStringLiteral("de"));
    EXPECT_EQ(service.tr(QStringLiteral("Valider")), QStringLiteral("Bestätigen"));
    EXPECT_EQ(service.tr(QStringLiteral("Annuler")), QStringLiteral("Annuler"));
    // An empty translation counts as missing; otherwise the screen would show a blank label.
    EXPECT_EQ(service.tr(QStringLiteral("Vide")), QStringLiteral("Vide"));
    EXPECT_EQ(service.tr(QStringLiteral("Inconnu")), QStringLiteral("Inconnu"));
}

TEST_F(TranslationFiles, SwitchesLanguageAndSignalsOnlyChanges)
{
    TranslationService service(assets(), QStringLiteral("fr_FR"));
    // The spy connects after construction, so it counts only the switches below: de, ar and then
    // fr.
    QSignalSpy spy(&service, &TranslationService::languageChanged);
    EXPECT_EQ(service.tr(QStringLiteral("Valider")), QStringLiteral("Valider"));

    service.setLanguage(QStringLiteral("de"));
    EXPECT_EQ(service.tr(QStringLiteral("Valider")), QStringLiteral("Bestätigen"));
    // Setting the current language again must not emit, so the count stays at one.
    service.setLanguage(QStringLiteral("de"));
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("de"));

    service.setLanguage(QStringLiteral("ar"));
    // Text direction follows the language code alone and holds even without a map for it.
    EXPECT_TRUE(service.isRightToLeft());
    EXPECT_EQ(service.tr(QStringLiteral("Valider")), QStringLiteral("Valider")); // no ar file

    // An unsupported code falls back to fr as in the constructor, and leaving ar for fr is the
    // third signal.
    service.setLanguage(QStringLiteral("it"));
    EXPECT_EQ(service.language(), QStringLiteral("fr"));
    EXPECT_FALSE(service.isRightToLeft());
    EXPECT_EQ(spy.size(), 3);
}

TEST_F(TranslationFiles, DamagedFilesFallBackToFrench)
{
    // In turn: a map without its closing brace, a list instead of a map, bytes that are not UTF-8,
    // and an empty file.
    for (const QByteArray &damaged :
         {QByteArray(R"({"Valider": "Bestätigen")"), QByteArray("[\"Valider\"]"),
          QByteArray("\xff\xfe"), QByteArray()}) {
        write("de", damaged);
        // A new service is created after each write, so nothing loaded from the previous content
        // can answer.
        TranslationService service(assets(), QStringLiteral("de"));
        EXPECT_EQ(service.language(), QStringLiteral("de"));
        EXPECT_EQ(service.tr(QStringLiteral("Valider")), QStringLiteral("Valider"))
                << damaged.toStdString();
    }
    // Entries that are not texts are skipped; the others still count.
    write("de", R"({"Valider": 3, "Annuler": "Abbrechen"})");
    TranslationService service(assets(), QStringLiteral("de"));
    EXPECT_EQ(service.tr(QStringLiteral("Valider")), QStringLiteral("Valider"));
    EXPECT_EQ(service.tr(QStringLiteral("Annuler")), QStringLiteral("Abbrechen"));
}

TEST(TranslationAssets, EveryLanguageFileIsAValidTextMap)
{
    for (const QString &code : TranslationService::supportedLocales()) {
        QFile file(tarvik::testing::sourcePath(u"assets/i18n/") + code + QStringLiteral(".json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << code.toStdString();
        const Value root = parseJson(file.readAll());
        ASSERT_TRUE(root.isMap()) << code.toStdString();
        // Entries use EXPECT, so one run reports each bad entry, while an unreadable file or a
        // wrong root ends the test.
        for (const auto &[key, value] : root.toMap())
            EXPECT_TRUE(key.isText() && value.isText() && !value.toText().isEmpty())
                    << code.toStdString() << ": " << key.toString().toStdString();
    }
    // If the English file were not found under this root, the lookup would return Valider itself.
    TranslationService service(tarvik::testing::sourcePath(u"assets"), QStringLiteral("en"));
    EXPECT_EQ(service.tr(QStringLiteral("Valider")), QStringLiteral("Validate"));
}

// These keys are English, so falling back to the key would put English into the French interface.
// A result that differs from the key proves that fr.json has an entry for it.
TEST(TranslationAssets, NoticesKeyedInEnglishShowInFrenchInTheFrenchInterface)
{
    TranslationService service(tarvik::testing::sourcePath(u"assets"), QStringLiteral("fr"));
    for (const char *key : {"Send code success", "Update error", "Data loaded successfully",
                            "Slow connection, unable to load data from server.",
                            "Couldn't check connectivity status"}) {
        const QString english = QString::fromLatin1(key);
        EXPECT_NE(service.tr(english), english) << key;
    }
}
