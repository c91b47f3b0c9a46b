/*
 * Decides whether a step action needs a signature, and turns a drawing made in the pad dialog into
 * an engine event that also carries the action. openSignature builds the submit callback and gives
 * it to the dialog; on validation the callback announces the signing, passes the result to
 * addSignatureValid, then clears the step's signature fields. The session and the form values are
 * read at that moment, not when the dialog opens. The callback copies the context, but the context
 * holds references, so the engine, the session state and the notifier must outlive the dialog.
 */
#include "modules/process_form/signature_rules.h"

#include "blocs/process_form/process_formula_bloc.h"
#include "components/form/element_view.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "core/utils/date_utils.h"
#include "modules/process_form/process_form_view.h"
#include "services/process/form_utils.h"

#include <QPointer>

namespace tarvik {

SignatureContext signatureContextOf(const ProcessFormServices &services, QWidget *parent)
{
    return {services.engine, services.authentication, parent, services.notify.get(),
            services.takePhoto};
}

bool isSignatureCheck(const std::optional<ValueMap> &settings)
{
    if (!settings)
        return false;
    // Either setting is enough by itself: a true "commitment_enabled" asks for a signature even
    // with type 0, and type 1 or 2 asks for one even without a commitment.
    const Value &commitment = settings->value("commitment_enabled");
    if (commitment.isBool() && commitment.toBool())
        return true;
    const Value &type = settings->value("signature_type");
    // A missing or non-integer type becomes -1, which matches neither accepted kind.
    const qint64 kind = type.isInt() ? type.toInt() : -1;
    return kind == 1 || kind == 2;
}

bool isSignatureInProcessForm(const SignatureModel &signature,
                              const std::optional<ProviderService> &tab)
{
    if (!tab)
        return true;
    if (!signature.tab)
        return false;
    // Compared by text form; a null id is refused first, so it cannot match a tab by its text.
    const Value &id = signature.tab->value("id");
    return !id.isNull() && id.textForm() == tab->id;
}

void openSignature(const QString &action, const SignatureContext &context,
                   SignaturePadController &controller, StepForm *formState, qint64 stepPropertyId,
                   bool signatureCamera, bool commitmentEnabled, qint64 processId,
                   const QString &commitmentText, qint64 stepId, qint64 stepOrder,
                   const QMap<qint64, QList<Metric>> &stepMetrics,
                   const std::optional<Metric> &metric, const std::function<void()> &onSigned)
{
    // The form belongs to the view that opened the dialog: it is used only while that view lives.
    QPointer<QWidget> opener(context.parent);
    // Captured by value, so the callback does not depend on this call's arguments when the user
    // validates.
    auto onSubmit = [action, context, opener, formState, stepPropertyId, metric, processId, stepId,
                     stepOrder, stepMetrics, onSigned](const ValueMap &result) {
        StepForm *form = opener ? formState : nullptr;
        // Without a session nothing goes to the engine (the user is told), so nothing is awaited.
        if (onSigned && context.authentication.state().authentication)
            onSigned();
        const Value &photo = result.value("photo");
        addSignatureValid(action, context, form, stepPropertyId, metric,
                          photo.isText() ? std::optional<QString>(photo.toText()) : std::nullopt,
                          processId, result.value("signature").textForm(), stepId);
        // Must follow addSignatureValid, which reads the form's values: cleared earlier, the
        // fields would be missing from the event.
        resetBuilderField(stepOrder, stepMetrics, form);
    };
    signatureDialog(context.dialog(), controller, signatureCamera, commitmentEnabled,
                    std::move(onSubmit), commitmentText);
}

void addSignatureValid(const QString &action, const SignatureContext &context, StepForm *formState,
                       qint64 stepPropertyId, const std::optional<Metric> &metric,
                       const std::optional<QString> &photo, qint64 processId,
                       const QString &signature, qint64 stepId)
{
    const std::optional<Authentication> &auth = context.authentication.state().authentication;
    if (!auth) {
        // The drawing would be lost without a word.
        context.notify.showSnackBar(uiText(u"Signature non enregistrée : aucune session connectée"),
                                    NoticeKind::Error);
        return;
    }
    ProcessSignatureValidateStepEvent event;
    event.companyId = auth->idCompany;
    event.processId = processId;
    event.signature = signature;
    event.signedAt = getCurrentDateTime();
    event.stepId = stepId;
    event.stepPropertyId = stepPropertyId;
    event.action = action;
    // Without a form the event keeps its default values. Just the collected values are taken here;
    // the outcome of the validation does not hold back the signing.
    if (formState)
        event.values = formState->validate().values;
    event.photo = photo;
    event.actionElement = metric;
    context.engine.add(std::move(event));
}

} // namespace tarvik
