#pragma once

// The rules of a step's action bar, apart from its widgets: which of the validate, forward and
// custom actions it offers, which of them may be pressed, their labels and signature settings,
// and the check of a step's required routines.

#include "blocs/process_form/process_formula_state.h"
#include "components/layout/responsive.h"
#include "core/value.h"
#include "models/access/authentication.h"
#include "models/process/metric.h"
#include "models/process/process_step.h"
#include "models/routine/gamme.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvik {

class TranslationService;

namespace footer {
inline constexpr qint64 kValidateType = 1;
inline constexpr qint64 kForwardType = 2;
inline constexpr qint64 kCustomType = -1;
} // namespace footer

// The process's first "button" element of each kind, over all its steps in order: they decide
// for every step whether the action shows.
struct FooterActionElements
{
    std::optional<Metric> validate;
    std::optional<Metric> forward;
    std::optional<Metric> custom;
};
FooterActionElements footerActionElements(const std::optional<Process> &process);

// What the footer's creator knows of the step.
struct FooterInputs
{
    qint64 stepId = 0;
    // The steps before are valid, or this one may be validated ahead of them.
    bool mayValidate = true;
    bool offline = false;
};

// Why the validate action cannot run, the first that holds.
enum class ValidateBlock {
    none,
    offline, // the step is validated with the network only
    earlierSteps, // a step before it is not validated
    tabDone, // the shown tab is validated already
    incomplete, // an element of the step is not complete or not validated
};

struct FooterPlan
{
    bool loading = false;
    std::optional<ProcessDetail> stepRecord;
    QList<Metric> customActions;
    // The views placed, in order; a gap follows the custom actions and the forward action as
    // soon as they have content, even when their view is hidden.
    bool showCustom = false;
    bool customGap = false;
    bool showForward = false;
    bool forwardGap = false;
    bool showValidate = false;
    std::optional<qint64> forwardElementId;
    bool validateDisabled = true;
    ValidateBlock validateBlock = ValidateBlock::none;

    friend bool operator==(const FooterPlan &, const FooterPlan &) = default;
};

// The selected tab of a multi-tab step is validated already.
bool checkMultipleStepCompelete(const ProcessFormulaState &state);
FooterPlan footerPlan(const ProcessFormulaState &state, const FooterInputs &inputs);

// Phones, and tablets held upright, stack the actions in a column; others set them in a row.
bool footerIsColumn(const WindowMetrics &metrics);

// ---- one action ----

// The step's option action configuration ("config" of its first type-2 button); empty without.
ValueMap optionConfig(const ProcessFormulaState &state);

// A custom action shows only with a target step or a PDF to make.
bool isCustomActionShown(const Metric &action);

QString validateLabel(const TranslationService *translations,
                      const std::optional<ProcessDetail> &record);
QString forwardLabel(const TranslationService *translations, const ValueMap &optionConfig);
QString customActionLabel(const TranslationService *translations, const Metric &action);

// The user may run the action on the step: never once the step is validated. `allRules` takes
// the rules of every step, as the forward and custom actions do; the validate action reads the
// shown step's.
bool footerActionPermission(const ProcessFormulaState &state,
                            const std::optional<Authentication> &authentication,
                            const std::optional<ProcessDetail> &record, qint64 actionType,
                            bool allRules, std::optional<qint64> actionId = std::nullopt);

// The shown step's copy in the process's steps, which carries the signature settings.
std::optional<ProcessStep> currentProcessStep(const ProcessFormulaState &state);

// The signature a step action asks for before it runs.
struct ActionSignature
{
    bool required = false;
    qint64 stepPropertyId = -1;
    bool camera = false;
    bool commitmentEnabled = false;
    QString commitmentText;

    friend bool operator==(const ActionSignature &, const ActionSignature &) = default;
};
// The forward (2) and custom (-1) actions: the step's first button property of that type.
ActionSignature buttonSignature(const std::optional<ProcessStep> &step, qint64 buttonType);
// The validate action: the step's own signature settings.
ActionSignature validateSignature(const std::optional<ProcessStep> &step);

// ---- the step's required routines ----

struct RoutineCheck
{
    bool complete = true;
    // The keys of the routine elements examined: their own validators are left out.
    QStringList routineFields;

    friend bool operator==(const RoutineCheck &, const RoutineCheck &) = default;
};
// `models`: each routine element's model columns by element id as text.
RoutineCheck checkRequiredRoutines(const QList<Metric> &stepElements, const MetricsById &grouped,
                                   const ValueMap &rawData,
                                   const QMap<QString, QList<GammeModeleMetrique>> &models);

// The shown step's elements (those under its order), empty without a step.
QList<Metric> currentStepElements(const ProcessFormulaState &state);

} // namespace tarvik
