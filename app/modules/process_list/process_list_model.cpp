/*
 * Serves the processes as a flat table, with the tree told only by a level role. The setters keep
 * one row slot per process; a slot's texts and colour are worked out when data first needs them
 * and kept until the slot is dropped. A change of columns, presentation or language resets the
 * model, while a list that only grew is appended to. Column entries are cached per workflow and
 * live as long as the columns do.
 */
#include "modules/process_list/process_list_model.h"

#include "blocs/process_list/process_display.h"
#include "components/core/tarvik_icons.h"
#include "core/utils/translation_utils.h"

#include <algorithm>

namespace tarvik {

ProcessListModel::ProcessListModel(QObject *parent) : QAbstractTableModel(parent) { }

void ProcessListModel::setColumns(const QList<Metric> &columns)
{
    if (columns == m_columns)
        return;
    beginResetModel();
    m_columns = columns;
    // The entries are stored by column position, so they go with the old columns. The foreign
    // column is the first that shows text: 1 for icon, number, PDF, and -1 when there is none.
    m_entries.clear();
    m_foreignColumn = -1;
    for (qsizetype c = 0; c < m_columns.size() && m_foreignColumn < 0; ++c)
        if (!isIconColumn(m_columns.at(c)) && !isPdfColumn(m_columns.at(c)))
            m_foreignColumn = c;
    rebuildRows();
    endResetModel();
}

void ProcessListModel::setPresentation(bool table, const EquipmentPathCut &cut)
{
    if (table == m_table && cut.valueHidden == m_cut.valueHidden
        && cut.valueDisplay == m_cut.valueDisplay)
        return;
    beginResetModel();
    m_table = table;
    m_cut = cut;
    rebuildRows();
    endResetModel();
}

void ProcessListModel::setProcesses(const ProcessRows &processes, const QString &language)
{
    const qsizetype shown = m_processes.size();
    // The same list again (a resize, a state that changed something else) keeps the rows, and
    // the view its scroll position and selection.
    if (language == m_language && processes.size() == shown
        && processes.pieces().size() == m_processes.pieces().size()
        && std::equal(
                processes.pieces().cbegin(), processes.pieces().cend(),
                m_processes.pieces().cbegin(),
                [](const QList<Process> &a, const QList<Process> &b) { return a.isSharedWith(b); }))
        return;
    // A further page only adds rows: the view keeps its scroll position, and a page at the end
    // of a long board costs what the first one did.
    const std::optional<QList<int>> changed = language == m_language && processes.size() > shown
            ? changedRows(processes)
            : std::nullopt;
    // With 50 rows shown and 100 given, rows 50 to 99 are inserted. m_rows must grow between the
    // begin and end calls, as rowCount reads it. Rows already made keep their texts, except the
    // changed ones, which are emptied before dataChanged so that the view reads them anew.
    if (changed) {
        beginInsertRows({}, int(shown), int(processes.size()) - 1);
        m_processes = processes;
        m_rows.resize(size_t(m_processes.size()));
        endInsertRows();
        for (const int row : *changed) {
            m_rows[size_t(row)] = Row();
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
        }
        return;
    }
    beginResetModel();
    m_processes = processes;
    m_language = language;
    rebuildRows();
    endResetModel();
}

// Needs at least as many new rows as old ones, which setProcesses checks first, since both lists
// are read at the same row. No value means another list and leads to a reset; an empty list means
// that rows were only added.
std::optional<QList<int>> ProcessListModel::changedRows(const ProcessRows &processes) const
{
    // The pieces both share hold the same processes; the rows after them are told apart by id,
    // place in the tree and version, and compared in full when those are the same.
    qsizetype from = 0;
    const QList<QList<Process>> &before = m_processes.pieces();
    const QList<QList<Process>> &now = processes.pieces();
    // Stops at the first piece that is not shared: with pieces of 50 where the second was
    // replaced, the comparison starts at row 50.
    for (qsizetype k = 0; k < before.size() && k < now.size() && now[k].isSharedWith(before[k]);
         ++k)
        from += before[k].size();
    QList<int> changed;
    for (qsizetype row = from; row < m_processes.size(); ++row) {
        const Process &was = m_processes.at(row);
        const Process &is = processes.at(row);
        if (is.id != was.id || is.version != was.version || is.key != was.key)
            return std::nullopt;
        if (!(is == was))
            changed.append(int(row));
    }
    return changed;
}

void ProcessListModel::rebuildRows()
{
    // Without the clear, resize would keep the rows already made, with their old texts.
    m_rows.clear();
    m_rows.resize(size_t(m_processes.size()));
}

// Gives one entry per column, in column order, so that cellOf can index it by column. The
// reference points into the cache and should not be kept across a later insert or clear.
const QList<ColumnEntry> &ProcessListModel::entriesOf(qint64 workflowId) const
{
    auto it = m_entries.constFind(workflowId);
    if (it != m_entries.constEnd())
        return *it;
    QList<ColumnEntry> entries;
    entries.reserve(m_columns.size());
    for (const Metric &column : m_columns)
        entries.append(ColumnEntry::of(column, workflowId));
    return *m_entries.insert(workflowId, std::move(entries));
}

QString ProcessListModel::cellOf(const Process &p, qsizetype column,
                                 const ProcessDisplay &display) const
{
    const Metric &metric = m_columns.at(column);
    if (isPdfColumn(metric))
        // The glyph stands in for the files: none, no button.
        return p.pdf && !p.pdf->isEmpty() ? QStringLiteral("icon-pdf") : QString();
    const QList<ColumnEntry> &entries = entriesOf(p.workflow.id);
    // A child of a workflow the board does not show has no entry in any column: its number and
    // workflow name say what it is, instead of a blank row.
    if (column == m_foreignColumn
        && std::none_of(entries.cbegin(), entries.cend(),
                        [](const ColumnEntry &e) { return e.key.has_value(); }))
        return foreignRowText(p);
    const ColumnEntry &entry = entries.at(column);
    return withEquipmentPath(cellText(metric, entry, p, display, m_language), entry, display, m_cut,
                             m_table);
}

// Reads a made row, but otherwise works out the one cell without marking the row as made, so going
// through one column of a long list does not build all its rows.
QString ProcessListModel::shownText(int row, int column) const
{
    if (row < 0 || row >= qsizetype(m_rows.size()) || column < 0 || column >= m_columns.size()
        || isIconColumn(m_columns.at(column)) || isPdfColumn(m_columns.at(column)))
        return {};
    const Row &made = m_rows[size_t(row)];
    if (made.made)
        return made.texts.at(column);
    const Process &p = m_processes.at(row);
    return cellOf(p, column, ProcessDisplay(p));
}

// Fills the slot on first use, also from const calls. The texts have one entry for each column,
// icon and PDF columns included, so their positions match m_columns.
const ProcessListModel::Row &ProcessListModel::rowAt(qsizetype index) const
{
    Row &row = m_rows[size_t(index)];
    if (row.made)
        return row;
    row.made = true;
    const Process &p = m_processes.at(index);
    const ProcessDisplay display(p);
    row.texts.reserve(m_columns.size());
    for (qsizetype c = 0; c < m_columns.size(); ++c)
        row.texts.append(cellOf(p, c, display));
    // Both "ff8800" and "#ff8800" are read. An unreadable colour gives an invalid QColor, for
    // which the delegates draw no tag or bar.
    if (p.color && !p.color->isEmpty()) {
        QString hex = *p.color;
        if (!hex.startsWith(QLatin1Char('#')))
            hex.prepend(QLatin1Char('#'));
        row.colour = QColor::fromString(hex);
    }
    return row;
}

int ProcessListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ProcessListModel::columnCount(const QModelIndex &parent) const
{
    // The extra column is the table's colour bar; it has no entry in m_columns or in a row's
    // texts, hence the bounds checks in data.
    return parent.isValid() ? 0 : int(m_columns.size()) + 1;
}

QVariant ProcessListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= qsizetype(m_rows.size()))
        return {};
    const int column = index.column();
    // Level and id come straight from the process and unknown roles leave here, so none of these
    // builds the row's texts.
    switch (role) {
    case LevelRole:
        return int(m_processes.at(index.row()).level);
    case IdRole:
        return m_processes.at(index.row()).id;
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case IconRole:
    case PdfRole:
    case ColourRole:
        break;
    default:
        return {};
    }
    const Row &row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (column < m_columns.size() && !isIconColumn(m_columns.at(column))
            && !isPdfColumn(m_columns.at(column)))
            return row.texts.at(column);
        return {};
    case Qt::ToolTipRole:
        return column < m_columns.size() && !isPdfColumn(m_columns.at(column))
                ? QVariant(row.texts.at(column))
                : QVariant();
    case IconRole:
        if (column < m_columns.size()
            && (isIconColumn(m_columns.at(column)) || isPdfColumn(m_columns.at(column)))
            && !row.texts.at(column).isEmpty())
            return QString(TarvikIcons::getIconData(row.texts.at(column)));
        return {};
    case PdfRole:
        return column < m_columns.size() && isPdfColumn(m_columns.at(column))
                && !row.texts.at(column).isEmpty();
    case ColourRole:
        return row.colour;
    default:
        return {};
    }
}

QVariant ProcessListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= m_columns.size())
        return {};
    const Metric &column = m_columns.at(section);
    Value names;
    if (column.config && column.config->language) {
        names = Value(*column.config->language);
        // The translations may sit under a "text" key or directly at the top; the nested map is
        // used when there is one.
        if (names["text"].isMap())
            names = Value(names["text"]);
    }
    return getName(column.name, names, m_language);
}

} // namespace tarvik
