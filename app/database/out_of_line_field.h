#pragma once

// The stored kind of an OutOfLine<T> member: stored as the std::optional it stands for, the same
// bytes and the same rule. Only the entities that hold such members include it.

#include "core/out_of_line.h"
#include "database/stored_fields.h"

namespace tarvik::stored {

template<class T>
struct Kind<OutOfLine<T>>
{
    using Type = OutOfLine<typename Kind<T>::Type>;
    using Inner = T;
    static constexpr const char *name = Kind<T>::name;
    static constexpr ListKind list = ListKind::Any;
    static bool is(const Value &v) { return v.isNull() || Kind<T>::is(v); }
    static Type get(const Value &v)
    {
        if (v.isNull())
            return std::nullopt;
        return Kind<T>::get(v);
    }
    static Value put(const Type &v) { return v ? Kind<T>::put(*v) : Value(); }
    static const RecordHolder &holder()
    {
        static constexpr RecordHolder kHolder{
                [](void *h) -> void * { return &static_cast<Type *>(h)->emplace(); },
                [](const void *from, void *h) {
                    *static_cast<Type *>(h) = *static_cast<const Type *>(from);
                },
                [](const void *h) -> std::shared_ptr<const void> {
                    return std::make_shared<const Type>(*static_cast<const Type *>(h));
                }};
        return kHolder;
    }
};

} // namespace tarvik::stored
