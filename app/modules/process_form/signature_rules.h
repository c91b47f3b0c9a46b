#pragma once

// When a step action asks for a signature, whether a stored signature belongs to the tab shown,
// and the signing of a step action: the pad dialog, then the engine registers the signature
// (online or queued) and performs the action.

#include "blocs/authentication/authentication_bloc.h"
#include "components/signature/signature_dialog.h"
#include "components/signature/signature_pad.h"
#include "core/value.h"
#include "models/organisation/provider_service.h"
#include "models/process/metric.h"
#include "models/process/process_parts.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tarvik {

class Notify;
class ProcessFormulaBloc;
class StepForm;
struct ProcessFormServices;

// What signing a step action needs of the screen.
struct SignatureContext
{
    ProcessFormulaBloc &engine;
    const StateHolder<AuthenticationState> &authentication;
    // The dialog lies over this widget's window; none: no dialog opens.
    QWidget *parent = nullptr;
    // Tells the user why a drawn signature goes nowhere.
    Notify &notify;
    PhotoSource takePhoto = {};

    SignatureDialogContext dialog() const { return {parent, takePhoto}; }
};

// The signing context of a view of the process form.
SignatureContext signatureContextOf(const ProcessFormServices &services, QWidget *parent);

// Whether a step action's signature settings ({"commitment_enabled", "signature_type"}) ask
// for a signature.
bool isSignatureCheck(const std::optional<ValueMap> &settings);

// Whether the signature was made in the tab shown; every signature belongs when no tab shows.
bool isSignatureInProcessForm(const SignatureModel &signature,
                              const std::optional<ProviderService> &tab);

// Opens the pad dialog for a step action ("valid", "foward" or "custom"); its signature goes to
// addSignatureValid, then the step's signature fields are cleared in `formState`. A dialog
// closed without validation does nothing. `metric` is a custom button's element; `formState`
// belongs to `context.parent` and is left alone once that is gone. `onSigned` runs when the
// signature is about to go to the engine.
void openSignature(const QString &action, const SignatureContext &context,
                   SignaturePadController &controller, StepForm *formState, qint64 stepPropertyId,
                   bool signatureCamera, bool commitmentEnabled, qint64 processId,
                   const QString &commitmentText, qint64 stepId, qint64 stepOrder,
                   const QMap<qint64, QList<Metric>> &stepMetrics,
                   const std::optional<Metric> &metric = std::nullopt,
                   const std::function<void()> &onSigned = {});

// Hands the signature and the action to the engine, stamped with the signed-in company and the
// local time. Without a sign-in record nothing is sent and the user is told.
void addSignatureValid(const QString &action, const SignatureContext &context, StepForm *formState,
                       qint64 stepPropertyId, const std::optional<Metric> &metric,
                       const std::optional<QString> &photo, qint64 processId,
                       const QString &signature, qint64 stepId);

} // namespace tarvik
