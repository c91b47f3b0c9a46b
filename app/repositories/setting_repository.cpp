/*
 * Fetches the settings of one software, named in the query string, and reads the single answer
 * object into a Setting; nothing is kept between calls.
 */
#include "repositories/setting_repository.h"

#include "config/api_client.h"
#include "repositories/answer_shapes.h"

namespace tarvik {

QCoro::Task<Setting> SettingRepository::getSettings(qint64 softwareId)
{
    QCoro::Task<ApiResponse> call
            = m_api.get(QStringLiteral("/api/entreprise_setting/get_all?softwareId=")
                        + QString::number(softwareId));
    const ApiResponse response = co_await call;
    co_return Setting::fromJson(answer::object(response.data));
}

} // namespace tarvik
