/*
 * Reads the qualification catalogue and one person's chosen models. The domain and qualification
 * lists go through bodyAt200, which separates status 200 from other successes; the other two
 * methods take the body from call::get without looking at the status themselves. The results are
 * typed lists or plain ids.
 */
#include "repositories/habilitation_repository.h"

#include "core/json_reader.h"
#include "repositories/answer_picks.h"

namespace tarvik {

namespace {

HabilitationDomain readDomain(const ValueMap &json)
{
    // Both keys are mandatory: an entry without one fails instead of giving a half-filled domain.
    return HabilitationDomain{json::required<qint64>(json, "id"),
                              json::required<QString>(json, "libelle")};
}

// The body at status 200, none for any other success status.
QCoro::Task<std::optional<Value>> bodyAt200(ApiClient &api, QString path)
{
    QCoro::Task<ApiResponse> request = api.get(std::move(path));
    const ApiResponse response = co_await request;
    // None stands for the status alone. A 200 without a body still gives a filled optional,
    // holding a null value that the caller passes to readList.
    if (response.status != 200)
        co_return std::nullopt;
    co_return response.data;
}

} // namespace

QCoro::Task<QList<HabilitationDomain>> HabilitationRepository::getHabilitationDomain()
{
    const std::optional<Value> body
            = co_await bodyAt200(m_api, QStringLiteral("/api/get_habilitation_domain"));
    if (!body)
        co_return QList<HabilitationDomain>();
    co_return answer::readList<HabilitationDomain>(*body, &readDomain);
}

QCoro::Task<QList<Habilitation>> HabilitationRepository::getHabilitationList()
{
    const std::optional<Value> body
            = co_await bodyAt200(m_api, QStringLiteral("/api/habilitation/get_habilitations"));
    if (!body)
        co_return QList<Habilitation>();
    co_return answer::readList<Habilitation>(*body, &Habilitation::fromJson);
}

QCoro::Task<QList<qint64>> HabilitationRepository::getHabilitationSelect(qint64 userId)
{
    const Value body = co_await call::get(
            m_api, call::withId("/api/habilitation_utilisateur_setting/", userId));
    // Only the model ids are kept from the person's settings.
    co_return answer::integersUnder(body, "habilitation_modele_id");
}

QCoro::Task<QList<HabilitationModel>> HabilitationRepository::getHabilitationInfoList()
{
    const Value body = co_await call::get(m_api, QStringLiteral("/api/get_habilitation_info"));
    // The list is not the body itself but sits under this key, so it is unwrapped before reading.
    co_return answer::readList<HabilitationModel>(
            answer::wrapped(body, QStringLiteral("habilitationModeles")),
            &HabilitationModel::fromJson);
}

} // namespace tarvik
