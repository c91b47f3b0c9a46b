#pragma once

// The signed-in user's own settings (saved filters and the like), kept on the server.

#include "core/value.h"

#include <QCoro/QCoroTask>

#include <QString>

namespace tarvik {

class ApiClient;

class UserSettingRepository
{
public:
    explicit UserSettingRepository(ApiClient &api) : m_api(api) { }
    // Setting key to value.
    QCoro::Task<ValueMap> getAllSettings();
    QCoro::Task<void> updateSetting(QString key, Value value);

private:
    ApiClient &m_api;
};

} // namespace tarvik
