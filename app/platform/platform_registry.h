#pragma once

#include <QByteArray>
#include <QList>

#include <cstring>
#include <vector>

namespace tarvik {

// The native services the host registers before the application builds its root view, looked
// up by interface. The host and the application library are separate binaries: an interface is
// matched by its `serviceKey` text, never by type identity, and everything here is inline so
// both sides use the same code. The registry owns nothing: the host keeps the services alive
// until after the application's stop entry.
class PlatformRegistry
{
public:
    // Registers `service` as the implementation of `Service` under the plug-in's name. A second
    // registration of the same interface is ignored: the first one serves.
    template<class Service>
    void add(const char *pluginName, Service *service)
    {
        m_entries.push_back({QByteArray(pluginName), Service::serviceKey,
                             static_cast<void *>(static_cast<Service *>(service))});
    }

    // The implementation of `Service`, or null when no plug-in provides it.
    template<class Service>
    Service *get() const
    {
        for (const Entry &entry : m_entries) {
            if (std::strcmp(entry.serviceKey, Service::serviceKey) == 0)
                return static_cast<Service *>(entry.service);
        }
        return nullptr;
    }

    // The plug-in names in registration order.
    QList<QByteArray> pluginNames() const
    {
        QList<QByteArray> names;
        for (const Entry &entry : m_entries)
            names.append(entry.pluginName);
        return names;
    }

private:
    struct Entry
    {
        QByteArray pluginName;
        const char *serviceKey;
        void *service;
    };
    std::vector<Entry> m_entries;
};

} // namespace tarvik
