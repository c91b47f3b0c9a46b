/*
 * Turns the metrics and raw rows of a routine type into what its table shows. The screen class
 * found from the width narrows the metrics to columns, and the search then keeps rows by the same
 * cell texts that the model displays. A cell is found in its row by the column's id written as
 * text. The model holds its own columns, rows and lookups, and reset replaces them together.
 */
#include "modules/gamme/gamme_type_table.h"

#include "core/translation_service.h"
#include "core/utils/utilities.h"
#include "core/value_ids.h"

namespace tarvik {

GammeScreen gammeScreenFor(int width)
{
    // The limits belong to the wider class: 599 is mobile, 600 and 1023 are tablet, 1024 is
    // desktop.
    if (width < 600)
        return GammeScreen::mobile;
    if (width < 1024)
        return GammeScreen::tablet;
    return GammeScreen::desktop;
}

QList<GammeMetric> gammeTypeTableColumns(const QList<GammeMetric> &metrics, GammeScreen screen)
{
    QList<GammeMetric> out;
    for (const GammeMetric &m : metrics) {
        // A metric without property values gets a default-built config and goes through the same
        // tests as the others.
        const GammeMetricConfig config = m.propertyValues.value_or(GammeMetricConfig());
        if (!config.library)
            continue;
        if (screen == GammeScreen::mobile && !config.mobile)
            continue;
        if (screen == GammeScreen::tablet && !config.tablette)
            continue;
        out.append(m);
    }
    return out;
}

bool isGammePickerColumn(const GammeMetric &column)
{
    static const QStringList pickers{QStringLiteral("equipment_picker"),
                                     QStringLiteral("etat_picker"),
                                     QStringLiteral("my_company_employee_simple_picker"),
                                     QStringLiteral("my_company_employee_multiple_picker"),
                                     QStringLiteral("prestataire_simple_picker"),
                                     QStringLiteral("prestataire_multiple_picker")};
    return pickers.contains(column.dataType.value_or(QString()));
}

QString gammeCellText(const GammeMetric &column, const Value &cell,
                      const gamme::CellLookups &lookups)
{
    if (cell.isNull())
        return QString();
    if (isGammePickerColumn(column)) {
        // A row typed in by hand holds its id as a text.
        const std::optional<qint64> id = idFromValue(cell, IdForm::Int | IdForm::TrimmedText);
        // A text holding 12 is looked up as the number 12; a cell without a single readable id
        // goes on unchanged. Dereferencing the data type is valid here, since an absent one reads
        // as an empty text, which is no picker.
        return gamme::cellText(lookups, *column.dataType, id ? Value(*id) : cell);
    }
    if (column.dataType == u"file_uploader")
        return cell.textForm().isEmpty() ? QString() : uiText(u"Photo");
    if (cell.isBool())
        return cell.toBool() ? QStringLiteral("✓") : QString();
    if (cell.isList()) {
        QStringList parts;
        for (const Value &v : cell.toList())
            parts.append(v.textForm());
        return parts.join(QStringLiteral(", "));
    }
    return cell.textForm();
}

QList<ValueMap> filterRawData(const QList<ValueMap> &rows, const QList<GammeMetric> &columns,
                              const QString &search, const gamme::CellLookups &lookups)
{
    if (search.trimmed().isEmpty())
        return rows;
    QList<ValueMap> out;
    for (const ValueMap &row : rows) {
        QStringList texts;
        // Cells are joined with spaces, so the terms may lie in different columns: "pump room"
        // keeps a row with the cells "Pump" and "Room 4".
        for (const GammeMetric &c : columns)
            texts.append(gammeCellText(c, row.value(MapKey(QString::number(c.id))), lookups));
        if (searchWithoutAccents(texts.join(u' '), search))
            out.append(row);
    }
    return out;
}

std::optional<qint64> gammeOrderColumn(const QList<GammeMetric> &columns)
{
    for (const GammeMetric &c : columns) {
        if (c.dataType == u"number_field")
            return c.id;
    }
    return std::nullopt;
}

GammeTypeTableModel::GammeTypeTableModel(QObject *parent) : QAbstractTableModel(parent) { }

void GammeTypeTableModel::reset(QList<GammeMetric> columns, QList<ValueMap> rows,
                                gamme::CellLookups lookups)
{
    // The members change between the begin and end calls, so attached views see no half-filled
    // model; a reset also drops their selection.
    beginResetModel();
    m_columns = std::move(columns);
    m_rows = std::move(rows);
    m_lookups = std::move(lookups);
    endResetModel();
}

int GammeTypeTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent counts none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GammeTypeTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GammeTypeTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    const ValueMap &row = m_rows.at(index.row());
    const GammeMetric &column = m_columns.at(index.column());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return gammeCellText(column, row.value(MapKey(QString::number(column.id))), m_lookups);
    // Answers for whichever column is asked, so a row can be identified after filtering has
    // shifted its position.
    if (role == RowIdRole)
        return row.value("id").toInt();
    return {};
}

QVariant GammeTypeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= m_columns.size())
        return {};
    return m_columns.at(section).nom.value_or(QString());
}

} // namespace tarvik
