#pragma once

// The registry ("/mm_equipement"): the site's equipment tree, searched by typing part of an
// equipment's display text, by scanning its code, or by reading its RFID badge with a reader
// that types like a keyboard; a tap on a node opens the equipment's detail. A second tab shows
// the same equipment on the company's plans and maps.

#include "blocs/equipment/equipment_record_getters.h"
#include "modules/equipment/equipment_services.h"

#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

class QLineEdit;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QTreeView;

namespace tarvik {

struct EquipmentNode;
class Debouncer;
class EquipmentMapView;
class EquipmentTreeModel;
class KeyboardWedgeReader;
class Toolbar;

// The nodes the registry shows for the search: the whole tree for none or an empty search,
// else the branches leading to the matches (the first `limit` opened); empty when nothing
// matches. The nodes point into `list`.
QList<EquipmentNode> registryNodes(const QList<Equipment> &list,
                                   const std::optional<QString> &search, bool rfid,
                                   const RecordGetterPtr &recordGetter, int limit = 300);
QList<EquipmentNode> registryNodes(QList<Equipment> &&list, const std::optional<QString> &search,
                                   bool rfid, const RecordGetterPtr &recordGetter, int limit = 300)
        = delete;

class EquipmentView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 500;

    EquipmentView(EquipmentScreenServices services, std::optional<qint64> menuId,
                  QWidget *parent = nullptr);
    ~EquipmentView() override;

    // The route's arguments: {"menuId": id}.
    static std::optional<qint64> menuIdOf(const Value &arguments);

    QLineEdit *searchField() const;
    QTreeView *tree() const { return m_tree; }
    EquipmentTreeModel &model() const { return *m_model; }
    QToolButton *scanButton() const { return m_scan; }
    QWidget *badgeField() const { return m_badge; }
    // 0 the tree, 1 the empty state.
    int shownPage() const;
    QTabBar *tabs() const { return m_tabs; }
    // The map tab, made when first shown.
    EquipmentMapView *mapView() const { return m_map; }
    // What the scan button does, by the company's search-code setting.
    enum class ScanKind { none, rfid, dataMatrix, qrCode };
    ScanKind scanKind() const { return m_scanKind; }
    // Opens the code scanner and searches what it read; a scan that read nothing shows all.
    QCoro::Task<void> scanBarCode();
    // A badge read by the reader.
    void takeBadge(const QString &tag);
    // Opens the detail of the node's equipment; nothing when it is no longer in the list.
    void openNode(qint64 id);

private:
    void rebuild();
    void typed(const QString &text);
    void showTab(int index);

    EquipmentScreenServices m_services;
    std::optional<qint64> m_menuId;
    std::optional<QString> m_search = QString();
    bool m_rfid = false;
    Toolbar *m_toolbar;
    QToolButton *m_scan = nullptr;
    QWidget *m_badge;
    KeyboardWedgeReader *m_reader = nullptr;
    Debouncer *m_debouncer;
    QStackedWidget *m_stack;
    QTreeView *m_tree;
    EquipmentTreeModel *m_model;
    QTabBar *m_tabs;
    QStackedWidget *m_pages;
    EquipmentMapView *m_map = nullptr;
    ScanKind m_scanKind = ScanKind::none;
    std::shared_ptr<bool> m_alive;
};

} // namespace tarvik
