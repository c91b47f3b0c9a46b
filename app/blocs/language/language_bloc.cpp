/*
 * Loads the company's language record and tells the server which interface language the user
 * chose. The loaded record lives in the state, where availableLanguages matches it against the
 * fixed table of languages() to give the choices to show. A failed load or a failed send ends in
 * the state and the log and does not reach the sender of the event.
 */
#include "blocs/language/language_bloc.h"

#include "blocs/language/language_log.h"
#include "core/log.h"
#include "repositories/authentication_repository.h"
#include "repositories/language_repository.h"

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicLanguage, logic, language)

const QList<LanguageChoice> &languages()
{
    static const QList<LanguageChoice> table{
            {QStringLiteral("fr"), QStringLiteral("Français"), QString()},
            {QStringLiteral("en"), QStringLiteral("English"), QString()},
            {QStringLiteral("ar"), QStringLiteral("عربي"), QString()},
            {QStringLiteral("de"), QStringLiteral("Deutsch"), QString()},
            {QStringLiteral("vi"), QStringLiteral("Tiếng Việt"), QString()},
            {QStringLiteral("es"), QStringLiteral("Español"), QString()},
    };
    return table;
}

LanguageState LanguageState::copyWith(StatusEnum newStatus,
                                      std::optional<Language> newLanguage) const
{
    LanguageState s = *this;
    s.status = newStatus;
    // No value means "keep", so a loaded record cannot be cleared through this method.
    if (newLanguage)
        s.language = std::move(newLanguage);
    return s;
}

LanguageBloc::LanguageBloc(LanguageRepository &repository, AuthenticationRepository &account)
    : m_repository(repository), m_account(account)
{
    setPublicationLog(lcLogicLanguage(), "LanguageBloc");
    on<LanguageGetEvent>(&LanguageBloc::onGet);
    on<LanguageChosenEvent>(&LanguageBloc::onChosen);
}

QCoro::Task<void> LanguageBloc::onGet(const LanguageGetEvent &)
{
    // The record stays in the state during a reload, so the choices do not vanish meanwhile.
    emitState(state().copyWith(StatusEnum::loading));
    try {
        Language language = co_await m_repository.getLanguage();
        emitState(state().copyWith(StatusEnum::success, std::move(language)));
    } catch (const std::exception &e) {
        // No stored copy to fall back on: the languages loaded before, if any, stay.
        qCWarning(lcData) << "Company languages not loaded:" << e.what();
        emitState(state().copyWith(StatusEnum::error));
    }
}

// A choice that was sent emits nothing; only a failure changes the state.
QCoro::Task<void> LanguageBloc::onChosen(const LanguageChosenEvent &event)
{
    try {
        co_await m_account.sendLanguage(event.code);
    } catch (const std::exception &e) {
        qCInfo(lcData) << "Language not sent:" << e.what();
        LanguageState s = state();
        // The status is left alone, since it speaks of the load. Counting makes a second failure
        // differ from the first: 0, 1, 2.
        ++s.choicesNotSent;
        emitState(std::move(s));
    }
}

QList<LanguageChoice> availableLanguages(const LanguageBloc &bloc)
{
    QList<LanguageChoice> out;
    const std::optional<Language> &record = bloc.state().language;
    if (!record)
        return out;
    // Walking the table fixes the order and drops codes it lacks: a record with de, it, fr gives
    // fr, de.
    for (const LanguageChoice &choice : languages()) {
        if (record->languageCodes.contains(choice.code))
            out.append(choice);
    }
    return out;
}

} // namespace tarvik
