#pragma once

// The filter button of a board's process list, the sheet of the board's filter groups it opens,
// and the value sheet a "Workflow" group asks first. Choosing a group saves it as the user's
// choice for the board and hands the list its filter queries.

#include "blocs/process_filter/filter_values.h"
#include "core/watch.h"
#include "models/process/tableau.h"
#include "platform/subscription.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tarvik {

class AuthenticationBloc;
class BottomSheet;
class EquipmentBloc;
class FilterBloc;
class PermissionBloc;
class ProviderBloc;
class Registry;
class ServiceBloc;
class UserBloc;
class UserSettingBloc;

// The reference lists the value pickers show; a list without its holder shows empty.
struct FilterValueSources
{
    const EquipmentBloc *equipment = nullptr;
    const ProviderBloc *providers = nullptr;
    const ServiceBloc *departments = nullptr;
    const UserBloc *users = nullptr;
};

struct ProcessFilterServices
{
    FilterBloc &filters;
    UserSettingBloc &settings;
    const PermissionBloc &permissions;
    // The menu entries, for the right on "/filters"; none without it.
    const AuthenticationBloc *authentication = nullptr;
    // The equipment picker's list; without it that picker is empty.
    const EquipmentBloc *equipment = nullptr;
    // The contractors, departments and people pickers' lists.
    const ProviderBloc *providers = nullptr;
    const ServiceBloc *departments = nullptr;
    const UserBloc *users = nullptr;

    FilterValueSources sources() const { return {equipment, providers, departments, users}; }
    static ProcessFilterServices from(Registry &registry);
};

// The rows of one board's groups; a tap reports the group.
class ProcessFilterSelector final : public QWidget
{
    Q_OBJECT

public:
    ProcessFilterSelector(ProcessFilterServices services, qint64 boardId, Value storedId,
                          std::function<void(const ProcessFilterGroup &)> onChosen,
                          QWidget *parent = nullptr);

    // The groups shown, the all-group first (none without the right to filter).
    const QList<ProcessFilterGroup> &listed() const { return m_listed; }
    QList<QWidget *> rows() const;

private:
    void rebuild();

    ProcessFilterServices m_services;
    qint64 m_boardId;
    Value m_storedId;
    std::function<void(const ProcessFilterGroup &)> m_onChosen;
    QList<ProcessFilterGroup> m_listed;
    QVBoxLayout *m_rows;
    // Last: the follows of the holders end before the rows go.
    WatchScope m_watches{this};
};

// The value sheet of a "Workflow" group: a back button and the picker of its control element.
class ProcessFilterWorkflowValue final : public QWidget
{
    Q_OBJECT

public:
    ProcessFilterWorkflowValue(const ProcessFilterGroup &group, const FilterValueSources &sources,
                               std::function<void(const Value &)> onValue,
                               QWidget *parent = nullptr);

    QToolButton *backButton() const { return m_back; }
    // The picker shown, null for none.
    QWidget *picker() const { return m_picker; }

private:
    QWidget *makePicker() const;
    void refreshPicker();

    FilterValueSources m_sources;
    FilterValuePicker m_kind;
    bool m_multiple;
    QStringList m_options;
    std::function<void(const Value &)> m_onValue;
    QToolButton *m_back;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_picker = nullptr;
    // Last: the follows of the lists end before the picker goes.
    WatchScope m_watches{this};
};

// The options of a choice element, one row each; a tap chooses the option and reports it.
class ChoiceOptionSelector final : public QWidget
{
    Q_OBJECT

public:
    ChoiceOptionSelector(const QStringList &options, std::function<void(const Value &)> onValue,
                         QWidget *parent = nullptr);
    QList<QWidget *> rows() const;

private:
    void choose(int index);

    QStringList m_options;
    std::function<void(const Value &)> m_onValue;
    QList<QWidget *> m_rows;
    int m_chosen = -1;
};

class ProcessFilterAction final : public QToolButton
{
    Q_OBJECT

public:
    using QueryCallback = std::function<void(const ValueList &queries)>;
    // `board`: the board as the list holds it now (its sort order goes in front of the queries).
    ProcessFilterAction(ProcessFilterServices services, qint64 boardId,
                        std::function<std::optional<Tableau>()> board, QueryCallback onQuery,
                        QWidget *parent = nullptr);

    bool isActive() const;
    // Asks for the board's groups and opens the sheet (a press).
    void openBottomSheet();
    // Saves the choice and hands the list its queries.
    void onUpdateFilterQuery(const std::optional<ProcessFilterGroup> &group);
    // The group's tap: a "Workflow" group asks for its value first.
    void choose(const ProcessFilterGroup &group);
    BottomSheet *sheet() const;
    BottomSheet *valueSheet() const;

private:
    void refresh();

    ProcessFilterServices m_services;
    qint64 m_boardId;
    std::function<std::optional<Tableau>()> m_board;
    QueryCallback m_onQuery;
    QPointer<BottomSheet> m_sheet;
    QPointer<BottomSheet> m_valueSheet;
    // Last: the follow of the saved filter ends before the sheets go.
    WatchScope m_watches{this};
};

} // namespace tarvik
