/*
 * Keeps collated messages under the text form of one number, chosen by keyOf, and reads them back
 * with the highest number first. addAll replaces the whole content, clearing before it writes. It
 * and getValues swallow their errors after reporting or printing them, whereas removeAll lets a
 * failure reach whoever awaits it.
 */
#include "storages/messaging_boxes.h"

#include "core/log.h"

#include <QDebug>

#include <algorithm>

namespace tarvik {

// An id of -1 counts as no id: id -1 with trackId 42 gives 42, while id 7 gives 7 whatever the
// trackId.
std::optional<qint64> MessageCollationBox::keyOf(const MessageCollation &message)
{
    if (message.id != -1)
        return message.id;
    return message.trackId;
}

QCoro::Task<void> MessageCollationBox::addAll(QList<MessageCollation> messages)
{
    // Read before the first suspension: a temporary box class may go while this waits.
    Store &store = this->store();
    try {
        co_await boxIn(store).clear();
        ValueMap entries;
        entries.reserve(messages.size());
        for (MessageCollation &m : messages) {
            // Stored under the same text key that put and the offline replay use, so a message
            // written both ways is held once.
            const std::optional<qint64> key = keyOf(m);
            if (!key) {
                qCWarning(lcStore)
                        << "messageCollation.addAll: a message without id nor trackId is left out";
                continue;
            }
            entries.insert(MapKey(QString::number(*key)), Value::fromRecord(std::move(m)));
        }
        co_await boxIn(store).putAll(std::move(entries));
    } catch (const std::exception &e) {
        box_detail::reportDropped(store, name(), "addAll", e);
    }
}

QList<MessageCollation> MessageCollationBox::getValues() const
{
    try {
        struct Keyed
        {
            qint64 key;
            MessageCollation message;
        };
        QList<Keyed> keyed;
        for (MessageCollation &m : AbstractBox::getValues()) {
            const std::optional<qint64> key = keyOf(m);
            // One message without a key makes the whole result empty.
            if (!key)
                return {};
            keyed.append(Keyed{*key, std::move(m)});
        }
        // Compares numbers, not key texts: 9, 10 and 100 come out as 100, 10, 9, where text order
        // would put 9 first.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const Keyed &a, const Keyed &b) { return a.key > b.key; });
        QList<MessageCollation> out;
        out.reserve(keyed.size());
        for (Keyed &k : keyed)
            out.append(std::move(k.message));
        return out;
    } catch (const std::exception &e) {
        box_detail::printDropped(name(), "getValues", e);
        return {};
    }
}

QCoro::Task<void> MessageCollationBox::removeAll()
{
    co_await box().clear();
}

} // namespace tarvik
