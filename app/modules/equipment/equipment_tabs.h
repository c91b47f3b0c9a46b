#pragma once

// Which tabs of the equipment detail a user gets, and the two tables that tie an equipment's
// record fields to their permission paths under "/mm_equipement". Plain functions, so the gate
// is tested without a window.

#include "components/routes/screen_routes.h" // equipmentDetailProperty, the way there
#include "models/access/menu_item.h"
#include "models/access/permission_rules.h"
#include "models/equipment/naming_settings.h" // recordOfSlug, the way back

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

// The six tabs the detail shows when it is opened from outside the registry (a process form, a
// routine, the risk picker), with negative ids.
const QList<MenuItem> &builtInEquipmentTabs();

struct EquipmentTabGate
{
    // The entries shown, in the order given.
    QList<MenuItem> tabs;
    // The readings tab shows the readings without letting them change.
    bool surveyReadOnly = true;
};

// The entries of the session's menu under the registry's entry `menuId` (the top-level entries
// when none): the tabs a node of the registry opens.
QList<MenuItem> registryTabEntries(const QList<MenuItem> &menuItems, std::optional<qint64> menuId);

// The gate of the detail's tabs. A server entry passes on any right on "menu-<id>"; the
// built-in entries (negative ids) stand for the session's entries of the same slug under the
// registry's entry and pass on that entry's rights, so opening an equipment from a form shows
// no more than the registry would. "/mm_equipement/edition_workflows" never passes. From
// outside the registry the readings are read-only; from it they may change with the edit or
// capture right on the readings' entry.
EquipmentTabGate gateEquipmentTabs(const QList<MenuItem> &entries, bool outside,
                                   const PermissionMap &permissions,
                                   const QList<MenuItem> &menuItems);

// The general tab's rights by the slug of each entry under "/mm_equipement/general".
struct FieldRights
{
    bool canRead = false;
    bool canEdit = false;
};
QHash<QString, FieldRights> generalFieldRights(const QList<MenuItem> &menuItems,
                                               const PermissionMap &permissions);

} // namespace tarvik
