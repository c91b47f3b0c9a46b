/*
 * Wraps the equipment document picker in a widget and passes each picked file id to the callback
 * given at construction. The last pick also stays in m_picked, which is empty until there is one.
 */
#include "modules/process_form/installation_view.h"

#include "modules/equipment/equipment_documents.h"

#include <QHBoxLayout>
#include <QPointer>

namespace tarvik {

Installation::Installation(bool disabled, std::function<void(qint64)> onPicked,
                           const EquipmentBloc *equipment, EquipmentDocumentBloc *documents,
                           const StateHolder<AuthenticationState> *authentication, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("installation"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    const QPointer<Installation> self(this);
    m_picker = new DocumentEquipmentActionSheet(
            {.disabled = disabled,
             .selected = m_picked,
             .onSelect =
                     [self, onPicked = std::move(onPicked)](qint64 fileId) {
                         // m_picked is set before onPicked runs, so the callback can already read
                         // the new id from picked(). If this widget is gone, onPicked still gets
                         // the id.
                         if (self)
                             self->m_picked = fileId;
                         if (onPicked)
                             onPicked(fileId);
                     }},
            equipment, documents, authentication, this);
    row->addWidget(m_picker);
}

} // namespace tarvik
