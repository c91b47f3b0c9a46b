#pragma once

// The detail of one equipment: its name, and the tabs the user's rights allow, each created
// the first time it is shown.

#include "models/equipment/equipment.h"
#include "modules/equipment/equipment_services.h"
#include "modules/equipment/equipment_tabs.h"

#include <QHash>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QTabBar;

namespace tarvik {

class Progress;

class EquipmentDetailView final : public QWidget
{
    Q_OBJECT
public:
    EquipmentDetailView(EquipmentScreenServices services, Equipment equipment,
                        QList<MenuItem> entries, bool outside, int firstTab,
                        QWidget *parent = nullptr);

    // The route's page for its arguments (see kEquipmentDetailRoute); the empty-result text
    // when the equipment is not in the list.
    static QWidget *fromArguments(EquipmentScreenServices services, const Value &arguments);

    const EquipmentTabGate &gate() const { return m_gate; }
    QTabBar *tabBar() const { return m_tabs; }
    // The slugs of the tabs shown, in order.
    QStringList tabSlugs() const;
    // The view of the tab, made when first shown; null for a slug without a view.
    QWidget *tabView(const QString &slug) const { return m_views.value(slug); }
    void showTab(int index);
    QLabel *title() const { return m_title; }

private:
    QWidget *makeTab(const QString &slug);

    EquipmentScreenServices m_services;
    Equipment m_equipment;
    bool m_outside;
    EquipmentTabGate m_gate;
    QLabel *m_title;
    QTabBar *m_tabs;
    QStackedWidget *m_stack;
    QHash<QString, QWidget *> m_views;
    Progress *m_progress;
};

} // namespace tarvik
