#pragma once

// The company's interface languages and its current one.

#include "models/access/language.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class LanguageRepository
{
public:
    QCoro::Task<Language> getLanguage();
};

} // namespace tarvik
