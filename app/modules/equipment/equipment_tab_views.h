#pragma once

// The tabs of the equipment detail besides the readings: the general data, the journal, the
// documents and the risks. Each loads its list when first shown and shows its holder's state.

#include "models/equipment/equipment.h"
#include "modules/equipment/equipment_tabs.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QListView;
class QStackedWidget;
class QStandardItemModel;
class QVBoxLayout;

namespace tarvik {

class AuthenticationBloc;
class BaseInput;
class EquipmentDocumentBloc;
class EquipmentGeneralBloc;
class EquipmentLogBloc;
class EquipmentRiskBloc;
class PermissionBloc;

// One read-only field of the general tab.
struct GeneralField
{
    QString slug; // empty: always shown
    QString label; // French
    QString text;
};
// The fields of the general data the user may read, in the tab's order.
QList<GeneralField> generalFields(const std::optional<Equipment> &equipment,
                                  const QHash<QString, FieldRights> &rights);

class EquipmentGeneralView final : public QWidget
{
    Q_OBJECT
public:
    EquipmentGeneralView(EquipmentGeneralBloc &general, const AuthenticationBloc &authentication,
                         const PermissionBloc &permissions, const Equipment &equipment,
                         QWidget *parent = nullptr);

    // The shown fields' inputs by French label.
    BaseInput *fieldOf(const QString &label) const { return m_fields.value(label); }
    bool isLoading() const;

private:
    void rebuild();

    EquipmentGeneralBloc &m_general;
    QHash<QString, FieldRights> m_rights;
    QStackedWidget *m_stack;
    QVBoxLayout *m_column;
    QHash<QString, BaseInput *> m_fields;
};

// A list tab: the rows of a holder's list, the empty text, and the progress while it loads.
class EquipmentListTab : public QWidget
{
    Q_OBJECT
public:
    explicit EquipmentListTab(QWidget *parent = nullptr);

    QListView *list() const { return m_list; }
    QStandardItemModel &model() const { return *m_model; }
    // 0 progress, 1 the list, 2 the empty text.
    int shownPage() const;

protected:
    void show(bool loading, bool empty);

    QVBoxLayout *m_column;
    QStackedWidget *m_stack;
    QListView *m_list;
    QStandardItemModel *m_model;
};

class EquipmentLogView final : public EquipmentListTab
{
    Q_OBJECT
public:
    EquipmentLogView(EquipmentLogBloc &logs, const Equipment &equipment, QWidget *parent = nullptr);

private:
    void rebuild();
    EquipmentLogBloc &m_logs;
};

class EquipmentDocumentView final : public EquipmentListTab
{
    Q_OBJECT
public:
    EquipmentDocumentView(EquipmentDocumentBloc &documents, const Equipment &equipment,
                          QWidget *parent = nullptr);

private:
    void rebuild();
    EquipmentDocumentBloc &m_documents;
};

class EquipmentRiskView final : public EquipmentListTab
{
    Q_OBJECT
public:
    EquipmentRiskView(EquipmentRiskBloc &risks, const EquipmentGeneralBloc &general,
                      const Equipment &equipment, QWidget *parent = nullptr);

    QCheckBox *inheritSwitch() const { return m_inherit; }

private:
    void rebuild();
    EquipmentRiskBloc &m_risks;
    const EquipmentGeneralBloc &m_general;
    QCheckBox *m_inherit;
};

} // namespace tarvik
