#pragma once

// The qualification catalogue: domains, qualifications, the models chosen for a person and the
// models an evaluation can be taken on.

#include "models/personnel/habilitation.h"

#include <QCoro/QCoroTask>

#include <QList>

namespace tarvik {

class ApiClient;

class HabilitationRepository
{
public:
    explicit HabilitationRepository(ApiClient &api) : m_api(api) { }
    // Both read the answer only at status 200; another success status gives an empty list.
    QCoro::Task<QList<HabilitationDomain>> getHabilitationDomain();
    QCoro::Task<QList<Habilitation>> getHabilitationList();
    // The qualification model ids chosen for the person.
    QCoro::Task<QList<qint64>> getHabilitationSelect(qint64 userId);
    QCoro::Task<QList<HabilitationModel>> getHabilitationInfoList();

private:
    ApiClient &m_api;
};

} // namespace tarvik
