/*
 * Reads all settings as one map and writes them back one key at a time; neither method catches
 * anything, so an exception from a request reaches the awaiting caller.
 */
#include "repositories/user_setting_repository.h"

#include "repositories/answer_picks.h"

namespace tarvik {

QCoro::Task<ValueMap> UserSettingRepository::getAllSettings()
{
    const Value body = co_await call::get(m_api, QStringLiteral("/api/utilisateur/settings"));
    co_return answer::object(body);
}

QCoro::Task<void> UserSettingRepository::updateSetting(QString key, Value value)
{
    ValueMap request{{"key", std::move(key)}, {"value", std::move(value)}};
    co_await call::post(m_api, QStringLiteral("/api/utilisateur/save_setting"), std::move(request));
}

} // namespace tarvik
