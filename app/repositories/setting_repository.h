#pragma once

// The company settings of one software.

#include "models/settings/setting.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class SettingRepository
{
public:
    QCoro::Task<Setting> getSettings(qint64 softwareId);
};

} // namespace tarvik
