#pragma once

// An optional value kept on the heap and shared between copies until one of them changes it:
// the interface of std::optional, the size of a pointer. For large members that are rarely set
// or rarely changed (an entity's nested equipment or users), so that copying the entity copies
// a pointer instead of kilobytes.
//
// A change through any non-const access (operator*, operator->, value(), emplace) first gives
// this holder its own copy when the value is shared. As with Qt's containers, a reference taken
// that way must not be kept across a copy of the holder.

#include <QSharedData>
#include <QSharedDataPointer>

#include <optional>
#include <type_traits>
#include <utility>

namespace tarvik {

template<class T>
class OutOfLine
{
    struct Box : QSharedData
    {
        template<class... Args>
        explicit Box(std::in_place_t, Args &&...args) : value(std::forward<Args>(args)...)
        { }
        T value;
    };

public:
    using value_type = T;

    OutOfLine() noexcept = default;
    OutOfLine(std::nullopt_t) noexcept { }
    OutOfLine(const T &value) : m_box(new Box(std::in_place, value)) { }
    OutOfLine(T &&value) : m_box(new Box(std::in_place, std::move(value))) { }
    OutOfLine(const std::optional<T> &value)
    {
        if (value)
            m_box = new Box(std::in_place, *value);
    }
    OutOfLine(std::optional<T> &&value)
    {
        if (value)
            m_box = new Box(std::in_place, std::move(*value));
    }

    OutOfLine &operator=(std::nullopt_t) noexcept
    {
        reset();
        return *this;
    }
    OutOfLine &operator=(const T &value) { return *this = OutOfLine(value); }
    OutOfLine &operator=(T &&value) { return *this = OutOfLine(std::move(value)); }
    OutOfLine &operator=(const std::optional<T> &value) { return *this = OutOfLine(value); }
    OutOfLine &operator=(std::optional<T> &&value) { return *this = OutOfLine(std::move(value)); }

    // A copy of the value, for code that takes a std::optional.
    operator std::optional<T>() const
    {
        return m_box ? std::optional<T>(m_box->value) : std::nullopt;
    }

    bool has_value() const noexcept { return bool(m_box); }
    explicit operator bool() const noexcept { return bool(m_box); }

    const T &operator*() const & { return m_box->value; }
    T &operator*() & { return m_box->value; }
    const T *operator->() const { return &m_box->value; }
    T *operator->() { return &m_box->value; }

    const T &value() const &
    {
        if (!m_box)
            throw std::bad_optional_access();
        return m_box->value;
    }
    T &value() &
    {
        if (!m_box)
            throw std::bad_optional_access();
        return m_box->value;
    }

    template<class U>
    T value_or(U &&fallback) const
    {
        return m_box ? m_box->value : T(std::forward<U>(fallback));
    }

    void reset() noexcept { m_box.reset(); }

    template<class... Args>
    T &emplace(Args &&...args)
    {
        m_box = new Box(std::in_place, std::forward<Args>(args)...);
        return m_box->value;
    }

    void swap(OutOfLine &other) noexcept { m_box.swap(other.m_box); }

    // Whether the two hold one shared copy.
    bool isSharedWith(const OutOfLine &other) const noexcept
    {
        return m_box.constData() == other.m_box.constData();
    }

    friend bool operator==(const OutOfLine &a, const OutOfLine &b)
    {
        if (a.isSharedWith(b))
            return true;
        if (!a.m_box || !b.m_box)
            return false;
        return a.m_box->value == b.m_box->value;
    }
    friend bool operator==(const OutOfLine &a, std::nullopt_t) noexcept { return !a; }
    friend bool operator==(const OutOfLine &a, const std::optional<T> &b)
    {
        if (!a || !b)
            return !a && !b;
        return *a == *b;
    }
    friend bool operator==(const OutOfLine &a, const T &b) { return a && *a == b; }

private:
    QSharedDataPointer<Box> m_box;
};

} // namespace tarvik
