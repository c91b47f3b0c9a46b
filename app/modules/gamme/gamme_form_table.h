#pragma once

// The routine table of a process form: a search field over each column, one line per routine
// row with its cells, its pointing mark and its row menu, and in phase 1 a line for a new row.
// It never writes the routine: pointing, edits, deletions and new rows go to the engine as
// events, and the cells being typed to the routine holder.

#include "components/inputs/value_debounce.h"
#include "core/value.h"
#include "core/watch.h"
#include "modules/gamme/gamme_cell_editors.h"
#include "modules/gamme/gamme_element_rules.h"

#include "modules/gamme/gamme_import.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

namespace tarvik {

class GammeAction;
struct GammeFormServices;

class GammeTypeTable final : public QWidget
{
    Q_OBJECT
public:
    struct Context
    {
        qint64 processId = 0;
        bool previousStepsValid = true;
        qint64 firstControlId = 0;
        // The routine element's form field takes what pointing and adding hand it.
        std::function<void(const Value &)> tellField = {};

        friend bool operator==(const Context &a, const Context &b)
        {
            return a.processId == b.processId && a.previousStepsValid == b.previousStepsValid
                    && a.firstControlId == b.firstControlId;
        }
    };

    explicit GammeTypeTable(std::shared_ptr<GammeFormServices> services, QWidget *parent = nullptr);
    ~GammeTypeTable() override;

    void setInputs(gamme::TableInputs inputs, Context context);

    const gamme::TableRows &rows() const { return m_rows; }
    // The row numbers of the lines shown, in order.
    QList<qint64> shownNumbers() const;
    GammeAction *actionMenu() const { return m_action; }
    QToolButton *addButton() const { return m_add; }

    // What the user does on the table.
    void search(qint64 columnId, const QString &text);
    void point(const ValueMap &row);
    void remove(const ValueMap &row);
    void edit(const ValueMap &row);
    void setStopPoint(const ValueMap &row, bool on);
    void typeNew(const GammeMetric &column, const Value &value);
    void addNewRow();
    bool isAddValid() const;
    // Hands on the cell still held back (a quantity typed less than its delay ago), if any.
    void flush();
    bool isHolding() const { return m_held.isPending(); }

private:
    void rebuild();
    void rebuildNewRow();
    QWidget *header();
    QWidget *line(const gamme::TableLine &line, const gamme::CellLookups &lookups);
    QWidget *editLine(const gamme::TableLine &line, const gamme::CellLookups &lookups);
    QWidget *cellBox(const GammeModeleMetrique &column, QWidget *content) const;
    QWidget *rowMenu(const gamme::TableLine &line);
    // The equipment's name with the button that opens its detail.
    QWidget *equipmentCell(const QString &text, const Value &value) const;
    int columnWidth(const GammeModeleMetrique &column) const;
    ValueMap newRowValues() const;
    ValueMap editedRow(const QString &rowKey) const;
    bool engineLoading() const;
    ValueMap storedRow(const ValueMap &row) const;
    QWidget *pictureCell(const Value &value, bool fetchStored,
                         std::function<void(const Value &)> onChange) const;
    bool showsPictures(const GammeModeleMetrique &column) const;
    // The editor of one cell of `row` (the picture input for a picture column).
    QWidget *editorCell(const GammeModeleMetrique &column, gamme::CellEditorMode mode,
                        const ValueMap &row, bool fetchStored,
                        std::function<void(const Value &)> onChange,
                        const gamme::CellLookups &lookups);
    // Sends the shown row again with the cell of column `key` changed, logged.
    std::function<void(const Value &)> rowChange(const ValueMap &row, const QString &key);
    // Hands the row to the engine; `withLog` also records the change in the row log.
    void sendRow(const ValueMap &row, bool withLog);
    void pointArticle(const ValueMap &row);
    // The hand-on of a held-back cell: each new value restarts the wait, and a value of another
    // cell hands on the one waiting first.
    std::function<void(const Value &)> heldBack(const QString &cell,
                                                std::function<void(const Value &)> deliver);

    struct HeldCell
    {
        Value value;
        std::function<void(const Value &)> deliver;
    };

    std::shared_ptr<GammeFormServices> m_services;
    gamme::TableInputs m_inputs;
    Context m_context;
    bool m_hasInputs = false;
    gamme::SearchState m_search;
    gamme::TableRows m_rows;
    qint64 m_extra = 0;
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
    QWidget *m_newRow = nullptr;
    QPointer<GammeAction> m_action;
    QPointer<QToolButton> m_add;
    // What the new-row editors show: rebuilt only when the holder's values differ from it.
    std::optional<ValueMap> m_newRowShown;
    ValueMap m_editShown;
    ValueDebounce<HeldCell> m_held;
    QString m_heldCell;
    WatchScope m_watches{this}; // last
};

} // namespace tarvik
