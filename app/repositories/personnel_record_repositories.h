#pragma once

// A person's records (trainings, medical visits, qualifications, questionnaire results) and the
// company's list of medical examinations, each with its own repository.

#include "models/personnel/evaluation.h"
#include "models/personnel/formation.h"
#include "models/personnel/habilitation.h"

#include <QCoro/QCoroTask>

#include <QList>

namespace tarvik {

// The three lists below fail with "Invalid response format" when the answer is no list.

class FormationsRepository
{
public:
    QCoro::Task<QList<Formations>> getFormationsByUserId(qint64 userId);
};

class VisiteMedicaleRepository
{
public:
    QCoro::Task<QList<VisiteMedicale>> getVisiteMedicaleByUserId(qint64 userId);
};

class MedicalExaminationRepository
{
public:
    QCoro::Task<QList<MedicalExamination>> getMedicalExamination();
};

class HabilitationPersonalRepository
{
public:
    QCoro::Task<QList<HabilitationPersonal>> getHabilitationByUserId(qint64 userId);
};

class QcmPersonalRepository
{
public:
    QCoro::Task<QList<QcmPersonal>> getQcmByUserId(qint64 userId);
};

} // namespace tarvik
