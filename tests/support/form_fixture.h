#pragma once

// A process form over the real engine and the fake company server: the test serves its process
// (a ProcessJson), signs someone in, loads it and opens the form.
//
//   class ChoiceTest : public FormFixture
//   {
//       void SetUp() override
//       {
//           FormFixture::SetUp();
//           ProcessJson process(710, "Tournée");
//           process.step(45, "Choix").element(30, "Couleur", "radio_field", R"({...})");
//           process.serve(server);
//           signIn(user);
//           load(710);
//           ASSERT_TRUE(state().process);
//       }
//   };
//   TEST_F(ChoiceTest, X) { open(formServices()).show(); turn(); view<RadioView>("30") ... }

#include "blocs/authentication/authentication_bloc.h"
#include "modules/process_form/process_form_view.h"
#include "support/process_engine_setup.h"
#include "support/process_json.h"

#include <QSize>

#include <memory>
#include <optional>

namespace tarvik::testing {

class FormFixture : public ProcessEngineSetup
{
protected:
    // A phone's width, tall enough for every element of a step.
    static constexpr QSize kPhoneForm{390, 1600};

    // Closes the form before the engine.
    void TearDown() override;

    // None: nobody is signed in.
    void signIn(const std::optional<Authentication> &user);

    // What every form needs: the engine and the session. A test adds the parts its elements use.
    ProcessFormServices formServices();
    // The form over the engine's shown step, not shown yet.
    ProcessFormView &open(const ProcessFormServices &services, QSize size = kPhoneForm,
                          ProcessFormInputs inputs = {});
    // The view of an element, when it is one of `View`.
    template<class View>
    View *view(const char *key) const
    {
        return qobject_cast<View *>(form->viewFor(QString::fromLatin1(key)));
    }
    // Lets the event loop run the queued rebuilds and the engine finish, `rounds` times.
    void turn(int rounds = 1);
    // The value the engine holds for an element.
    Value stored(const char *key) const;

    StateHolder<AuthenticationState> auth;
    std::unique_ptr<ProcessFormView> form;
};

} // namespace tarvik::testing
