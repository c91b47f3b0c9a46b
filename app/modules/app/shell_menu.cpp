/*
 * Decides when the signed-in menu is made and has addMenu make it. Changes of the permission, page
 * and process engine statuses call the shared rebuild of ShellContext rather than build itself.
 * build reads the holders' states afresh at each call, so it does not matter whether the
 * permissions or the pages load first.
 */
#include "modules/app/shell_menu.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/login/login_bloc.h"
#include "blocs/menu/menu_bloc.h"
#include "blocs/page/page_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/shell/feature_calls.h"
#include "core/registry.h"
#include "core/watch.h"
#include "modules/app/shell_cache.h"
#include "modules/app/shell_context.h"

namespace tarvik {

ShellMenu::ShellMenu(ShellContext &context, QObject *parent) : QObject(parent), m_context(context)
{
    Registry &registry = m_context.services.registry;
    // rebuild is looked up when a status changes, not here: it may be set after this constructor,
    // but must be set before the first change, as calling an empty std::function throws.
    watch(
            registry.get<PermissionBloc>(), this, [](const PermissionState &s) { return s.status; },
            [this](StatusEnum, StatusEnum) { m_context.rebuild(); });
    watch(
            registry.get<PageBloc>(), this, [](const PageState &s) { return s.status; },
            [this](StatusEnum, StatusEnum) { m_context.rebuild(); });
    m_engineChanges
            = registry.get<ProcessEngineCalls>().onStatusChanged([this] { m_context.rebuild(); });
}

bool ShellMenu::build()
{
    Registry &r = m_context.services.registry;
    const bool ready = r.get<PermissionBloc>().state().status == StatusEnum::success
            && r.get<PageBloc>().state().status == StatusEnum::success;
    // The loads of a signed-out session stay in their holders: they build no menu.
    const bool signedIn
            = r.get<AuthenticationBloc>().state().status == AuthenticationStatus::authenticated;
    if (signedIn && !m_context.sessionExpired
        && !shell_cache::contains(m_context.services.store, shell_cache::link)
        && !shell_cache::contains(m_context.services.store, shell_cache::navigateChat) && ready
        && !r.get<LoginBloc>().state().isNavigated)
        addMenu(r, m_context.services.navigator, m_context.services.translations, true);
    // True even when a waiting link or an ended session held the menu back: only the loads count.
    return ready;
}

void ShellMenu::buildBehind()
{
    // Skips the conditions of build; ShellLinks calls this once a link opened after a sign-in is
    // done.
    addMenu(m_context.services.registry, m_context.services.navigator,
            m_context.services.translations, false);
}

} // namespace tarvik
