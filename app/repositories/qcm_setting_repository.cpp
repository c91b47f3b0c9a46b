/*
 * Sends two GET requests: one lists the questionnaire settings, the other gives the setting ids
 * chosen for one user. The two answers are not merged here, so a caller that shows the choice has
 * to match them by id.
 */
#include "repositories/qcm_setting_repository.h"

#include "core/json_reader.h"
#include "repositories/answer_picks.h"

namespace tarvik {

namespace {

// The last field stays false because the choice comes from the separate call. An entry without an
// id or a name is an error, not a blank setting.
QcmSetting readSetting(const ValueMap &json)
{
    return QcmSetting{json::required<qint64>(json, "id"), json::required<QString>(json, "name"),
                      false};
}

} // namespace

QCoro::Task<QList<QcmSetting>> QcmSettingRepository::getQcmSetting()
{
    const Value body = co_await call::get(m_api, QStringLiteral("/api/qcm_setting/get_all"));
    co_return answer::readList<QcmSetting>(body, &readSetting);
}

QCoro::Task<QList<qint64>> QcmSettingRepository::getQcmSettingChecked(qint64 userId)
{
    const Value body = co_await call::get(
            m_api, call::withId("/api/qcm_setting_utilisateur_setting/", userId));
    co_return answer::integersUnder(body, "qcm_setting_id");
}

} // namespace tarvik
