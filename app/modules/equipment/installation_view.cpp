/*
 * Wraps the equipment document picker in a widget that remembers the last picked file and reports
 * it to a callback. EquipmentDocumentSource gathers the blocs the picker needs from the registry,
 * then creates pickers and lists the documents from them.
 */
#include "modules/equipment/installation_view.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_lists_bloc.h"
#include "core/log.h"
#include "core/registry.h"
#include "modules/equipment/equipment_documents.h"
#include "modules/equipment/equipment_view_log.h"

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
    // The picker's callback holds this guarded pointer, which turns null when the widget is
    // destroyed, instead of a raw one that would dangle.
    const QPointer<Installation> self(this);
    m_picker = new DocumentEquipmentActionSheet(
            {.disabled = disabled,
             .selected = m_picked,
             .onSelect =
                     [self, onPicked = std::move(onPicked)](qint64 fileId) {
                         // The pick is stored before onPicked runs. If the widget is gone, storing
                         // is skipped but the caller is still told.
                         if (self)
                             self->m_picked = fileId;
                         if (onPicked)
                             onPicked(fileId);
                     }},
            equipment, documents, authentication, this);
    row->addWidget(m_picker);
}

std::shared_ptr<EquipmentDocumentSource> EquipmentDocumentSource::from(Registry &registry)
{
    // A RegistryError from any of the three lookups means no source at all: it is logged and null
    // is returned, so callers must check the result.
    try {
        return std::make_shared<EquipmentDocumentSource>(registry.get<EquipmentBloc>(),
                                                         registry.get<EquipmentDocumentBloc>(),
                                                         &registry.get<AuthenticationBloc>());
    } catch (const RegistryError &e) {
        qCInfo(lcUiEquipment) << "No equipment documents:" << e.what();
        return nullptr;
    }
}

QWidget *EquipmentDocumentSource::makePicker(bool disabled, std::function<void(qint64)> onPicked,
                                             QWidget *parent) const
{
    // The new widget belongs to the given parent, and it works on the source's own blocs, which
    // must outlive it.
    return new Installation(disabled, std::move(onPicked), &m_equipment, &m_documents,
                            m_authentication, parent);
}

QList<Document> EquipmentDocumentSource::listed() const
{
    return selectEquipmentDocuments(m_documents);
}

} // namespace tarvik
