/*
 * Presents the edits queued inside equipment records to the replay and passes the replay's calls
 * on to EquipmentBloc. The read walks the box and makes one work item per queued record; sending,
 * renaming and discarding await the bloc, which takes the equipment's lock and works on the queue
 * stored by then. An item's key carries the equipment's id along that path, and in this class only
 * discard uses the item's copy of the queue.
 */
#include "blocs/equipment/equipment_edit_queue.h"

#include "blocs/equipment/equipment_bloc.h"
#include "core/translation_service.h"
#include "services/offline/offline_replay.h"
#include "storages/asset_boxes.h"

namespace tarvik {

namespace {

// "Modification de l'équipement « Pompe P2 »", or the id without a name.
QString editLabel(const Equipment &equipment)
{
    const QString what = uiText(u"Modification de l'équipement");
    const QString name = equipment.name.trimmed();
    // A name of nothing but spaces counts as missing; equipment 42 is then labelled with "(42)".
    if (name.isEmpty())
        return what + QStringLiteral(" (") + QString::number(equipment.id) + QLatin1Char(')');
    return what + QStringLiteral(" « ") + name + QStringLiteral(" »");
}

class EquipmentEditQueue final : public offline::ReplayQueue
{
public:
    EquipmentEditQueue(EquipmentBloc &equipment, const EquipmentBox &box)
        : m_equipment(equipment), m_box(box)
    { }

    QString name() const override { return kEquipmentEditQueue; }
    QString title() const override { return uiText(u"Modifications des équipements"); }
    QStringList boxes() const override { return {kEquipmentEditQueue}; }

    // One pass over the box's records, which it reads in place: it runs after every write to
    // the box, on sites of tens of thousands of equipment.
    QList<offline::QueuedWork> read() const override
    {
        QList<offline::QueuedWork> out;
        try {
            m_box.forEachQueued([&out](const MapKey &key, const Equipment &e) {
                // The return skips this one record and the walk goes on. The other methods turn
                // the key back into an id, so only integer keys may become work.
                if (!key.isInt()) {
                    qCWarning(lcOffline)
                            << "Queued equipment edits under a key that is no id left alone:"
                            << key.toString();
                    return;
                }
                offline::QueuedWork w;
                w.key = key;
                // A copy of the queue at this moment; discard hands it back so that edits queued
                // later can be told apart.
                w.stored = e.actions->toValue();
                w.label = editLabel(e);
                w.about.append(offline::WorkRef{offline::kEquipmentWork, key.toInt()});
                for (const Value &action : e.actions->values()) {
                    const Value &process = action["process"];
                    if (!process.isInt())
                        continue;
                    const offline::WorkRef ref{offline::kProcessWork, process.toInt()};
                    // Edits made in processes 7, 7 and 3 add two references after the equipment's
                    // own: 7 and 3.
                    if (!w.about.contains(ref))
                        w.about.append(ref);
                }
                out.append(std::move(w));
            });
        } catch (const std::exception &e) {
            qCWarning(lcOffline) << "Queued equipment edits not read:" << e.what();
        }
        // After an exception this still returns the entries gathered before it.
        return out;
    }

    QCoro::Task<offline::WorkOutcome> send(offline::QueuedWork work) override
    {
        co_return co_await m_equipment.sendQueued(work.key.toInt());
    }

    QCoro::Task<void> replaceId(offline::WorkRef local, qint64 server) override
    {
        // Queued edits refer to processes by id, so a new id for another kind of work changes
        // nothing here.
        if (local.kind != offline::kProcessWork)
            co_return;
        co_await m_equipment.renameQueuedProcess(local.id, server);
    }

    QCoro::Task<void> discard(offline::QueuedWork work) override
    {
        co_await m_equipment.dropQueued(work.key.toInt(), work.stored.toList());
    }

private:
    EquipmentBloc &m_equipment;
    const EquipmentBox &m_box;
};

} // namespace

std::shared_ptr<offline::ReplayQueue> makeEquipmentEditQueue(EquipmentBloc &equipment,
                                                             const EquipmentBox &box)
{
    return std::make_shared<EquipmentEditQueue>(equipment, box);
}

} // namespace tarvik
