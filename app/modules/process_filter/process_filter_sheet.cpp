/*
 * Runs the filter of a board's process list from button to query. ProcessFilterAction opens a
 * sheet with a ProcessFilterSelector, whose tapped group comes back to choose. A "Workflow" group
 * first opens a second sheet, where ProcessFilterWorkflowValue reports the picked value; other
 * groups go straight on. Both ways end in onUpdateFilterQuery, which saves the group and hands the
 * queries to the list. The widgets share the holders in ProcessFilterServices by reference or
 * pointer without owning them, so the holders must outlive them.
 */
#include "modules/process_filter/process_filter_sheet.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/organisation/provider_bloc.h"
#include "blocs/organisation/service_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/process_filter/filter_bloc.h"
#include "blocs/process_filter/filter_query.h"
#include "blocs/process_filter/filter_values.h"
#include "blocs/user/user_bloc.h"
#include "components/core/tarvik_icons.h"
#include "components/shared/placeholders.h"
#include "components/sheets/bottom_sheet.h"
#include "components/tree/tree_building.h"
#include "components/tree/tree_picker.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/process_filter/process_filter_look.h"
#include "modules/process_filter/process_filter_names.h"

#include <QFrame>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Compared exactly, capitals included, in ProcessFilterAction::choose; a group of another type
// skips the value sheet.
const QString kWorkflowType = QStringLiteral("Workflow");

// The sheets take between 40 % and 75 % of the window's height.
void sizeSheet(QWidget &content, const QWidget &from)
{
    const ProcessFilterLook &look = processFilterLook();
    // The height comes from the opener's window, as the content has no window of its own yet.
    // Multiplying before dividing keeps precision: a height of 850 gives 340 and 637, where
    // dividing first would give 320 and 600. It is read once, so a later resize of the window
    // leaves these limits as they are.
    const int height = from.window()->height();
    content.setMinimumHeight(height * look.sheetMinPercent / 100);
    content.setMaximumHeight(height * look.sheetMaxPercent / 100);
}

// Builds a row without a parent; the layout it is added to adopts it. Both properties are set
// before the row is first shown, so they need no repolish here, unlike the change in
// ChoiceOptionSelector::choose.
QPushButton *filterRow(const QString &label, bool chosen)
{
    auto *row = new QPushButton(label);
    row->setProperty("kind", QStringLiteral("filterRow"));
    row->setProperty("chosen", chosen);
    row->setCursor(Qt::PointingHandCursor);
    return row;
}

// The area takes ownership of `inner`. The two object names are the ones the style sheet makes
// transparent, and the resizable flag lets the rows follow the width of the viewport.
QScrollArea *scrolling(QWidget *inner)
{
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("processFilterScroll"));
    area->viewport()->setAutoFillBackground(false);
    inner->setObjectName(QStringLiteral("processFilterList"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(inner);
    return area;
}

// The client company's own departments under `parent`, keyed by `prefix` and the id.
QList<Node> filterDepartmentNodes(const QList<Service> &departments, std::optional<qint64> parent,
                                  const QString &prefix, QSet<qint64> &seen)
{
    QList<Node> out;
    for (const Service &s : departments) {
        // A department is reached through its parent alone, so leaving one out also leaves out
        // everything below it. Parentless departments match the first call, which passes no
        // parent.
        if (s.createdForEeByClient || s.parentId != parent || seen.contains(s.id))
            continue;
        // Marked before going down: if id 1 is a root, 2 lies under 1 and a second row with id 1
        // names 2 as its parent, that row is skipped instead of recursing without end.
        seen.insert(s.id);
        Node node;
        node.key = prefix + QString::number(s.id);
        node.label = s.libelle;
        node.expanded = s.expanded.value_or(false);
        node.children = filterDepartmentNodes(departments, s.id, prefix, seen);
        out.append(std::move(node));
    }
    return out;
}

// Starts at the departments without a parent, with a fresh `seen` for each tree. A missing holder
// gives an empty tree, which treeOrNone turns into the empty picture.
QList<Node> filterDepartmentTree(const ServiceBloc *departments, const QString &prefix)
{
    QSet<qint64> seen;
    return departments
            ? filterDepartmentNodes(departments->state().data, std::nullopt, prefix, seen)
            : QList<Node>{};
}

// A flat list in the holder's order. The prefix goes in front of the id in the key and may be
// empty, which leaves the bare id that filterIdsOf can read back.
QList<Node> filterProviderNodes(const ProviderBloc *providers, const QString &prefix)
{
    QList<Node> out;
    if (!providers)
        return out;
    for (const Provider &p : providers->state().data) {
        Node node;
        node.key = prefix + QString::number(p.id);
        node.label = p.libelle;
        out.append(std::move(node));
    }
    return out;
}

QList<Node> filterUserNodes(const UserBloc *users)
{
    QList<Node> out;
    if (!users)
        return out;
    for (const User &u : users->state().data) {
        Node node;
        node.key = QString::number(u.id);
        // Trimming removes the joining space when the first or the last name is empty.
        node.label = (u.prenom + QLatin1Char(' ') + u.nom).trimmed();
        out.append(std::move(node));
    }
    return out;
}

// A list picker's keys as the ids they stand for: one id, a list of ids, or nothing.
Value filterIdsOf(const Value &reported)
{
    // A key that is not a whole number becomes null instead of 0, so it can't pass for a real id.
    const auto id = [](const Value &key) {
        bool ok = false;
        const qint64 n = key.textForm().toLongLong(&ok);
        return ok ? Value(n) : Value();
    };
    // Unreadable keys are dropped and the order is kept: "3", "x", "7" gives 3 and 7. A list
    // without a readable key stays a list, an empty one, and does not become null.
    if (reported.isList()) {
        ValueList out;
        for (const Value &key : reported.toList())
            if (const Value n = id(key); !n.isNull())
                out.append(n);
        return out;
    }
    return reported.isNull() ? Value() : id(reported);
}

// The kit's tree picker over the nodes, or its empty picture without any.
QWidget *treeOrNone(const QList<Node> &nodes, bool multiple,
                    std::function<void(const Value &)> onValue)
{
    // Without nodes the callback is dropped, so nothing is reported. Otherwise the picker starts
    // with no selection. The caller has to give the returned widget a place in a layout.
    if (nodes.isEmpty())
        return new NoneItem;
    TreePicker::Options options;
    options.isMultiple = multiple;
    options.onChanged = std::move(onValue);
    return new TreePicker(nodes, Value(), std::move(options), currentTheme());
}

} // namespace

ProcessFilterServices ProcessFilterServices::from(Registry &registry)
{
    // The values in braces follow the order of the struct's fields, so moving a field there means
    // moving it here. The peeked holders are kept as pointers and tested for null before use.
    ProcessFilterServices services{registry.get<FilterBloc>(), registry.get<UserSettingBloc>(),
                                   registry.get<PermissionBloc>(),
                                   registry.peek<AuthenticationBloc>(),
                                   registry.peek<EquipmentBloc>()};
    services.providers = registry.peek<ProviderBloc>();
    services.departments = registry.peek<ServiceBloc>();
    services.users = registry.peek<UserBloc>();
    return services;
}

// ---- the group list ----

ProcessFilterSelector::ProcessFilterSelector(
        ProcessFilterServices services, qint64 boardId, Value storedId,
        std::function<void(const ProcessFilterGroup &)> onChosen, QWidget *parent)
    : QWidget(parent), m_services(services), m_boardId(boardId), m_storedId(std::move(storedId)),
      m_onChosen(std::move(onChosen))
{
    setProperty("kind", QStringLiteral("filterSheet"));
    setLookStyle(*this, &processFilterStyle);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QWidget;
    m_rows = new QVBoxLayout(inner);
    m_rows->setSpacing(processFilterLook().gap);
    column->addWidget(scrolling(inner));
    // Both watches lead to the same rebuild, which reads the states afresh and ignores the values
    // handed to the callbacks, so it doesn't matter which one fired.
    const std::function<void()> queue = oncePerTurn(this, [this] { rebuild(); });
    m_watches.watch(
            m_services.filters,
            [board = m_boardId](const FilterState &s) { return filterGroupsOf(s, board); },
            [queue](const QList<ProcessFilterGroup> &, const QList<ProcessFilterGroup> &) {
                queue();
            });
    m_watches.watch(m_services.permissions, &getPermission,
                    [queue](const PermissionMap &, const PermissionMap &) { queue(); });
    // The first fill is direct, so listed() and rows() are ready when the constructor returns.
    rebuild();
}

QList<QWidget *> ProcessFilterSelector::rows() const
{
    QList<QWidget *> out;
    // The stretch at the end has no widget and is passed over.
    for (int i = 0; i < m_rows->count(); ++i)
        if (QWidget *w = m_rows->itemAt(i)->widget())
            out.append(w);
    return out;
}

// Replaces all rows with the groups the present state allows, so m_listed and the rows stay in the
// same order.
void ProcessFilterSelector::rebuild()
{
    // Taking an item from the layout frees neither the item nor its widget. The item is deleted at
    // once, the row later, since it may still be handling an event.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Without an authentication holder the menu entries are an empty list, and the group selection
    // has to work from that.
    m_listed = filterSheetGroups(filterGroupsOf(m_services.filters.state(), m_boardId),
                                 getPermission(m_services.permissions),
                                 m_services.authentication
                                         ? selectMenuItems(*m_services.authentication)
                                         : QList<MenuItem>{});
    // m_storedId is fixed at construction, so a rebuild still marks the choice that was saved when
    // the sheet opened.
    const ProcessFilterGroup current = currentFilterGroup(m_listed, m_storedId);
    for (const ProcessFilterGroup &group : std::as_const(m_listed)) {
        QPushButton *row = filterRow(group.libelle, group.id == current.id);
        row->setObjectName(QStringLiteral("processFilterRow"));
        row->setProperty("filterGroup", group.id.textForm());
        // The group is captured by value because a rebuild may replace m_listed before the queued
        // call runs. With `this` as context, the call is dropped if the selector is destroyed
        // first.
        connect(row, &QPushButton::clicked, this, [this, group] {
            // The sheet may close under the tap: report from the event loop.
            QMetaObject::invokeMethod(
                    this, [this, group] { m_onChosen(group); }, Qt::QueuedConnection);
        });
        m_rows->addWidget(row);
    }
    // Keeps a short list at the top; the next rebuild takes it out together with the rows.
    m_rows->addStretch();
}

// ---- the value sheet ----

ChoiceOptionSelector::ChoiceOptionSelector(const QStringList &options,
                                           std::function<void(const Value &)> onValue,
                                           QWidget *parent)
    : QWidget(parent), m_options(options), m_onValue(std::move(onValue))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // One row is appended per option, so a row's index is also its option's index, and choose
    // relies on that.
    for (int i = 0; i < m_options.size(); ++i) {
        QPushButton *row = filterRow(m_options[i], false);
        connect(row, &QPushButton::clicked, this, [this, i] { choose(i); });
        column->addWidget(row);
        m_rows.append(row);
    }
    column->addStretch();
}

QList<QWidget *> ChoiceOptionSelector::rows() const
{
    return m_rows;
}

// Moves the mark to the tapped row and reports the option's text, not its index. A second tap on
// the same row reports it again and does not clear it.
void ChoiceOptionSelector::choose(int index)
{
    m_chosen = index;
    for (int i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->setProperty("chosen", i == m_chosen);
        // The style sheet reads "chosen" while polishing, so without these two calls the old
        // colours would stay.
        m_rows[i]->style()->unpolish(m_rows[i]);
        m_rows[i]->style()->polish(m_rows[i]);
    }
    m_onValue(Value(m_options[index]));
}

ProcessFilterWorkflowValue::ProcessFilterWorkflowValue(const ProcessFilterGroup &group,
                                                       const FilterValueSources &sources,
                                                       std::function<void(const Value &)> onValue,
                                                       QWidget *parent)
    : QWidget(parent), m_sources(sources), m_kind(filterValuePickerOf(group.control)),
      m_multiple(filterValueIsMultiple(group.controlJson)),
      m_options(filterValueOptions(group.control)), m_onValue(std::move(onValue))
{
    setProperty("kind", QStringLiteral("filterSheet"));
    setLookStyle(*this, &processFilterStyle);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_back = new QToolButton;
    m_back->setObjectName(QStringLiteral("processFilterBack"));
    m_back->setFont(QFont(TarvikIcons::fontFamily()));
    // The back arrow points against the reading direction: right in a right-to-left layout, left
    // otherwise.
    m_back->setText(QString(TarvikIcons::getIconData(
            QGuiApplication::isRightToLeft() ? QStringLiteral("icon-fleche-droite")
                                             : QStringLiteral("icon-fleche-gauche"))));
    m_back->setAccessibleName(uiText(u"Retour"));
    m_back->setMinimumSize(processFilterLook().buttonSize, processFilterLook().buttonSize);
    // Going back just closes the sheet; what happens to a value already picked is decided by the
    // closed handler in ProcessFilterAction::choose.
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (BottomSheet *sheet = BottomSheet::around(this))
            sheet->close();
    });
    column->addWidget(m_back, 0, Qt::AlignLeading);

    m_column = column;
    m_picker = makePicker();
    // Without a picker the stretch holds the back button at the top; otherwise the picker gets the
    // height that is left.
    if (m_picker)
        column->addWidget(m_picker, 1);
    else
        column->addStretch();
    // The lists may arrive while the sheet is open: the picker follows its holder.
    const std::function<void()> queue = oncePerTurn(this, [this] { refreshPicker(); });
    // Follows just the lists the picker shows. A choice or article picker reads no holder, so it
    // has nothing to follow.
    switch (m_kind) {
    case FilterValuePicker::equipment:
        if (m_sources.equipment)
            m_watches.watch(
                    *m_sources.equipment, [](const EquipmentState &st) { return st.data; },
                    [queue](const QList<Equipment> &, const QList<Equipment> &) { queue(); });
        break;
    case FilterValuePicker::providerService:
    case FilterValuePicker::provider:
    case FilterValuePicker::service:
        // The combined kind passes both tests and follows both lists, while provider and service
        // follow one each.
        if (m_sources.providers && m_kind != FilterValuePicker::service)
            m_watches.watch(
                    *m_sources.providers, [](const ProviderState &st) { return st.data; },
                    [queue](const QList<Provider> &, const QList<Provider> &) { queue(); });
        if (m_sources.departments && m_kind != FilterValuePicker::provider)
            m_watches.watch(
                    *m_sources.departments, [](const ServiceState &st) { return st.data; },
                    [queue](const QList<Service> &, const QList<Service> &) { queue(); });
        break;
    case FilterValuePicker::user:
        if (m_sources.users)
            m_watches.watch(
                    *m_sources.users, [](const UserState &st) { return st.data; },
                    [queue](const QList<User> &, const QList<User> &) { queue(); });
        break;
    default:
        break;
    }
}

// Builds a new picker from the present lists, for the constructor and for refreshPicker alike. It
// has no parent until the layout adopts it. The callbacks copy m_onValue, so they hold no pointer
// to this widget.
QWidget *ProcessFilterWorkflowValue::makePicker() const
{
    const std::function<void(const Value &)> &onValue = m_onValue;
    switch (m_kind) {
    case FilterValuePicker::none:
        return nullptr;
    case FilterValuePicker::choice:
        return new ChoiceOptionSelector(m_options, onValue);
    case FilterValuePicker::equipment: {
        const QList<Equipment> items
                = m_sources.equipment ? m_sources.equipment->state().data : QList<Equipment>{};
        // The tree's value goes on unchanged here, whereas the trees below convert it first.
        return treeOrNone(equipment::buildTree(items, currentTheme()), m_multiple, onValue);
    }
    // Contractors and departments share one tree and their ids may coincide, so the prefixes keep
    // the keys apart: contractor 5 is "prestataire_5", department 5 is "service_5".
    // providerServiceValue receives the keys with the prefixes still on.
    case FilterValuePicker::providerService: {
        QList<Node> nodes
                = filterProviderNodes(m_sources.providers, QStringLiteral("prestataire_"));
        nodes += filterDepartmentTree(m_sources.departments, QStringLiteral("service_"));
        return treeOrNone(nodes, m_multiple, [onValue](const Value &reported) {
            onValue(providerServiceValue(reported));
        });
    }
    case FilterValuePicker::provider:
        return treeOrNone(filterProviderNodes(m_sources.providers, QString()), m_multiple,
                          [onValue](const Value &reported) { onValue(filterIdsOf(reported)); });
    // A single kind of node needs no prefix, so the keys are bare ids.
    case FilterValuePicker::service:
        return treeOrNone(
                filterDepartmentTree(m_sources.departments, QString()), m_multiple,
                [onValue](const Value &reported) { onValue(serviceSelectorValue(reported)); });
    case FilterValuePicker::user:
        return treeOrNone(filterUserNodes(m_sources.users), m_multiple,
                          [onValue](const Value &reported) { onValue(filterIdsOf(reported)); });
    case FilterValuePicker::article:
        // No holder of this build keeps the articles: the kit's empty picture.
        return new NoneItem;
    }
    return nullptr;
}

// Swaps in a picker built from the new lists. It starts with nothing selected, as every tree made
// by treeOrNone does.
void ProcessFilterWorkflowValue::refreshPicker()
{
    QWidget *picker = makePicker();
    if (!picker || !m_picker)
        return;
    // replaceWidget hands back the old layout item, which is ours to delete. The old picker itself
    // is not freed by that and goes through deleteLater, in case it is still handling an event.
    delete m_column->replaceWidget(m_picker, picker);
    m_picker->deleteLater();
    m_picker = picker;
}

// ---- the button ----

ProcessFilterAction::ProcessFilterAction(ProcessFilterServices services, qint64 boardId,
                                         std::function<std::optional<Tableau>()> board,
                                         QueryCallback onQuery, QWidget *parent)
    : QToolButton(parent), m_services(services), m_boardId(boardId), m_board(std::move(board)),
      m_onQuery(std::move(onQuery))
{
    setObjectName(QString::fromLatin1(kProcessFilterButtonName));
    setLookStyle(*this, &processFilterStyle);
    setFont(QFont(TarvikIcons::fontFamily()));
    setText(QString(TarvikIcons::getIconData(QStringLiteral("icon-filtre"))));
    setAccessibleName(uiText(u"Filtres"));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, &ProcessFilterAction::openBottomSheet);
    // The callback ignores both values, as refresh asks the settings again through isActive.
    m_watches.watch(
            m_services.settings,
            [board = m_boardId](const UserSettingBloc &b) { return selectSavedFilterId(b, board); },
            [this](const Value &, const Value &) { refresh(); });
    // Sets "active" for the first time; without it neither colour rule of the style sheet would
    // match until the saved filter changed.
    refresh();
}

bool ProcessFilterAction::isActive() const
{
    return isActiveFilterId(selectSavedFilterId(m_services.settings, m_boardId));
}

BottomSheet *ProcessFilterAction::sheet() const
{
    return m_sheet;
}

BottomSheet *ProcessFilterAction::valueSheet() const
{
    return m_valueSheet;
}

void ProcessFilterAction::refresh()
{
    // The property has to be set before the repolish, which is what makes the style sheet choose
    // the colour again.
    setProperty("active", isActive());
    style()->unpolish(this);
    style()->polish(this);
}

void ProcessFilterAction::openBottomSheet()
{
    // The groups are requested on each press. The sheet doesn't wait for them: it shows what the
    // holder has now, and the selector's watch rebuilds the rows when they change.
    m_services.filters.add(FilterGetEvent{m_boardId});
    auto *content = new ProcessFilterSelector(
            m_services, m_boardId, selectSavedFilterId(m_services.settings, m_boardId),
            [this](const ProcessFilterGroup &group) { choose(group); });
    sizeSheet(*content, *this);
    m_sheet = BottomSheet::open(this, content);
}

void ProcessFilterAction::choose(const ProcessFilterGroup &group)
{
    if (group.type != kWorkflowType) {
        // A sheet already on its way out is not closed a second time, and m_sheet turns null by
        // itself once the sheet is destroyed.
        if (m_sheet && !m_sheet->isClosing())
            m_sheet->close();
        onUpdateFilterQuery(group);
        return;
    }
    // Shared because the picker's callback and the closed handler both use it after this method
    // has returned. It stays null if nothing is picked, and a later pick replaces an earlier one.
    auto kept = std::make_shared<Value>();
    auto *content = new ProcessFilterWorkflowValue(group, m_services.sources(),
                                                   [kept](const Value &value) { *kept = value; });
    // Opens over the group sheet's content while that sheet exists, else over the button; the test
    // below also covers a sheet without content.
    QWidget *over = m_sheet ? static_cast<QWidget *>(m_sheet->content()) : this;
    sizeSheet(*content, *this);
    m_valueSheet = BottomSheet::open(over ? over : this, content);
    // However the value sheet closes, the kept value decides, and the group sheet goes too.
    connect(m_valueSheet, &BottomSheet::closed, this, [this, group, kept] {
        onUpdateFilterQuery(withPickedValue(group, *kept));
        if (m_sheet && !m_sheet->isClosing())
            m_sheet->close();
    });
}

void ProcessFilterAction::onUpdateFilterQuery(const std::optional<ProcessFilterGroup> &group)
{
    // An empty group leaves both the saved choice and the list as they were.
    if (!group)
        return;
    // The group is saved whole, as JSON, before the list gets its queries.
    m_services.settings.add(UpdateUserSettingFilterEvent{m_boardId, {Value(group->toJson())}});
    // The board is asked for at this moment, so the queries carry the sort order the list has now
    // and not the one from when the button was made. A missing callback, board or config gives no
    // order, and the queries are still sent.
    const std::optional<Tableau> board = m_board ? m_board() : std::nullopt;
    const std::optional<TableauOrderConfig> order
            = board && board->config ? board->config->order : std::nullopt;
    if (m_onQuery)
        m_onQuery(filterQueryOf(*group, order));
}

} // namespace tarvik
