#include "core/registry.h"

#include <algorithm>

namespace tarvik {

Registry::Registry(Unprovided unprovided) : m_unprovided(unprovided) { }

Registry::~Registry()
{
    // An instance's destructor may still look at what it was built from: release one at a
    // time, newest first, while the older ones stay reachable.
    while (!m_order.empty()) {
        const std::type_index key = m_order.back();
        m_order.pop_back();
        auto it = m_instances.find(key);
        if (it == m_instances.end())
            continue;
        std::shared_ptr<void> instance = std::move(it->second);
        m_instances.erase(it);
        instance.reset();
    }
}

void *Registry::find(std::type_index key) const
{
    auto it = m_instances.find(key);
    return it == m_instances.end() ? nullptr : it->second.get();
}

void *Registry::create(std::type_index key,
                       const std::function<std::shared_ptr<void>(Registry &)> &make)
{
    if (std::find(m_building.begin(), m_building.end(), key) != m_building.end())
        throw RegistryError(std::string("creation cycle through ") + key.name());
    m_building.push_back(key);
    std::shared_ptr<void> made;
    try {
        made = make(*this);
    } catch (...) {
        m_building.pop_back();
        throw;
    }
    m_building.pop_back();
    // A factory that installed the same type itself has no say over the first instance.
    if (void *existing = find(key))
        return existing;
    void *raw = made.get();
    m_instances.emplace(key, std::move(made));
    m_order.push_back(key);
    return raw;
}

void Registry::addFactory(std::type_index key,
                          std::function<std::shared_ptr<void>(Registry &)> make)
{
    if (find(key))
        throw RegistryError(std::string("factory given after creation of ") + key.name());
    m_factories[key] = std::move(make);
}

void Registry::install(std::type_index key, std::shared_ptr<void> instance)
{
    if (find(key))
        throw RegistryError(std::string("instance already exists for ") + key.name());
    m_instances.emplace(key, std::move(instance));
    m_order.push_back(key);
}

} // namespace tarvik
