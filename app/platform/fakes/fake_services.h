#pragma once

// Stand-ins for the native services, for tests: each answers what the test set and records
// what it was asked.

#include "platform/connectivity.h"
#include "platform/deep_links.h"
#include "platform/file_dialogs.h"
#include "platform/geolocation.h"
#include "platform/platform_error.h"
#include "platform/secure_store.h"
#include "platform/url_launcher.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>

namespace tarvik::fakes {

class FakeUrlLauncher final : public UrlLauncher
{
public:
    bool accepts = true;
    QList<QUrl> launched;
    // What the opened page does, as the user's browser would (comes back to a redirect, say).
    std::function<void(const QUrl &)> onLaunched;

    QCoro::Task<bool> canLaunch(QUrl) override { co_return accepts; }
    QCoro::Task<bool> launch(QUrl url) override
    {
        if (accepts) {
            launched.append(url);
            if (onLaunched)
                onLaunched(url);
        }
        co_return accepts;
    }
};

class FakeFileDialogs final : public FileDialogs
{
public:
    // Answers in order; an empty list (or none left) is a cancelled dialog.
    QList<QStringList> answers;
    QList<OpenFileOptions> asked;
    // The dialog cannot open: each call throws.
    bool fails = false;

    QCoro::Task<QStringList> openFiles(OpenFileOptions options) override
    {
        asked.append(options);
        if (fails)
            throw PlatformError(QStringLiteral("unavailable"),
                                QStringLiteral("the dialog could not open"));
        co_return answers.isEmpty() ? QStringList() : answers.takeFirst();
    }
};

class FakeConnectivity final : public ConnectivityMonitor
{
public:
    ConnectivityResult current{ConnectionKind::wifi};
    bool failCheck = false;

    QCoro::Task<ConnectivityResult> check() override
    {
        if (failCheck)
            throw PlatformError(QStringLiteral("unavailable"), QStringLiteral("no status"));
        // A copy: QCoro's co_return takes a named member as a forwarding reference and moves
        // it out.
        co_return ConnectivityResult(current);
    }
    Subscription onChanged(std::function<void(const ConnectivityResult &)> listener) override
    {
        return m_listeners.add(std::move(listener));
    }
    // Reports a change, as the system would; an equal result is not reported.
    void change(ConnectivityResult result)
    {
        if (result == current)
            return;
        current = std::move(result);
        m_listeners.notify(current);
    }

private:
    Listeners<const ConnectivityResult &> m_listeners;
};

class InMemorySecureStore final : public SecureCredentialStore
{
public:
    QHash<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (failReads)
            throw PlatformError(QStringLiteral("otherError"), QStringLiteral("read failed"));
        const auto it = values.constFind(key);
        co_return it == values.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        if (failWrites)
            throw PlatformError(QStringLiteral("otherError"), QStringLiteral("write failed"));
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        if (failRemoves)
            throw PlatformError(QStringLiteral("otherError"), QStringLiteral("remove failed"));
        values.remove(key);
        co_return;
    }
};

class FakeGeolocation final : public Geolocation
{
public:
    bool enabled = true;
    LocationPermission permission = LocationPermission::whileInUse;
    LocationPermission answerToRequest = LocationPermission::whileInUse;
    std::optional<GeoPosition> position = GeoPosition{45.0, 5.0, 10.0, {}};
    int requests = 0;

    QCoro::Task<bool> isServiceEnabled() override { co_return enabled; }
    QCoro::Task<LocationPermission> checkPermission() override { co_return permission; }
    QCoro::Task<LocationPermission> requestPermission() override
    {
        ++requests;
        permission = answerToRequest;
        co_return permission;
    }
    QCoro::Task<GeoPosition> currentPosition() override
    {
        if (!position)
            throw PlatformError(QStringLiteral("timeout"), QStringLiteral("no position"));
        co_return GeoPosition(*position);
    }
};

class FakeDeepLinks final : public DeepLinkSource
{
public:
    Subscription onLink(std::function<void(const QUrl &)> listener) override
    {
        return m_listeners.add(std::move(listener));
    }
    void deliver(const QUrl &url) { m_listeners.notify(url); }

private:
    Listeners<const QUrl &> m_listeners;
};

} // namespace tarvik::fakes
