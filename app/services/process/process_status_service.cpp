/*
 * Derives the step, label and colour shown for a process from the stored workflow model, the
 * process's step records and its raw form values. `getStatus` picks the step: the model's first
 * while nothing is validated, afterwards the one `getNextStep` finds behind the last validated
 * step. `getStepStatus` then adds the label, the colour and, for a provision element, the delivery
 * state with one entry per tab. `getColorWithStatus` takes that finished status, so it has to run
 * after it. `ProcessDisplayService` only forwards these calls with the boxes it holds.
 */
#include "services/process/process_status_service.h"

#include "services/process/form_utils.h"
#include "services/process/mapping/process_mapping_service.h"
#include "services/process/pointer/control_box_utils.h"
#include "services/process/process_step_multiple_service.h"
#include "storages/process_boxes.h"

#include <algorithm>

namespace tarvik {

namespace {

const QString kDefaultStatusColor = QStringLiteral("#054E72");
const QString kClosedColor = QStringLiteral("#D8D8D8");

std::optional<Workflow> storedModel(const WorkflowBox &workflows, const Process &process)
{
    return workflows.get(MapKey(process.workflow.id));
}

// The provision states' labels, by state number as text.
const ValueMap &provisionLabels()
{
    static const ValueMap labels{{"1", Value(QStringLiteral(" Prêt à délivrer"))},
                                 {"2", Value(QStringLiteral("Délivré"))},
                                 {"3", Value(QStringLiteral("Restitué"))}};
    return labels;
}

// State 1 lasts until MD is set, whatever RE says. With MD and RE both set, the result is 3 when
// restitution is on and 2 when it is off.
qint64 provisionState(bool md, bool re, bool restitution)
{
    if (!md)
        return 1;
    return restitution && re ? 3 : 2;
}

qint64 stateOf(const Process &process, const Metric &element, bool restitution,
               const DataPath &scopes)
{
    return provisionState(ProcessStatusService::isMd(process, element, scopes),
                          ProcessStatusService::isRe(process, element, scopes), restitution);
}

// The pointer leads into the step's own metrics, so it must not outlive that step; null when the
// step has no metrics or none of this type.
const Metric *firstElementOfType(const ProcessStep &step, const char *type)
{
    if (!step.metrics)
        return nullptr;
    for (const Metric &m : *step.metrics) {
        if (m.dataType == QLatin1String(type))
            return &m;
    }
    return nullptr;
}

// Scopes come before the element id in the path: in tab p7 of container 40, the MD flag of element
// 52 is read at 40, p7, 52, MD; without scopes it is read at 52, MD.
bool flagAt(const Process &process, const Metric &element, const DataPath &scopes, const char *flag)
{
    return DataUtils::get(process.rawData,
                          scopes + DataPath{pathKey(element.id), QString::fromLatin1(flag)})
            .toBool();
}

} // namespace

ProcessReturnStatus ProcessStatusService::getStatus(const ProcessStatusBoxes &boxes,
                                                    const Process &process)
{
    const std::optional<Workflow> model = storedModel(boxes.workflows, process);
    if (!model || model->etapes.isEmpty())
        return ProcessReturnStatus::closed();

    // Filled in the model's step order, so `last()` is the furthest validated step of the model
    // and not the one validated most recently. The pointers lead into `model`, which stays alive
    // to the end of the method.
    QList<const ProcessStep *> validated;
    for (const ProcessStep &s : model->etapes) {
        const bool valid = std::any_of(process.processDetails.cbegin(),
                                       process.processDetails.cend(), [&s](const ProcessDetail &d) {
                                           return d.isValid.value_or(false) && d.etape
                                                   && d.etape->id == s.id;
                                       });
        if (valid)
            validated.append(&s);
    }
    if (validated.isEmpty())
        return getStepStatus(boxes.tabs, process, model->etapes.first());
    // Equal counts are taken as no record left open: three records with three validated steps
    // close the process, while with two validated the search for a next step goes on.
    if (process.processDetails.size() == validated.size())
        return ProcessReturnStatus::closed();
    const std::optional<ProcessStep> next
            = ProcessStepCondition::getNextStep(boxes.workflows, process, *validated.last());
    return next ? getStepStatus(boxes.tabs, process, *next) : ProcessReturnStatus::closed();
}

ProcessReturnStatus ProcessStatusService::getStepStatus(const StepTabBoxes &boxes,
                                                        const Process &process,
                                                        const ProcessStep &step)
{
    const ValueMap config = getStepConfig(step.config);
    const Value &color = config.value("color");
    const Value &language = config.value("language");

    ProcessReturnStatus status;
    status.ordre = step.ordre;
    const Metric *provision = firstElementOfType(step, "provision");
    // A step without a provision element shows its own name and colour under id 0, which keeps it
    // apart from the delivery states 1 to 3.
    if (!provision) {
        status.id = 0;
        status.label = step.nom;
        status.color = color.isText() ? color.toText() : kDefaultStatusColor;
        if (language.isMap())
            status.language = language.toMap();
        return status;
    }

    const bool restitution = provision->config && provision->config->restitution.value_or(false);
    const ValueList etats = provision->config && provision->config->etats
            ? *provision->config->etats
            : ValueList();

    qint64 number = 0;
    bool fromTabs = false;
    if (ProcessStepMultipleService::isMultipleStep(&step)) {
        QList<TabStatus> tabStatuses;
        if (const Metric *container = firstElementOfType(step, "prestataire_container")) {
            const QList<ValueMap> tabs = ProcessStepMultipleService::getStepMultiple(
                    boxes, step, process.rawData, groupControls(process));
            // Each tab has its own flags under the container, and the step as a whole stands at
            // its least advanced tab: tabs at 3, 1 and 2 give 1.
            for (const ValueMap &tab : tabs) {
                const qint64 n = stateOf(process, *provision, restitution,
                                         {pathKey(container->id), tab.value("id").textForm()});
                const Value &label = provisionLabels().value(MapKey(QString::number(n)));
                tabStatuses.append(
                        TabStatus{n, n, label.isMap() ? label["name"].toText() : label.toText(),
                                  tab.value("targetId"), tab.value("type")});
                number = fromTabs ? std::min(number, n) : n;
                fromTabs = true;
            }
        }
        status.tabs = tabStatuses;
    }
    // With no tab to go by (a plain step, no container, or nothing chosen yet) the flags are read
    // at the top level of the raw data.
    if (!fromTabs)
        number = stateOf(process, *provision, restitution, {});

    const Value &entry = provisionLabels().value(MapKey(QString::number(number)));
    status.id = number;
    status.label = entry.isMap() ? entry["name"].toText() : entry.toText();
    status.color = getStepColorByStatus(etats, number);
    if (entry.isMap() && entry["language"].isMap())
        status.language = entry["language"].toMap();
    return status;
}

// State 2 looks for the entry named Etat2. The first entry of that name decides, even when its
// colour is not text and the result is therefore none.
std::optional<QString> ProcessStatusService::getStepColorByStatus(const ValueList &etats,
                                                                  qint64 number)
{
    if (number < 1 || number > 3)
        return std::nullopt;
    const QString name = QStringLiteral("Etat%1").arg(number);
    for (const Value &e : etats) {
        if (e["name"] == Value(name)) {
            const Value &color = e["color"];
            return color.isText() ? std::optional<QString>(color.toText()) : std::nullopt;
        }
    }
    return std::nullopt;
}

bool ProcessStatusService::isMd(const Process &process, const Metric &element,
                                const DataPath &scopes)
{
    return flagAt(process, element, scopes, "MD");
}

bool ProcessStatusService::isRe(const Process &process, const Metric &element,
                                const DataPath &scopes)
{
    return flagAt(process, element, scopes, "RE");
}

// The first source that applies wins, so the order of the checks is the rule: missing model,
// closed label, step colour, colour in the raw data, colour of the process, colour of the model,
// colour of the creator. Moving a check changes which colour hides which.
QString ProcessColorService::getColorWithStatus(const WorkflowBox &workflows,
                                                const Process &process,
                                                const ProcessReturnStatus &status)
{
    const std::optional<Workflow> model = storedModel(workflows, process);
    if (!model)
        return kDefaultStatusColor;
    if (status.label == u"Clôturé")
        return kClosedColor;
    const ValueMap config = model->config.value_or(ValueMap());
    if (DataUtils::get(config, {"color", "canModifyColorAtStep"}).toBool())
        return status.color.value_or(kDefaultStatusColor);
    if (const Value &c = process.rawData.value("color"); c.isText())
        return c.toText();
    if (process.color)
        return *process.color;
    // Unless the model has `isUserColor` set, the search ends here with the model's colour or the
    // default, and the creator's colour is not looked at.
    if (!model->isUserColor.value_or(false))
        return model->color.value_or(kDefaultStatusColor);
    if (process.userCreated && process.userCreated->color)
        return *process.userCreated->color;
    return kDefaultStatusColor;
}

std::optional<ProcessStep> ProcessStepCondition::getNextStep(const WorkflowBox &workflows,
                                                             const Process &process,
                                                             const ProcessStep &step)
{
    // Takes the first match in list order, not the lowest `ordre`, so the result is the nearest
    // step only if the list is sorted by `ordre`. In a sorted list, after step 2 with 3 hidden and
    // 4 visible, the result is 4.
    for (const ProcessStep &s : process.processSteps) {
        if (s.ordre > step.ordre && !isHiddenStep(workflows, process, s))
            return s;
    }
    return std::nullopt;
}

// Hiding needs a stored model, `display` switched on and a condition that is not met. A control of
// a type not handled below leaves the step visible.
bool ProcessStepCondition::isHiddenStep(const WorkflowBox &workflows, const Process &process,
                                        const ProcessStep &step)
{
    if (!storedModel(workflows, process))
        return false;
    const ValueMap config = getStepConfig(step.config);
    if (!config.value("display").toBool())
        return false;
    const Value &idValue = config.value("id");
    const QString id = idValue.isNull() ? QStringLiteral("-1") : idValue.textForm();
    const Value &condition = config.value("condition");

    const QList<Metric> all = ControlBoxUtils::getControls(process);
    const Metric *element = nullptr;
    for (const Metric &m : all) {
        if (pathKey(m.id) == id) {
            element = &m;
            break;
        }
    }
    // A condition on a control that the process does not have cannot be met, so the step stays
    // hidden.
    if (!element)
        return true;

    const Value value = process.rawData.value(MapKey(id));
    if (element->dataType == u"coche" || element->dataType == u"checkbox_field") {
        // A single value counts as a list of one, and no value as an empty list, which hides the
        // step whatever the condition is.
        const ValueList values = value.isNull() ? ValueList()
                : value.isList()                ? value.toList()
                                                : ValueList{value};
        return !values.contains(condition);
    }
    if (element->dataType == u"checkbox_with_options") {
        // The condition names an option, but the value is keyed by option id, so the child control
        // links the two: for condition "Oui" and a child 31 of that name, the step shows once the
        // value has a key 31. Only the key's presence counts, not what is stored under it.
        const ValueMap chosen = value.isMap() ? value.toMap() : ValueMap();
        for (const Metric &child : all) {
            if (child.parentId == element->id && Value(child.name) == condition
                && chosen.contains(MapKey(pathKey(child.id))))
                return false;
        }
        return true;
    }
    return false;
}

ProcessReturnStatus ProcessDisplayService::getStatus(const Process &process) const
{
    return ProcessStatusService::getStatus(m_boxes, process);
}

QString ProcessDisplayService::getColorWithStatus(const Process &process,
                                                  const ProcessReturnStatus &status) const
{
    return ProcessColorService::getColorWithStatus(m_boxes.workflows, process, status);
}

ValueMap ProcessDisplayService::mappingDetails(const Process &process) const
{
    return ProcessMappingService::mappingDetails(process);
}

} // namespace tarvik
