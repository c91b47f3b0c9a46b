#pragma once

// The interface languages the company offers, and the constant table of the languages this
// client can show.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/access/language.h"

#include <QList>

#include <optional>

namespace tarvik {

class AuthenticationRepository;
class LanguageRepository;

struct LanguageChoice
{
    QString code;
    QString text;
    QString icon;
};

// fr, en, ar, de, vi, es, in that order, each named in its own language.
const QList<LanguageChoice> &languages();

struct LanguageState
{
    std::optional<StatusEnum> status;
    std::optional<Language> language;
    // Counts the choices the server could not be told, each one a change to show; the session
    // keeps the choice all the same.
    int choicesNotSent = 0;

    // Without `language` the current one stays.
    LanguageState copyWith(StatusEnum status, std::optional<Language> language = {}) const;

    friend bool operator==(const LanguageState &, const LanguageState &) = default;
};

struct LanguageGetEvent
{ };
// The user chose the interface language `code`: the server is told.
struct LanguageChosenEvent
{
    QString code;
};

class LanguageBloc : public StateHolder<LanguageState>
{
public:
    // Both must outlive the holder; a chosen language is sent through `account`.
    LanguageBloc(LanguageRepository &repository, AuthenticationRepository &account);

private:
    QCoro::Task<void> onGet(const LanguageGetEvent &event);
    QCoro::Task<void> onChosen(const LanguageChosenEvent &event);

    LanguageRepository &m_repository;
    AuthenticationRepository &m_account;
};

// The entries of languages() that the loaded record offers, in table order; none without one.
QList<LanguageChoice> availableLanguages(const LanguageBloc &bloc);

} // namespace tarvik
