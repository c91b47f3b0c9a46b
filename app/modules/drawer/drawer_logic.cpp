/*
 * Works out the drawer's texts and visible entries as plain values, with no state beyond two
 * constant tables. The user options name a personnel option by key, that option names a menu slug,
 * and the slug leads to the target whose rights decide whether the entry shows. The remaining
 * functions turn menu entries, switchable accounts, language codes and a pending count into text,
 * with a fallback when data or translations are missing.
 */
#include "modules/drawer/drawer_logic.h"

#include "blocs/language/language_bloc.h"
#include "core/translation_service.h"

namespace tarvik {

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QList<PersonnelOption> &personnelOptions()
{
    static const QList<PersonnelOption> options{
            {QStringLiteral("EVALUATIONS"), QStringLiteral("/personnel/evaluations")},
            {QStringLiteral("VISITE_MEDICALE"), QStringLiteral("/personnel/visit")},
            {QStringLiteral("QCM_PERSONAL"), QStringLiteral("/personnel/qcm")},
            {QStringLiteral("HABILITATION"), QStringLiteral("/personnel/authorizations")},
            {QStringLiteral("GENERAL"), QStringLiteral("/personnel/general")},
            {QStringLiteral("FORMATIONS"), QStringLiteral("/personnel/formations")},
            {QStringLiteral("18-510"), QStringLiteral("/personnel/18-510")},
            {QStringLiteral("ACES"), QStringLiteral("/personnel/aces")},
    };
    return options;
}

bool hasPersonnelPermission(const QString &optionKey, const QList<MenuItem> &menuItems,
                            const PermissionMap &permissions)
{
    // FORMATIONS, for example, leads to /personnel/formations, and the rights on that slug's
    // target give the answer.
    for (const PersonnelOption &option : personnelOptions()) {
        if (option.key == optionKey)
            return hasPermission(permissions, getTargetByMenuSlug(menuItems, option.slug));
    }
    return false;
}

const QList<UserOption> &userOptions()
{
    // A non-empty last field has to match a key in personnelOptions() exactly; a misspelt one
    // would hide the entry from everybody, since an unknown key allows nothing.
    static const QList<UserOption> options{
            {QStringLiteral("notifications"), uiKey(u"Notifications").toString(),
             QStringLiteral("icon-chat"), QString()},
            {QStringLiteral("profil"), uiKey(u"Profil").toString(),
             QStringLiteral("icon-profil-perso"), QStringLiteral("GENERAL")},
            {QStringLiteral("habilitations"), uiKey(u"Habilitations").toString(),
             QStringLiteral("icon-habilitation"), QStringLiteral("HABILITATION")},
            {QStringLiteral("formations"), uiKey(u"Formations").toString(),
             QStringLiteral("icon-formation"), QStringLiteral("FORMATIONS")},
            {QStringLiteral("evaluations"), uiKey(u"Evaluations").toString(),
             QStringLiteral("icon-evaluations"), QStringLiteral("EVALUATIONS")},
            {QStringLiteral("aces"), uiKey(u"Aces").toString(), QStringLiteral("icon-evaluations"),
             QStringLiteral("ACES")},
            {QStringLiteral("qcm"), uiKey(u"QCM").toString(), QStringLiteral("icon-evaluer"),
             QStringLiteral("QCM_PERSONAL")},
            {QStringLiteral("visites"), uiKey(u"Visites Médicales").toString(),
             QStringLiteral("icon-activite-nouvelle"), QStringLiteral("VISITE_MEDICALE")},
            {QStringLiteral("18-510"), uiKey(u"18-510").toString(),
             QStringLiteral("icon-valider-carre"), QStringLiteral("18-510")},
    };
    return options;
}

QList<UserOption> visibleUserOptions(const QList<MenuItem> &menuItems,
                                     const PermissionMap &permissions)
{
    QList<UserOption> shown;
    for (const UserOption &option : userOptions()) {
        // The empty key has to be tested first, because hasPersonnelPermission() would refuse it
        // and notifications would vanish.
        if (option.optionKey.isEmpty()
            || hasPersonnelPermission(option.optionKey, menuItems, permissions))
            shown.append(option);
    }
    return shown;
}

QString menuItemLabel(const DrawerItem &item, const QString &languageCode,
                      const TranslationService *translations)
{
    if (item.config) {
        const Value &labels = item.config->language;
        if (labels.isMap()) {
            const Value &label = labels.toMap().value(MapKey(languageCode));
            if (label.isText())
                return label.toText();
        }
        // A board without a text label for this language shows the raw name; the translations are
        // consulted only for entries without a board.
        return item.name;
    }
    return translations ? translations->tr(item.name) : item.name;
}

QList<AccountRow> accountRows(const std::optional<Authentication> &authentication)
{
    QList<AccountRow> rows;
    if (!authentication)
        return rows;
    for (const ValueMap &account : authentication->switchableUsers) {
        AccountRow row;
        const Value &id = account.value("id");
        if (id.isInt())
            row.id = id.toInt();
        const Value &client = account.value("client");
        if (client.isMap()) {
            const Value &name = client.toMap().value("name");
            if (name.isText())
                row.label = name.toText();
        }
        // The row is added even with no id or label, so rows stay in step with switchableUsers,
        // index by index.
        rows.append(row);
    }
    return rows;
}

QString languageText(const QString &code)
{
    for (const LanguageChoice &choice : languages()) {
        if (choice.code == code)
            return choice.text;
    }
    return QString();
}

QString pendingWorkLabel(int count, const TranslationService *translations)
{
    if (count <= 0)
        return QString();
    // The sentence is looked up with %1 still in it, so one translation serves all plural counts.
    // The singular has no placeholder and skips arg(): 1 gives the fixed sentence, 3 turns %1 into
    // 3.
    const QString french = count == 1 ? uiKey(u"1 modification en attente d'envoi").toString()
                                      : uiKey(u"%1 modifications en attente d'envoi").toString();
    const QString text = translations ? translations->tr(french) : french;
    return count == 1 ? text : text.arg(count);
}

} // namespace tarvik
