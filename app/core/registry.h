#pragma once

// The application-wide single instances (repositories, state holders, services), looked up by
// type and created at first use. Tests fill a registry with fakes through set<T>() before the
// code under test asks for them.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace tarvik {

class Registry;

// A lookup that cannot be served: no factory for an abstract type, a creation cycle, or a
// registration after the instance exists.
class RegistryError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// What a lookup of a type with neither instance nor factory does.
enum class Unprovided : unsigned char {
    Create, // makes it as T(Registry &) or T(): tests that fill in only what they need
    Refuse, // throws RegistryError: the root view, which serves exactly what it provides
};

class Registry
{
public:
    template<class T>
    using Factory = std::function<std::unique_ptr<T>(Registry &)>;

    explicit Registry(Unprovided unprovided = Unprovided::Create);
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;
    // Destroys the instances in reverse creation order, so each goes before what it was built
    // from.
    ~Registry();

    // The instance registered under T, created on first call: by T's factory when one was
    // given, else as T(Registry &) or T() unless this registry refuses unprovided types.
    template<class T>
    T &get()
    {
        const std::type_index key = typeid(T);
        if (void *existing = find(key))
            return *static_cast<T *>(existing);
        std::function<std::shared_ptr<void>(Registry &)> make;
        if (auto it = m_factories.find(key); it != m_factories.end())
            make = it->second;
        else if (m_unprovided == Unprovided::Refuse)
            throw RegistryError(std::string("not provided: ") + typeid(T).name());
        else
            make = defaultFactory<T>();
        return *static_cast<T *>(create(key, make));
    }

    // Provides T, made as T(Registry &) or T() at its first lookup.
    template<class T>
    void provide()
    {
        addFactory(typeid(T), defaultFactory<T>());
    }

    // The instance when it exists already; never creates one.
    template<class T>
    T *peek() const
    {
        return static_cast<T *>(find(typeid(T)));
    }

    // How to build T when first asked. T may be an interface; the factory returns the
    // implementation.
    template<class T>
    void factory(Factory<T> make)
    {
        addFactory(typeid(T), [make = std::move(make)](Registry &r) -> std::shared_ptr<void> {
            std::unique_ptr<T> made = make(r);
            if (!made)
                throw RegistryError(std::string("factory gave no instance of ") + typeid(T).name());
            return std::shared_ptr<T>(std::move(made));
        });
    }

    // Installs an instance under T (a fake in tests) and returns it.
    template<class T, class Impl>
    requires std::is_base_of_v<T, Impl> Impl &set(std::unique_ptr<Impl> instance)
    {
        if (!instance)
            throw RegistryError(std::string("null instance for ") + typeid(T).name());
        Impl &ref = *instance;
        std::unique_ptr<T> asT = std::move(instance);
        install(typeid(T), std::shared_ptr<T>(std::move(asT)));
        return ref;
    }

    // Serves an instance the registry does not own (the entry point's); it must outlive the
    // registry.
    template<class T>
    T &use(T &instance)
    {
        install(typeid(T), std::shared_ptr<T>(&instance, [](T *) {}));
        return instance;
    }

private:
    template<class T>
    static std::function<std::shared_ptr<void>(Registry &)> defaultFactory()
    {
        return [](Registry &r) -> std::shared_ptr<void> {
            if constexpr (std::is_constructible_v<T, Registry &>)
                return std::make_shared<T>(r);
            else if constexpr (std::is_default_constructible_v<T>)
                return std::make_shared<T>();
            else
                throw RegistryError(std::string("no factory registered for ") + typeid(T).name());
        };
    }

    void *find(std::type_index key) const;
    void *create(std::type_index key, const std::function<std::shared_ptr<void>(Registry &)> &make);
    void addFactory(std::type_index key, std::function<std::shared_ptr<void>(Registry &)> make);
    void install(std::type_index key, std::shared_ptr<void> instance);

    Unprovided m_unprovided;
    std::unordered_map<std::type_index, std::function<std::shared_ptr<void>(Registry &)>>
            m_factories;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_instances;
    // Keys in the order their creation completed.
    std::vector<std::type_index> m_order;
    // Keys being built right now, to report a cycle instead of recursing forever.
    std::vector<std::type_index> m_building;
};

} // namespace tarvik
