/*
 * Builds the page of one equipment: a bar with a back button and the name, a tab bar, and a stack
 * with one slot for each tab that passed the gate. fromArguments turns the route's arguments into
 * an equipment and tab entries, the constructor gates the entries and lays out the page, and
 * showTab fills a slot through makeTab when it is first needed. The index in the tab bar, in the
 * stack and in m_gate.tabs is the same number, while m_views remembers by slug what has been made.
 */
#include "modules/equipment/equipment_detail_view.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_general_bloc.h"
#include "blocs/equipment/equipment_log_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "components/shared/placeholders.h"
#include "components/shared/progress.h"
#include "core/navigator.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/equipment/equipment_general_view.h"
#include "modules/equipment/equipment_incident.h"
#include "modules/equipment/equipment_look.h"
#include "modules/equipment/equipment_map_views.h"
#include "modules/equipment/equipment_names.h"
#include "modules/equipment/equipment_survey_views.h"
#include "modules/equipment/equipment_tab_views.h"
#include "theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

// m_gate is computed from the member m_services, so m_services must stay declared before m_gate in
// the class.
EquipmentDetailView::EquipmentDetailView(EquipmentScreenServices services, Equipment equipment,
                                         QList<MenuItem> entries, bool outside, int firstTab,
                                         QWidget *parent)
    : QWidget(parent), m_services(services), m_equipment(std::move(equipment)), m_outside(outside),
      m_gate(gateEquipmentTabs(entries, outside, getPermission(m_services.permissions),
                               selectMenuItems(m_services.authentication)))
{
    setObjectName(QStringLiteral("page"));
    setLookStyle(*this, &equipmentStyle);
    const EquipmentLook &look = equipmentLook();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("equipmentBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, look.sideInset, 0);
    QToolButton *back = equipmentBackButton(bar);
    back->setObjectName(QString::fromLatin1(kEquipmentBackName));
    connect(back, &QToolButton::clicked, this, [this] { m_services.navigator.pop(); });
    barRow->addWidget(back);
    // A name that happens to be a known text shows translated.
    m_title = new QLabel(uiText(m_equipment.name), bar);
    m_title->setObjectName(QString::fromLatin1(kEquipmentTitleName));
    barRow->addWidget(m_title);
    barRow->addStretch(1);
    column->addWidget(bar);

    auto *tabRow = new QWidget(this);
    tabRow->setObjectName(QStringLiteral("equipmentBar"));
    tabRow->setAttribute(Qt::WA_StyledBackground);
    auto *tabLine = new QHBoxLayout(tabRow);
    tabLine->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabBar(tabRow);
    tabLine->addWidget(m_tabs, 1);
    m_tabs->setObjectName(QString::fromLatin1(kEquipmentTabsName));
    m_tabs->setProperty("kind", QStringLiteral("equipmentTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(false);
    m_stack = new QStackedWidget(this);
    // The empty slots are added at once to keep the stack's indexes equal to the tab bar's,
    // whatever order the views are made in later.
    for (const MenuItem &entry : std::as_const(m_gate.tabs)) {
        m_tabs->addTab(uiText(entry.name.value_or(QString())));
        auto *slot = new QWidget(m_stack);
        auto *slotColumn = new QVBoxLayout(slot);
        slotColumn->setContentsMargins(0, 0, 0, 0);
        m_stack->addWidget(slot);
    }
    tabRow->setVisible(!m_gate.tabs.isEmpty());
    column->addWidget(tabRow);
    column->addWidget(m_stack, 1);

    m_progress = new Progress(this);
    // A load counts only when the log state has a user id; without one the progress stays hidden.
    const auto progress = [this] {
        const EquipmentLogState &s = m_services.logs.state();
        m_progress->setVisible(s.status == StatusEnum::loading && s.userId.has_value());
    };
    watch(
            m_services.logs, this,
            [](const EquipmentLogState &s) {
                return s.status == StatusEnum::loading && s.userId.has_value();
            },
            [progress](bool, bool) { progress(); });
    // Sets the starting visibility, which must be right even if the log state never changes
    // afterwards.
    progress();

    // A tab out of range falls back to the first: with three tabs, 2 opens the last one, while 3
    // and -1 both open 0.
    const int first = firstTab >= 0 && firstTab < m_gate.tabs.size() ? firstTab : 0;
    if (!m_gate.tabs.isEmpty())
        showTab(first);
    // Connected last, because QTabBar already changes its current index when the first tab is
    // added, and that must not be reported to generalTab as a choice of the user.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        showTab(index);
        m_services.generalTab.add(EquipmentGeneralTabUpdate{index});
    });
}

QStringList EquipmentDetailView::tabSlugs() const
{
    // A tab without a slug gives an empty text, so positions in this list still match the tab
    // indexes.
    QStringList out;
    for (const MenuItem &entry : m_gate.tabs)
        out.append(entry.slug.value_or(QString()));
    return out;
}

void EquipmentDetailView::showTab(int index)
{
    if (index < 0 || index >= m_gate.tabs.size())
        return;
    // Without the block, setting the index from code would emit currentChanged, which calls
    // showTab again and adds an update event. On a user's click the index is already current and
    // only the stack has to follow.
    const QSignalBlocker block(m_tabs);
    m_tabs->setCurrentIndex(index);
    m_stack->setCurrentIndex(index);
    const QString slug = m_gate.tabs.at(index).slug.value_or(QString());
    // Tests for the key and not for a view: a slug without a view is stored as null and is not
    // tried again.
    if (m_views.contains(slug))
        return;
    QWidget *view = makeTab(slug);
    m_views.insert(slug, view);
    // The view is made without a parent; adding it to the slot's layout gives it to the slot,
    // which then owns it.
    if (view)
        m_stack->widget(index)->layout()->addWidget(view);
}

// Slugs are compared whole. One that matches none of them returns null, and its tab stays blank.
QWidget *EquipmentDetailView::makeTab(const QString &slug)
{
    EquipmentScreenServices &s = m_services;
    if (slug == u"/mm_equipement/general")
        return new EquipmentGeneralView(s, m_equipment);
    if (slug == u"/mm_equipement/journal")
        return new EquipmentLogView(s.logs, m_equipment);
    if (slug == u"/mm_equipement/releves")
        return new EquipmentSurveyView(s.surveys, s.notify, s.timers, m_equipment,
                                       m_gate.surveyReadOnly, new AddEquipmentLog(s, m_equipment),
                                       surveyMediaOf(s), surveyDevicesOf(s));
    if (slug == u"/mm_equipement/documents")
        return new EquipmentDocumentView(s.documents, m_equipment, s.openPdf, s.apiHost);
    if (slug == u"/mm_equipement/risques")
        return new EquipmentRiskView(s.risks, s.general, m_equipment);
    if (slug == u"/mm_equipement/localisation")
        return new EquipmentLocationView(s.mapServices(), s.general, m_equipment);
    return nullptr;
}

QWidget *EquipmentDetailView::fromArguments(EquipmentScreenServices services,
                                            const Value &arguments)
{
    const Value id = arguments["equipmentId"];
    // Holds a copy taken from the list's present state, so the page keeps the equipment it was
    // opened with. An id that is not an integer finds nothing.
    std::optional<Equipment> equipment;
    if (id.isInt()) {
        for (const Equipment &e : services.equipment.state().data) {
            if (e.id == id.toInt()) {
                equipment = e;
                break;
            }
        }
    }
    // This text picks the source of the tabs: the built-in entries, or those the registry gives
    // for `menuId`, which may be absent. The same flag is passed on as `outside` and so affects
    // the gate.
    const bool builtIn = arguments["tabs"].textForm() == u"builtIn";
    QList<MenuItem> entries;
    if (builtIn) {
        entries = builtInEquipmentTabs();
    } else {
        const Value menuId = arguments["menuId"];
        entries = registryTabEntries(selectMenuItems(services.authentication),
                                     menuId.isInt() ? std::optional<qint64>(menuId.toInt())
                                                    : std::nullopt);
    }
    // Entries are tested before the gate has seen them. When the gate then refuses all of them,
    // the page still opens, with its tab row hidden.
    if (!equipment || entries.isEmpty())
        return new NoneItemText;
    const Value first = arguments["firstTab"];
    return new EquipmentDetailView(services, *equipment, entries, builtIn,
                                   first.isInt() ? static_cast<int>(first.toInt()) : 0);
}

} // namespace tarvik
