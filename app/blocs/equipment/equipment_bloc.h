#pragma once

// `EquipmentBloc`: the equipment list of the whole program. It answers from the store first,
// sends the edits made in process forms, keeps them queued inside the stored equipment when the
// server does not take them (not reached, 5xx), and applies the changes the hub pushes. The
// queued edits reach the server through the one replay (equipment_edit_queue.h), which sends
// them through this holder.
//
// The edits of one equipment and the sends of its queue run one at a time: each starts from the
// queue the previous one stored, so nothing queued is dropped and no action is sent twice.

#include "blocs/equipment/equipment_actions.h"
#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/stock/stock.h"
#include "services/offline/replay_queue.h"

#include <QHash>

#include <functional>
#include <memory>

namespace tarvik {

class Clock;
class EquipmentBox;
class EquipmentRepository;

enum class EquipmentEditResult {
    none,
    sent,
    kept, // queued on the device: sent by the replay
    refused, // the server said no: not applied
};

// What became of the last edit the user made, for the screen that made it to say.
struct EquipmentEditOutcome
{
    EquipmentEditResult result = EquipmentEditResult::none;
    qint64 equipmentId = 0;
    // The edit's key: the form element's id for an edit made in a process form.
    QString key;
    // Refused: the server's reason, empty when it gave none.
    QString reason;
    // Two outcomes alike in a row are both news.
    int count = 0;

    friend bool operator==(const EquipmentEditOutcome &, const EquipmentEditOutcome &) = default;
};

struct EquipmentState
{
    StatusEnum status = StatusEnum::unknown;
    QList<Equipment> data;
    EquipmentEditOutcome edit = {};

    friend bool operator==(const EquipmentState &, const EquipmentState &) = default;
};

struct EquipmentGetEvent
{ };

struct PutEquipmentActionEvent
{
    Equipment equipment;
    EquipmentActionPtr action;
};

struct EquipmentRefreshEvent
{
    ValueMap message;
};

struct EquipmentSyncGammeEvent
{
    Equipment equipment;
};

class EquipmentBloc : public StateHolder<EquipmentState>
{
public:
    // All must outlive the holder. `requestReplay` asks the one replay for a run, when an edit
    // joins a queue that is waiting; none leaves the runs to others.
    EquipmentBloc(EquipmentRepository &repository, EquipmentBox &box, const Clock &clock,
                  std::function<void()> requestReplay = {});
    ~EquipmentBloc() override;

    // The replay's side of the queued edits (equipment_edit_queue.cpp), each in the equipment's
    // turn. Sends the queue of equipment `id` as stored now; once the server answers with the
    // equipment, stores the answer with what was queued meanwhile. Throws only when the store
    // cannot be written.
    QCoro::Task<offline::WorkOutcome> sendQueued(qint64 id);
    // Every queued edit made in process `local` names process `server` from now on.
    QCoro::Task<void> renameQueuedProcess(qint64 local, qint64 server);
    // Removes the edits `given` from the queue of equipment `id`; those queued after stay.
    QCoro::Task<void> dropQueued(qint64 id, ValueList given);

    // The stored equipment (not the articles), in the box's order.
    QList<Equipment> storedEquipment() const;
    // The stored article of that id (a record of the box with a type), or none.
    std::optional<Equipment> storedArticle(qint64 id) const;
    // The stored articles, in the box's order.
    QList<Equipment> storedArticles() const;
    // The stored article families, from the store the equipment box works on.
    QList<ArticleFamily> storedArticleFamilies() const;
    // The routines the equipment may be associated with, from the same store.
    QList<Associated> associatedRoutinesOf(const Equipment &equipment) const;

private:
    QCoro::Task<void> onGet(const EquipmentGetEvent &event);
    QCoro::Task<void> onPut(const PutEquipmentActionEvent &event);
    QCoro::Task<void> onRefresh(const EquipmentRefreshEvent &event);
    QCoro::Task<void> onSyncGamme(const EquipmentSyncGammeEvent &event);

    QCoro::Task<void> storeChange(ValueMap message);
    // The state's list with the element of that id replaced, and the status.
    void emitReplaced(const Equipment &equipment, StatusEnum status);
    void emitStatus(StatusEnum status);
    void emitEdit(EquipmentEditOutcome edit, StatusEnum status);
    // Stores `equipment` with `queue` as its queued edits, and shows it.
    QCoro::Task<void> storeQueue(Equipment equipment, ValueList queue);
    std::shared_ptr<AsyncLock> lockOf(qint64 id);

    EquipmentRepository &m_repository;
    EquipmentBox &m_box;
    const Clock &m_clock;
    std::function<void()> m_requestReplay;
    QHash<qint64, std::shared_ptr<AsyncLock>> m_locks;
    int m_edits = 0;
};

// The article families an equipment may be classed in, as the holder's store has them.
inline QList<ArticleFamily> selectArticleFamilies(const EquipmentBloc &equipment)
{
    return equipment.storedArticleFamilies();
}

} // namespace tarvik
