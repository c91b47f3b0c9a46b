#pragma once

// Entities that declare their stored fields once. A declaration lists each field's record index
// and member; its kind follows from the member's type (stored_fields.h), and so does whether it
// is required: a std::optional member reads none when the field is absent or none, any other
// member fails then. DeclaredAdapter<T> writes and reads records by that list, straight between
// the bytes and the members: no Value per field, nested entities and lists of them built in
// place. Writes give the bytes the Value of each member would; reads follow the rules and give
// the errors of stored_fields.h, errors found in declaration order.
//
//     // gauge.cpp
//     template<>
//     struct stored::Declared<Gauge>
//     {
//         static constexpr Fields fields{
//                 field(0, &Gauge::id), // qint64: required
//                 field(1, &Gauge::label), // std::optional<QString>
//                 any(2, &Gauge::reading), // Value: whatever was stored
//         };
//     };
//     template class DeclaredAdapter<Gauge>;
//
//     // gauge.h
//     TARVIK_DECLARED_ADAPTER(Gauge, 12);
//
// Fields are written in declaration order. A declaration may also give `static T blank()`, the
// entity a read starts from (by default T{}): members that are not stored come back as it has
// them.

#include "database/stored_fields.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <exception>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvik {

namespace stored {

// The declared fields of entity T: a specialisation holding `static constexpr Fields fields`.
template<class T>
struct Declared;

// What a field reads as when it is absent or none.
enum class WhenAbsent : quint8 {
    Fail, // required: fails naming the field ("a value")
    Empty, // none: an optional member, or an any-value
    Default, // the member as the entity starts (Declared<T>::blank(), or T{})
    ByKind, // the kind's own rule applied to none: a flag refuses it, an optional reads none
};

template<class K>
concept OptionalKind = requires
{
    typename Kind<K>::Inner;
};
template<class K>
concept ListKindOf = requires
{
    typename Kind<K>::Element;
};
template<class K>
concept EntityKind = requires
{
    Kind<K>::entity;
};
// An optional kind whose member copies share what they hold (OutOfLine).
template<class K>
concept HolderKind = OptionalKind<K> && requires
{
    Kind<K>::holder();
};

template<class K, WhenAbsent A, class E, class M>
struct Field
{
    static_assert(std::is_same_v<typename Kind<K>::Type, M>, "the member does not hold this kind");
    using StoredKind = K;
    using Entity = E;
    using Member = M;
    static constexpr WhenAbsent whenAbsent = A;
    int index;
    M E::*member;
};

template<class K, class M>
using KindOr = std::conditional_t<std::is_void_v<K>, M, K>;

// A field of its member's kind (or of kind K): required unless the member is a std::optional.
template<class K = void, class E, class M>
constexpr auto field(int index, M E::*member)
{
    using Kd = KindOr<K, M>;
    return Field < Kd, OptionalKind<Kd> ? WhenAbsent::Empty : WhenAbsent::Fail, E,
           M > {index, member};
}

// A field of any value: whatever was stored, none when absent.
template<class E>
constexpr auto any(int index, Value E::*member)
{
    return Field<Value, WhenAbsent::Empty, E, Value>{index, member};
}

// A plain member that keeps the entity's starting value when the field is absent or none.
template<class K = void, class E, class M>
constexpr auto orDefault(int index, M E::*member)
{
    return Field<KindOr<K, M>, WhenAbsent::Default, E, M>{index, member};
}

// A field whose absence or none is read by its kind's rule, as a stored none would be.
template<class K = void, class E, class M>
constexpr auto byKind(int index, M E::*member)
{
    return Field<KindOr<K, M>, WhenAbsent::ByKind, E, M>{index, member};
}

inline constexpr quint8 kNotDeclared = 255;

// The field list of one entity, with the position of each record index in it.
template<class... F>
struct Fields
{
    static constexpr std::size_t size = sizeof...(F);
    static_assert(size < kNotDeclared, "a record holds fewer fields");

    std::tuple<F...> list;
    std::array<quint8, 256> position{};

    constexpr Fields(F... f) : list(f...)
    {
        position.fill(kNotDeclared);
        quint8 at = 0;
        (place(f.index, at++), ...);
    }

private:
    constexpr void place(int index, quint8 at)
    {
        // Thrown while the declaration is evaluated: a compile error.
        if (index < 0 || index > 255)
            throw std::logic_error("a field index lies in 0 to 255");
        if (position[index] != kNotDeclared)
            throw std::logic_error("two fields declared with one index");
        position[index] = at;
    }
};

namespace detail {

enum class Got : quint8 { Value, None, Refused };

template<class T>
T startOf()
{
    if constexpr (requires { Declared<T>::blank(); })
        return Declared<T>::blank();
    else
        return T{};
}

template<class T>
const T &start()
{
    static const T entity = startOf<T>();
    return entity;
}

// The error kind K's rule gives for v, kept to be thrown once the record is read.
template<class K>
std::exception_ptr refusal(const Value &v, int index)
{
    try {
        refuse<K>(v, index);
    } catch (const StoreDecodeError &) {
        return std::current_exception();
    }
}

// A value that kind K accepted, moved out of it where the member holds the Value's own content.
template<class K>
typename Kind<K>::Type take(Value &v)
{
    using Type = typename Kind<K>::Type;
    if constexpr (std::is_same_v<Type, Value>)
        return std::move(v);
    else if constexpr (std::is_same_v<Type, ValueMap>)
        return std::move(v.map());
    else if constexpr (std::is_same_v<Type, ValueList>)
        return std::move(v.list());
    else
        return Kind<K>::get(v);
}

template<class K>
Got readGeneric(quint8 type, BinaryReader &in, const TypeCodec &codec, typename Kind<K>::Type &out,
                int index, std::exception_ptr &error)
{
    Value v = codec.readAfterType(type, in);
    if (v.isNull())
        return Got::None;
    if (!Kind<K>::is(v)) {
        error = refusal<K>(v, index);
        return Got::Refused;
    }
    out = take<K>(v);
    return Got::Value;
}

// The entity a list element holds in place, if any.
template<class El>
constexpr bool inPlaceElement()
{
    if constexpr (OptionalKind<El>)
        return EntityKind<typename Kind<El>::Inner>;
    else
        return EntityKind<El>;
}

template<class K>
Got readList(BinaryReader &in, const TypeCodec &codec, typename Kind<K>::Type &out, int index,
             std::exception_ptr &error)
{
    using El = typename Kind<K>::Element;
    const qsizetype n = typed::readCount(in, 1);
    typename Kind<K>::Type list;
    list.reserve(n);
    bool refused = false;
    for (qsizetype i = 0; i < n; ++i) {
        const DecodeDepth depth;
        const quint8 type = in.u8();
        if constexpr (inPlaceElement<El>()) {
            if (!refused && type >= typebyte::kFirstRecord) {
                auto &slot = list.emplace_back();
                if constexpr (OptionalKind<El>) {
                    using E = typename Kind<El>::Inner;
                    if (codec.readRecordInto(type, in, typeid(E), &slot.emplace()))
                        continue;
                } else {
                    if (codec.readRecordInto(type, in, typeid(El), &slot))
                        continue;
                }
                list.removeLast();
            }
        }
        Value v = codec.readAfterType(type, in);
        if (refused)
            continue; // still decoded: the frame must hold whole values
        if (Kind<El>::is(v)) {
            list.append(take<El>(v));
        } else {
            error = refusal<El>(v, index);
            refused = true;
        }
    }
    if (refused)
        return Got::Refused;
    out = std::move(list);
    return Got::Value;
}

// A list of one scalar kind written with its own type byte.
template<class Type, class ReadOne>
Got readScalarList(BinaryReader &in, Type &out, qsizetype bytesEach, ReadOne readOne)
{
    const qsizetype n = typed::readCount(in, bytesEach);
    Type list;
    list.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        list.append(readOne());
    out = std::move(list);
    return Got::Value;
}

// The value of type byte `type` into `out` by kind K's rule: the common kinds straight from the
// bytes, the others (and bytes of another kind) through their Value.
template<class K>
Got readAfter(quint8 type, BinaryReader &in, const TypeCodec &codec, typename Kind<K>::Type &out,
              int index, std::exception_ptr &error)
{
    using namespace typebyte;
    if (type == kNull)
        return Got::None;
    if constexpr (HolderKind<K>) {
        // A holder of an entity: records of the same bytes share one entity.
        using E = typename Kind<typename Kind<K>::Inner>::Type;
        if constexpr (EntityKind<typename Kind<K>::Inner>) {
            if (codec.readRecordInto(type, in, typeid(E), Kind<K>::holder(), &out))
                return Got::Value;
        }
    }
    if constexpr (OptionalKind<K>) {
        return readAfter<typename Kind<K>::Inner>(type, in, codec, out.emplace(), index, error);
    } else if constexpr (std::is_same_v<K, qint64>) {
        if (type == kInt) {
            out = storedIntFromDouble(in.f64());
            return Got::Value;
        }
    } else if constexpr (std::is_same_v<K, double>) {
        if (type == kDouble) {
            out = in.f64();
            return Got::Value;
        }
    } else if constexpr (std::is_same_v<K, bool>) {
        if (type == kBool) {
            out = in.u8() != 0;
            return Got::Value;
        }
    } else if constexpr (std::is_same_v<K, QString>) {
        if (type == kText) {
            out = in.utf8(in.u32());
            return Got::Value;
        }
    } else if constexpr (std::is_same_v<K, QDateTime>) {
        if (type == kDateTime || type == kDateTimeLocal) {
            out = typed::readDateTime(in, type);
            return Got::Value;
        }
    } else if constexpr (EntityKind<K>) {
        if (codec.readRecordInto(type, in, typeid(K), &out))
            return Got::Value;
    } else if constexpr (ListKindOf<K>) {
        using El = typename Kind<K>::Element;
        if constexpr (std::is_same_v<El, qint64>) {
            if (type == kIntList)
                return readScalarList(in, out, 8, [&in] { return storedIntFromDouble(in.f64()); });
        } else if constexpr (std::is_same_v<El, double>) {
            if (type == kDoubleList)
                return readScalarList(in, out, 8, [&in] { return in.f64(); });
        } else if constexpr (std::is_same_v<El, bool>) {
            if (type == kBoolList)
                return readScalarList(in, out, 1, [&in] { return in.u8() != 0; });
        } else if constexpr (std::is_same_v<El, QString>) {
            if (type == kTextList)
                return readScalarList(in, out, 4, [&in] { return in.utf8(in.u32()); });
        }
        if (type == kList)
            return readList<K>(in, codec, out, index, error);
    }
    return readGeneric<K>(type, in, codec, out, index, error);
}

// One record being read: what each declared field holds so far.
template<std::size_t N>
struct ReadState
{
    std::bitset<N> seen;
    std::bitset<N> held; // a value its rule accepted
    std::bitset<N> refused;
    std::vector<std::pair<std::size_t, std::exception_ptr>> errors; // of the refused
};

template<class T, std::size_t I>
constexpr const auto &fieldAt()
{
    return std::get<I>(Declared<T>::fields.list);
}

template<class T, std::size_t I, std::size_t N>
void readField(BinaryReader &in, const TypeCodec &codec, T &entity, ReadState<N> &state)
{
    constexpr const auto &f = fieldAt<T, I>();
    using F = std::remove_cvref_t<decltype(f)>;
    auto &member = entity.*(f.member);
    if (state.seen[I]) {
        // A field written twice: the later pair wins.
        member = typename F::Member{};
        if (state.refused[I]) {
            state.refused[I] = false;
            std::erase_if(state.errors, [](const auto &e) { return e.first == I; });
        }
    }
    state.seen[I] = true;
    const DecodeDepth depth;
    std::exception_ptr error;
    const Got got = readAfter<typename F::StoredKind>(in.u8(), in, codec, member, f.index, error);
    state.held[I] = got == Got::Value;
    if (got == Got::Refused) {
        state.refused[I] = true;
        state.errors.emplace_back(I, std::move(error));
    }
}

// After the last pair: the first refused or missing field in declaration order fails the read,
// and fields without a value take what they read as when absent.
template<class T, std::size_t I, std::size_t N>
void settleField(T &entity, const ReadState<N> &state)
{
    if (state.held[I])
        return;
    if (state.refused[I]) {
        for (const auto &[at, error] : state.errors) {
            if (at == I)
                std::rethrow_exception(error);
        }
    }
    constexpr const auto &f = fieldAt<T, I>();
    using F = std::remove_cvref_t<decltype(f)>;
    auto &member = entity.*(f.member);
    if constexpr (F::whenAbsent == WhenAbsent::Fail)
        throwKind(f.index, "a value", Value());
    else if constexpr (F::whenAbsent == WhenAbsent::Empty)
        member = typename F::Member{};
    else if constexpr (F::whenAbsent == WhenAbsent::Default)
        member = start<T>().*(f.member);
    else
        member = stored::read<typename F::StoredKind>(Value(), f.index);
}

template<class T, std::size_t N>
using FieldReader = void (*)(BinaryReader &, const TypeCodec &, T &, ReadState<N> &);

template<class T, std::size_t... I>
constexpr std::array<FieldReader<T, sizeof...(I)>, sizeof...(I)>
readerTable(std::index_sequence<I...>)
{
    return {&readField<T, I, sizeof...(I)>...};
}

template<class T>
void readEntity(BinaryReader &in, const TypeCodec &codec, T &entity)
{
    constexpr const auto &fields = Declared<T>::fields;
    constexpr std::size_t n = fields.size;
    static constexpr auto readers = readerTable<T>(std::make_index_sequence<n>());
    ReadState<n> state;
    const int count = in.u8();
    for (int i = 0; i < count; ++i) {
        const quint8 at = fields.position[in.u8()];
        if (at == kNotDeclared)
            (void)codec.readValue(in); // an unknown index: decoded, then dropped
        else
            readers[at](in, codec, entity, state);
    }
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (settleField<T, I>(entity, state), ...);
    }
    (std::make_index_sequence<n>());
}

// A member of kind K written as the Value Kind<K>::put gives would be.
template<class K>
void writeKind(BinaryWriter &out, const TypeCodec &codec, const typename Kind<K>::Type &v)
{
    using namespace typebyte;
    if constexpr (OptionalKind<K>) {
        if (v)
            writeKind<typename Kind<K>::Inner>(out, codec, *v);
        else
            out.u8(kNull);
    } else if constexpr (std::is_same_v<K, qint64>) {
        typed::writeInt(out, v);
    } else if constexpr (std::is_same_v<K, double>) {
        out.u8(kDouble);
        out.f64(v);
    } else if constexpr (std::is_same_v<K, bool>) {
        out.u8(kBool);
        out.u8(v ? 1 : 0);
    } else if constexpr (std::is_same_v<K, QString>) {
        out.u8(kText);
        out.utf8(v);
    } else if constexpr (std::is_same_v<K, QDateTime>) {
        typed::writeDateTime(out, v);
    } else if constexpr (EntityKind<K>) {
        if (!codec.writeRecordFrom(out, typeid(K), &v))
            codec.writeValue(out, Kind<K>::put(v));
    } else if constexpr (ListKindOf<K>) {
        using El = typename Kind<K>::Element;
        if constexpr (std::is_same_v<El, qint64>) {
            typed::writeIntList(out, v);
        } else if constexpr (std::is_same_v<El, double>) {
            out.u8(kDoubleList);
            out.u32(typed::count(v.size()));
            for (const double e : v)
                out.f64(e);
        } else if constexpr (std::is_same_v<El, bool>) {
            out.u8(kBoolList);
            out.u32(typed::count(v.size()));
            for (const bool e : v)
                out.u8(e ? 1 : 0);
        } else if constexpr (std::is_same_v<El, QString>) {
            out.u8(kTextList);
            out.u32(typed::count(v.size()));
            for (const QString &e : v)
                out.utf8(e);
        } else {
            // Elements of no single list kind: a generic list.
            static_assert(Kind<El>::list == ListKind::Any);
            out.u8(kList);
            out.u32(typed::count(v.size()));
            for (const auto &e : v)
                writeKind<El>(out, codec, e);
        }
    } else {
        codec.writeValue(out, Kind<K>::put(v));
    }
}

template<class T>
void writeEntity(BinaryWriter &out, const T &entity, const TypeCodec &codec)
{
    constexpr const auto &fields = Declared<T>::fields;
    out.u8(quint8(fields.size));
    std::apply(
            [&](const auto &...f) {
                ((out.u8(quint8(f.index)),
                  writeKind<typename std::remove_cvref_t<decltype(f)>::StoredKind>(
                          out, codec, entity.*(f.member))),
                 ...);
            },
            fields.list);
}

} // namespace detail

} // namespace stored

// The adapter of an entity whose fields are declared (stored::Declared<T>). Its functions are
// instantiated in the entity's source file, beside the declaration:
// `template class DeclaredAdapter<T>;`.
template<class T>
class DeclaredAdapter : public TypeAdapter
{
public:
    std::type_index type() const override { return typeid(T); }
    void write(BinaryWriter &out, const Record &record, const TypeCodec &codec) const override;
    Record read(BinaryReader &in, const TypeCodec &codec) const override;
    bool inPlace() const override { return true; }
    void readInto(BinaryReader &in, const TypeCodec &codec, void *entity) const override;
    void writeFrom(BinaryWriter &out, const void *entity, const TypeCodec &codec) const override;
    void copy(const void *from, void *to) const override
    {
        *static_cast<T *>(to) = *static_cast<const T *>(from);
    }
    std::shared_ptr<const void> keep(const void *entity) const override
    {
        return std::make_shared<const T>(*static_cast<const T *>(entity));
    }
};

template<class T>
void DeclaredAdapter<T>::write(BinaryWriter &out, const Record &record,
                               const TypeCodec &codec) const
{
    const T *entity = record.get<T>();
    if (!entity)
        throw StoreEncodeError("record of another type given to an adapter");
    stored::detail::writeEntity(out, *entity, codec);
}

template<class T>
Record DeclaredAdapter<T>::read(BinaryReader &in, const TypeCodec &codec) const
{
    return Record::build<T>([] { return stored::detail::startOf<T>(); },
                            [&](T &entity) { stored::detail::readEntity(in, codec, entity); });
}

template<class T>
void DeclaredAdapter<T>::readInto(BinaryReader &in, const TypeCodec &codec, void *entity) const
{
    T &e = *static_cast<T *>(entity);
    if constexpr (requires { stored::Declared<T>::blank(); })
        e = stored::Declared<T>::blank();
    stored::detail::readEntity(in, codec, e);
}

template<class T>
void DeclaredAdapter<T>::writeFrom(BinaryWriter &out, const void *entity,
                                   const TypeCodec &codec) const
{
    stored::detail::writeEntity(out, *static_cast<const T *>(entity), codec);
}

} // namespace tarvik

// Declares the adapter of an entity whose fields are declared in its source file.
#define TARVIK_DECLARED_ADAPTER(Entity, number) \
    extern template class ::tarvik::DeclaredAdapter<Entity>; \
    class Entity##Adapter final : public ::tarvik::DeclaredAdapter<Entity> \
    { \
    public: \
        static constexpr int kTypeId = number; \
        int typeId() const override { return kTypeId; } \
    }
