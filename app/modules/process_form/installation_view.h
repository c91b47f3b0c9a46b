#pragma once

// The file element's hook to an equipment's documents: the equipment-document button, which
// remembers the document picked last and hands each pick's file id to the element.

#include "core/state_holder.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace tarvik {

struct AuthenticationState;
class DocumentEquipmentActionSheet;
class EquipmentBloc;
class EquipmentDocumentBloc;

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

} // namespace tarvik
