#pragma once

// What the navigation drawer shows, decided without painting: the labels of the menu entries,
// the accounts the user may switch to, the personal entries the user's rights allow, and the
// name of the current language.

#include "blocs/menu/menu_bloc.h"
#include "models/access/authentication.h"
#include "models/access/menu_item.h"
#include "models/access/permission_rules.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

class TranslationService;

// A personal entry's key and the menu slug whose rights govern it.
struct PersonnelOption
{
    QString key;
    QString slug;
};
// EVALUATIONS, VISITE_MEDICALE, QCM_PERSONAL, HABILITATION, GENERAL, FORMATIONS, 18-510, ACES.
const QList<PersonnelOption> &personnelOptions();

// Whether the signed-in user's rights on the option's menu slug allow the entry; an unknown key
// allows nothing.
bool hasPersonnelPermission(const QString &optionKey, const QList<MenuItem> &menuItems,
                            const PermissionMap &permissions);

// A user option of the drawer, before the language entry.
struct UserOption
{
    QString name; // the entry, as the tests and the panels know it
    QString label; // French
    QString icon; // a TarvikIcons name
    QString optionKey; // the governing personal option; empty when always shown
};
// Notifications, profile, qualifications, trainings, evaluations, ACES, questionnaires, medical
// visits and 18-510, in drawer order.
const QList<UserOption> &userOptions();
QList<UserOption> visibleUserOptions(const QList<MenuItem> &menuItems,
                                     const PermissionMap &permissions);

// The entry's label in `languageCode`: its board's own label for that language, else the
// translation of its name when it has no board configuration, else its name.
QString menuItemLabel(const DrawerItem &item, const QString &languageCode,
                      const TranslationService *translations);

// An account the user may switch to.
struct AccountRow
{
    std::optional<qint64> id;
    QString label; // the name of the account's client, empty when missing
    friend bool operator==(const AccountRow &, const AccountRow &) = default;
};
QList<AccountRow> accountRows(const std::optional<Authentication> &authentication);

// The native name of the language of `code`, empty for a code the table does not have.
QString languageText(const QString &code);

// The entry that opens the list of the signed-in user's work still on the device, in the
// language of `translations` (French without): "1 modification en attente d'envoi",
// "3 modifications en attente d'envoi"; empty with none, when the entry is not shown.
QString pendingWorkLabel(int count, const TranslationService *translations);

// The drawer's key of the language entry: no menu entry has it.
inline const QString kChooseLanguageKey = QStringLiteral("choose_language");

} // namespace tarvik
