#include "modules/activity/activity_equipment_import.h"

#include "blocs/activity/activity_equipment_bloc.h"
#include "core/translation_service.h"

#include <QPointer>

namespace tarvik::activity_setup {

ValueMap activityImportBody(qint64 activityId, const QStringList &keys)
{
    ValueList ids;
    for (const QString &key : keys) {
        bool ok = false;
        const qint64 id = key.toLongLong(&ok);
        if (ok)
            ids.append(id);
    }
    return ValueMap{{"activiteId", activityId}, {"equipements", std::move(ids)}};
}

ActivityEquipmentImport::ActivityEquipmentImport(ActivityEquipmentBloc &placements,
                                                 qint64 activityId, QObject *parent)
    : QObject(parent), m_placements(placements), m_activityId(activityId)
{
    m_watches.watch(
            m_placements, [](const ActivityEquipmentState &s) { return s.status; },
            [this](StatusEnum, StatusEnum now) { onStatus(now); });
}

void ActivityEquipmentImport::run(std::function<void()> sent)
{
    if (m_selection.isEmpty() || m_creating)
        return;
    const QString newKey = QString::fromLatin1(kNewElementKey);
    if (!m_selection.contains(newKey)) {
        send(m_selection, sent);
        return;
    }
    m_creating = true;
    const QPointer<ActivityEquipmentImport> self(this);
    // The holder calls back once the server answered: this object may be gone by then.
    m_placements.add(ActivityEquipmentCreateEvent{
            ValueMap{{"activiteId", m_activityId}, {"nom", QStringLiteral("Elément")}},
            [self, keys = m_selection, sent, newKey](const Equipment &created) {
                if (!self)
                    return;
                self->m_creating = false;
                QStringList withId = keys;
                for (QString &key : withId) {
                    if (key == newKey)
                        key = QString::number(created.id);
                }
                self->send(withId, sent);
            },
            [self](const std::exception &) {
                if (!self)
                    return;
                self->m_creating = false;
                Q_EMIT self->showNotice(uiText(u"Importation de l'équipement échouée"),
                                        NoticeKind::Error);
            }});
}

void ActivityEquipmentImport::send(const QStringList &keys, const std::function<void()> &sent)
{
    ++m_awaiting;
    m_placements.add(ActivityEquipmentImportEvent{activityImportBody(m_activityId, keys)});
    m_selection.clear();
    if (sent)
        sent();
}

void ActivityEquipmentImport::onStatus(StatusEnum now)
{
    if (now == StatusEnum::updated) {
        if (m_awaiting > 0) {
            --m_awaiting;
            Q_EMIT showNotice(uiText(u"Importation de l'équipement réussie"), NoticeKind::Success);
        }
        // After an import or a rename: the list as the server now has it.
        m_placements.add(ActivityEquipmentGetEvent{m_activityId});
    } else if (now == StatusEnum::error && m_awaiting > 0) {
        --m_awaiting;
        Q_EMIT showNotice(uiText(u"Importation de l'équipement échouée"), NoticeKind::Error);
    }
}

} // namespace tarvik::activity_setup
