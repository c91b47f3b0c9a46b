#include "modules/activity/activity_equipment_add_view.h"

#include "blocs/equipment/equipment_bloc.h"
#include "components/layout/orientation_listener.h"
#include "components/layout/side_panel.h"
#include "components/shared/buttons.h"
#include "components/shared/placeholders.h"
#include "components/tree/tree_building.h"
#include "components/tree/tree_picker.h"
#include "core/translation_service.h"
#include "core/utils/utilities.h"
#include "core/watch.h"
#include "modules/activity/activity_header_view.h"
#include "modules/activity/activity_look.h"
#include "modules/activity/activity_names.h"
#include "theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik::activity_setup {

namespace {

QStringList keysOf(const Value &selection)
{
    QStringList keys;
    if (!selection.isList())
        return keys;
    for (const Value &key : selection.toList()) {
        if (key.isText())
            keys.append(key.toText());
    }
    return keys;
}

Value selectionValue(const QStringList &keys)
{
    ValueList list;
    for (const QString &key : keys)
        list.append(key);
    return Value(std::move(list));
}

} // namespace

Equipment newActivityElement()
{
    Equipment e;
    e.id = 0;
    // Shown as written: the server names the element it makes, not the user's language.
    e.name = QStringLiteral("Elément nouveau");
    e.idx = -1;
    return e;
}

QList<Equipment> addViewEquipment(const QList<Equipment> &list, const QString &search)
{
    QList<Equipment> all;
    all.reserve(list.size() + 1);
    all.append(newActivityElement());
    all.append(list);
    if (search.isEmpty())
        return all;
    QList<Equipment> out;
    for (const Equipment &e : std::as_const(all)) {
        if (searchWithoutAccents(e.name, search))
            out.append(e);
    }
    return out;
}

QCoro::Task<Value> ActivityEquipmentAddView::open(Opening opening)
{
    EquipmentBloc *equipment = &opening.equipment;
    const auto make = [equipment, opening](bool page) {
        return [equipment, page, selection = opening.selection, onSelection = opening.onSelection,
                onImport = opening.onImport](const PageCloser &close) -> QWidget * {
            return new ActivityEquipmentAddView(
                    *equipment, Params{page, selection, onSelection, onImport, close});
        };
    };
    QCoro::Task<Value> shown = openResponsiveDrawerOrScreen(
            opening.navigator, opening.window, make(false), opening.asPanel, make(true));
    co_return co_await shown;
}

ActivityEquipmentAddView::ActivityEquipmentAddView(EquipmentBloc &equipment, Params params,
                                                   QWidget *parent)
    : QWidget(parent), m_equipment(equipment), m_params(std::move(params)),
      m_selection(m_params.selection), m_treeColumn(nullptr)
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("activityAdd"));
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &activityStyle);
    const ActivityLook &look = activityLook();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_params.page) {
        auto *bar = new QFrame(this);
        bar->setObjectName(QStringLiteral("toolbar"));
        bar->setAttribute(Qt::WA_StyledBackground);
        bar->setFixedHeight(look.barHeight);
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(look.sideInset, 0, look.sideInset, 0);
        row->setSpacing(look.gap);
        m_back = activityBackButton(bar);
        connect(m_back, &QToolButton::clicked, this, [this] { goBack(); });
        row->addWidget(m_back);
        m_header = new ActivityHeaderView([this](const QString &text) { search(text); }, bar);
        row->addWidget(m_header, 1);
        column->addWidget(bar);
    } else {
        auto *heading = new QWidget(this);
        auto *headingRow = new QHBoxLayout(heading);
        headingRow->setContentsMargins(look.sideInset, look.sideInset * 2, look.sideInset,
                                       look.sideInset);
        auto *title = new QLabel(uiText(u"Ajouter un élément"), heading);
        title->setProperty("kind", QStringLiteral("activityHeading"));
        headingRow->addWidget(title);
        column->addWidget(heading);
        auto *line = new QFrame(this);
        line->setProperty("kind", QStringLiteral("activityDivider"));
        line->setFixedHeight(1);
        column->addWidget(line);
    }
    // Deep trees get wider than the screen: they scroll sideways.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("activityAddTree"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *tree = new QWidget(scroll);
    m_treeColumn = new QVBoxLayout(tree);
    m_treeColumn->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(tree);
    column->addWidget(scroll, 1);
    if (m_params.page) {
        auto *footer = new QWidget(this);
        auto *footerRow = new QHBoxLayout(footer);
        footerRow->setContentsMargins(look.sideInset, look.gap, look.sideInset, look.gap);
        m_validate = new ValidateButton({.label = uiText(u"Valider").toUpper(),
                                         .height = look.touchTarget,
                                         .onPressed =
                                                 [this] {
                                                     validate();
                                                 }},
                                        footer);
        m_validate->setObjectName(QString::fromLatin1(kActivityAddValidateName));
        footerRow->addWidget(m_validate);
        column->addWidget(footer);
    }
    m_orientation = new OrientationListener(
            *this, [this] { closeWith(Value(QString::fromLatin1(kChangeOrientation))); });
    m_queueRebuild = oncePerTurn(this, [this] { rebuild(); });
    watch(
            m_equipment, this, [](const EquipmentState &s) { return s.data; },
            [this](const QList<Equipment> &, const QList<Equipment> &) { m_queueRebuild(); });
    m_equipment.add(EquipmentGetEvent{});
    rebuild();
}

void ActivityEquipmentAddView::search(const QString &text)
{
    if (text == m_search)
        return;
    m_search = text;
    rebuild();
}

void ActivityEquipmentAddView::choose(const QStringList &keys)
{
    m_selection = keys;
    if (m_params.onSelection)
        m_params.onSelection(m_selection);
    if (m_validate)
        m_validate->setEnabled(!m_selection.isEmpty());
}

void ActivityEquipmentAddView::goBack()
{
    // Leaving by the arrow discards the choice: nothing is imported.
    choose({});
    closeWith(Value());
}

void ActivityEquipmentAddView::validate()
{
    if (m_selection.isEmpty() || !m_params.onImport)
        return;
    const QPointer<ActivityEquipmentAddView> self(this);
    m_params.onImport([self] {
        if (self)
            self->closeWith(Value(QString::fromLatin1(kImported)));
    });
}

void ActivityEquipmentAddView::closeWith(const Value &result)
{
    // The page closer pops the top screen: a second call would close another one.
    if (m_closed || !m_params.close)
        return;
    m_closed = true;
    m_params.close(result);
}

void ActivityEquipmentAddView::rebuild()
{
    const QList<Equipment> shown = addViewEquipment(m_equipment.state().data, m_search);
    QList<Node> nodes = equipment::buildTree(shown, currentTheme());
    if (m_validate)
        m_validate->setEnabled(!m_selection.isEmpty());
    if (nodes.isEmpty()) {
        if (m_picker) {
            m_picker->deleteLater();
            m_picker = nullptr;
        }
        if (!m_empty) {
            m_empty = new NoneItem(m_treeColumn->parentWidget());
            m_treeColumn->addWidget(m_empty, 0, Qt::AlignHCenter | Qt::AlignTop);
        }
        return;
    }
    delete m_empty;
    m_empty = nullptr;
    if (m_picker) {
        m_picker->setNodes(std::move(nodes), selectionValue(m_selection));
        return;
    }
    TreePicker::Options options;
    options.isMultiple = true;
    options.parentSelectable = true;
    const QPointer<ActivityEquipmentAddView> self(this);
    options.onChanged = [self](const Value &value) {
        if (self)
            self->choose(keysOf(value));
    };
    m_picker = new TreePicker(std::move(nodes), selectionValue(m_selection), std::move(options),
                              currentTheme(), m_treeColumn->parentWidget());
    m_treeColumn->addWidget(m_picker);
}

} // namespace tarvik::activity_setup
