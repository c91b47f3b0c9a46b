#pragma once

// The import of the equipment chosen for one activity: the selection the equipment screen keeps
// while its add view opens and closes, and the flow that sends it. A selection holding the new
// element ("0") has the element created first and imported under its new id. The outcome is
// told once the server answered: success on `updated`, a failure on `error`; a successful
// import or rename has the list loaded again.

#include "core/notify.h"
#include "core/status_enum.h"
#include "core/watch.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace tarvik {
class ActivityEquipmentBloc;
} // namespace tarvik

namespace tarvik::activity_setup {

// The key of the new element in the selection.
inline constexpr const char *kNewElementKey = "0";

// The import request body: the selection's keys as numbers, in order; keys that are no numbers
// are left out.
ValueMap activityImportBody(qint64 activityId, const QStringList &keys);

class ActivityEquipmentImport final : public QObject
{
    Q_OBJECT
public:
    ActivityEquipmentImport(ActivityEquipmentBloc &placements, qint64 activityId,
                            QObject *parent = nullptr);

    const QStringList &selection() const { return m_selection; }
    void setSelection(QStringList keys) { m_selection = std::move(keys); }

    // Sends the selection; nothing for an empty one or while the new element is being made.
    // `sent` runs once the import is on its way (the phone's add page closes then); it is not
    // run when the new element could not be made, so the page stays with its selection.
    void run(std::function<void()> sent = {});
    // Whether an import waits for the server's answer.
    bool awaiting() const { return m_awaiting > 0; }
    bool creating() const { return m_creating; }

Q_SIGNALS:
    void showNotice(const QString &text, NoticeKind kind);

private:
    void send(const QStringList &keys, const std::function<void()> &sent);
    void onStatus(StatusEnum now);

    ActivityEquipmentBloc &m_placements;
    qint64 m_activityId;
    QStringList m_selection;
    int m_awaiting = 0;
    bool m_creating = false;
    WatchScope m_watches{this};
};

} // namespace tarvik::activity_setup
