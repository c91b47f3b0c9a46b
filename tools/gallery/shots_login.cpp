// The sign-in screens: the form empty, filled with an error and the suggestion list, on a
// trusted device, while signing in, refused or with the server out of reach, while a badge is
// awaited; and the SAML screen without a web engine.

#include "config/api_client.h"
#include "gallery.h"

#include "blocs/login/login_bloc.h"
#include "blocs/menu/menu_bloc.h"
#include "config/secure_storage.h"
#include "core/async.h"
#include "database/store.h"
#include "modules/login/login_view.h"
#include "modules/saml/saml_view.h"
#include "platform/memory_secure_store.h"
#include "repositories/authentication_repository.h"
#include "storages/abstract_box.h"
#include "storages/messaging_boxes.h"
#include "storages/sign_in_records.h"
#include "storages/store_layout.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace tarvik::gallery {

namespace shots_login {
namespace {

// A device of the gallery's own: a store in a folder that goes, the key ring in memory.
struct SignInWorld
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    MemorySecureStore secure;
    Storage storage{secure};
    SignInRecords records{storage, QStringLiteral("_GALLERY")};
    // No server: the shots only set the state.
    ApiClient client;
    AuthenticationRepository repository{client, records, nullptr};
    EmailSuggestionBloc suggestions{EmailSuggestionBox::instance()};
    LoginBloc login{repository, records, suggestions};
    MenuBloc menu;

    SignInWorld()
    {
        store = std::make_unique<Store>();
        store->setHomePath(dir.path());
        registerStoreAdapters(store->codec());
        for (const BoxLayoutEntry &entry : storeBoxes())
            store->openBox(entry.name, entry.kind);
        scoped = std::make_unique<ScopedBoxStore>(*store);
    }

    LoginView *view(Shot &shot)
    {
        return new LoginView(
                LoginViewServices{login, suggestions, menu, shot.notify(), "3.4.0+812"});
    }
};

// As the user types: the field hears its own edits.
void typeInto(QWidget *field, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

void erase(QWidget *field)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
}

// The screen goes before the world it reads.
bool done(Shot &shot, bool ok)
{
    shot.setPage(nullptr);
    return ok;
}

void waitFor(StateHolderBase &holder)
{
    runSync(holder.idle());
    Shot::settle();
}

bool empty(Shot &shot)
{
    SignInWorld world;
    shot.setPage(world.view(shot));
    waitFor(world.suggestions);
    return done(shot, shot.capture(QStringLiteral("login-empty")));
}

bool filled(Shot &shot)
{
    SignInWorld world;
    for (const char *name : {"k.benali@forgerand.fr", "j.marchetti@forgerand.fr"})
        world.suggestions.add(EmailSuggestionAddEvent{QString::fromLatin1(name)});
    waitFor(world.suggestions);
    runSync(world.records.addTrustedDeviceStorage(true, 1, QStringLiteral("ana")));
    LoginView *view = world.view(shot);
    shot.setPage(view);
    waitFor(world.login);
    // The password emptied after an edit shows its error; the user name lists its matches.
    QLineEdit *password = view->passwordInput()->lineEdit();
    typeInto(password, QStringLiteral("x"));
    erase(password);
    waitFor(world.login);
    QLineEdit *user = view->usernameInput()->lineEdit();
    // The focus goes only to an active window.
    QApplication::setActiveWindow(&shot.window());
    user->setFocus();
    typeInto(user, QStringLiteral("forgerand"));
    waitFor(world.login);
    bool ok = shot.capture(QStringLiteral("login-filled"));

    // Signing in: the button turns.
    world.menu.emitState(MenuState{{}, StatusEnum::loading});
    ok = shot.capture(QStringLiteral("login-busy")) && ok;
    return done(shot, ok);
}

bool failed(Shot &shot)
{
    SignInWorld world;
    LoginView *view = world.view(shot);
    shot.setPage(view);
    view->usernameInput()->lineEdit()->setText(QStringLiteral("ana@forgerand.fr"));
    view->passwordInput()->lineEdit()->setText(QStringLiteral("wrong"));
    LoginState refused;
    refused.status = FormSubmissionStatus::failure;
    refused.username = FormText::dirty(QStringLiteral("ana@forgerand.fr"));
    refused.failure = LoginFailure::refused;
    world.login.emitState(refused);
    return done(shot, shot.capture(QStringLiteral("login-failed")));
}

// The sign-in refused for a reason other than the credentials.
bool failedWith(Shot &shot, LoginFailure failure, const QString &name)
{
    SignInWorld world;
    LoginView *view = world.view(shot);
    shot.setPage(view);
    view->usernameInput()->lineEdit()->setText(QStringLiteral("ana@forgerand.fr"));
    LoginState failed;
    failed.status = FormSubmissionStatus::failure;
    failed.username = FormText::dirty(QStringLiteral("ana@forgerand.fr"));
    failed.failure = failure;
    world.login.emitState(failed);
    return done(shot, shot.capture(name));
}

bool unreachable(Shot &shot)
{
    return failedWith(shot, LoginFailure::unreachable, QStringLiteral("login-unreachable"));
}

bool certificate(Shot &shot)
{
    return failedWith(shot, LoginFailure::certificate, QStringLiteral("login-certificate"));
}

bool badge(Shot &shot)
{
    SignInWorld world;
    LoginView *view = world.view(shot);
    shot.setPage(view);
    waitFor(world.login);
    QApplication::setActiveWindow(&shot.window());
    view->rfidButton()->click();
    Shot::settle();
    return done(shot, shot.capture(QStringLiteral("login-badge")));
}

bool saml(Shot &shot)
{
    shot.setPage(new SamlView(
            nullptr, QUrl(QStringLiteral("https://srv.example")),
            SamlView::Arguments{QStringLiteral("/saml/login?idp=corp"), QStringLiteral("/app")}));
    return shot.capture(QStringLiteral("saml-no-web-engine"));
}

const Registrar r1("login-1-empty", empty);
const Registrar r2("login-2-filled", filled);
const Registrar r3("login-3-failed", failed);
const Registrar r4("login-4-saml", saml);
const Registrar r5("login-5-badge", badge);
const Registrar r6("login-6-unreachable", unreachable);
const Registrar r7("login-7-certificate", certificate);

} // namespace
} // namespace shots_login

} // namespace tarvik::gallery
