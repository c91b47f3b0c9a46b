/*
 * Turns the company's permission entries into a map from target key to rights, then answers access
 * questions from that map. Building runs from buildPermission through makePermission and
 * parsePermission to buildCondition and checkCondition, which test each group against the session;
 * mergeCondition then joins the options of the groups that hold. The questions all pass through
 * checkPermission, which tries the owner entry first, then mobile access, then the right itself.
 * Conditions within a group are joined by "and", groups by "or". The map is a snapshot of the
 * session, so it has to be rebuilt when the role, service or user changes.
 */
#include "models/access/permission_rules.h"

#include "core/json_reader.h"

namespace tarvik {

// Serves both as the role label that marks an owner and as the map key of the owner entry. It
// cannot collide with a target key, since those start with "menu-", "filter-", "page-" or
// "category-".
const QString kOwnerPermissionKey = QStringLiteral("Propriétaire");

namespace {

// The order here is the key order of Rights::toMap. A right missing from this list would also be
// missing from the owner's rights.
constexpr Right kAllRights[]
        = {Right::canRead,    Right::canCreate,     Right::canEdit,          Right::canRemove,
           Right::canCapture, Right::canValidation, Right::allowMobileAccess};

// The option that grants each right, and whether its absence is an error.
struct OptionKey
{
    Right right;
    const char *key;
    bool required;
};
// mergeCondition reads only the options listed here, so a right without a row could never be
// granted by a permission entry.
constexpr OptionKey kOptionKeys[] = {
        {Right::canRead, "isLecture", true},
        {Right::canCreate, "isCreation", true},
        {Right::canEdit, "isEdition", true},
        {Right::canRemove, "isSuppression", true},
        {Right::canCapture, "isSaisie", false},
        {Right::canValidation, "isValidation", false},
        {Right::allowMobileAccess, "isMobile", false},
};

// The "id" of a target object: an integer or nothing.
std::optional<qint64> targetId(const ValueMap &target)
{
    return json::maybe<qint64>(target, "id");
}

// The list under `key`, where absent or null counts as empty.
ValueList listOrEmpty(const ValueMap &object, const char *key)
{
    return json::optional<ValueList>(object, key);
}

bool containsValue(const ValueList &values, const Value &wanted)
{
    for (const Value &v : values) {
        if (v == wanted)
            return true;
    }
    return false;
}

} // namespace

QString rightName(Right right)
{
    switch (right) {
    case Right::canRead:
        return QStringLiteral("canRead");
    case Right::canCreate:
        return QStringLiteral("canCreate");
    case Right::canEdit:
        return QStringLiteral("canEdit");
    case Right::canRemove:
        return QStringLiteral("canRemove");
    case Right::canCapture:
        return QStringLiteral("canCapture");
    case Right::canValidation:
        return QStringLiteral("canValidation");
    case Right::allowMobileAccess:
        return QStringLiteral("allowMobileAccess");
    }
    return QString();
}

// The cast lets has() share the switch of operator[]; the reference is only read, so the const
// object is not changed.
bool Rights::has(Right right) const
{
    return const_cast<Rights &>(*this)[right];
}

bool &Rights::operator[](Right right)
{
    switch (right) {
    case Right::canRead:
        return canRead;
    case Right::canCreate:
        return canCreate;
    case Right::canEdit:
        return canEdit;
    case Right::canRemove:
        return canRemove;
    case Right::canCapture:
        return canCapture;
    case Right::canValidation:
        return canValidation;
    // Leaves the switch so that the function ends in a return on every path.
    case Right::allowMobileAccess:
        break;
    }
    return allowMobileAccess;
}

ValueMap Rights::toMap() const
{
    ValueMap m;
    for (Right r : kAllRights)
        m.appendUnique(rightName(r), has(r));
    return m;
}

QString encodePermissionKey(std::optional<qint64> id, const QString &prefix)
{
    return id ? prefix + QString::number(*id) : QString();
}

// An owner gets one entry with every right, and the permission list is not read at all. For
// others, entries are taken in list order: if two of them yield "menu-3", the rights of the second
// replace those of the first and are not merged with them. Even a second entry whose options are
// all false replaces the first.
PermissionMap buildPermission(const QList<Permission> &permissions,
                              const Authentication &authentication)
{
    PermissionMap map;
    if (authentication.role && authentication.role->libelle == kOwnerPermissionKey) {
        Rights all;
        for (Right r : kAllRights)
            all[r] = true;
        map.insert(kOwnerPermissionKey, all);
        return map;
    }
    for (const Permission &p : permissions) {
        const bool hasGroups = (p.euCopy && !p.euCopy->isEmpty()) || (p.eu && !p.eu->isEmpty());
        if (!hasGroups)
            continue;
        const PermissionMap one = makePermission(p, authentication);
        for (auto it = one.cbegin(); it != one.cend(); ++it)
            map.insert(it.key(), it.value()); // a later entry of the same key wins whole
    }
    return map;
}

// The groups are evaluated first, so the target is not looked at when no group grants anything.
// The first target in the order menu item, filter, board with workflow, board, document category
// decides the key; if that one lacks its id, the later ones are not tried.
PermissionMap makePermission(const Permission &permission, const Authentication &authentication)
{
    const std::optional<Rights> rights = parsePermission(permission.eu, authentication);
    if (!rights)
        return {};

    std::optional<QString> key;
    if (permission.menuItem) {
        if (auto id = targetId(*permission.menuItem))
            key = encodePermissionKey(id, QStringLiteral("menu-"));
    } else if (permission.filter) {
        // Comes before the plain board case, because an entry for one workflow must not grant
        // rights on the whole board. Board 4 with workflow 9 gives "page-4" first, then "page-4-"
        // as prefix, and finally "page-4-9".
        if (auto id = targetId(*permission.filter))
            key = encodePermissionKey(id, QStringLiteral("filter-"));
    } else if (permission.tableau && permission.workflow) {
        const std::optional<qint64> board = targetId(*permission.tableau);
        const std::optional<qint64> workflow = targetId(*permission.workflow);
        if (board && workflow)
            key = encodePermissionKey(workflow,
                                      encodePermissionKey(board, QStringLiteral("page-")) + u'-');
    } else if (permission.tableau) {
        if (auto id = targetId(*permission.tableau))
            key = encodePermissionKey(id, QStringLiteral("page-"));
    } else if (permission.categoryDocument) {
        if (auto id = targetId(*permission.categoryDocument))
            key = encodePermissionKey(id, QStringLiteral("category-"));
    }
    // A target without an id would land under a key that no real target has (or under the
    // empty key that unknown menu slugs resolve to): it grants nothing.
    if (!key)
        return {};
    PermissionMap one;
    one.insert(*key, *rights);
    return one;
}

// Returns nothing, rather than rights that are all false, when no group holds, so that the entry
// leaves no trace in the map. Null groups are skipped.
std::optional<Rights> parsePermission(const std::optional<ValueList> &groups,
                                      const Authentication &authentication)
{
    if (!groups || groups->isEmpty())
        return std::nullopt;
    QList<ValueMap> kept;
    for (const Value &element : *groups) {
        if (element.isNull())
            continue;
        ValueMap options = buildCondition(json::convert<ValueMap>(element, "EU"), authentication);
        if (!options.isEmpty())
            kept.append(std::move(options));
    }
    if (kept.isEmpty())
        return std::nullopt;
    return mergeCondition(kept);
}

// A group without conditions grants nothing instead of applying to everyone. One failing condition
// rejects the whole group. The options come from the first condition that carries them; those of
// later conditions are ignored.
ValueMap buildCondition(const ValueMap &group, const Authentication &authentication)
{
    const ValueList conditions = listOrEmpty(group, "conditions");
    if (conditions.isEmpty())
        return {};
    for (const Value &c : conditions) {
        if (!checkCondition(json::convert<ValueMap>(c, "conditions"), authentication))
            return {};
    }
    // Every element has passed checkCondition by now, so each one is a map.
    for (const Value &c : conditions) {
        const ValueMap &condition = c.toMap();
        if (auto options = json::maybe<ValueMap>(condition, "options"))
            return *options;
    }
    return {};
}

// Joins the options by "or": one group with only isLecture true and another with only isEdition
// true give both canRead and canEdit.
Rights mergeCondition(const QList<ValueMap> &options)
{
    Rights rights;
    for (const ValueMap &o : options) {
        for (const OptionKey &k : kOptionKeys) {
            // A right already granted cannot be withdrawn by a later group, and its option is not
            // read there, so a missing or malformed one goes unnoticed.
            if (rights[k.right])
                continue;
            rights[k.right] = k.required ? json::required<bool>(o, k.key)
                                         : json::optional<bool>(o, k.key, false);
        }
    }
    return rights;
}

// Compares one condition with the session. An unknown type name, or a type of the wrong shape,
// does not hold, so a new kind of condition grants nothing until it is handled here.
bool checkCondition(const ValueMap &condition, const Authentication &authentication)
{
    const Value &type = condition.value("type");
    if (!type.isMap())
        return false;
    const ValueList values = listOrEmpty(condition, "value");
    const Value &name = type.toMap().value("name");
    if (!name.isText())
        return false;
    const QString &n = name.toText();

    if (n == u"Tous")
        return true;
    if (n == u"Profils" || n == u"Profil EE" || n == u"Profil F") {
        if (!authentication.role)
            return false;
        ValueList ids;
        // Profiles may be listed as objects with an "id" or as bare ids; both forms are reduced to
        // the id.
        for (const Value &v : values)
            ids.append(v.isMap() ? v.toMap().value("id") : v);
        // Either the profile model or the role's own id may match. With model 12 and role id 5, a
        // list holding 12 or 5 holds.
        const Role &role = *authentication.role;
        const std::optional<qint64> model = assignedProfileModel(authentication.role);
        // An element without an id never matches a role without one.
        return (model && containsValue(ids, Value(*model)))
                || (role.id && containsValue(ids, Value(*role.id)));
    }
    // Unlike profiles, services and users are compared as bare values; an object with an "id" is
    // not unwrapped.
    if (n == u"Service" || n == u"Service EE" || n == u"Service F") {
        return authentication.serviceModele
                && containsValue(values, Value(authentication.serviceModele->id));
    }
    if (n == u"Utilisateur")
        return containsValue(values, Value(authentication.idUser));
    return false;
}

bool checkSupperPermission(const PermissionMap &permissions, Right action)
{
    const auto it = permissions.constFind(kOwnerPermissionKey);
    return it != permissions.cend() && it->has(action);
}

bool checkMobilePermission(const PermissionMap &permissions, const QString &target)
{
    const auto it = permissions.constFind(target);
    return it != permissions.cend() && it->allowMobileAccess;
}

// The owner entry is tried before the target, so an owner passes even with an empty or unknown
// target and without the mobile check. For others, "menu-3" with canRead but no allowMobileAccess
// is refused by default and granted when ignoreMobilePermission is true.
bool checkPermission(const PermissionMap &permissions, const QString &target, Right action,
                     bool ignoreMobilePermission)
{
    if (checkSupperPermission(permissions, action))
        return true;
    // The empty target is what an unknown menu slug resolves to: it names nothing.
    if (target.isEmpty())
        return false;
    if (!ignoreMobilePermission && !checkMobilePermission(permissions, target))
        return false;
    const auto it = permissions.constFind(target);
    return it != permissions.cend() && it->has(action);
}

// Capture and validation do not count: a target with only those rights gives false.
bool hasPermission(const PermissionMap &permissions, const QString &target,
                   bool ignoreMobilePermission)
{
    for (Right r : {Right::canRead, Right::canCreate, Right::canEdit, Right::canRemove}) {
        if (checkPermission(permissions, target, r, ignoreMobilePermission))
            return true;
    }
    return false;
}

std::optional<Rights> getPermissionByTarget(const PermissionMap &permissions, const QString &target)
{
    const auto it = permissions.constFind(target);
    if (it == permissions.cend())
        return std::nullopt;
    return *it;
}

// An entry without a slug never matches, not even an empty slug.
QString getTargetByMenuSlug(const QList<MenuItem> &menuItems, const QString &slug)
{
    for (const MenuItem &item : menuItems) {
        if (item.slug == slug)
            return encodePermissionKey(item.id, QStringLiteral("menu-"));
    }
    return QString();
}

// Mobile access is required here, as the default is kept. An unknown slug gives the empty target,
// which only an owner passes.
bool hasPermissionForSlugKey(const PermissionMap &permissions, const QList<MenuItem> &menuItems,
                             const QString &slug)
{
    return hasPermission(permissions, getTargetByMenuSlug(menuItems, slug));
}

bool canRead(const PermissionMap &p, const QString &target, bool ignoreMobilePermission)
{
    return checkPermission(p, target, Right::canRead, ignoreMobilePermission);
}

bool canCreate(const PermissionMap &p, const QString &target, bool ignoreMobilePermission)
{
    return checkPermission(p, target, Right::canCreate, ignoreMobilePermission);
}

bool canEdit(const PermissionMap &p, const QString &target, bool ignoreMobilePermission)
{
    return checkPermission(p, target, Right::canEdit, ignoreMobilePermission);
}

bool canCapture(const PermissionMap &p, const QString &target, bool ignoreMobilePermission)
{
    return checkPermission(p, target, Right::canCapture, ignoreMobilePermission);
}

bool canRemove(const PermissionMap &p, const QString &target)
{
    return checkPermission(p, target, Right::canRemove);
}

bool canValidation(const PermissionMap &p, const QString &target)
{
    return checkPermission(p, target, Right::canValidation);
}

} // namespace tarvik
