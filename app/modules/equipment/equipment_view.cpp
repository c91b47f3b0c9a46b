/*
 * Shows the equipment registry as a searchable tree, with a map as second tab. Typing, code scans
 * and badge reads all end in the same two fields, m_search and m_rfid, followed by rebuild(),
 * which filters the bloc's current list, refills the model and passes the search on to the map if
 * it exists. Changed equipment data triggers the same rebuild through a watch. Whichever input
 * sets the search directly must also replace a typed search still waiting in the debouncer, or
 * that one would overwrite it later.
 */
#include "modules/equipment/equipment_view.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_tree.h"
#include "blocs/equipment/location_bloc.h"
#include "blocs/setting/setting_bloc.h"
#include "components/core/tarvik_icons.h"
#include "components/layout/debouncer.h"
#include "components/layout/keyboard_wedge.h"
#include "components/shared/placeholders.h"
#include "components/shared/pull_refresh.h"
#include "components/shared/scan_qr_code/scan_qr_code.h"
#include "components/shared/toolbar.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/equipment/equipment_look.h"
#include "modules/equipment/equipment_map_views.h"
#include "modules/equipment/equipment_names.h"
#include "modules/equipment/equipment_tree_model.h"
#include "theme/theme.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace tarvik {

QList<EquipmentNode> registryNodes(const QList<Equipment> &list,
                                   const std::optional<QString> &search, bool rfid,
                                   const RecordGetterPtr &recordGetter, int limit)
{
    QList<EquipmentNode> nodes = buildTree(list);
    if (!search || search->isEmpty())
        return nodes;
    // The filter takes a single node, so the top-level nodes are hung under a temporary root, and
    // its surviving children are returned.
    EquipmentNode root;
    root.children = std::move(nodes);
    root.parent = true;
    EquipmentTreeFilter filter(*search, recordGetter, rfid, limit);
    const std::optional<EquipmentNode> kept = filter.filter(root);
    if (!kept)
        return {};
    return kept->children;
}

std::optional<qint64> EquipmentView::menuIdOf(const Value &arguments)
{
    const Value id = arguments["menuId"];
    // A missing or non-integer menuId gives no id instead of a made-up one.
    if (id.isInt())
        return id.toInt();
    return std::nullopt;
}

EquipmentView::EquipmentView(EquipmentScreenServices services, std::optional<qint64> menuId,
                             QWidget *parent)
    : QWidget(parent), m_services(services), m_menuId(menuId),
      m_debouncer(new Debouncer(kSearchDelayMs, this))
{
    setObjectName(QStringLiteral("page"));
    setLookStyle(*this, &equipmentStyle);
    const EquipmentLook &look = equipmentLook();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const SettingBloc &settings = m_services.settings;
    // Badge readers type into a hidden field of the page's own.
    m_badge = new QLineEdit(this);
    m_badge->setObjectName(QStringLiteral("equipmentBadgeField"));
    // Without any size the field stays out of sight while still being a widget that can receive
    // keystrokes.
    m_badge->setFixedSize(0, 0);
    // Shared with running scans, which may outlast the page; the destructor sets it to false.
    m_alive = std::make_shared<bool>(true);
    // When the settings hide the scan options, m_scan stays null and m_scanKind stays none.
    // Otherwise RFID wins over data matrix, and QR is the fallback.
    if (!isHideAllScanOptions(settings)) {
        m_scanKind = isShowCodeRfid(settings) ? ScanKind::rfid
                : isShowDataMatrix(settings)  ? ScanKind::dataMatrix
                                              : ScanKind::qrCode;
        m_scan = new QToolButton(this);
        m_scan->setObjectName(QStringLiteral("equipmentScan"));
        m_scan->setProperty("kind", QStringLiteral("equipmentAction"));
        if (m_scanKind == ScanKind::rfid) {
            m_scan->setText(QString(TarvikIcons::getIconData(QStringLiteral("icon-rfid"))));
            m_scan->setProperty("glyph", true);
            m_scan->setToolTip(uiText(u"Lire un badge"));
            m_reader = new KeyboardWedgeReader(*m_badge,
                                               [this](const QString &tag) { takeBadge(tag); });
            connect(m_scan, &QToolButton::clicked, this,
                    [this] { listenForNFCEvents(*m_badge, m_services.notify); });
        } else {
            m_scan->setText(m_scanKind == ScanKind::dataMatrix ? QString(
                                    TarvikIcons::getIconData(QStringLiteral("icon-datamatrix")))
                                                               : QStringLiteral("QR"));
            m_scan->setProperty("glyph", m_scanKind == ScanKind::dataMatrix);
            m_scan->setToolTip(uiText(u"Scanner un code"));
            connect(m_scan, &QToolButton::clicked, this,
                    [this] { startDetached(scanBarCode(), "equipment code scan"); });
        }
        // The glyph or short text on the button says little to a screen reader, so the tooltip
        // serves as its name.
        m_scan->setAccessibleName(m_scan->toolTip());
    }
    m_tabs = new QTabBar;
    m_tabs->setObjectName(QString::fromLatin1(kEquipmentTabsName));
    m_tabs->setProperty("kind", QStringLiteral("equipmentTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    m_tabs->addTab(uiText(u"Équipements"));
    m_tabs->addTab(uiText(u"Carte"));
    m_toolbar = new Toolbar(Toolbar::Params{.leading = nullptr,
                                            .trailing = m_scan,
                                            .hint = uiText(u"Rechercher équipement"),
                                            .bottom = m_tabs,
                                            .onSearch =
                                                    [this](const QString &t) {
                                                        typed(t);
                                                    }},
                            this);
    // Named by a property: the kit styles the field by its object name.
    searchField()->setProperty("role", QString::fromLatin1(kEquipmentSearchRole));
    // The registry stays under the drawer where the language is changed: its own texts follow.
    if (const TranslationService *translations = currentTranslations()) {
        connect(translations, &TranslationService::languageChanged, this, [this] {
            m_tabs->setTabText(0, uiText(u"Équipements"));
            m_tabs->setTabText(1, uiText(u"Carte"));
            searchField()->setPlaceholderText(uiText(u"Rechercher équipement"));
        });
    }
    column->addWidget(m_toolbar);
    column->addWidget(m_badge);

    // Two nested stacks: m_pages switches between the list (0) and the map (1), while m_stack,
    // inside page 0, switches between the tree (0) and the empty state (1).
    m_pages = new QStackedWidget(this);
    m_stack = new QStackedWidget(m_pages);
    m_pages->addWidget(m_stack);
    m_tree = new QTreeView(m_stack);
    m_tree->setObjectName(QString::fromLatin1(kEquipmentTreeName));
    m_tree->setProperty("kind", QStringLiteral("equipmentTree"));
    m_tree->setHeaderHidden(true);
    // Lets the view measure one row and reuse its height for the rest, which holds because the
    // model gives every row the same height hint.
    m_tree->setUniformRowHeights(true);
    m_tree->setIndentation(look.treeIndent);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setTextElideMode(Qt::ElideRight);
    m_model = new EquipmentTreeModel(m_tree);
    m_model->setRowHeight(look.rowHeight);
    m_tree->setModel(m_model);
    connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        openNode(index.data(EquipmentTreeModel::IdRole).toLongLong());
    });
    m_stack->addWidget(m_tree);
    // Only requests a reload; the new list reaches the tree through the watch below.
    new PullToRefresh(*m_tree, [this] { m_services.equipment.add(EquipmentGetEvent{}); });
    auto *empty = new QWidget(m_stack);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new NoneItem(empty), 0, Qt::AlignCenter);
    emptyColumn->addWidget(new NoneItemText(empty));
    emptyColumn->addStretch(1);
    m_stack->addWidget(empty);
    column->addWidget(m_pages, 1);
    // Connected once the tabs and pages exist: QTabBar emits currentChanged when its first tab is
    // added, and showTab uses m_pages and the search field.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { showTab(index); });

    // Set up before the load events are sent, so that a change they cause isn't missed.
    watch(
            m_services.equipment, this, [](const EquipmentState &s) { return s.data; },
            [this](const QList<Equipment> &, const QList<Equipment> &) { rebuild(); });
    m_services.locations.add(LocationGetEvent{});
    m_services.equipment.add(EquipmentGetEvent{});
    // Shows what the bloc already holds without waiting for the load.
    rebuild();
}

EquipmentView::~EquipmentView()
{
    *m_alive = false;
}

void EquipmentView::showTab(int index)
{
    // Each tab starts from the whole list.
    {
        // Clearing the field would otherwise count as typing and schedule another search.
        const QSignalBlocker block(searchField());
        searchField()->clear();
    }
    // An empty action takes the place of a typed search still waiting, which would bring the old
    // text back after the switch.
    m_debouncer->run([] {});
    m_search = QString();
    m_rfid = false;
    // The map is built on its first visit and then kept. Being added second, it gets index 1 in
    // m_pages, the same as its tab.
    if (index == 1 && !m_map) {
        m_map = new EquipmentMapView(m_services.mapServices(), m_services.planServices(), m_menuId,
                                     m_pages);
        m_pages->addWidget(m_map);
    }
    m_pages->setCurrentIndex(index == 1 ? 1 : 0);
    rebuild();
}

QCoro::Task<void> EquipmentView::scanBarCode()
{
    // The copy lives in the coroutine's own frame, so the flag can still be read after the view is
    // destroyed.
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<QString> text = co_await scanCode(m_services.navigator);
    // Must come before any use of a member, since the page may have been closed while the scanner
    // was open.
    if (!*alive)
        co_return;
    {
        const QSignalBlocker block(searchField());
        searchField()->setText(text.value_or(QString()));
    }
    m_debouncer->run([] {});
    // A scan without a result leaves this empty, which registryNodes treats as no search, so the
    // whole tree comes back.
    m_search = text;
    m_rfid = false;
    rebuild();
}

QLineEdit *EquipmentView::searchField() const
{
    return m_toolbar->search()->field();
}

int EquipmentView::shownPage() const
{
    return m_stack->currentIndex();
}

void EquipmentView::typed(const QString &text)
{
    // m_search changes when the delay runs out, not at the keystroke. Typing "p" and then "pu"
    // within 500 ms gives one rebuild, for "pu".
    m_debouncer->run([this, text] {
        m_search = text;
        m_rfid = false;
        rebuild();
    });
}

void EquipmentView::takeBadge(const QString &tag)
{
    // The field reports its edit: the typed search must not take the badge's place.
    searchField()->setText(tag);
    m_debouncer->run([] {});
    m_search = tag;
    // Tells the filter that the text is a badge tag; typing, scanning a code and switching tabs
    // set it back to false.
    m_rfid = true;
    rebuild();
}

void EquipmentView::rebuild()
{
    // The nodes point into the bloc's list, so they are used up within this call and not stored.
    const QList<EquipmentNode> nodes = registryNodes(m_services.equipment.state().data, m_search,
                                                     m_rfid, m_services.records.fromSetting());
    m_model->setNodes(nodes);
    // Resetting the model closes every branch in the view, so the ones the nodes mark as open are
    // unfolded again, parents before children.
    for (const QModelIndex &index : m_model->expandedIndexes())
        m_tree->expand(index);
    m_stack->setCurrentIndex(nodes.isEmpty() ? 1 : 0);
    // Null until the map tab is first opened; showTab creates the map before it calls rebuild, so
    // a new map gets its inputs at once.
    if (m_map)
        m_map->setInputs(m_services.equipment.state().data, m_search);
}

void EquipmentView::openNode(qint64 id)
{
    // The tapped row may belong to equipment that has since left the list, and then no detail is
    // opened.
    bool found = false;
    for (const Equipment &e : m_services.equipment.state().data) {
        if (e.id == id) {
            found = true;
            break;
        }
    }
    if (!found)
        return;
    ValueMap arguments{
            {"equipmentId", id}, {"tabs", QStringLiteral("registry")}, {"firstTab", qint64(0)}};
    // The key is left out when there is no menu id, matching menuIdOf, which reads a missing key
    // as none.
    if (m_menuId)
        arguments.insert("menuId", *m_menuId);
    m_services.navigator.push(QString::fromLatin1(kEquipmentDetailRoute), Value(arguments));
}

} // namespace tarvik
