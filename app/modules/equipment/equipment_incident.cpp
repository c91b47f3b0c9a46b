/*
 * Lays out an incident button for one equipment and turns a press into a new workflow process. A
 * press narrows the known workflows to those the settings list, asks the user when several remain,
 * and adds a creation event to the log bloc. That call returns nothing: the outcome arrives
 * through the bloc's state, which the constructor watches in order to open the created process or
 * to show a notice when the recording failed.
 */
#include "modules/equipment/equipment_incident.h"
#include "modules/equipment/equipment_names.h"
#include "theme/equipment_colours.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/equipment/equipment_log_bloc.h"
#include "blocs/setting/setting_bloc.h"
#include "blocs/workflow/workflow_bloc.h"
#include "components/kit_look.h"
#include "components/routes/screen_routes.h"
#include "components/shared/buttons.h"
#include "components/sheets/bottom_sheet.h"
#include "components/sheets/option_lists.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/equipment/equipment_look.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

// The result keeps the order of the known workflows, not that of the ids, and an id that matches
// no known workflow is dropped. With known workflows 4, 7 and 9 and the ids 9, 4, 9 it returns 4,
// then 9.
QList<Workflow> incidentWorkflows(const QList<Workflow> &known, const ValueList &ids)
{
    QList<Workflow> out;
    for (const Workflow &w : known) {
        for (const Value &id : ids) {
            // An id that is not held as an integer can still match by its text form, so a value
            // reading "7" selects workflow 7.
            if ((id.isInt() && id.toInt() == w.id) || id.textForm() == QString::number(w.id)) {
                out.append(w);
                // Stopping at the first match keeps a workflow from being offered twice when the
                // settings repeat its id.
                break;
            }
        }
    }
    return out;
}

AddEquipmentLog::AddEquipmentLog(const EquipmentScreenServices &services, Equipment equipment,
                                 QWidget *parent)
    : QWidget(parent), m_services(services), m_equipment(std::move(equipment))
{
    setObjectName(QString::fromLatin1(kEquipmentIncidentName));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = new IncidentButton(IncidentButton::Params{.label = uiText(u"INCIDENT"),
                                                         .onPressed =
                                                                 [this] {
                                                                     press();
                                                                 }},
                                  this);
    // Half the width, and never narrower than its label and glyph: "INCIDENT" and its Arabic
    // form are read whole on a phone.
    QFont labelFont = m_button->font();
    // The label is measured at the kit's button font size, because the font the widget reports
    // here may have another size.
    labelFont.setPixelSize(kitLook().buttonFontSize);
    // The padding counts once for each side. For example, a label of 80 px, an icon of 20, a gap
    // of 8 and a padding of 16 need 80 + 20 + 8 + 32 = 140 px.
    const int content = QFontMetrics(labelFont).horizontalAdvance(m_button->params().label)
            + kitLook().buttonIconSize + kitLook().buttonIconGap + 2 * kitLook().buttonPaddingH;
    m_button->setMinimumWidth(std::max(equipmentLook().touchTarget, content));
    // Stretches of 1, 2 and 1 give the button two parts out of four; in a narrow row its minimum
    // width takes over.
    row->addStretch(1);
    row->addWidget(m_button, 2);
    row->addStretch(1);
    const qint64 id = m_equipment.id;
    // A process created for this equipment's incident opens once.
    watch(
            m_services.logs, this,
            [](const EquipmentLogState &s) {
                // Only the process id is selected, so other changes in the log state leave the
                // watched value as it was.
                return s.process ? std::optional<qint64>(s.process->id) : std::nullopt;
            },
            [this, id](const std::optional<qint64> &, const std::optional<qint64> &now) {
                const EquipmentLogState &s = m_services.logs.state();
                // The watched value is also empty when the state holds no process, and the process
                // may belong to another equipment; neither case may open a page from here.
                if (!now || s.equipmentId != id)
                    return;
                ValueMap arguments{{"pageId", qint64(-1)},
                                   {"processId", *now},
                                   {"validateStep", qint64(0)},
                                   {"fromPage", QStringLiteral("log")}};
                // Without a known company the key is left out of the arguments altogether.
                if (const std::optional<qint64> company = readCompanyId(m_services.authentication))
                    arguments.insert("companyId", *company);
                m_services.navigator.push(QString::fromLatin1(kProcessScreenRoute),
                                          Value(arguments));
            });
    // A refused creation ends the recording (its user leaves the state) in an error.
    watch(
            m_services.logs, this,
            [](const EquipmentLogState &s) {
                return std::pair(s.status == StatusEnum::loading && s.userId.has_value(),
                                 s.status == StatusEnum::error);
            },
            [this](const std::pair<bool, bool> &before, const std::pair<bool, bool> &now) {
                // Both sides of the change matter: going from loading with a user to error shows
                // the notice, while an error that follows a load without a user stays silent here.
                if (before.first && now.second)
                    m_services.notify.showSnackBar(
                            uiText(u"L'incident n'a pas pu être enregistré."), NoticeKind::Error);
            });
    watch(
            m_services.logs, this, [](const EquipmentLogState &s) { return s.offline; },
            [this](bool, bool offline) {
                // The flag is watched in both directions, but only its change to true is
                // announced.
                if (offline)
                    m_services.notify.showSnackBar(
                            uiText(u"Pas de connexion : l'incident n'a pas été enregistré."),
                            NoticeKind::Error);
            });
}

void AddEquipmentLog::press()
{
    // Both lists are read at each press, so a change in the settings or the workflows counts
    // without rebuilding the button.
    const QList<Workflow> candidates = incidentWorkflows(getWorkflows(m_services.workflows),
                                                         getWorkflowIds(m_services.settings));
    if (candidates.isEmpty()) {
        m_services.notify.showSnackBar(uiText(u"Aucun workflow n'est prévu pour les incidents."),
                                       NoticeKind::Error);
        return;
    }
    if (candidates.size() == 1) {
        create(candidates.first());
        return;
    }
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("equipmentWorkflowSheet"));
    auto *column = new QVBoxLayout(content);
    auto *title = new QLabel(uiText(u"Nouveau workflow"), content);
    title->setObjectName(QStringLiteral("equipmentHeading"));
    column->addWidget(title);
    for (const Workflow &w : candidates) {
        // Each row captures its own copy of the workflow, since the list of candidates is gone by
        // the time the user taps.
        column->addWidget(new CheckMarkRow(
                QString::number(w.id), w.libelle, false,
                [this, w] {
                    if (m_sheet)
                        cancelActionSheet(m_sheet);
                    create(w);
                },
                content));
    }
    // This guarded pointer clears itself when the content is deleted, hence the test in the row's
    // callback before the sheet is cancelled.
    m_sheet = content;
    BottomSheet::open(this, content);
}

void AddEquipmentLog::create(const Workflow &workflow)
{
    // The event needs a user id; without one the method returns with nothing sent and no notice.
    const std::optional<qint64> user = readUserId(m_services.authentication);
    if (!user)
        return;
    // A workflow without a package sends an empty string in its place. The watches set up in the
    // constructor handle what follows.
    m_services.logs.add(EquipmentLogCreateProcessEvent{QString(), m_equipment.id, workflow.id,
                                                       *user, workflow.package.value_or(QString()),
                                                       processLogColour(), std::nullopt, false});
}

} // namespace tarvik
