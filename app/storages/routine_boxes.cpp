/*
 * Keeps the column lists of routine models: get turns a missing list into an empty one, and
 * pullAll splits a mixed list by model and writes the lists together.
 */
#include "storages/routine_boxes.h"

namespace tarvik {

QList<GammeModeleMetrique> GammeMetricBox::get(qint64 gammeModeleId) const
{
    return AbstractBox::get(gammeModeleId).value_or(QList<GammeModeleMetrique>());
}

void GammeMetricBox::pullAll(const QList<GammeModeleMetrique> &columns)
{
    // Grouped in the order the models first appear; a column without a model belongs to no list.
    QList<qint64> order;
    QHash<qint64, QList<GammeModeleMetrique>> groups;
    for (const GammeModeleMetrique &c : columns) {
        if (!c.gammeModeleId)
            continue;
        auto it = groups.find(*c.gammeModeleId);
        if (it == groups.end()) {
            order.append(*c.gammeModeleId);
            it = groups.insert(*c.gammeModeleId, {});
        }
        it->append(c);
    }
    // Columns of models 5, 3, 5 give the order 5, 3, so no key is appended twice.
    ValueMap entries;
    entries.reserve(order.size());
    for (qint64 id : order)
        entries.appendUnique(MapKey(id), box_detail::Values<ValueType>::to(groups.value(id)));
    // The write is handed off, so pullAll gives its caller no completion to await.
    box_detail::detach(store(), box().putAll(std::move(entries)), name(), "pullAll");
}

} // namespace tarvik
