#pragma once

// "tableau": a table inside a step. Wide windows show a grid of the stored rows with an input row
// under it; phones show each row as a card that can be edited or deleted, with an add form.
// Both keep their widgets by row key, so a new state of the engine changes only the rows it
// changed, and both find a row again by its key in the engine's current list before they send
// its position, so a reorder that arrived meanwhile never edits or deletes another row.

#include "blocs/workflow/workflow_bloc.h"
#include "components/form/element_view.h"
#include "core/watch.h"
#include "modules/process_form/table_element_rules.h"

#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tarvik {

class BaseButton;
class Notify;
struct ProcessFormServices;
class TableauLandscape;
class TableauPortrait;
class TableGridBody;
struct TableGridRow;

// What both layouts show at a build.
struct TableLayoutInputs
{
    Metric element;
    QList<TableauConfig> columns;
    ValueMap newRow;
    QList<KeyedRow> rows;
    QString label;
    bool valid = true;
    bool disabled = false;
    TableLookups lookups;

    friend bool operator==(const TableLayoutInputs &, const TableLayoutInputs &) = default;
};

class TableElementView final : public ElementView
{
    Q_OBJECT
public:
    explicit TableElementView(StepForm &form, QWidget *parent = nullptr);
    ~TableElementView() override;

    void setInputs(const ElementInputs &inputs) override;
    void flush() override;

    // None while the element has no columns.
    std::optional<TableLayout> shownLayout() const;
    TableauLandscape *grid() const { return m_grid; }
    TableauPortrait *cards() const { return m_cards; }
    const TableauBloc &rowHolder() const { return *m_rows; }

    // What the layouts do. Each answers whether anything was sent to the engine.
    // Appends the row being composed, unless it is blank.
    bool addRow();
    // Replace or remove the row of that key where the engine holds it now.
    bool updateRow(const QString &key, const ValueMap &row);
    bool removeRow(const QString &key);
    // Tells the row holder one cell of the row being composed.
    void setNewCell(qint64 columnId, const Value &value);
    // The input view of a cell, and its inputs.
    ElementView *makeCellView(const TableauConfig &column, QWidget *parent);
    ElementInputs cellInputs(const TableauConfig &column, qint64 position, bool cards,
                             const Value &cell, bool tableValid,
                             std::function<void(const Value &)> onChanged) const;
    Notify *notify() const;
    const ProcessFormServices *services() const;
    void askUsersOf(qint64 companyId);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // The window's own resizes: the element keeps its width when the grid is wider than the
    // window, yet the layout follows the window.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followWindow();
    QPointer<QWidget> m_window;
    void pickLayout();
    void refresh();
    TableLookups lookups() const;
    ValueList engineRows() const;
    QString engineKey() const { return QString::number(m_inputs.metric.id); }

    ElementInputs m_inputs;
    TableauBloc *m_rows = nullptr;
    std::unique_ptr<TableauBloc> m_ownRows;
    // The cells' own fields: their keys are column positions, which would clash with the
    // step's.
    StepForm m_cellForm;
    QVBoxLayout *m_column;
    QPointer<TableauLandscape> m_grid;
    QPointer<TableauPortrait> m_cards;
    QList<qint64> m_askedUsers;
    bool m_watching = false;
    bool m_watchingLists = false;
    // Last: the watches end before the rows and cells they refresh.
    WatchScope m_watches{this};
};

// The grid: headers, the stored rows, then the input row. A leading column holds each row's edit
// and delete controls and the input row's add control, in reach before any sideways scroll. An
// edited row's values fill the input row, whose controls then save or cancel the edit.
class TableauLandscape final : public QWidget
{
    Q_OBJECT
public:
    TableauLandscape(TableElementView &host, QWidget *parent = nullptr);
    ~TableauLandscape() override;
    void setTable(const TableLayoutInputs &inputs);
    void flush();

    QStringList rowKeys() const { return m_order; }
    // The texts of a stored row's cells, a person cell's two joined by " | ".
    QStringList rowTexts(const QString &key) const;
    // The laid-out texts of a stored row: the same while the row is kept unchanged.
    const TableGridRow *rowLayout(const QString &key) const;
    QList<QLabel *> headers() const { return m_headers; }
    QList<ElementView *> inputCells() const { return m_inputs; }
    QToolButton *addControl() const { return m_add; }
    QToolButton *cancelControl() const { return m_cancel; }
    // A stored row's edit or delete control, in the grid body's coordinates; empty without one.
    QRect rowAction(const QString &key, bool remove) const;
    QWidget *body() const;
    std::optional<QString> editedKey() const { return m_editKey; }
    void pressAdd();
    void openEdit(const QString &key);
    void closeEdit();
    void askDelete(const QString &key);

private:
    struct GridRow
    {
        ValueMap row;
        std::shared_ptr<TableGridRow> shown;
    };
    void makeHeaders();
    void makeInputRow();
    void showRow(GridRow &grid, const ValueMap &row);
    void place();
    // The columns take the width their header, stored texts and input need, so that the
    // painted rows line up under the headers.
    void fitColumns();
    void placeInputRow();
    ElementInputs cellInputsAt(qsizetype i, const ValueMap &newRow);
    void saveEdit();

    TableElementView &m_host;
    QScrollArea *m_scroll;
    QWidget *m_sheet;
    QGridLayout *m_grid;
    TableGridBody *m_body;
    TableLayoutInputs m_shown;
    bool m_first = true;
    QList<QLabel *> m_headers;
    QHash<QString, GridRow> m_rows;
    QStringList m_order;
    QList<ElementView *> m_inputs;
    QWidget *m_controls = nullptr;
    QToolButton *m_add = nullptr;
    QToolButton *m_cancel = nullptr;
    std::optional<QString> m_editKey;
    ValueMap m_editedRow;
    int m_generation = 0;
};

// The cards: the label, one card per stored row with its edit and delete actions, the add form
// and its button.
class TableauPortrait final : public QWidget
{
    Q_OBJECT
public:
    TableauPortrait(TableElementView &host, QWidget *parent = nullptr);
    ~TableauPortrait() override;
    void setTable(const TableLayoutInputs &inputs);
    void flush();

    QLabel *label() const { return m_label; }
    QStringList cardKeys() const { return m_order; }
    // The lines of a card, "label : value" each.
    QStringList cardLines(const QString &key) const;
    QToolButton *editAction(const QString &key) const;
    QToolButton *deleteAction(const QString &key) const;
    BaseButton *addButton() const { return m_addButton; }
    bool addFormShown() const { return m_addForm != nullptr; }
    QList<ElementView *> addCells() const { return m_addCells; }
    std::optional<QString> editedKey() const { return m_editKey; }
    QList<ElementView *> editCells() const { return m_editCells; }
    BaseButton *editSave() const;
    QWidget *busyVeil() const { return m_veil; }

    void pressAdd();
    void openEdit(const QString &key);
    void saveEdit();
    void askDelete(const QString &key);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Card
    {
        ValueMap row;
        QWidget *frame = nullptr;
        QVBoxLayout *lines = nullptr;
        QToolButton *edit = nullptr;
        QToolButton *remove = nullptr;
    };
    void showCard(Card &card, const ValueMap &row);
    void placeCards();
    void showForms();
    void closeEdit();
    void dropAddForm();
    QWidget *makeForm(bool edit, QList<ElementView *> &cells, const ValueMap &values);
    void refreshForm(const QList<ElementView *> &cells, const ValueMap &values, bool edit);
    void deleteConfirmed(const QString &key);
    bool hasRows() const { return !m_order.isEmpty(); }

    TableElementView &m_host;
    TableLayoutInputs m_shown;
    bool m_first = true;
    QLabel *m_label;
    QVBoxLayout *m_cardsBox;
    QVBoxLayout *m_formBox;
    QWidget *m_buttonRow;
    BaseButton *m_addButton;
    QWidget *m_veil;
    QHash<QString, Card> m_cards;
    QStringList m_order;
    bool m_showAddForm = false;
    QPointer<QWidget> m_addForm;
    QList<ElementView *> m_addCells;
    std::optional<QString> m_editKey;
    ValueMap m_editedRow;
    QPointer<QWidget> m_editForm;
    QList<ElementView *> m_editCells;
    QPointer<BaseButton> m_editSave;
    int m_addGeneration = 0;
    int m_editGeneration = 0;
    WatchScope m_watches{this};
};

} // namespace tarvik
