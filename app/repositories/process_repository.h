#pragma once

// The server side of processes: lists, loading with model data and equipment, the writes of the
// process form (create, update, sign, validate, forward, return, sync), and the signatures, risks,
// step logs, files, documents, parents and mails that belong to a process.

#include "config/api_client.h"
#include "core/value.h"
#include "models/document/document.h"
#include "models/process/process.h"
#include "models/process/process_parts.h"
#include "models/risk/risk.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

class ApiClient;

// What the process list asks for. Only `offset` is always sent.
struct ProcessListQuery
{
    std::optional<ValueList> filterQueries;
    std::optional<ValueMap> filter;
    std::optional<qint64> limit;
    qint64 offset = 0;
    std::optional<qint64> pageId;
    std::optional<QString> search;
    std::optional<qint64> workflowId;
    // When given, items of other workflow models are dropped.
    std::optional<QList<qint64>> workflowIds;
};

class ProcessRepository
{
public:
    explicit ProcessRepository(ApiClient &api) : m_api(api) { }
    // What it sends through, for the work that builds its own repositories of the same server.
    ApiClient &client() const { return m_api; }
    // Listing and loading.
    QCoro::Task<QList<Process>> getProcesses(ProcessListQuery query);
    // Empty on any failure: a refresh while offline simply finds nothing.
    QCoro::Task<QList<Process>> refreshProcesses(qint64 boardId, QList<qint64> processIds);
    QCoro::Task<std::optional<Process>> getProcessById(qint64 processId);
    QCoro::Task<QList<Process>> getParentProcesses(ValueMap query);
    QCoro::Task<ValueList> getProcessStepLogs(qint64 processId, qint64 stepId);

    // Creating, saving and moving.
    QCoro::Task<std::optional<Process>> createProcess(ValueMap body);
    QCoro::Task<std::optional<Process>> createProcessV3(ValueMap record);
    QCoro::Task<std::optional<Process>> updateProcess(ValueMap body);
    QCoro::Task<QList<Process>> syncProcesses(ValueList bodies);
    QCoro::Task<std::optional<Process>> signProcess(ValueMap body);
    QCoro::Task<Value> validateProcess(ValueMap body);
    QCoro::Task<std::optional<Process>> forwardStepProcess(ValueMap body);
    QCoro::Task<std::optional<Process>> returnStepProcess(ValueMap body);
    QCoro::Task<std::optional<Process>> checkOptionValidation(ValueMap body);
    QCoro::Task<QList<Process>> assignProcesses(ValueMap body);
    QCoro::Task<Value> duplicateProcess(ValueMap body);

    // Signatures, risks, files, documents and mail.
    QCoro::Task<std::optional<SignatureModel>> registerSignature(ValueMap body);
    QCoro::Task<Value> removeSignatures(QList<qint64> signatureIds);
    QCoro::Task<QList<RiskProcess>> getProcessRisks(qint64 processId);
    QCoro::Task<RiskProcess> createProcessRisk(ValueMap body);
    QCoro::Task<Value> createProcessRiskDetails(ValueMap body);
    QCoro::Task<ValueList> bulkProcessRisks(ValueList risks);
    QCoro::Task<std::optional<ProcessFile>> uploadFileProcess(MultipartForm form);
    QCoro::Task<std::optional<qint64>> removeFileProcess(qint64 processFileId);
    QCoro::Task<QByteArray> getProcessFile(qint64 processFileId, qint64 elementId);
    QCoro::Task<Asset> generateProcessPdf(qint64 processId, qint64 stepOrder, qint64 type,
                                          std::optional<qint64> modelId = std::nullopt,
                                          std::optional<QString> tabId = std::nullopt,
                                          std::optional<qint64> signedUserId = std::nullopt);
    QCoro::Task<Asset> generateProcessPdfWithModel(qint64 processId, qint64 stepOrder,
                                                   qint64 modelId);
    QCoro::Task<ValueMap> sendMail(ValueMap body);

    // The short display name ("nomCourt") of a process answer, from its first top-level form
    // element. Never fails: a malformed process gives the empty text.
    static QString getFirstMetricData(const ValueMap &process);
    // A process answer that may carry the process under "process", with the model's extra data
    // and the equipment ("equipement") beside it, whose picture address `context` makes.
    static Process getProcess(const ValueMap &answer, const ReadContext &context);

private:
    ApiClient &m_api;
};

} // namespace tarvik
