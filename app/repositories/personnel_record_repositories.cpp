/*
 * Loads personnel records by awaiting one GET per call and mapping the body to typed lists. Three
 * of the lists go through a shared coroutine that checks the shape first, while qualifications and
 * questionnaire results are read straight away.
 */
#include "repositories/personnel_record_repositories.h"

#include "repositories/answer_picks.h"

namespace tarvik {

namespace {

// Takes the path by value because its callers aren't coroutines: they return the task at once, and
// the path must live on in the coroutine's frame. The client is held by reference and must outlive
// the task.
template<class T>
QCoro::Task<QList<T>> checkedListAt(ApiClient &api, QString path)
{
    const Value body = co_await call::get(api, std::move(path));
    // Called for its check alone, ahead of readList, so a wrong shape fails here.
    answer::checkedList(body);
    co_return answer::readList<T>(body, &T::fromJson);
}

} // namespace

QCoro::Task<QList<Formations>> FormationsRepository::getFormationsByUserId(qint64 userId)
{
    return checkedListAt<Formations>(m_api,
                                     call::withId("/api/getPersonnelFormationWithFile/", userId));
}

QCoro::Task<QList<VisiteMedicale>>
VisiteMedicaleRepository::getVisiteMedicaleByUserId(qint64 userId)
{
    return checkedListAt<VisiteMedicale>(m_api,
                                         call::withId("/api/getPersonnelVisiteWithFile/", userId));
}

QCoro::Task<QList<MedicalExamination>> MedicalExaminationRepository::getMedicalExamination()
{
    return checkedListAt<MedicalExamination>(m_api, QStringLiteral("/api/medical_examination"));
}

QCoro::Task<QList<HabilitationPersonal>>
HabilitationPersonalRepository::getHabilitationByUserId(qint64 userId)
{
    const Value body = co_await call::get(
            m_api, call::withId("/api/getPersonnelHabilitationWithFile/", userId));
    co_return answer::readList<HabilitationPersonal>(body, &HabilitationPersonal::fromJson);
}

QCoro::Task<QList<QcmPersonal>> QcmPersonalRepository::getQcmByUserId(qint64 userId)
{
    const Value body = co_await call::get(
            m_api, call::withId("/api/qcm_personnel/get_by_personnel_id/", userId));
    co_return answer::readList<QcmPersonal>(body, &QcmPersonal::fromJson);
}

} // namespace tarvik
