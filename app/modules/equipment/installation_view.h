#pragma once

// The file element's hook to an equipment's documents: the equipment-document button, which
// remembers the document picked last and hands each pick's file id to the element; and the
// document source the equipment feature gives the file elements of the process forms.

#include "components/form/document_source.h"
#include "core/state_holder.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tarvik {

struct AuthenticationState;
class DocumentEquipmentActionSheet;
class EquipmentBloc;
class EquipmentDocumentBloc;
class Registry;

class Installation final : public QWidget
{
    Q_OBJECT
public:
    Installation(bool disabled, std::function<void(qint64 fileId)> onPicked,
                 const EquipmentBloc *equipment, EquipmentDocumentBloc *documents,
                 const StateHolder<AuthenticationState> *authentication, QWidget *parent = nullptr);

    DocumentEquipmentActionSheet *picker() const { return m_picker; }
    std::optional<qint64> picked() const { return m_picked; }

private:
    std::optional<qint64> m_picked;
    DocumentEquipmentActionSheet *m_picker;
};

// The documents of an equipment picked in the equipment tree.
class EquipmentDocumentSource final : public DocumentSource
{
public:
    EquipmentDocumentSource(const EquipmentBloc &equipment, EquipmentDocumentBloc &documents,
                            const StateHolder<AuthenticationState> *authentication = nullptr)
        : m_equipment(equipment), m_documents(documents), m_authentication(authentication)
    { }

    // None when the registry holds no equipment holders.
    static std::shared_ptr<EquipmentDocumentSource> from(Registry &registry);

    QWidget *makePicker(bool disabled, std::function<void(qint64 fileId)> onPicked,
                        QWidget *parent) const override;
    QList<Document> listed() const override;

private:
    const EquipmentBloc &m_equipment;
    EquipmentDocumentBloc &m_documents;
    const StateHolder<AuthenticationState> *m_authentication;
};

} // namespace tarvik
