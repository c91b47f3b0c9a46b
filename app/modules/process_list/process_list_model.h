#pragma once

// The processes of a list as a Qt model: one row per tree entry, one column per board column
// and a last one for the process colour. The cards and the table both read it; a row's texts are
// computed the first time the row is read after a change of the list, then kept: a board of
// thousands of processes computes only the rows that are shown, and none again at each paint.

#include "blocs/process_list/process_display.h"
#include "blocs/process_list/process_rows.h"
#include "models/process/metric.h"
#include "models/process/process.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>
#include <vector>

namespace tarvik {

class ProcessListModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role {
        LevelRole = Qt::UserRole + 1, // the tree level of the row's process
        ColourRole, // the process colour, invalid when it has none
        IconRole, // an icon or PDF column's glyph, as a text
        IdRole,
        PdfRole, // whether the cell is a PDF column's with files to open
    };

    explicit ProcessListModel(QObject *parent = nullptr);

    void setColumns(const QList<Metric> &columns);
    // The table shows some equipment paths the cards do not; both cut them as the user chose.
    void setPresentation(bool table, const EquipmentPathCut &cut);
    // A list that only adds rows at the end is appended: the rows it shares with the shown ones
    // are not compared, the others in full, and a row changed without a new version is made
    // again. Another list replaces the rows.
    void setProcesses(const ProcessRows &processes, const QString &language);

    const QList<Metric> &columns() const { return m_columns; }
    const Process &processAt(int row) const { return m_processes.at(row); }
    // The text the row shows in the column (none for an icon or PDF column), as its display
    // role gives it; a row not yet made is not made for it: the widest text of a column is
    // measured over every row, and the other columns of those rows may never be shown.
    QString shownText(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row
    {
        QStringList texts;
        QColor colour;
        bool made = false;
    };
    void rebuildRows();
    // The shown rows that `processes` changes without a new version; nullopt when one of them
    // holds another process, another place in the tree or a new version.
    std::optional<QList<int>> changedRows(const ProcessRows &processes) const;
    const Row &rowAt(qsizetype row) const;
    QString cellOf(const Process &process, qsizetype column, const ProcessDisplay &display) const;
    // What each column reads of a workflow's processes, worked out at its first row.
    const QList<ColumnEntry> &entriesOf(qint64 workflowId) const;

    QList<Metric> m_columns;
    // The column a foreign row's number and workflow go in: the first that shows a text.
    qsizetype m_foreignColumn = -1;
    mutable QHash<qint64, QList<ColumnEntry>> m_entries;
    ProcessRows m_processes;
    mutable std::vector<Row> m_rows;
    QString m_language;
    bool m_table = false;
    EquipmentPathCut m_cut;
};

} // namespace tarvik
