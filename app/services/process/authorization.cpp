/*
 * Decides whether the signed-in user may act on a form element by testing the conditions of the
 * schema stored under the element's key. A question about an element becomes a key, the key
 * fetches a schema, and the session and schema go to the decision, which turns each condition it
 * tests into a strategy object. The strategies share one context of references to the user,
 * process, value path and tab, so they hold nothing but the condition's value. Conditions combine
 * as alternatives within a type, as requirements across the types of a group, and as alternatives
 * again across groups.
 */
#include "services/process/authorization.h"

#include "core/log.h"
#include "services/process/control_value_getters.h"
#include "services/process/pointer/control_box_utils.h"
#include "storages/access_boxes.h"

#include <QMap>

namespace tarvik {

namespace {

// Part of the lookup key, so it must match the keys the schemas are stored under: a key that finds
// no schema lets any signed-in user through.
const QString kControlPrefix = QStringLiteral("control");

// Casting pointers rather than references makes a mismatch yield null instead of throwing, so
// other getter kinds simply give false.
bool isProviderOrService(const ControlValueGetter &getter)
{
    return dynamic_cast<const DetailEquipmentControlValueGetter *>(&getter)
            || dynamic_cast<const ProviderAndServiceControlValueGetter *>(&getter);
}

} // namespace

QString SchemaKeyCreator::forControl(const Metric &element)
{
    return kControlPrefix + QStringLiteral("::") + QString::number(element.id);
}

// The match is exact and case-sensitive, so "Role" would be taken as an unknown type. Each
// strategy gets its own copy of the value and doesn't depend on the condition afterwards.
std::unique_ptr<AuthorizationStrategy>
AuthorizationStrategy::createFor(const AuthorizationCondition &condition)
{
    const QString &t = condition.type;
    if (t == u"role")
        return std::make_unique<RoleStrategy>(condition.value);
    if (t == u"service")
        return std::make_unique<ServiceStrategy>(condition.value);
    if (t == u"validator")
        return std::make_unique<StepValidatorStrategy>(condition.value);
    if (t == u"control")
        return std::make_unique<ControlStrategy>(condition.value);
    if (t == u"user")
        return std::make_unique<UserStrategy>(condition.value);
    // It only shapes the screen; the server decides what the action may do.
    qCWarning(lcData) << "authorisation condition" << condition.id << "of unknown type" << t
                      << "passes";
    // Passing satisfies this condition's type only; the other types in the same group must still
    // be met.
    return std::make_unique<UnsetStrategy>();
}

bool RoleStrategy::verify(const AuthorizationContext &context) const
{
    // A value that is not an integer gives nothing to compare, so the condition counts as met; the
    // other strategies that hold a value do the same.
    if (!m_value.isInt())
        return true;
    // A "service" condition is compared with the role's profile model too, as the client has
    // always done: the server must enforce the real department rule.
    const std::optional<qint64> model = assignedProfileModel(context.authorizer.session.role);
    // A role without a profile model fails the condition.
    return model && *model == m_value.toInt();
}

bool UserStrategy::verify(const AuthorizationContext &context) const
{
    if (!m_value.isInt())
        return true;
    return m_value.toInt() == context.authorizer.id();
}

std::optional<ProcessDetail> StepValidatorStrategy::getDetailInStep(const Process &process,
                                                                    qint64 stepId)
{
    // List order decides: with two validated records for step 5, only the first is returned. A
    // record whose validity is unset counts as not validated.
    for (const ProcessDetail &d : process.processDetails) {
        if (d.isValid.value_or(false) && d.etape && d.etape->id == stepId)
            return d;
    }
    return std::nullopt;
}

bool StepValidatorStrategy::verify(const AuthorizationContext &context) const
{
    if (!m_value.isInt())
        return true;
    const std::optional<ProcessDetail> detail = getDetailInStep(context.process, m_value.toInt());
    if (!detail)
        return false;
    // A record that names no user matches nobody.
    return detail->utilisateur && detail->utilisateur->id == context.authorizer.id();
}

bool ControlStrategy::isSameService(const AuthorizationContext &context, const Metric &element,
                                    const Value &value)
{
    const std::unique_ptr<ControlValueGetter> getter
            = ControlValueGetterFactory::create(context.process, element, value);
    // The getter kind is tested first, so service ids are asked only of getters that deal with
    // providers or services.
    if (!isProviderOrService(*getter) || !context.authorizer.session.serviceModele)
        return false;
    return getter->getServiceIds().contains(context.authorizer.session.serviceModele->id);
}

bool ControlStrategy::isSameProvider(const AuthorizationContext &context, const Metric &element,
                                     const Value &value)
{
    const std::unique_ptr<ControlValueGetter> getter
            = ControlValueGetterFactory::create(context.process, element, value);
    const std::optional<qint64> model = assignedProfileModel(context.authorizer.session.role);
    if (!isProviderOrService(*getter) || !model)
        return false;
    // Contractor ids against the role's profile model id, as the client has always compared
    // them: the server must enforce the real company rule.
    return getter->getProviderIds().contains(*model);
}

bool ControlStrategy::isSameUser(const AuthorizationContext &context, const Metric &element,
                                 const Value &value)
{
    const std::unique_ptr<ControlValueGetter> getter
            = ControlValueGetterFactory::create(context.process, element, value);
    // Here the getter itself says whether it can give users, whatever its type.
    if (!getter->isUserGettable())
        return false;
    return getter->getUserIds().contains(context.authorizer.id());
}

bool ControlStrategy::verify(const AuthorizationContext &context) const
{
    if (!m_value.isInt())
        return true;
    std::optional<Metric> element;
    for (const Metric &m : ControlBoxUtils::getControls(context.process)) {
        if (m.id == m_value.toInt()) {
            element = m;
            break;
        }
    }
    // A condition that points to an element absent from this process doesn't restrict anything.
    if (!element)
        return true;
    // Without a tab, a default value is passed on, so the call below has the same form in both
    // cases.
    const Value tab = context.tab ? Value(context.tab->toJson()) : Value();
    const Value value
            = ControlBoxUtils::getJsonValue(context.process, *element, context.valuePath, tab);
    // One match is enough, and the later tests are skipped once one succeeds.
    return isSameService(context, *element, value) || isSameProvider(context, *element, value)
            || isSameUser(context, *element, value);
}

std::optional<Authorizer> Authorization::user(const AuthenticationBox &sessions)
{
    std::optional<Authentication> session = sessions.get();
    if (!session)
        return std::nullopt;
    return Authorizer{std::move(*session)};
}

bool Authorization::forControl(const AuthorizationBoxes &boxes, const Metric &element) const
{
    return forSchemaKey(boxes, SchemaKeyCreator::forControl(element));
}

bool Authorization::forSchemaKey(const AuthorizationBoxes &boxes, const QString &key) const
{
    const std::optional<AuthorizationSchema> schema = boxes.schemas.get(MapKey(key));
    const std::optional<Authorizer> authorizer = user(boxes.sessions);
    // This comes before the schema test, so an element without a schema is still refused when
    // nobody is signed in.
    if (!authorizer)
        return false;
    if (authorizer->session.isOwner.value_or(false) || !schema)
        return true;
    return decide(*authorizer, *schema);
}

bool Authorization::decide(const Authorizer &authorizer, const AuthorizationSchema &schema) const
{
    // The owner test is repeated because this method can be called without going through the
    // store. An empty condition list must return here, as the loops below would find no passing
    // group and refuse.
    if (authorizer.session.isOwner.value_or(false) || schema.conditions.isEmpty())
        return true;
    const AuthorizationContext context{authorizer, m_process, m_valuePath, m_tab};

    // QMap sorts by key, so this list keeps the order in which groups first appear. The maps hold
    // pointers into the schema's conditions, which stay valid because the schema is not changed
    // during the call.
    QList<qint64> groupOrder;
    QMap<qint64, QList<const AuthorizationCondition *>> groups;
    for (const AuthorizationCondition &c : schema.conditions) {
        if (!groups.contains(c.group))
            groupOrder.append(c.group);
        groups[c.group].append(&c);
    }
    // With role 3, role 5 and user 7 in group 1 and control 42 in group 2, the user needs (role 3
    // or role 5) and user 7, or else control 42.
    for (qint64 g : groupOrder) {
        QStringList typeOrder;
        QMap<QString, QList<const AuthorizationCondition *>> byType;
        for (const AuthorizationCondition *c : groups[g]) {
            if (!byType.contains(c->type))
                typeOrder.append(c->type);
            byType[c->type].append(c);
        }
        bool passes = true;
        for (const QString &t : typeOrder) {
            bool satisfied = false;
            for (const AuthorizationCondition *c : byType[t]) {
                if (AuthorizationStrategy::createFor(*c)->verify(context)) {
                    satisfied = true;
                    break;
                }
            }
            // One unmet type rules out the whole group, so its remaining types are not tested and
            // the next group is tried.
            if (!satisfied) {
                passes = false;
                break;
            }
        }
        if (passes)
            return true;
    }
    return false;
}

} // namespace tarvik
