#pragma once

// The incident button under the readings of an equipment: it creates a process of one of the
// company's inspection-tour workflows for the equipment, logs it in the journal, then opens it.

#include "models/equipment/equipment.h"
#include "models/process/workflow.h"
#include "modules/equipment/equipment_services.h"

#include <QPointer>
#include <QWidget>

namespace tarvik {

class IncidentButton;

// The workflows offered: the known ones whose id the settings list for inspection tours.
QList<Workflow> incidentWorkflows(const QList<Workflow> &known, const ValueList &ids);

class AddEquipmentLog final : public QWidget
{
    Q_OBJECT
public:
    AddEquipmentLog(const EquipmentScreenServices &services, Equipment equipment,
                    QWidget *parent = nullptr);

    IncidentButton *button() const { return m_button; }
    // More than one workflow asks which; one goes at once; none says so.
    void press();
    void create(const Workflow &workflow);
    // The open sheet of workflows, null when none is open.
    QWidget *openSheet() const { return m_sheet; }

private:
    EquipmentScreenServices m_services;
    Equipment m_equipment;
    IncidentButton *m_button;
    QPointer<QWidget> m_sheet;
};

} // namespace tarvik
