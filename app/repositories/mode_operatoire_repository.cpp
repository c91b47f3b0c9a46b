/*
 * Lists operating modes, either all of them or those of one contractor. The two methods use
 * different endpoints but read the rows with the same parser, so a change to
 * ModeOperatoire::fromJson affects both.
 */
#include "repositories/mode_operatoire_repository.h"

#include "config/api_client.h"
#include "repositories/answer_shapes.h"

namespace tarvik {

QCoro::Task<QList<ModeOperatoire>> ModeOperatoireRepository::getModeOperatoires()
{
    QCoro::Task<ApiResponse> call = m_api.get(QStringLiteral("/api/mode_operatoires"));
    const ApiResponse response = co_await call;
    co_return answer::readList<ModeOperatoire>(response.data, &ModeOperatoire::fromJson);
}

QCoro::Task<QList<ModeOperatoire>>
ModeOperatoireRepository::getModeOperatoiresByCompanyId(qint64 providerId)
{
    // The id closes the path: 3 gives one ending in "get_simple_by_prestataire/3".
    QCoro::Task<ApiResponse> call
            = m_api.get(QStringLiteral("/api/mode_operatoire/get_simple_by_prestataire/")
                        + QString::number(providerId));
    const ApiResponse response = co_await call;
    co_return answer::readList<ModeOperatoire>(response.data, &ModeOperatoire::fromJson);
}

} // namespace tarvik
