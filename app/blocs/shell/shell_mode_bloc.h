#pragma once

// Whether the shell works offline, as it last held the connectivity once the start-up loads were
// issued; the screens that plan on it follow `selectOfflineMode`. The mode is also kept in the
// box "cache", under "offlineMode", at each change of the connectivity.

#include "core/state_holder.h"

namespace tarvik {

class Store;

struct ShellModeState
{
    // False until the shell first holds a connectivity.
    bool offline = false;

    friend bool operator==(const ShellModeState &, const ShellModeState &) = default;
};

struct ShellOfflineModeEvent
{
    bool offline = false;
};

class ShellModeBloc : public StateHolder<ShellModeState>
{
public:
    // The box "cache" of `store` keeps the mode; `store` must outlive the holder.
    explicit ShellModeBloc(Store &store);

    static constexpr const char *kOfflineModeKey = "offlineMode";

private:
    QCoro::Task<void> onOfflineMode(const ShellOfflineModeEvent &event);

    Store &m_store;
};

bool selectOfflineMode(const ShellModeBloc &bloc);

} // namespace tarvik
