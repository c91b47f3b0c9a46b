/*
 * Fetches the company's language setting with one GET and builds a Language from the answer, which
 * is read as a single object.
 */
#include "repositories/language_repository.h"

#include "config/api_client.h"
#include "repositories/answer_shapes.h"

namespace tarvik {

QCoro::Task<Language> LanguageRepository::getLanguage()
{
    QCoro::Task<ApiResponse> call
            = m_api.get(QStringLiteral("/api/entreprise_setting/language_code/get"));
    const ApiResponse response = co_await call;
    co_return Language::fromJson(answer::object(response.data));
}

} // namespace tarvik
