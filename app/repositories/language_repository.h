#pragma once

// The company's interface languages and its current one.

#include "models/access/language.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class ApiClient;

class LanguageRepository
{
public:
    explicit LanguageRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<Language> getLanguage();

private:
    ApiClient &m_api;
};

} // namespace tarvik
