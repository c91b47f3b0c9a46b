#pragma once

// Box classes of staff records: profiles, qualifications, evaluations, trainings and medical
// follow-up. The per-person boxes hold one list under each person id.

#include "models/people/profil.h"
#include "models/personnel/evaluation.h"
#include "models/personnel/formation.h"
#include "models/personnel/habilitation.h"
#include "storages/abstract_box.h"

namespace tarvik {

class ProfilBox final : public AbstractBox<ProfilBox, Profil>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "profil";
    using AbstractBox::addAll;
    using AbstractBox::getAll;
    using AbstractBox::remove;
};

class HabilitationBox final : public AbstractBox<HabilitationBox, Habilitation>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "habilitation";
    using AbstractBox::addAll;
    using AbstractBox::allDataList;
};

class HabilitationDomainBox final : public AbstractBox<HabilitationDomainBox, HabilitationDomain>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "habilitationDomain";
    using AbstractBox::addAll;
    using AbstractBox::allDataList;
};

class FormationsBox final : public RecordListBox<FormationsBox, Formations>
{
public:
    using RecordListBox::RecordListBox;
    static constexpr const char *kBoxName = "formations";
};

class HabilitationPersonalBox final
    : public RecordListBox<HabilitationPersonalBox, HabilitationPersonal>
{
public:
    using RecordListBox::RecordListBox;
    static constexpr const char *kBoxName = "habilitationPersonal";
};

class PersonnelEvaluationBox final
    : public RecordListBox<PersonnelEvaluationBox, PersonnelEvaluation>
{
public:
    using RecordListBox::RecordListBox;
    static constexpr const char *kBoxName = "personnelEvaluation";
    // Its callers go on whatever happens: a failure is reported, not raised.
    void put(MapKey personId, QList<PersonnelEvaluation> list)
    {
        putOrReport(std::move(personId), std::move(list));
    }
};

class QcmPersonalBox final : public RecordListBox<QcmPersonalBox, QcmPersonal>
{
public:
    using RecordListBox::RecordListBox;
    static constexpr const char *kBoxName = "qcmPersonal";
};

class VisiteMedicaleBox final : public RecordListBox<VisiteMedicaleBox, VisiteMedicale>
{
public:
    using RecordListBox::RecordListBox;
    static constexpr const char *kBoxName = "visiteMedicale";
};

// The user's own medical examinations, one list under a fixed key.
class MedicalExaminationBox final
    : public SingleRecordBox<MedicalExaminationBox, QList<MedicalExamination>>
{
public:
    using SingleRecordBox::SingleRecordBox;
    static constexpr const char *kBoxName = "medicalExamination";
    static constexpr const char *kRecordKey = "medicalExamination";
    using SingleRecordBox::get;
    void add(QList<MedicalExamination> list) { SingleRecordBox::put(std::move(list)); }
    // There is only the one list: whatever is given, it goes.
    void remove(const Value & = Value()) { AbstractBox::remove(recordKey()); }
};

} // namespace tarvik
