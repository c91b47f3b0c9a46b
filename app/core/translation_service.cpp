/*
 * Looks up interface texts by their French wording. The constructor loads the fallback language's
 * table, which stays for good, and a second table when the chosen language is another;
 * setLanguage() replaces only the second. tr() tries the chosen table, then the fallback, then
 * gives the key back, so an unreadable file costs translations but not the text itself. uiText()
 * does the same through one service shared by the program.
 */
#include "core/translation_service.h"

#include "core/json.h"

#include <QFile>
#include <QLocale>
#include <QLoggingCategory>

namespace tarvik {

namespace {
Q_LOGGING_CATEGORY(lcTranslation, "tarvik.translation")

// The language and the country of a locale name ("pt_BR", "pt-BR", "pt").
std::pair<QString, QString> splitLocale(const QString &name)
{
    // Only the first separator splits: "zh_Hans_CN" gives "zh" and "Hans_CN".
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name.at(i) == u'_' || name.at(i) == u'-')
            return {name.left(i), name.mid(i + 1)};
    }
    return {name, QString()};
}
const TranslationService *g_current = nullptr;
} // namespace

void setCurrentTranslations(const TranslationService *service)
{
    // Kept as a plain pointer: the service must stay alive until another one, or null, is set
    // here.
    g_current = service;
}

const TranslationService *currentTranslations()
{
    return g_current;
}

QString uiText(QStringView french)
{
    const QString key = french.toString();
    return g_current ? g_current->tr(key) : key;
}

const QStringList &TranslationService::supportedLocales()
{
    // Each code also names the file load() reads, so a new language needs its own, as "en" has
    // i18n/en.json.
    static const QStringList locales{QStringLiteral("fr"), QStringLiteral("en"),
                                     QStringLiteral("ar"), QStringLiteral("de"),
                                     QStringLiteral("vi"), QStringLiteral("es")};
    return locales;
}

QString TranslationService::chooseLocale(const QString &localeName)
{
    const auto [language, country] = splitLocale(localeName);
    // The supported locales carry no country, so a locale equals one only without a country.
    if (country.isEmpty() && supportedLocales().contains(language))
        return language;
    // "en_US" matches "en" by its language part; "pt_BR" matches nothing and gets the fallback.
    for (const QString &supported : supportedLocales()) {
        if (splitLocale(supported).first == language)
            return supported;
    }
    return fallbackLocale();
}

QString TranslationService::deviceLocaleName()
{
    return QLocale::system().name();
}

TranslationService::TranslationService(QString assetsDir, const QString &deviceLocaleName,
                                       QObject *parent)
    : QObject(parent), m_assetsDir(std::move(assetsDir)), m_language(chooseLocale(deviceLocaleName))
{
    m_fallbackTexts = load(fallbackLocale());
    if (m_language != fallbackLocale())
        m_texts = load(m_language);
}

void TranslationService::setLanguage(const QString &code)
{
    // Compared after the choice, so going from "en" to "en_GB" loads nothing and emits no signal.
    const QString chosen = chooseLocale(code);
    if (chosen == m_language)
        return;
    m_texts = chosen == fallbackLocale() ? QHash<QString, QString>() : load(chosen);
    m_language = chosen;
    // Emitted last, so a slot that calls tr() already gets the new texts.
    Q_EMIT languageChanged(m_language);
}

QString TranslationService::tr(const QString &french) const
{
    // An empty translation counts as missing and falls through to the next table.
    if (const auto it = m_texts.constFind(french); it != m_texts.cend() && !it->isEmpty())
        return *it;
    if (const auto it = m_fallbackTexts.constFind(french);
        it != m_fallbackTexts.cend() && !it->isEmpty())
        return *it;
    return french;
}

QHash<QString, QString> TranslationService::load(const QString &code) const
{
    const QString path = m_assetsDir + QStringLiteral("/i18n/") + code + QStringLiteral(".json");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcTranslation) << "cannot read" << path << ":" << file.errorString()
                                 << "- showing French texts";
        // A failed load gives an empty table, which tr() passes over.
        return {};
    }
    Value root;
    try {
        root = parseJson(file.readAll());
    } catch (const JsonParseError &e) {
        qCWarning(lcTranslation) << "damaged" << path << "at byte" << e.offset() << ":"
                                 << e.reason() << "- showing French texts";
        return {};
    }
    if (!root.isMap()) {
        qCWarning(lcTranslation) << path << "holds no object - showing French texts";
        return {};
    }
    QHash<QString, QString> texts;
    int skipped = 0;
    for (const auto &[key, value] : root.toMap()) {
        // One bad entry does not spoil the rest: it is counted and left out.
        if (key.isText() && value.isText())
            texts.insert(key.toText(), value.toText());
        else
            ++skipped;
    }
    if (skipped > 0)
        qCWarning(lcTranslation) << path << ":" << skipped << "entries are not texts, ignored";
    return texts;
}

} // namespace tarvik
