/*
 * Decides, from the engine's state, the session and the permissions, what the process screen
 * opens, shows, locks and lets the user save. The functions keep nothing between calls and return
 * their answers as values, which the caller has to apply. Step rules read the list of details,
 * where a missing validity counts as not validated. Tab rules start from the list
 * providerServiceTabs builds, on which openingTab and nextTab answer with a move.
 */
#include "modules/process/process_screen_rules.h"

#include "blocs/activity/activity_capture_selector.h"
#include "blocs/process_form/process_formula_selector.h"
#include "modules/process_form/form_element_rules.h"

namespace tarvik {

namespace {

// Only a real boolean true counts: a missing step, the text "true" or the number 1 gives false.
bool configFlag(const std::optional<ProcessStep> &step, const char *key)
{
    if (!step)
        return false;
    try {
        const Value flag = getStepConfig(step->config).value(key);
        return flag.isBool() && flag.toBool();
    } catch (const std::exception &) {
        // A configuration of another shape sets nothing.
        return false;
    }
}

int finishedCount(const QList<ProviderService> &tabs)
{
    int n = 0;
    for (const ProviderService &t : tabs)
        n += t.isValid ? 1 : 0;
    return n;
}

} // namespace

std::optional<qint64> sessionUserId(const AuthenticationState &state)
{
    // The empty session holds no user (-1).
    if (!state.authentication || state.authentication->idUser < 0)
        return std::nullopt;
    return state.authentication->idUser;
}

std::optional<qint64> sessionCompanyId(const AuthenticationState &state)
{
    return state.authentication ? state.authentication->idCompany : std::nullopt;
}

bool sessionHasForms(const AuthenticationState &state)
{
    if (!state.authentication || !state.authentication->softwares)
        return false;
    for (const Software &software : *state.authentication->softwares) {
        if (software.code == u"formulaires")
            return true;
    }
    return false;
}

ProcessScreenArguments createdChildArguments(const ProcessFormulaState &state, qint64 childId,
                                             std::optional<qint64> companyId)
{
    ProcessScreenArguments child;
    child.pageId = state.pageId;
    child.processId = childId;
    child.companyId = companyId;
    if (state.process)
        child.parentId = state.process->id;
    // A missing route counts as different from linkWorkflow, so validateStep becomes 0 then too.
    if (state.route.value_or(QString()) != u"linkWorkflow")
        child.validateStep = 0;
    return child;
}

// Picks the step after the last validated one, whatever gaps lie before it: validated, open,
// validated, open gives 3. With nothing validated, -1 moves up to 0; when the last step is
// validated, the index stays on it.
int openingStepIndex(const QList<ProcessDetail> &details)
{
    if (details.isEmpty())
        return -1;
    int index = -1;
    for (qsizetype i = 0; i < details.size(); ++i) {
        if (details.at(i).isValid.value_or(false))
            index = int(i);
    }
    if (index < details.size() - 1)
        ++index;
    return index;
}

// Only steps of a strictly lower ordre count. With no step or no details the answer is true,
// whereas isStepLocked answers locked for the same input, so it must make its own check first.
bool isPreviousStepsValid(const std::optional<ProcessStep> &step,
                          const QList<ProcessDetail> &details)
{
    if (!step || details.isEmpty())
        return true;
    for (const ProcessDetail &d : details) {
        if (d.etape && d.etape->ordre < step->ordre && !d.isValid.value_or(false))
            return false;
    }
    return true;
}

bool isStepLocked(const std::optional<ProcessStep> &step, const QList<ProcessDetail> &details)
{
    if (!step || details.isEmpty())
        return true;
    for (const ProcessDetail &d : details) {
        if (d.etape && d.etape->id == step->id && d.isValid.value_or(false))
            return true;
    }
    return !isPreviousStepsValid(step, details);
}

// Exactly one open step may lie between the step at index and the last validated one, or the start
// of the list. With validated, open, open, index 2 qualifies if its isStepValidable flag is set;
// index 1 does not, as no open step precedes it. Entries without a step leave the count alone.
bool hasEarlyValidation(const QList<ProcessDetail> &details, qsizetype index)
{
    int sinceValidated = 0;
    bool previousOpen = false;
    for (qsizetype i = 0; i < details.size(); ++i) {
        const ProcessDetail &d = details.at(i);
        const bool validated = d.isValid.value_or(false);
        if (i == index)
            return sinceValidated == 1 && previousOpen && d.etape && !validated
                    && configFlag(d.etape, "isStepValidable");
        if (!d.etape)
            continue;
        if (validated) {
            sinceValidated = 0;
            previousOpen = false;
        } else {
            ++sinceValidated;
            previousOpen = true;
        }
    }
    return false;
}

// The page's key and a dash go in as the prefix for the workflow's, so rights are looked up per
// pair of page and workflow.
QString processPermissionKey(std::optional<qint64> pageId, std::optional<qint64> workflowId)
{
    return encodePermissionKey(workflowId,
                               encodePermissionKey(pageId, QStringLiteral("page-")) + u'-');
}

bool maySaveProcess(const PermissionMap &permissions, const ProcessFormulaState &state)
{
    if (state.step && state.step->isValid)
        return false;
    if (const std::optional<ProcessDetail> detail = selectProcessDetail(state);
        detail && detail->isValid.value_or(false))
        return false;
    const QString key = processPermissionKey(state.pageId, selectWorkflowId(state));
    return canCreate(permissions, key) || canEdit(permissions, key);
}

bool isMultiTabStep(const std::optional<ProcessStep> &step)
{
    return configFlag(step, "isPrestataire");
}

bool isShownStepValidated(const ProcessFormulaState &state)
{
    if (state.step && state.step->isValid)
        return true;
    const std::optional<ProcessDetail> detail = selectProcessDetail(state);
    return detail && detail->isValid.value_or(false);
}

// On a validated step an element stays enabled only if its configuration says modifiable; one
// without configuration is disabled. An open step gets its list back unchanged.
QList<Metric> getMetricChanges(const QList<Metric> &elements, bool stepValidated)
{
    if (!stepValidated)
        return elements;
    QList<Metric> out;
    out.reserve(elements.size());
    for (const Metric &m : elements) {
        Metric::Changes c;
        c.enable = m.config && m.config->modifiable.value_or(false);
        out.append(m.copyWidth(c));
    }
    return out;
}

// Elements without a target pass untouched. For the others the first target alone picks the
// permission key: without permission the element is dropped, otherwise a copy carries the user's
// right in canEdit.
QList<Metric> getAvailableMetrics(const QList<Metric> &elements, const PermissionMap &permissions,
                                  const QList<MenuItem> &menuItems)
{
    QList<Metric> out;
    for (const Metric &m : elements) {
        const std::optional<QStringList> &targets
                = m.config ? m.config->parametresCible : std::optional<QStringList>();
        if (!targets || targets->isEmpty()) {
            out.append(m);
            continue;
        }
        const QString &target = targets->first();
        QString key;
        if (const std::optional<QString> slug = equipmentDetailProperty(target)) {
            // A later entry of one slug stands for it, as in the menu's grouping.
            for (const MenuItem &item : menuItems) {
                if (item.slug == *slug)
                    key = encodePermissionKey(item.id, QStringLiteral("menu-"));
            }
        }
        if (!hasPermission(permissions, key))
            continue;
        Metric::Changes c;
        // The target nom asks for the right to create, other targets for the right to edit.
        c.canEdit = checkPermission(permissions, key,
                                    target == u"nom" ? Right::canCreate : Right::canEdit);
        out.append(m.copyWidth(c));
    }
    return out;
}

bool showsCaptureProgress(const ProcessFormulaState &state)
{
    return isShowReleves(state, configFlag(state.step, "isGammeDeReleves"));
}

QList<ProviderService> providerServiceTabs(const QList<ValueMap> &descriptors,
                                           const QMap<QString, bool> &stepStates,
                                           std::optional<qint64> stepId)
{
    QList<ProviderService> tabs;
    for (const ValueMap &d : descriptors) {
        ProviderService t;
        t.id = d.value("id").textForm();
        t.name = d.value("label").isText() ? d.value("label").toText() : QString();
        t.type = d.value("type").isText() ? d.value("type").toText() : QString();
        t.targetId = d.value("targetId");
        // Step 12 with tab a gives 12@a, and no step gives null@a; the keys of stepStates must
        // have the same form to match.
        const QString key
                = (stepId ? QString::number(*stepId) : QStringLiteral("null")) + u'@' + t.id;
        t.isValid = stepStates.contains(key);
        tabs.append(std::move(t));
    }
    return tabs;
}

std::optional<Metric> containerElement(const QList<Metric> &elements)
{
    for (const Metric &m : elements) {
        if (m.dataType == u"prestataire_container")
            return m;
    }
    return std::nullopt;
}

// The workflow's libelle replaces a blank name. Blank parts are left out, so no lone separator
// shows, and the title can be empty.
QString processTitle(const Process &process)
{
    QStringList parts;
    const QString number = process.number.trimmed();
    if (!number.isEmpty())
        parts.append(processNumberText(number));
    const QString name = process.name.value_or(QString()).trimmed();
    const QString shown = name.isEmpty() ? process.workflow.libelle.trimmed() : name;
    if (!shown.isEmpty())
        parts.append(shown);
    return parts.join(QStringLiteral(" · "));
}

// The values are nested by the container's id as text, then by tab id. A level that is missing or
// is not a map gives an empty result.
ValueMap tabValues(const ValueMap &rawData, const std::optional<Metric> &container,
                   const QString &tabId)
{
    if (!container)
        return {};
    const Value &entry = rawData.value(QString::number(container->id));
    if (!entry.isMap())
        return {};
    const Value &tab = entry.toMap().value(tabId);
    return tab.isMap() ? tab.toMap() : ValueMap();
}

// Goes to the tab after the last finished one: finished, open, open gives index 1 and selects that
// tab. When the last tab is finished it is shown with no selection, even if an earlier one is
// open.
TabMove openingTab(const QList<ProviderService> &tabs)
{
    if (tabs.isEmpty())
        return {};
    int last = -1;
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        if (tabs.at(i).isValid)
            last = int(i);
    }
    if (last == tabs.size() - 1)
        return {.index = last};
    return {.index = last + 1, .select = tabs.at(last + 1)};
}

// Moves only when the number of finished tabs has changed and the first open tab is not the shown
// one, so a refresh without progress keeps the user's place. From tab 0, open, open becoming
// finished, open gives index 1; when no open tab is left, the move clears instead.
TabMove nextTab(const QList<ProviderService> &before, const QList<ProviderService> &now, int shown)
{
    int first = -1;
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (!now.at(i).isValid) {
            first = int(i);
            break;
        }
    }
    if (finishedCount(now) == finishedCount(before) || first == shown)
        return {};
    if (first < 0)
        return {.clear = true};
    return {.index = first, .select = now.at(first)};
}

// The asset at index wins; an index out of range, or an entry without an asset, falls back to the
// first asset in the list.
std::optional<Asset> getAssetPdf(const QList<ProcessDetail> &details, qint64 index)
{
    if (index >= 0 && index < details.size() && details.at(index).asset)
        return details.at(index).asset;
    for (const ProcessDetail &d : details) {
        if (d.asset)
            return d.asset;
    }
    return std::nullopt;
}

} // namespace tarvik
