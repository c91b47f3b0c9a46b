/*
 * Lists, creates, updates and imports the equipments of an activity through the server's HTTP API.
 * Reading and creating convert the answer's data, while updating and importing share a helper that
 * looks at the status alone.
 */
#include "repositories/activity_equipment_repository.h"

#include "config/api_client.h"
#include "repositories/answer_shapes.h"

namespace tarvik {

namespace {

// Any status other than 200 fails, 201 and 204 included. The body of the answer is not read.
QCoro::Task<void> putRequiringOk(ApiClient &api, QString path, ValueMap fields)
{
    QCoro::Task<ApiResponse> call = api.put(path, Value(std::move(fields)));
    const ApiResponse response = co_await call;
    if (response.status != 200)
        throw BareFailure();
}

} // namespace

QCoro::Task<QList<ActivityEquipment>>
ActivityEquipmentRepository::getActivityEquipment(qint64 activityId)
{
    // ActivityCaptureRepository::getActivityCapture requests the same path and reads the whole
    // answer as one capture, so a change of address concerns both.
    QCoro::Task<ApiResponse> call = m_api.get(QStringLiteral("/api/activite_equipement/get/")
                                              + QString::number(activityId));
    const ApiResponse response = co_await call;
    if (!response.data.isMap())
        throw AnswerShapeError(answer::kNotAMap);
    QList<ActivityEquipment> out;
    const Value &items = response.data["activiteEquipements"];
    // A missing "activiteEquipements", or one that is no list, gives an empty result, unlike an
    // answer that is no map, which throws.
    if (!items.isList())
        co_return out;
    for (const Value &item : items.toList()) {
        if (item.isMap())
            out.append(ActivityEquipment::fromJson(item.toMap()));
    }
    co_return out;
}

QCoro::Task<Equipment> ActivityEquipmentRepository::createActivityEquipment(ValueMap fields)
{
    QCoro::Task<ApiResponse> call = m_api.post(QStringLiteral("/api/activite_equipement/create"),
                                               Value(std::move(fields)));
    const ApiResponse response = co_await call;
    if (response.data.isNull())
        throw BareFailure();
    // Every other field keeps the default of a fresh equipment: empty name, level 0, nothing
    // expanded, validated or completed, no actions.
    Equipment equipment;
    // The server's key is spelled "equipementId", unlike the "equipmentId" that linkProcess reads
    // from its fields.
    equipment.id = json::required<qint64>(answer::object(response.data), "equipementId");
    co_return equipment;
}

QCoro::Task<void> ActivityEquipmentRepository::updateActivityEquipment(ValueMap fields)
{
    // Hands on the helper's task without awaiting it; the path and fields live in the helper's own
    // parameters.
    return putRequiringOk(m_api, QStringLiteral("/api/activite_equipement/update"),
                          std::move(fields));
}

QCoro::Task<void> ActivityEquipmentRepository::importActivityElement(ValueMap fields)
{
    return putRequiringOk(m_api, QStringLiteral("/api/activite_equipement/import"),
                          std::move(fields));
}

} // namespace tarvik
