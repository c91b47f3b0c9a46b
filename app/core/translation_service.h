#pragma once

// The interface language and the lookup of interface texts. Texts are keyed by their French
// form in "<assets>/i18n/<code>.json"; a text missing from the current language is looked up in
// French, and failing that shown as the key itself.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace tarvik {

class TranslationService : public QObject
{
    Q_OBJECT

public:
    // The interface languages, in order: "fr", "en", "ar", "de", "vi", "es".
    static const QStringList &supportedLocales();
    static QString fallbackLocale() { return QStringLiteral("fr"); }

    // The language for a platform locale name such as "de_DE", "pt-BR" or "en": an exact
    // supported match, else the first supported one with the same language, else "fr".
    static QString chooseLocale(const QString &localeName);
    // The platform's locale name, "" when it cannot be read.
    static QString deviceLocaleName();

    // assetsDir holds the "i18n" folder. Starts in the language chosen for deviceLocaleName.
    TranslationService(QString assetsDir, const QString &deviceLocaleName,
                       QObject *parent = nullptr);

    // The current language code, such as "fr".
    QString language() const { return m_language; }
    bool isRightToLeft() const { return m_language == u"ar"; }

    // Switches the language; a code that is not supported is chosen as a device locale would be
    // ("en_GB" gives "en", an unknown one "fr"). Emits languageChanged when it changes.
    void setLanguage(const QString &code);

    // The current language's text for a French text, else the French file's, else the text.
    QString tr(const QString &french) const;

Q_SIGNALS:
    void languageChanged(const QString &code);

private:
    // The texts of one language; empty, with a warning, when its file is missing or damaged.
    QHash<QString, QString> load(const QString &code) const;

    QString m_assetsDir;
    QString m_language;
    QHash<QString, QString> m_texts;
    QHash<QString, QString> m_fallbackTexts;
};

// The service the interface looks its texts up in: the program's, once start-up made it. Without
// one (a test that makes none) texts show in French.
void setCurrentTranslations(const TranslationService *service);
const TranslationService *currentTranslations();

// The current language's text for a French text. Pass the French text as a u-prefixed literal:
// a test finds the literals given to uiText and uiKey in the sources and checks that every
// language file has each of them.
QString uiText(QStringView french);
// Marks a French text that is looked up later, by whoever shows it (a notice's text).
constexpr QStringView uiKey(QStringView french)
{
    return french;
}

} // namespace tarvik
