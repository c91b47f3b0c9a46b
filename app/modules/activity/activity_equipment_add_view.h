#pragma once

// The add view of an activity's equipment: the site's equipment tree, several chosen at once,
// with one more root before the others, "Elément nouveau", which makes a new element of the
// activity. On a phone (and a tablet held upright) it is a page with a back arrow, a search
// field and "VALIDER"; on a wide window a side panel titled "Ajouter un élément" whose dismissal
// lets the equipment screen import what was chosen. A rotation closes it with
// "CHANGE_ORIENTATION" so that the screen opens it again in the form of the new window.

#include "components/layout/next_screen.h"
#include "models/equipment/equipment.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tarvik {
class EquipmentBloc;
class Navigator;
class OrientationListener;
class TreePicker;
} // namespace tarvik

namespace tarvik::activity_setup {

class ActivityHeaderView;

inline constexpr const char *kChangeOrientation = "CHANGE_ORIENTATION";
inline constexpr const char *kImported = "UPDATE";

// The element the add view offers to make: id 0, first among the roots.
Equipment newActivityElement();
// The equipment the tree is built from: the list and the new element, kept by name when the
// search is not empty (before the tree is built, so a match under a parent that does not match
// is not shown).
QList<Equipment> addViewEquipment(const QList<Equipment> &list, const QString &search);

class ActivityEquipmentAddView final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        bool page = true; // a page of its own, else a side panel
        QStringList selection{};
        // Each new selection, for the equipment screen to keep.
        std::function<void(const QStringList &)> onSelection{};
        // "VALIDER": the screen's import, with what closes the page once it is sent.
        std::function<void(const std::function<void()> &closePage)> onImport{};
        PageCloser close{};
    };

    struct Opening
    {
        Navigator &navigator;
        QWidget &window;
        EquipmentBloc &equipment;
        bool asPanel = false;
        QStringList selection{};
        std::function<void(const QStringList &)> onSelection{};
        std::function<void(const std::function<void()> &closePage)> onImport{};
    };
    // Shows the add view and completes with what closed it: "CHANGE_ORIENTATION", "UPDATE", or
    // null when dismissed or left by its back arrow.
    static QCoro::Task<Value> open(Opening opening);

    ActivityEquipmentAddView(EquipmentBloc &equipment, Params params, QWidget *parent = nullptr);

    const QStringList &selection() const { return m_selection; }
    bool isPage() const { return m_params.page; }
    // Page form only (null otherwise).
    QToolButton *backButton() const { return m_back; }
    ActivityHeaderView *header() const { return m_header; }
    QPushButton *validateButton() const { return m_validate; }
    // Null while the tree is empty.
    TreePicker *picker() const { return m_picker; }

    void search(const QString &text);
    // A change of the picker's selection.
    void choose(const QStringList &keys);
    void goBack();
    void validate();
    void closeWith(const Value &result);

private:
    void rebuild();

    EquipmentBloc &m_equipment;
    Params m_params;
    QStringList m_selection;
    QString m_search;
    QToolButton *m_back = nullptr;
    ActivityHeaderView *m_header = nullptr;
    QPushButton *m_validate = nullptr;
    QVBoxLayout *m_treeColumn;
    QWidget *m_empty = nullptr;
    TreePicker *m_picker = nullptr;
    OrientationListener *m_orientation;
    bool m_closed = false;
    std::function<void()> m_queueRebuild;
};

} // namespace tarvik::activity_setup
