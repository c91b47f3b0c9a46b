#pragma once

// `MercureBloc`: keeps the local store in step with the changes the server pushes through the
// hub. A start asks the server to replay every change since the last replay; the records of each
// pushed event the shell hands here are written into their boxes, and a "completed" event marks
// the end of a replay.

#include "core/clock.h"
#include "core/state_holder.h"
#include "core/status_enum.h"
#include "core/value.h"
#include "models/equipment/asset_fields.h"

namespace tarvik {

class MercureRepository;
class Store;

struct MercureState
{
    bool isCompleted = false;
    StatusEnum status = StatusEnum::unknown;

    friend bool operator==(const MercureState &, const MercureState &) = default;
};

struct MercureStartEvent
{ };

struct MercureParseEvent
{
    ValueMap event;
};

class MercureBloc : public StateHolder<MercureState>
{
public:
    // All three must outlive the holder; the pushed records and the replay time go into the
    // boxes of `store`.
    MercureBloc(MercureRepository &repository, Store &store, const Clock &clock = systemClock());

    // The key of the box "cache" that holds the last replay time, in milliseconds since the
    // epoch.
    static constexpr const char *kLastUpdatedKey = "lastUpdated";

private:
    QCoro::Task<void> onStart(const MercureStartEvent &event);
    QCoro::Task<void> onParse(const MercureParseEvent &event);

    MercureRepository &m_repository;
    Store &m_store;
    const Clock &m_clock;
    // Counts the "completed" events, so that a start whose answer comes after one does not
    // take the completed replay back to loading.
    quint64 m_completions = 0;
};

// Writes the records of one pushed event (a map with "type" and "content") into their boxes:
// all of them, or none when the content has the wrong shape for its type or a record is refused
// by its reader (then it throws). Unknown types and empty contents store nothing. Completes once
// the store has the records. The file addresses of the records are made with `context`.
QCoro::Task<void> storePushedRecords(Store &store, const ValueMap &event, ReadContext context);

} // namespace tarvik
