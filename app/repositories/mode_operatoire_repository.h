#pragma once

// Operating modes: all of them, or those of one contractor company.

#include "models/risk/mode_operatoire.h"

#include <QCoro/QCoroTask>

#include <QList>

namespace tarvik {

class ApiClient;

class ModeOperatoireRepository
{
public:
    explicit ModeOperatoireRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<QList<ModeOperatoire>> getModeOperatoires();
    QCoro::Task<QList<ModeOperatoire>> getModeOperatoiresByCompanyId(qint64 providerId);

private:
    ApiClient &m_api;
};

} // namespace tarvik
