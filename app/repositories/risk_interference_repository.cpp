/*
 * Reads risk lines from four sources and sends their additions, changes and deletions to the
 * server. The sources differ in shape, so each read uses its own factory, but all of them end as
 * RiskInterference values that can be handled alike. The candidate reads drop items without an id,
 * while the lines of a process are read without that check. Nothing is cached, so after a change
 * the caller works from the returned lines or reads again.
 */
#include "repositories/risk_interference_repository.h"

#include "config/api_client.h"
#include "repositories/answer_shapes.h"

#include <utility>

namespace tarvik {

namespace {

// Common to both process reads: they append the process id and differ in their query and in how
// they read the items.
const QString kProcessRisksPath = QStringLiteral("/api/risque_processes/get/");

ValueList idValues(const QList<qint64> &ids)
{
    ValueList out;
    out.reserve(ids.size());
    for (qint64 id : ids)
        out.append(id);
    return out;
}

// Filters a flat list before reading it: an item whose id is missing or null never reaches
// `reader`. The others keep their order, so ids 5, null, 8 give the lines of 5 and 8.
template<class Reader>
QList<RiskInterference> readWithIds(const Value &body, Reader reader)
{
    QList<RiskInterference> out;
    for (const Value &item : answer::list(body)) {
        const ValueMap &risk = answer::object(item);
        if (!risk.value("id").isNull())
            out.append(reader(risk));
    }
    return out;
}

// `mapRiskFlat`: the node, when it has an id, then each of its object children, depth first.
void appendFlat(const QString &language, QList<RiskInterference> &out, const ValueMap &node)
{
    // A nested node without an id adds no line, yet the walk goes on into its children. For node 1
    // with children 2 and 4, where 2 has child 3, the output is 1, 2, 3, 4.
    if (!node.value("id").isNull())
        out.append(RiskInterference::fromRiskModeleJson(node, language));
    const Value &children = node.value("children");
    // Ends the recursion at a leaf, whether "children" is missing, null or something other than a
    // list.
    if (!children.isList())
        return;
    for (const Value &child : children.toList()) {
        if (child.isMap())
            appendFlat(language, out, child.toMap());
    }
}

} // namespace

QCoro::Task<QList<RiskInterference>>
RiskInterferenceRepository::getProcessRiskInterferences(qint64 processId, qint64 controlId,
                                                        std::optional<qint64> tabId)
{
    ValueMap query;
    query.insert("controlId", controlId);
    // Without a tab the key is left out of the query altogether; it is not sent as null or zero.
    if (tabId)
        query.insert("tabId", *tabId);
    query.insert("riskInterference", true);
    QCoro::Task<ApiResponse> call
            = m_api.get(kProcessRisksPath + QString::number(processId), std::move(query));
    const ApiResponse response = co_await call;
    QList<RiskInterference> out;
    for (const Value &item : answer::list(response.data)) {
        // Copied because the answer is const and the item is changed before it is read. The insert
        // must come before fromJson: for process 7, an item that says 3 or says nothing still
        // reads as 7.
        ValueMap risk = answer::object(item);
        risk.insert("processId", processId);
        out.append(RiskInterference::fromJson(risk));
    }
    co_return out;
}

QCoro::Task<QList<RiskInterference>>
RiskInterferenceRepository::getRiskPrestataire(qint64 processId, QList<qint64> controlIds,
                                               qint64 controlId, QList<qint64> tabIds)
{
    ValueMap query;
    query.insert("controlId", controlId);
    query.insert("controlIds[]", idValues(controlIds));
    query.insert("tabIds[]", idValues(tabIds));
    query.insert("riskInterference", true);
    QCoro::Task<ApiResponse> call
            = m_api.get(kProcessRisksPath + QString::number(processId), std::move(query));
    const ApiResponse response = co_await call;
    co_return readWithIds(response.data, &RiskInterference::fromPrestataireRiskJson);
}

QCoro::Task<QList<RiskInterference>> RiskInterferenceRepository::getRiskModeles(QString language)
{
    QCoro::Task<ApiResponse> call = m_api.get(QStringLiteral("/api/fetchRisqueModeles"));
    const ApiResponse response = co_await call;
    QList<RiskInterference> out;
    for (const Value &item : answer::list(response.data)) {
        const ValueMap &node = answer::object(item);
        // Not a repeat of the check in appendFlat: here a root without an id is left out with
        // everything below it, while there only the node's own line is missing. Without this line
        // such subtrees would enter the list.
        if (!node.value("id").isNull())
            appendFlat(language, out, node);
    }
    co_return out;
}

QCoro::Task<QList<RiskInterference>> RiskInterferenceRepository::getRiskEquipments()
{
    QCoro::Task<ApiResponse> call = m_api.get(
            QStringLiteral("/api/equipment/setting/get-all-propriete-by-client/Risques"));
    const ApiResponse response = co_await call;
    co_return readWithIds(response.data, &RiskInterference::fromEquipmentRiskJson);
}

QCoro::Task<QList<RiskInterference>> RiskInterferenceRepository::addRisk(ValueMap body)
{
    QCoro::Task<ApiResponse> call
            = m_api.post(QStringLiteral("/api/v2/process/add_risk"), Value(std::move(body)));
    const ApiResponse response = co_await call;
    co_return answer::readList<RiskInterference>(response.data, &RiskInterference::fromJson);
}

QCoro::Task<std::optional<RiskInterference>>
RiskInterferenceRepository::updateRiskInterference(ValueMap body)
{
    QCoro::Task<ApiResponse> call
            = m_api.post(QStringLiteral("/api/process/update_risk"), Value(std::move(body)));
    const ApiResponse response = co_await call;
    // A null answer means there is no line to give back and is not an error. Anything else is read
    // as an object.
    if (response.data.isNull())
        co_return std::nullopt;
    co_return RiskInterference::fromJson(answer::object(response.data));
}

QCoro::Task<void> RiskInterferenceRepository::deleteRiskInterference(qint64 riskId)
{
    // Taken as bytes so that no answer body, whatever it holds, can fail a done deletion.
    RequestOptions options;
    options.responseType = ResponseType::Bytes;
    QCoro::Task<ApiResponse> call
            = m_api.del(QStringLiteral("/api/risque_processes/") + QString::number(riskId), {},
                        std::move(options));
    // Neither the status nor the body is looked at, so a failed deletion shows only as an
    // exception out of this await.
    co_await call;
}

} // namespace tarvik
