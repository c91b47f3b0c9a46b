/*
 * Decides what the action bar of a process step offers, from the engine's state and the caller's
 * inputs, without touching a widget. footerPlan joins the step's record, its option action, the
 * validity flags and the process's first button elements into one plan; the label, permission and
 * signature functions then answer for a single action. The step's and the option's configurations
 * are read through configOf, so an unreadable one gives defaults instead of an exception.
 * checkRequiredRoutines stands apart from the plan and works on the step's elements and raw data.
 * Nothing is kept between calls.
 */
#include "modules/process/process_footer_rules.h"

#include "blocs/process_form/process_formula_rebuild.h"
#include "blocs/process_form/process_formula_selector.h"
#include "core/json.h"
#include "core/log.h"
#include "core/translation_service.h"
#include "core/utils/translation_utils.h"
#include "core/utils/utilities.h"
#include "models/routine/gamme_value.h"
#include "modules/process_form/signature_rules.h"
#include "services/process/process_permission.h"
#include "services/process/process_step_multiple_service.h"

namespace tarvik {

namespace {

// A configuration of an unexpected shape reads as empty: the footer then offers less, it does
// not fail.
ValueMap configOf(const Value &config)
{
    // getStepConfig may throw; catching here lets footerPlan and the label functions look keys up
    // without any error handling of their own.
    try {
        return getStepConfig(config);
    } catch (const std::exception &e) {
        qCInfo(lcUi) << "Step configuration not readable:" << e.what();
        return {};
    }
}

// A missing record and a record without its etape both read as an empty map.
ValueMap recordConfig(const std::optional<ProcessDetail> &record)
{
    return record && record->etape ? configOf(record->etape->config) : ValueMap();
}

// Only a boolean true counts. A setting stored as a number or as text reads as false and leaves
// its option off.
bool isTrue(const Value &v)
{
    return v.isBool() && v.toBool();
}

// Empty for a metric without config. An empty optional equals no number, so footerActionElements
// then puts the button in none of its slots.
std::optional<qint64> buttonType(const Metric &m)
{
    return m.config ? m.config->type : std::nullopt;
}

QString translated(const TranslationService *translations, const QString &text,
                   const Value &byLanguage)
{
    // The service passed in comes first, then the one currentTranslations() gives; with neither,
    // getName chooses the text for "fr".
    const TranslationService *service = translations ? translations : currentTranslations();
    if (!service)
        return getName(text, byLanguage, QStringLiteral("fr"));
    return getTxtTranslate(*service, text, byLanguage);
}

// The "textBtn" map under `languageKey`, when both levels are maps.
Value buttonTranslations(const ValueMap &config, const char *languageKey)
{
    const Value &language = config.value(languageKey);
    if (!language.isMap())
        return {};
    const Value &text = language.toMap().value("textBtn");
    return text.isMap() ? text : Value();
}

// Anything but a list or a map, null included, counts as 0, so absent routine data compares as
// nothing entered.
qsizetype countOf(const Value &v)
{
    if (v.isList())
        return v.toList().size();
    if (v.isMap())
        return v.toMap().size();
    return 0;
}

ElementsById byId(const MetricsById &metrics)
{
    ElementsById out;
    for (const Metric &m : metrics)
        out.insert(m.id, m);
    return out;
}

} // namespace

FooterActionElements footerActionElements(const std::optional<Process> &process)
{
    FooterActionElements out;
    if (!process)
        return out;
    for (const ProcessStep &step : process->processSteps) {
        if (!step.metrics)
            continue;
        for (const Metric &m : *step.metrics) {
            if (m.dataType != u"button")
                continue;
            const std::optional<qint64> type = buttonType(m);
            // A filled slot is not overwritten. Buttons of types 2, 1, 2 give forward from the
            // first and validate from the second; the third is dropped. The hidden flag is not
            // looked at here, footerPlan tests it on the chosen button.
            if (type == footer::kValidateType && !out.validate)
                out.validate = m;
            else if (type == footer::kForwardType && !out.forward)
                out.forward = m;
            else if (type == footer::kCustomType && !out.custom)
                out.custom = m;
        }
    }
    return out;
}

// False without a step, without a selected tab, or for a step that is not multi-tab, so an
// ordinary step is never blocked as tabDone.
bool checkMultipleStepCompelete(const ProcessFormulaState &state)
{
    if (!state.step || !ProcessStepMultipleService::isMultipleStep(&*state.step) || !state.tab)
        return false;
    return state.tab->isValid;
}

FooterPlan footerPlan(const ProcessFormulaState &state, const FooterInputs &inputs)
{
    FooterPlan plan;
    // Every entry of stepValidated counts, and one false is enough to block. An empty map leaves
    // this true.
    bool allValidated = true;
    for (bool v : state.stepValidated)
        allValidated = allValidated && v;
    for (const ProcessDetail &d : state.steps) {
        if (d.etape && d.etape->id == inputs.stepId) {
            plan.stepRecord = d;
            break;
        }
    }
    // Without a matching record this map is empty: offline validation is then off, and only the
    // option action can ask for the forward button.
    const ValueMap stepConfig = recordConfig(plan.stepRecord);
    const bool validateOffline = isTrue(stepConfig.value("isMobileValiderOffline"));
    const std::optional<Metric> option = selectOptionActionMetric(state, inputs.stepId);
    const ValueMap option_ = option && option->config && option->config->config
            ? configOf(Value(*option->config->config))
            : ValueMap();
    // The option action's setting wins over the step's, which is read only when the option leaves
    // it null.
    Value target = option_.value("optionEtapeOrder");
    if (target.isNull())
        target = stepConfig.value("optionEtapeOrder");
    // Same precedence, under two different keys. An optionGeneratePdf of false is not null, so it
    // holds even when the step's isGeneratePdf is true.
    Value pdf = option_.value("optionGeneratePdf");
    if (pdf.isNull())
        pdf = stepConfig.value("isGeneratePdf");
    const bool showForward = !target.isNull() || isTrue(pdf);
    plan.loading = isLoading(state);

    // Looks only at the flags filed under this step. With no validity in the state, or no flags
    // for the step, it stays true and does not block.
    bool stepValid = true;
    if (state.validity) {
        for (bool v : state.validity->value(inputs.stepId))
            stepValid = stepValid && v;
    }
    const bool usable
            = allValidated && stepValid && !checkMultipleStepCompelete(state) && inputs.mayValidate;
    // The flag and the reason below are worked out separately from the same conditions. Change
    // both together, or the button can be greyed with validateBlock still at none.
    plan.validateDisabled = !usable || (inputs.offline && !validateOffline);
    // The order sets which reason the user reads when several hold: an incomplete step that is
    // also offline reports incomplete, not offline.
    if (!inputs.mayValidate)
        plan.validateBlock = ValidateBlock::earlierSteps;
    else if (checkMultipleStepCompelete(state))
        plan.validateBlock = ValidateBlock::tabDone;
    else if (!allValidated || !stepValid)
        plan.validateBlock = ValidateBlock::incomplete;
    else if (inputs.offline && !validateOffline)
        plan.validateBlock = ValidateBlock::offline;

    const FooterActionElements elements = footerActionElements(state.process);
    plan.customActions = selectNewActionMetrics(state, inputs.stepId);
    // The step supplies the actions, and the process's first custom button lets them show. With
    // two actions and that button hidden, showCustom is false while customGap is true.
    plan.showCustom = !plan.customActions.isEmpty() && elements.custom
            && !elements.custom->hidden.value_or(false);
    plan.customGap = !plan.customActions.isEmpty();
    // The local showForward says only that the configuration gives the action something to do; the
    // plan's flag also needs a forward button that is not hidden.
    plan.showForward = showForward && elements.forward && !elements.forward->hidden.value_or(false);
    plan.forwardGap = showForward;
    plan.showValidate = elements.validate && !elements.validate->hidden.value_or(false);
    // Filled even when the button is hidden or has nothing to do.
    if (elements.forward)
        plan.forwardElementId = elements.forward->id;
    return plan;
}

// A desktop window gives a row even when it is taller than wide. A phone on its side stays a
// column, because it is not a tablet.
bool footerIsColumn(const WindowMetrics &metrics)
{
    return !Responsive::isDesktop(metrics)
            && (Responsive::isPortrait(metrics) || !Responsive::isTablet(metrics));
}

// Takes the step id from the state, where footerPlan takes it from its inputs.
ValueMap optionConfig(const ProcessFormulaState &state)
{
    const std::optional<Metric> option = selectOptionActionMetric(state, selectStepId(state));
    if (!option || !option->config || !option->config->config)
        return {};
    return configOf(Value(*option->config->config));
}

bool isCustomActionShown(const Metric &action)
{
    if (!action.config || !action.config->config)
        return false;
    const ValueMap &config = *action.config->config;
    // The target only has to be non-null, so a navigateStep of 0 counts; the PDF flag has to be a
    // boolean true.
    return !config.value("navigateStep").isNull() || isTrue(config.value("isGeneratePdf"));
}

QString validateLabel(const TranslationService *translations,
                      const std::optional<ProcessDetail> &record)
{
    const ValueMap config = recordConfig(record);
    const Value &own = config.value("valider_btn");
    const QString base = own.isText() ? own.toText() : uiText(u"Valider").toUpper();
    const Value &language = config.value("validerLanguage");
    Value byLanguage;
    if (!isFalsy(language))
        byLanguage = buttonTranslations(config, "validerLanguage");
    // Capitals are applied after the translation, so that a translated label gets them too.
    return translated(translations, base, byLanguage).toUpper();
}

QString forwardLabel(const TranslationService *translations, const ValueMap &optionConfig)
{
    const Value &label = optionConfig.value("label");
    const Value &text = optionConfig.value("optionTextButton");
    QString base;
    // An empty "label" is passed over: with label "" and optionTextButton "Suite" the base is
    // "Suite", shown as "SUITE" unless optionLanguage translates it.
    if (label.isText() && !label.toText().isEmpty())
        base = label.toText();
    else if (!text.isNull())
        base = text.textForm();
    else
        base = uiText(u"OPTION");
    return translated(translations, base, buttonTranslations(optionConfig, "optionLanguage"))
            .toUpper();
}

// The action's name is the base text, and its config only brings translations, so an action
// without config still gets a label.
QString customActionLabel(const TranslationService *translations, const Metric &action)
{
    const ValueMap config
            = action.config && action.config->config ? *action.config->config : ValueMap();
    return translated(translations, action.name, buttonTranslations(config, "language")).toUpper();
}

bool footerActionPermission(const ProcessFormulaState &state,
                            const std::optional<Authentication> &authentication,
                            const std::optional<ProcessDetail> &record, qint64 actionType,
                            bool allRules, std::optional<qint64> actionId)
{
    // Tested before any rule, so no authorisation can reopen a validated step.
    if (record && record->isValid.value_or(false))
        return false;
    if (!state.process)
        return false;
    // When the shown step has no rules to select, the list is empty rather than widened to the
    // whole process.
    const QList<ProcessAuthorization> rules = allRules
            ? state.process->processAuthorities
            : selectProcessAuthorities(state).value_or(QList<ProcessAuthorization>());
    return ProcessPermission::hasActionPermission(authentication ? &*authentication : nullptr,
                                                  rules, byId(state.groupMetrics), *state.process,
                                                  state.steps, state.rawData, actionType, actionId);
}

// Matches by id and gives nothing when the process no longer holds the step. The two signature
// functions then return their defaults, where no signature is required.
std::optional<ProcessStep> currentProcessStep(const ProcessFormulaState &state)
{
    if (!state.step)
        return std::nullopt;
    for (const ProcessStep &s : selectProcessSteps(state)) {
        if (s.id == state.step->id)
            return s;
    }
    return std::nullopt;
}

ActionSignature buttonSignature(const std::optional<ProcessStep> &step, qint64 buttonType)
{
    ActionSignature out;
    if (!step || !step->etapePropriete.isList())
        return out;
    for (const Value &entry : step->etapePropriete.toList()) {
        if (!entry.isMap())
            continue;
        const ValueMap &property = entry.toMap();
        const Value &type = property.value("type_button");
        // The type must be stored as an integer; a text "2" does not match. The first match ends
        // the search, so later properties of the same type are ignored.
        if (!type.isInt() || type.toInt() != buttonType)
            continue;
        const Value &id = property.value("etape_propriete_id");
        // -1 stands for no usable property id, the same value as the struct's default.
        out.stepPropertyId = id.isInt() ? id.toInt() : -1;
        const Value &kind = property.value("signature_type");
        out.camera = kind.isInt() && kind.toInt() == 2;
        out.commitmentEnabled = isTrue(property.value("commitment_enabled"));
        const Value &text = property.value("commitment_text");
        out.commitmentText = text.isText() ? text.toText() : QString();
        // The whole property goes to isSignatureCheck, whereas validateSignature below reads a
        // single key.
        out.required = isSignatureCheck(property);
        return out;
    }
    return out;
}

ActionSignature validateSignature(const std::optional<ProcessStep> &step)
{
    ActionSignature out;
    if (!step)
        return out;
    // Set before the configuration is tested, so a step without signature settings still hands
    // over its property id.
    out.stepPropertyId = step->etapeProprieteId.value_or(-1);
    if (!step->signatureConfig.isMap())
        return out;
    const ValueMap &config = step->signatureConfig.toMap();
    out.required = isTrue(config.value("isSignatureRequired"));
    out.camera = isTrue(config.value("signatureCamera"));
    out.commitmentEnabled = isTrue(config.value("commitmentEnabled"));
    const Value &text = config.value("commitmentText");
    out.commitmentText = text.isText() ? text.toText() : QString();
    return out;
}

QList<Metric> currentStepElements(const ProcessFormulaState &state)
{
    if (!state.step)
        return {};
    return selectStepMetrics(state).value(state.step->ordre);
}

// Walks the required routine elements in order and leaves at the first incomplete one.
// routineFields then ends with the key of that element and lacks those after it.
RoutineCheck checkRequiredRoutines(const QList<Metric> &stepElements, const MetricsById &grouped,
                                   const ValueMap &rawData,
                                   const QMap<QString, QList<GammeModeleMetrique>> &models)
{
    RoutineCheck out;
    for (const Metric &e : gamme::requiredRoutineElements(stepElements)) {
        out.routineFields.append(e.key.value_or(QString()));
        const std::optional<qint64> model = e.config ? e.config->gammeModeleId : std::nullopt;
        // Starts false, so a routine element without a model id is incomplete.
        bool complete = false;
        if (model) {
            const QString modelKey = QString::number(*model);
            const ValueMap entry = gamme::routineEntry(rawData, e.id, modelKey);
            const std::optional<QString> phase = gamme::elementPhase(e);
            // The elements sharing this model, in the order of `grouped`. The first of them serves
            // as the reference whose manoeuvres the others are compared with.
            QList<Metric> sameModel;
            for (const Metric &m : grouped) {
                if (m.dataType == QLatin1StringView(gamme::kRoutineElementType) && m.config
                    && m.config->gammeModeleId == model)
                    sameModel.append(m);
            }
            const ValueMap first = sameModel.isEmpty()
                    ? ValueMap()
                    : gamme::routineEntry(rawData, sameModel.first().id, modelKey);
            const QList<GammeModeleMetrique> columns = models.value(QString::number(e.id));
            const qsizetype pointed = countOf(entry.value("pointedManoeuvres"));
            // The phase is tested first, whatever the columns say: phase_4 needs an active routine
            // with a label as well as manoeuvres.
            if (phase == u"phase_4") {
                const Value &active = entry.value("gammeActive");
                const Value name = active.isMap() ? active.toMap().value("libelle") : Value();
                complete = !isFalsy(name) && !isFalsy(entry.value("manoeuvres"));
            } else if (!columns.isEmpty() && columns.first().isArticle && !sameModel.isEmpty()) {
                complete = countOf(first.value("manoeuvres")) > 0;
            } else if (pointed == 0 && phase != u"phase_2" && phase != u"phase_3") {
                // A missing phase also lands here, since an empty optional differs from both
                // texts. With nothing pointed, the element's own manoeuvres are enough.
                complete = countOf(entry.value("manoeuvres")) > 0;
            } else {
                // Each manoeuvre of the reference must be pointed: 5 manoeuvres and 5 pointed
                // pass, 5 and 4 do not. A phase_2 element with 3 manoeuvres and none pointed comes
                // here too and fails.
                complete = sameModel.isEmpty() || countOf(first.value("manoeuvres")) == pointed;
            }
        }
        if (!complete) {
            out.complete = false;
            return out;
        }
    }
    return out;
}

} // namespace tarvik
