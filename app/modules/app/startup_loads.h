#pragma once

// The loads after a sign-in: the hub start, then every feature's start-up step in order, then
// a synchronisation when the device may reach the server.

#include "models/access/authentication.h"

#include <QObject>

namespace tarvik {

class ShellSync;
struct ShellContext;

class StartupLoads final : public QObject
{
public:
    StartupLoads(ShellContext &context, ShellSync &sync, QObject *parent);

    // After the routing that asked for them has returned, before anything else is handled.
    void run(Authentication authentication, qint64 softwareId);

private:
    void issue(const Authentication &authentication, qint64 softwareId);

    ShellContext &m_context;
    ShellSync &m_sync;
};

} // namespace tarvik
