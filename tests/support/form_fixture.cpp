/*
 * Ties a form to the engine and to a session state the test controls, so that a test can sign in,
 * open the form and drive both until queued work is done.
 */
#include "support/form_fixture.h"

#include <QCoreApplication>

namespace tarvik::testing {

void FormFixture::TearDown()
{
    // The form works on the engine that the base's TearDown destroys.
    form.reset();
    ProcessEngineSetup::TearDown();
}

void FormFixture::signIn(const std::optional<Authentication> &user)
{
    AuthenticationState s = auth.state();
    s.authentication = user;
    auth.emitState(s);
}

ProcessFormServices FormFixture::formServices()
{
    return ProcessFormServices{*bloc, auth, nullptr};
}

ProcessFormView &FormFixture::open(const ProcessFormServices &services, QSize size,
                                   ProcessFormInputs inputs)
{
    form = std::make_unique<ProcessFormView>(services, std::move(inputs));
    form->resize(size);
    return *form;
}

void FormFixture::turn(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        settle();
    }
    // Delivers what the last settle queued; one round thus means events, engine, events.
    QCoreApplication::processEvents();
}

Value FormFixture::stored(const char *key) const
{
    return state().rawData.value(MapKey(key));
}

} // namespace tarvik::testing
