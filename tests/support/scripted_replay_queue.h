#pragma once

// A queue of work kept on the device for the tests of the screens that show it: its entries are
// kept in an untyped box of the store's layout (so that the replay hears them being queued),
// each with a label, the process it is about and, for a creation, the local id it creates. The
// server's answer to each entry is scripted, and a send can be held until the test lets it go.

#include "core/async.h"
#include "database/box_file.h"
#include "services/offline/offline_replay.h"
#include "storages/abstract_box.h"

#include <functional>
#include <optional>

namespace tarvik::testing {

class ScriptedReplayQueue final : public offline::ReplayQueue
{
public:
    ScriptedReplayQueue(QString box, QString name, QString title)
        : m_box(std::move(box)), m_name(std::move(name)), m_title(std::move(title))
    { }

    // Sent unless the test says otherwise.
    std::function<offline::WorkOutcome(const ValueMap &entry)> answer = [](const ValueMap &) {
        return offline::WorkOutcome::sent();
    };
    // While true, a send waits.
    bool held = false;
    // The store refuses to give an entry up.
    bool failDiscard = false;
    int sends = 0;

    Box &box() const { return boxStore().box(m_box, BoxKind::untyped()); }
    void queue(qint64 key, const QString &label, qint64 process,
               std::optional<qint64> creates = std::nullopt)
    {
        ValueMap entry{{"label", label}, {"process", process}};
        if (creates)
            entry.insert("creates", *creates);
        finishNow(box().put(MapKey(key), Value(std::move(entry))));
    }

    QString name() const override { return m_name; }
    QString title() const override { return m_title; }
    QStringList boxes() const override { return {m_box}; }
    QList<offline::QueuedWork> read() const override
    {
        QList<offline::QueuedWork> out;
        for (const MapKey &key : box().keys()) {
            const Value v = box().get(key);
            offline::QueuedWork w;
            w.key = key;
            w.stored = v;
            w.label = v["label"].toText();
            w.about.append(offline::WorkRef{offline::kProcessWork, v["process"].toInt()});
            if (v["creates"].isInt())
                w.creates = offline::WorkRef{offline::kProcessWork, v["creates"].toInt()};
            out.append(w);
        }
        return out;
    }
    QCoro::Task<offline::WorkOutcome> send(offline::QueuedWork work) override
    {
        while (held)
            co_await delay(5);
        const std::optional<Value> now = box().find(work.key);
        if (!now)
            co_return offline::WorkOutcome::gone();
        ++sends;
        const ValueMap entry = now->toMap();
        offline::WorkOutcome o = answer(entry);
        if (o.result == offline::WorkResult::sent) {
            co_await box().deleteKey(work.key);
            if (entry.value("creates").isInt() && !o.createdId)
                o.createdId = entry.value("creates").toInt() + 1000;
        }
        co_return o;
    }
    QCoro::Task<void> replaceId(offline::WorkRef local, qint64 server) override
    {
        for (const MapKey &key : box().keys()) {
            ValueMap entry = box().get(key).toMap();
            if (entry.value("process") == Value(local.id)) {
                entry.insert("process", server);
                co_await box().put(key, Value(std::move(entry)));
            }
        }
    }
    QCoro::Task<void> discard(offline::QueuedWork work) override
    {
        if (failDiscard)
            throw StoreIoError("the entry cannot be removed");
        co_await box().deleteKey(work.key);
    }

private:
    QString m_box;
    QString m_name;
    QString m_title;
};

} // namespace tarvik::testing
