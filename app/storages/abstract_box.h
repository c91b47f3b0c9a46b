#pragma once

// The shared base of the box classes: one small class per box of the local store, which knows the
// box's name, its value kind and the key of each value, and holds nothing but the store it works
// on. Every operation looks the box up in that store at the moment of the call, so it always works
// on the one open box.
//
// A holder takes its box classes like its repositories, from the registry
// (storages/box_registry.h), made over the store the registry was given: `EquipmentBox(store)`.
// `EquipmentBox::instance()` is the older way, kept while code moves: one box class over whatever
// store is in use at each call (boxStore(), which a test may swap with ScopedBoxStore).
//
// The base holds every common operation as a protected member; each class makes public, with
// `using`, exactly the operations its callers use. Writes that nobody waits for change the box in
// memory at once and hand the file write to the store; a failure of that write is reported
// through the store's write reports. Callers that hold the user's work (queues, typed values)
// use `putAwaited` instead, which throws the failure at them.

#include "core/async.h"
#include "database/store.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace tarvik {

// A stored value that is not of the type its box class gives back (only the untyped boxes can
// hold one).
class BoxValueError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The store the instance() box classes work on: the program's (Store::shared()), unless a test has
// put another one in its place for a while.
Store &boxStore();

class ScopedBoxStore
{
public:
    explicit ScopedBoxStore(Store &store);
    ~ScopedBoxStore();
    ScopedBoxStore(const ScopedBoxStore &) = delete;
    ScopedBoxStore &operator=(const ScopedBoxStore &) = delete;

private:
    Store *m_previous;
};

namespace box_detail {

// How a value kind of a box class becomes a stored Value and back.
template<class T>
struct Values
{
    static BoxKind kind() { return BoxKind::records<T>(); }
    static Value to(T v) { return Value::fromRecord(std::move(v)); }
    static T from(const Value &v, const QString &box)
    {
        if (const T *r = v.record<T>())
            return *r;
        throwUnexpected(box, v);
    }
    [[noreturn]] static void throwUnexpected(const QString &box, const Value &v);
};

template<class E>
struct Values<QList<E>>
{
    static BoxKind kind() { return BoxKind::recordLists<E>(); }
    static Value to(const QList<E> &list)
    {
        ValueList out;
        out.reserve(list.size());
        for (const E &e : list)
            out.append(Value::fromRecord(e));
        return Value(std::move(out));
    }
    static QList<E> from(const Value &v, const QString &box)
    {
        if (!v.isList())
            Values<E>::throwUnexpected(box, v);
        QList<E> out;
        out.reserve(v.toList().size());
        for (const Value &e : v.toList())
            out.append(Values<E>::from(e, box));
        return out;
    }
};

template<>
struct Values<QString>
{
    static BoxKind kind() { return BoxKind::texts(); }
    static Value to(QString v) { return Value(std::move(v)); }
    static QString from(const Value &v, const QString &box);
};

// The message of a value of the wrong type, naming the box and what it found.
std::string unexpectedValue(const QString &box, const Value &v);

// Keeps an unwaited write going; its failure goes to the write reports of `store` (without one,
// of the store in use), naming the box and the operation.
void detach(Store &store, QCoro::Task<void> task, const QString &box, const char *op);
void detach(Store &store, QCoro::Task<int> task, const QString &box, const char *op);
void detach(Store &store, QCoro::Task<qint64> task, const QString &box, const char *op);
void detach(QCoro::Task<void> task, const QString &box, const char *op);

// Reports a write failure that an operation drops on purpose, so the caller goes on.
void reportDropped(Store &store, const QString &box, const char *op, const std::exception &e);
// Prints a read failure that an operation drops on purpose.
void printDropped(const QString &box, const char *op, const std::exception &e);

template<class T>
[[noreturn]] void Values<T>::throwUnexpected(const QString &box, const Value &v)
{
    throw BoxValueError(unexpectedValue(box, v));
}

} // namespace box_detail

// The open box of a box class, as `getAll()` gives it: callers read its values (in key order)
// and keys.
template<class T>
class BoxView
{
public:
    explicit BoxView(Box &box) : m_box(&box) { }

    Box &box() const { return *m_box; }
    QList<MapKey> keys() const { return m_box->keys(); }
    qsizetype size() const { return m_box->size(); }
    bool isEmpty() const { return m_box->isEmpty(); }
    QList<T> values() const
    {
        QList<T> out;
        out.reserve(m_box->size());
        m_box->forEach([&](const MapKey &, const Value &v) {
            out.append(box_detail::Values<T>::from(v, m_box->name()));
        });
        return out;
    }

private:
    Box *m_box;
};

// `Self` names its box in `static constexpr const char *kBoxName`, and may give another value
// kind than the one of T in `static BoxKind boxKind()` (the untyped boxes). Each class takes the
// constructor over a store with `using AbstractBox::AbstractBox;`.
//
// A box class holds only a pointer to its store: it is as cheap to pass around as a reference,
// and its awaited writes hold the store, not the box class, across their suspensions.
template<class Self, class T>
class AbstractBox
{
public:
    using ValueType = T;

    // The box over `store`, which must outlive it.
    explicit AbstractBox(Store &store) : m_store(&store) { }

    // The one shared instance over the store in use (boxStore()), made at first use.
    static Self &instance()
    {
        static Self shared;
        return shared;
    }

    // The store this box works on: its own, or for instance() the one in use now.
    Store &store() const { return m_store ? *m_store : boxStore(); }

    AbstractBox(const AbstractBox &) = delete;
    AbstractBox &operator=(const AbstractBox &) = delete;

    static QString name() { return QString::fromLatin1(Self::kBoxName); }
    static BoxKind kind()
    {
        if constexpr (requires { Self::boxKind(); })
            return Self::boxKind();
        else
            return box_detail::Values<T>::kind();
    }

protected:
    // Over the store in use at each call: instance().
    AbstractBox() = default;
    ~AbstractBox() = default;

    // Throws StoreUsageError when the box is not open, or open under another kind.
    Box &box() const { return boxIn(store()); }
    static Box &boxIn(Store &store) { return store.box(name(), kind()); }

    // ---- reads ----
    std::optional<T> get(const MapKey &key) const
    {
        const std::optional<Value> v = box().find(key);
        if (!v || v->isNull())
            return std::nullopt;
        return box_detail::Values<T>::from(*v, name());
    }
    BoxView<T> getAll() const { return BoxView<T>(box()); }
    QList<T> getValues() const { return getAll().values(); }
    QList<T> allDataList() const { return getValues(); }
    QList<T> getProcessList() const { return getValues(); }
    bool isEmpty() const { return box().isEmpty(); }

    // ---- unwaited writes ----
    // A record under its id; a text under the next automatic key.
    void add(T value)
    {
        if constexpr (std::is_same_v<T, QString>) {
            box_detail::detach(store(), box().add(Value(std::move(value))), name(), "add");
        } else {
            MapKey key(value.id);
            box_detail::detach(
                    store(), box().put(std::move(key), box_detail::Values<T>::to(std::move(value))),
                    name(), "add");
        }
    }
    void addAll(const QList<T> &records)
    {
        addAllBy(records, [](const T &r) { return r.id; });
    }
    // One write of each record under the key `keyOf` gives it.
    template<class KeyOf>
    void addAllBy(const QList<T> &records, KeyOf keyOf)
    {
        box_detail::detach(store(), box().putAll(keyed(records, keyOf)), name(), "addAll");
    }
    void put(MapKey key, T value)
    {
        box_detail::detach(store(),
                           box().put(std::move(key), box_detail::Values<T>::to(std::move(value))),
                           name(), "put");
    }
    // The put of a class whose callers go on whatever happens: an error is reported, not raised.
    void putOrReport(MapKey key, T value)
    {
        try {
            put(std::move(key), std::move(value));
        } catch (const std::exception &e) {
            box_detail::reportDropped(store(), name(), "put", e);
        }
    }
    void remove(MapKey key)
    {
        box_detail::detach(store(), box().deleteKey(std::move(key)), name(), "remove");
    }
    void removeAll() { box_detail::detach(store(), box().clear(), name(), "removeAll"); }

    // ---- awaited writes ----
    // Completes once the value is in the file; a failure (a box that is not open, a full disk)
    // is thrown at the caller and the box keeps what it held.
    QCoro::Task<void> putAwaited(MapKey key, T value)
    {
        return putAwaitedIn(store(), std::move(key), std::move(value));
    }
    static QCoro::Task<void> putAwaitedIn(Store &store, MapKey key, T value)
    {
        co_await boxIn(store).put(std::move(key), box_detail::Values<T>::to(std::move(value)));
    }

    // ---- helpers ----
    // Each record under its key, in list order; of two records with one key the later wins.
    template<class KeyOf>
    static ValueMap keyed(const QList<T> &records, KeyOf keyOf)
    {
        ValueMap map;
        map.reserve(records.size());
        for (const T &r : records)
            map.insert(MapKey(keyOf(r)), box_detail::Values<T>::to(r));
        return map;
    }
    static ValueMap byId(const QList<T> &records)
    {
        return keyed(records, [](const T &r) { return r.id; });
    }

private:
    // None: the store in use at each call.
    Store *m_store = nullptr;
};

// A box class that keeps one record under a fixed key, `static constexpr const char *kRecordKey`.
template<class Self, class T>
class SingleRecordBox : public AbstractBox<Self, T>
{
    using Base = AbstractBox<Self, T>;

public:
    using Base::Base;
    static MapKey recordKey() { return MapKey(Self::kRecordKey); }

protected:
    std::optional<T> get() const { return Base::get(recordKey()); }
    void put(T value) { Base::put(recordKey(), std::move(value)); }
};

// A box class that keeps one list of records under each key (a person, activity or equipment id):
// `get(id)` gives the list back, or none.
template<class Self, class E>
class RecordListBox : public AbstractBox<Self, QList<E>>
{
    using Base = AbstractBox<Self, QList<E>>;

public:
    using Base::Base;
    using Base::get;
    using Base::put;
    using Base::remove;
};

} // namespace tarvik
