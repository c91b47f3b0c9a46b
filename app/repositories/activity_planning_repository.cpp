/*
 * Fetches the activities planned for one software id and turns a failure into a logged warning and
 * an empty list.
 */
#include "repositories/activity_planning_repository.h"

#include "config/api_client.h"
#include "core/log.h"
#include "repositories/answer_shapes.h"

#include <QDebug>

namespace tarvik {

QCoro::Task<QList<Activity>> ActivityPlanningRepository::getActivityPlannings(qint64 softwareId)
{
    try {
        QCoro::Task<ApiResponse> call = m_api.get(
                QStringLiteral("/api/v3/activite/gets?softwareId=") + QString::number(softwareId));
        const ApiResponse response = co_await call;
        // Read inside the try, so one element that is not an object empties the whole result, and
        // the caller sees the same as for an empty planning.
        co_return answer::readList<Activity>(response.data, &Activity::fromJson);
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Planning activities unavailable:" << e.what();
    }
    co_return QList<Activity>();
}

} // namespace tarvik
