#pragma once

// What a form hands the factories and inputs of its element views beyond each element's own
// inputs: the registry that picks and makes the views (for the views that hold views of their
// own), and each feature's part (its holders and services) by type. The kit knows no feature's
// part: a feature's views ask for the part their own feature provides, and a part nobody
// provided is null, for which those views show the placeholder.
//
//     parts.add(std::make_shared<EquipmentElementServices>(...));   // the equipment feature
//     auto services = parts.shared<EquipmentElementServices>();    // its views' factory

#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace tarvik {

class ElementViewRegistry;
class Navigator;
class Notify;
class Registry;
class TranslationService;

// What a feature builds its form part from, once per form host (a process screen, a page).
struct FormPartContext
{
    Registry &registry;
    // The window's; none where the host has none (the parts then open no screen).
    Navigator *navigator = nullptr;
    Notify *notify = nullptr;
    const TranslationService *translations = nullptr;
};

class FormParts
{
public:
    // Without a registry of views, every element shows the empty space.
    FormParts() = default;
    explicit FormParts(const ElementViewRegistry &views) : m_views(&views) { }

    // The registry the form asks for its views; an empty one when none was given.
    const ElementViewRegistry &views() const;
    void setViews(const ElementViewRegistry &views) { m_views = &views; }

    // Provides the part of type T, replacing the one given before.
    template<class T>
    void add(std::shared_ptr<T> part)
    {
        put(typeid(T), std::static_pointer_cast<void>(std::move(part)));
    }
    // Provides a part the parts do not own; it must outlive them.
    template<class T>
    void use(T &part)
    {
        add(std::shared_ptr<T>(std::shared_ptr<T>(), &part));
    }

    // The part of type T, null when none was provided.
    template<class T>
    T *find() const
    {
        return static_cast<T *>(lookup(typeid(T)).get());
    }
    template<class T>
    std::shared_ptr<T> shared() const
    {
        return std::static_pointer_cast<T>(lookup(typeid(T)));
    }

private:
    void put(std::type_index type, std::shared_ptr<void> part)
    {
        for (auto &[key, held] : m_parts) {
            if (key == type) {
                held = std::move(part);
                return;
            }
        }
        m_parts.emplace_back(type, std::move(part));
    }
    // A handful of parts: a scan beats a hash.
    const std::shared_ptr<void> &lookup(std::type_index type) const
    {
        static const std::shared_ptr<void> none;
        for (const auto &[key, held] : m_parts) {
            if (key == type)
                return held;
        }
        return none;
    }

    const ElementViewRegistry *m_views = nullptr;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> m_parts;
};

} // namespace tarvik
