#pragma once

// The company settings of one software.

#include "models/settings/setting.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class ApiClient;

class SettingRepository
{
public:
    explicit SettingRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<Setting> getSettings(qint64 softwareId);

private:
    ApiClient &m_api;
};

} // namespace tarvik
