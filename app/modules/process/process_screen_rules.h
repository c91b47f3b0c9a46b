#pragma once

// The rules of the process screen, apart from its widgets: which step it opens on, which steps
// are locked, when it may save, and how the tabs of a multi-tab step are chosen.

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/process_form/process_formula_state.h"
#include "components/routes/screen_routes.h"
#include "core/value.h"
#include "models/access/menu_item.h"
#include "models/access/permission_rules.h"
#include "models/organisation/provider_service.h"
#include "models/process/metric.h"
#include "models/process/process.h"
#include "models/process/process_step.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace tarvik {

// The signed-in user and company, none without a session.
std::optional<qint64> sessionUserId(const AuthenticationState &state);
std::optional<qint64> sessionCompanyId(const AuthenticationState &state);
// The session's softwares include the forms ("formulaires").
bool sessionHasForms(const AuthenticationState &state);

// The screen of a child process just created from the open one: it returns to its parent, and
// leaves when its first step is done unless it was created through a link button.
ProcessScreenArguments createdChildArguments(const ProcessFormulaState &state, qint64 childId,
                                             std::optional<qint64> companyId);

// The step the screen opens on: the first after the last validated one, the last when that one
// is validated, the first when none is; -1 without steps.
int openingStepIndex(const QList<ProcessDetail> &details);

// Every step before `step` (by order) is validated; true without a step or without details.
bool isPreviousStepsValid(const std::optional<ProcessStep> &step,
                          const QList<ProcessDetail> &details);
// The lock of a step: it is validated, or an earlier step is not.
bool isStepLocked(const std::optional<ProcessStep> &step, const QList<ProcessDetail> &details);

// The step at `index` may be validated ahead: the step just before it is not validated, the one
// before that is validated or absent, and its configuration says "isStepValidable".
bool hasEarlyValidation(const QList<ProcessDetail> &details, qsizetype index);

// "page-<page id>-<workflow id>" ("-<workflow id>" without a page).
QString processPermissionKey(std::optional<qint64> pageId, std::optional<qint64> workflowId);
// The user may save: the shown step is not validated and the key grants create or edit.
bool maySaveProcess(const PermissionMap &permissions, const ProcessFormulaState &state);

// A step filled once per tab ("isPrestataire" in the configuration of the engine's step).
bool isMultiTabStep(const std::optional<ProcessStep> &step);
// The engine's shown step is validated (its own flag or its record's).
bool isShownStepValidated(const ProcessFormulaState &state);
// Once the step is validated, only the elements configured "modifiable" stay editable; before,
// the elements keep their own flags.
QList<Metric> getMetricChanges(const QList<Metric> &elements, bool stepValidated);
// The elements of a step the user may see. One that edits a property of an equipment record
// (the first of its "parametresCible") shows only with a right on that property's menu entry
// (the menu items by slug), and may be edited with the create right for "nom", the edit right
// for any other property.
QList<Metric> getAvailableMetrics(const QList<Metric> &elements, const PermissionMap &permissions,
                                  const QList<MenuItem> &menuItems);
// The capture progress shows over the step: its configuration says "isGammeDeReleves" and the
// process has a single capture in hand.
bool showsCaptureProgress(const ProcessFormulaState &state);

// What tells one open process from another above its steps: its number and its short name (the
// workflow's name when it has none); empty when it has neither.
QString processTitle(const Process &process);

// The tab records of a multi-tab step: one per descriptor, in order; finished when the step
// states hold "<step id>@<tab id>".
QList<ProviderService> providerServiceTabs(const QList<ValueMap> &descriptors,
                                           const QMap<QString, bool> &stepStates,
                                           std::optional<qint64> stepId);
// The step's element that holds the tabs' values (data type "prestataire_container").
std::optional<Metric> containerElement(const QList<Metric> &elements);
// The values of one tab: the container's entry for the tab when it is a map, else empty.
ValueMap tabValues(const ValueMap &rawData, const std::optional<Metric> &container,
                   const QString &tabId);

// Where the tabs go when they are shown or their records change.
struct TabMove
{
    // The tab to show; none: the shown one stays.
    std::optional<int> index = {};
    // Tell the engine that this tab is selected.
    std::optional<ProviderService> select = {};
    // Tell the engine that no tab is selected any longer (every tab is finished).
    bool clear = false;

    friend bool operator==(const TabMove &, const TabMove &) = default;
};
// When the tabs are first shown: after the last finished tab; nothing is selected when that is
// the last tab.
TabMove openingTab(const QList<ProviderService> &tabs);
// When the records change: to the first unfinished tab once the number of finished tabs moved.
TabMove nextTab(const QList<ProviderService> &before, const QList<ProviderService> &now, int shown);

// The PDF the server made for a step: the step's own, else the first step's (in order) that has
// one.
std::optional<Asset> getAssetPdf(const QList<ProcessDetail> &details, qint64 index);

} // namespace tarvik
