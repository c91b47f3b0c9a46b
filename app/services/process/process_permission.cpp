/*
 * Decides, from the rules a process carries, whether a user may edit its form or run an action.
 * The two entry checks settle a missing session, the owner and an empty rule list, then hand over
 * to checkPermission, which filters the rules and pairs parents with children. Each rule goes
 * through checkCondition, which looks at identity, user, form element or step validator; the form
 * element case continues in checkMetricCondition, which reads the entered value. No state is kept
 * between calls.
 */
#include "services/process/process_permission.h"

#include "services/process/control_value_getters.h"

namespace tarvik {

namespace {

bool isOwner(const Authentication &a)
{
    return a.isOwner.value_or(false);
}

std::optional<qint64> departmentId(const Authentication &a)
{
    if (!a.serviceModele)
        return std::nullopt;
    return a.serviceModele->id;
}

// Two absent ids do not match, unlike plain optional equality, where a rule without a department
// would fit a user without one.
bool same(const std::optional<qint64> &a, const std::optional<qint64> &b)
{
    return a && b && *a == *b;
}

bool isInt(const Value &v, std::optional<qint64> expected)
{
    return expected && v.isInt() && v.toInt() == *expected;
}

bool contains(const QList<qint64> &ids, std::optional<qint64> id)
{
    return id && ids.contains(*id);
}

} // namespace

// The owner passes before the rules are looked at, so an empty list refuses other users only. The
// final true makes checkPermission also ask for canUpdate.
bool ProcessPermission::hasEditPermission(const Authentication *authentication,
                                          const QList<ProcessAuthorization> &rules,
                                          const ElementsById &elements, const Process &process,
                                          const QList<ProcessDetail> &details,
                                          const ValueMap &rawData)
{
    if (!authentication)
        return false;
    if (isOwner(*authentication))
        return true;
    if (rules.isEmpty())
        return false;
    return checkPermission(*authentication, rules, elements, process, details, rawData, kEditType,
                           std::nullopt, true);
}

// Unlike the edit check, an empty rule list allows the action and canUpdate is not asked for. With
// an actionId, a rule takes part only if it names that same action; a rule naming none is dropped.
bool ProcessPermission::hasActionPermission(const Authentication *authentication,
                                            const QList<ProcessAuthorization> &rules,
                                            const ElementsById &elements, const Process &process,
                                            const QList<ProcessDetail> &details,
                                            const ValueMap &rawData, qint64 type,
                                            std::optional<qint64> actionId)
{
    if (!authentication)
        return false;
    if (isOwner(*authentication))
        return true;
    if (rules.isEmpty())
        return true;
    return checkPermission(*authentication, rules, elements, process, details, rawData, type,
                           actionId, false);
}

// One parent rule is enough, provided it holds and, if it has children, one of them holds too.
// With rule 5 and its children 6 and 7, 5 and 7 give true, while 5 alone or 7 alone gives false.
bool ProcessPermission::checkPermission(const Authentication &authentication,
                                        const QList<ProcessAuthorization> &rules,
                                        const ElementsById &elements, const Process &process,
                                        const QList<ProcessDetail> &details,
                                        const ValueMap &rawData, qint64 type,
                                        std::optional<qint64> actionId, bool modifiable)
{
    QList<ProcessAuthorization> candidates;
    for (const ProcessAuthorization &r : rules) {
        if (r.type != type)
            continue;
        if (actionId && r.actionId != actionId)
            continue;
        candidates.append(r);
    }
    // Rules that exist only for other types or actions do not restrict this one, for editing as
    // well.
    if (candidates.isEmpty())
        return true;

    // QMap sorts by id, so order keeps the sequence of the rules. Rules sharing an id form one
    // group of alternatives: one that holds is enough.
    QList<qint64> order;
    QMap<qint64, QList<ProcessAuthorization>> groups;
    for (const ProcessAuthorization &r : candidates) {
        // A child is reached only through its parent; if the filter above removed the parent, the
        // child cannot grant anything.
        if (r.parentId)
            continue;
        if (!groups.contains(r.id))
            order.append(r.id);
        groups[r.id].append(r);
    }

    for (qint64 id : order) {
        const QList<ProcessAuthorization> &group = groups[id];
        // The first rule of the group speaks for all of it, and an absent canUpdate counts as
        // false.
        if (modifiable && !group.first().canUpdate.value_or(false))
            continue;
        bool holds = false;
        for (const ProcessAuthorization &r : group) {
            if (checkCondition(authentication, r, elements, process, details, rawData)) {
                holds = true;
                break;
            }
        }
        if (!holds)
            continue;
        bool hasChildren = false;
        bool childHolds = false;
        for (const ProcessAuthorization &c : candidates) {
            if (c.parentId != id)
                continue;
            hasChildren = true;
            if (checkCondition(authentication, c, elements, process, details, rawData)) {
                childHolds = true;
                break;
            }
        }
        if (!hasChildren || childHolds)
            return true;
    }
    return false;
}

bool ProcessPermission::checkCondition(const Authentication &authentication,
                                       const ProcessAuthorization &rule,
                                       const ElementsById &elements, const Process &process,
                                       const QList<ProcessDetail> &details, const ValueMap &rawData)
{
    // Department and profile count for an eu session or for these two targets; other rules can
    // still hold through userId, metriqueId or validerId.
    const bool identityCounts = authentication.eu || rule.target == QLatin1String("profil_ee")
            || rule.target == QLatin1String("service_ee");
    if (identityCounts) {
        const std::optional<qint64> roleId
                = authentication.role ? authentication.role->id : std::nullopt;
        if (same(rule.serviceModeleId, departmentId(authentication))
            || same(rule.profilModeleId, assignedProfileModel(authentication.role))
            || same(rule.profilId, roleId))
            return true;
    }
    if (same(rule.userId, authentication.idUser))
        return true;
    // A known element settles the answer, even a negative one; validerId is consulted only when
    // the element is not found.
    if (rule.metriqueId) {
        const auto element = elements.constFind(*rule.metriqueId);
        if (element != elements.cend()) {
            const Value &value = rawData.value(MapKey(QString::number(*rule.metriqueId)));
            return checkMetricCondition(authentication, *element, value, &process);
        }
    }
    if (rule.validerId) {
        // The first detail of that step decides, and one without a utilisateur gives false.
        for (const ProcessDetail &d : details) {
            if (d.etape && d.etape->id == *rule.validerId)
                return d.utilisateur && d.utilisateur->id == authentication.idUser;
        }
    }
    return false;
}

bool ProcessPermission::checkMetricCondition(const Authentication &authentication,
                                             const Metric &element, const Value &value,
                                             const Process *process)
{
    const QString type = element.dataType.value_or(QString());
    // Handled before the null test, because this getter also receives the process and a null value
    // must not end the check.
    if (type == QLatin1String("details_installations")) {
        if (!process)
            return false;
        DetailEquipmentControlValueGetter getter(*process, element, value);
        return getter.getUserIds().contains(authentication.idUser)
                || contains(getter.getProviderIds(), authentication.idCompany)
                || contains(getter.getServiceIds(), departmentId(authentication));
    }
    if (value.isNull())
        return false;
    if (type == QLatin1String("service_picker")) {
        const std::optional<qint64> dept = departmentId(authentication);
        if (!dept || !value.isList())
            return false;
        for (const Value &entry : value.toList()) {
            if (entry.isMap() && isInt(entry["id"], dept))
                return true;
        }
        return false;
    }
    if (type == QLatin1String("prestataire_simple_picker")) {
        ProviderAndServiceControlValueGetter getter(element, value);
        return contains(getter.getProviderIds(), authentication.idCompany)
                || contains(getter.getServiceIds(), departmentId(authentication));
    }
    if (type == QLatin1String("company_employee_simple_picker")) {
        return value.isMap() && isInt(value["companyId"], authentication.idCompany)
                && isInt(value["userId"], authentication.idUser);
    }
    if (type == QLatin1String("my_company_employee_simple_picker")) {
        // The configuration fixes the expected shape: a list of user ids with multiple set, a
        // single id otherwise. The other shape gives false.
        const bool multiple = element.config && element.config->multiple.value_or(false);
        if (multiple) {
            if (!value.isList())
                return false;
            for (const Value &id : value.toList()) {
                if (isInt(id, authentication.idUser))
                    return true;
            }
            return false;
        }
        return isInt(value, authentication.idUser);
    }
    return false;
}

} // namespace tarvik
