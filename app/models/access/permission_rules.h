#pragma once

// What the signed-in user may read, create, edit, remove, capture and validate, decided on the
// client from the company's permission entries. The permission map goes from a target key
// ("menu-3", "filter-2", "page-4", "page-4-9", "category-7") to the rights on that target; the
// owner role gets the single entry "Propriétaire" holding every right.

#include "core/value.h"
#include "models/access/authentication.h"
#include "models/access/menu_item.h"
#include "models/access/permission.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace tarvik {

enum class Right {
    canRead,
    canCreate,
    canEdit,
    canRemove,
    canCapture,
    canValidation,
    allowMobileAccess
};

// "canRead", "canCreate", ...
QString rightName(Right right);

struct Rights
{
    bool canRead = false;
    bool canCreate = false;
    bool canEdit = false;
    bool canRemove = false;
    bool canCapture = false;
    bool canValidation = false;
    bool allowMobileAccess = false;

    bool has(Right right) const;
    bool &operator[](Right right);
    // The rights map in its usual key order.
    ValueMap toMap() const;

    friend bool operator==(const Rights &, const Rights &) = default;
};

using PermissionMap = QMap<QString, Rights>;

// The key of the owner entry.
extern const QString kOwnerPermissionKey;

// The prefix followed by the id in decimal; the empty text when there is no id.
QString encodePermissionKey(std::optional<qint64> id, const QString &prefix);

// The map of the signed-in user. Throws JsonTypeError when an entry is malformed where it is read
// (a group that is no object, a "conditions" or "value" that is no list, a target id or "options"
// of the wrong kind, a required right option missing or not a flag).
PermissionMap buildPermission(const QList<Permission> &permissions,
                              const Authentication &authentication);

// The one entry an entry grants, or an empty map. An entry whose target has no id grants nothing.
PermissionMap makePermission(const Permission &permission, const Authentication &authentication);

// The rights of the groups that hold, joined by "or"; none when no group grants anything.
std::optional<Rights> parsePermission(const std::optional<ValueList> &groups,
                                      const Authentication &authentication);

// The options of a group whose conditions all hold, or an empty map.
ValueMap buildCondition(const ValueMap &group, const Authentication &authentication);

Rights mergeCondition(const QList<ValueMap> &options);

bool checkCondition(const ValueMap &condition, const Authentication &authentication);

// Whether the owner entry grants the action.
bool checkSupperPermission(const PermissionMap &permissions, Right action);
// Whether the target's rights allow mobile access.
bool checkMobilePermission(const PermissionMap &permissions, const QString &target);

bool checkPermission(const PermissionMap &permissions, const QString &target, Right action,
                     bool ignoreMobilePermission = false);
// Any of read, create, edit or remove.
bool hasPermission(const PermissionMap &permissions, const QString &target,
                   bool ignoreMobilePermission = false);

// The target's rights, or none when the target has no entry.
std::optional<Rights> getPermissionByTarget(const PermissionMap &permissions,
                                            const QString &target);
// "menu-" and the id of the first menu entry with that slug; "" when there is none.
QString getTargetByMenuSlug(const QList<MenuItem> &menuItems, const QString &slug);
bool hasPermissionForSlugKey(const PermissionMap &permissions, const QList<MenuItem> &menuItems,
                             const QString &slug);

bool canRead(const PermissionMap &permissions, const QString &target,
             bool ignoreMobilePermission = false);
bool canCreate(const PermissionMap &permissions, const QString &target,
               bool ignoreMobilePermission = false);
bool canEdit(const PermissionMap &permissions, const QString &target,
             bool ignoreMobilePermission = false);
bool canCapture(const PermissionMap &permissions, const QString &target,
                bool ignoreMobilePermission = false);
// Removing and validating always need mobile access.
bool canRemove(const PermissionMap &permissions, const QString &target);
bool canValidation(const PermissionMap &permissions, const QString &target);

} // namespace tarvik
