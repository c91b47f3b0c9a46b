#pragma once

// The routine type editor's table: which columns show at a width, which rows a search keeps,
// and the Qt model of the rows under those columns.

#include "models/routine/gamme.h"
#include "models/routine/gamme_cells.h"

#include <QAbstractTableModel>

namespace tarvik {

enum class GammeScreen { mobile, tablet, desktop };

GammeScreen gammeScreenFor(int width);
// The library columns; on a mobile only those marked for it, on a tablet those marked for it.
QList<GammeMetric> gammeTypeTableColumns(const QList<GammeMetric> &metrics, GammeScreen screen);
// The rows whose shown cells hold every term of the search (case and accents ignored); all rows
// for a blank search.
QList<ValueMap> filterRawData(const QList<ValueMap> &rows, const QList<GammeMetric> &columns,
                              const QString &search, const gamme::CellLookups &lookups = {});
// A cell as the table shows it: the name of the equipment, state, user or contractor it holds
// (empty for one the lookups do not know), never its id.
QString gammeCellText(const GammeMetric &column, const Value &cell,
                      const gamme::CellLookups &lookups = {});
// Whether the column holds the id of an item of the lookups, chosen from a list.
bool isGammePickerColumn(const GammeMetric &column);
// The id of the first order column ("number_field"), if any.
std::optional<qint64> gammeOrderColumn(const QList<GammeMetric> &columns);

class GammeTypeTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int RowIdRole = Qt::UserRole + 1;

    explicit GammeTypeTableModel(QObject *parent = nullptr);

    void reset(QList<GammeMetric> columns, QList<ValueMap> rows, gamme::CellLookups lookups = {});
    const QList<GammeMetric> &columns() const { return m_columns; }
    const ValueMap &rowAt(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<GammeMetric> m_columns;
    QList<ValueMap> m_rows;
    gamme::CellLookups m_lookups;
};

} // namespace tarvik
