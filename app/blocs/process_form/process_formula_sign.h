#pragma once

// Validating and signing: step validation, the signing of a step (offline too), element and
// step signatures and their removal.

#include "blocs/process_form/process_formula_context.h"
#include "blocs/process_form/process_formula_events.h"

#include <optional>

namespace tarvik {

class ApiError;
class ProcessFormDocuments;
class ProcessFormSaves;

class ProcessFormSignatures final : public ProcessFormArea
{
public:
    // `documents` and `saves` must live as long as this.
    ProcessFormSignatures(ProcessFormContext &form, ProcessFormDocuments &documents,
                          ProcessFormSaves &saves);

private:
    QCoro::Task<void> onProcessValidate(const ProcessValidateEvent &event);
    QCoro::Task<void> onValidatorProcess(const ProcessValidatorEvent &event);
    QCoro::Task<void> onSignProcess(const ProcessSignEvent &event);
    QCoro::Task<void> onAddSignature(const ProcessAddSignature &event);
    QCoro::Task<void> onAddCurrentSignatureMetricId(const ProcessAddSignatureMetricIdEvent &event);
    QCoro::Task<void> onSignatureValidateStep(const ProcessSignatureValidateStepEvent &event);
    QCoro::Task<void> onRemoveSignatures(const ProcessSignaturesRemoveEvent &event);
    static ValueMap signatureDataJson(const ProcessAddSignature &event);
    // The open process's signature map with `signature` in the element's list, in place of the
    // same signer's on the same tab.
    SignatureGroups updateSignatureProcess(qint64 elementId, qint64 signerId,
                                           const std::optional<QString> &tabId,
                                           const SignatureModel &signature) const;
    // The step signed without network: queued for the replay and marked valid on the device;
    // published while the form shows the process. Error when the queue could not be written.
    QCoro::Task<void> signLocalProcess(ValueMap sentBody, ProcessFormulaState sent);
    // The step signed on the server, the save after it not accepted (`error`): the save is
    // queued, the step shown signed on the device (refused when the server refused the save).
    QCoro::Task<void> keepSignedSave(ValueMap body, ProcessFormulaState sent,
                                     std::optional<Asset> document, ApiError error);

    ProcessFormDocuments &m_documents;
    ProcessFormSaves &m_saves;
};

} // namespace tarvik
