#pragma once

// A person's records (trainings, medical visits, qualifications, questionnaire results) and the
// company's list of medical examinations, each with its own repository.

#include "models/personnel/evaluation.h"
#include "models/personnel/formation.h"
#include "models/personnel/habilitation.h"

#include <QCoro/QCoroTask>

#include <QList>

namespace tarvik {

class ApiClient;

// The three lists below fail with "Invalid response format" when the answer is no list.

class FormationsRepository
{
public:
    explicit FormationsRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<QList<Formations>> getFormationsByUserId(qint64 userId);

private:
    ApiClient &m_api;
};

class VisiteMedicaleRepository
{
public:
    explicit VisiteMedicaleRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<QList<VisiteMedicale>> getVisiteMedicaleByUserId(qint64 userId);

private:
    ApiClient &m_api;
};

class MedicalExaminationRepository
{
public:
    explicit MedicalExaminationRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<QList<MedicalExamination>> getMedicalExamination();

private:
    ApiClient &m_api;
};

class HabilitationPersonalRepository
{
public:
    explicit HabilitationPersonalRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<QList<HabilitationPersonal>> getHabilitationByUserId(qint64 userId);

private:
    ApiClient &m_api;
};

class QcmPersonalRepository
{
public:
    explicit QcmPersonalRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<QList<QcmPersonal>> getQcmByUserId(qint64 userId);

private:
    ApiClient &m_api;
};

} // namespace tarvik
