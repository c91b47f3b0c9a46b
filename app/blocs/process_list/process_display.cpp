/*
 * Turns a process and a board column into the text a list cell shows. A column is first resolved,
 * for the process's workflow, to a `ColumnEntry` holding the key to read; `ProcessDisplay` looks
 * that key up, and `cellText` translates or reformats what it finds. `withEquipmentPath` then
 * takes the finished text and may put an equipment path in its place. Dates go through
 * `formatted`, which picks up the thread's current `LocalTimeBatch` by itself, so a caller only
 * has to keep one alive around its loop.
 */
#include "blocs/process_list/process_display.h"

#include "blocs/equipment/equipment_tree.h"
#include "core/utils/date_utils.h"
#include "core/utils/translation_utils.h"
#include "services/process/mapping/process_mapping_service.h"

#include <algorithm>
#include <array>

namespace tarvik {

namespace {

// The board's date columns, written by hand: a board works out every row's text to size its
// last column, and the general pattern formatter costs several times the parse.
enum class DateForm : quint8 { Time, Date, DateTime };

// Needs `n` within 0 to 99, since each digit is computed as an offset from '0': 7 gives "07".
void appendTwoDigits(QString &out, int n)
{
    out.append(QChar(u'0' + n / 10));
    out.append(QChar(u'0' + n % 10));
}

// An absent or unreadable date gives an empty text. The longest form written by hand, such as
// "05/03/24 14:07", has the 14 characters reserved below.
QString formatted(const std::optional<QString> &iso, DateForm form)
{
    const std::optional<QDateTime> parsed = parseDate(iso);
    if (!parsed)
        return QString();
    LocalTimeBatch *batch = LocalTimeBatch::current();
    // The batch may hand back a value marked as UTC whose fields are already local, so from here
    // on only its date and time fields may be used; converting it again would shift it twice.
    const QDateTime local = batch ? batch->toLocal(*parsed) : parsed->toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // The digits written by hand need fields that are not negative: a year below zero would make
    // `year % 100` negative, and an invalid time has an hour of -1. Such values go to the general
    // formatter.
    if (d.year() < 0 || !t.isValid()) {
        const char *pattern = form == DateForm::Time ? "HH:mm"
                : form == DateForm::Date             ? "dd/MM/yy"
                                                     : "dd/MM/yy HH:mm";
        return local.toString(QString::fromLatin1(pattern));
    }
    QString out;
    out.reserve(14);
    if (form != DateForm::Time) {
        appendTwoDigits(out, d.day());
        out.append(u'/');
        appendTwoDigits(out, d.month());
        out.append(u'/');
        appendTwoDigits(out, d.year() % 100);
    }
    if (form == DateForm::DateTime)
        out.append(u' ');
    if (form != DateForm::Date) {
        appendTwoDigits(out, t.hour());
        out.append(u':');
        appendTwoDigits(out, t.minute());
    }
    return out;
}

// Head of the thread's stack of batches, linked through `m_outer`. Being thread-local, it keeps a
// batch's unguarded offset map out of other threads' conversions.
thread_local LocalTimeBatch *innermostBatch = nullptr;

QString typeOf(const Metric &column)
{
    return column.dataType.value_or(QString());
}

// The ten entries written over the details, in the map's order.
constexpr std::array<QLatin1StringView, 10> kFixedEntries{QLatin1StringView("processNumber"),
                                                          QLatin1StringView("nomWorkflow"),
                                                          QLatin1StringView("etat"),
                                                          QLatin1StringView("lastModifyBy"),
                                                          QLatin1StringView("lastTimeModifyAt"),
                                                          QLatin1StringView("lastDateModifyAt"),
                                                          QLatin1StringView("lastValidateBy"),
                                                          QLatin1StringView("lastValidateAt"),
                                                          QLatin1StringView("createdBy"),
                                                          QLatin1StringView("icone")};

// `which` is a position in `kFixedEntries`, so the cases must stay in that array's order; the last
// one, 9 for "icone", is the default.
QString fixedEntry(const Process &process, qsizetype which)
{
    switch (which) {
    case 0:
        return process.number;
    case 1:
        return process.workflow.libelle;
    case 2:
        // The label of the status object wins; the plain status text serves only when there is no
        // such object.
        return process.processStatus ? process.processStatus->libelle
                                     : process.status.value_or(QString());
    case 3:
        return process.updatedBy.value_or(QString());
    case 4:
        return formatted(process.updatedAt, DateForm::Time);
    case 5:
        return formatted(process.updatedAt, DateForm::Date);
    case 6:
        return process.lastValidateBy.value_or(QString());
    case 7:
        return formatted(process.lastValidateAt, DateForm::DateTime);
    case 8: {
        // Falls back to the creator's two names when no preparer is given. Trimming removes the
        // joining space when one of the names is empty.
        QString createdBy = process.preparateur.value_or(QString());
        if (createdBy.isEmpty() && process.userCreated)
            createdBy = (process.userCreated->nom + QLatin1Char(' ') + process.userCreated->prenom)
                                .trimmed();
        return createdBy;
    }
    default:
        return process.workflow.icon.value_or(QString());
    }
}

// Returns the position that `fixedEntry` expects, or -1 for a key that belongs to the details.
qsizetype fixedEntryOf(const QString &key)
{
    for (qsizetype i = 0; i < qsizetype(kFixedEntries.size()); ++i)
        if (key == kFixedEntries[size_t(i)])
            return i;
    return -1;
}

} // namespace

ValueMap processDisplayValues(const Process &process)
{
    // A server that sends the values only in "rawData" leaves the map empty: the texts are then
    // mapped here from the values, as the form maps them.
    ValueMap out = process.rawDataDetail.isEmpty() ? ProcessMappingService::mappingDetails(process)
                                                   : process.rawDataDetail;
    // Inserted after the details, so that a detail with the same key is replaced.
    for (qsizetype i = 0; i < qsizetype(kFixedEntries.size()); ++i)
        out.insert(MapKey(kFixedEntries[size_t(i)]), fixedEntry(process, i));
    return out;
}

// Must agree with `processDisplayValues`: the fixed entries are tried before the details because
// they overwrite them there. A map given to the constructor already contains them and is read as
// it is.
Value ProcessDisplay::value(const QString &key) const
{
    if (m_values)
        return m_values->value(MapKey(key));
    if (const qsizetype fixed = fixedEntryOf(key); fixed >= 0)
        return fixedEntry(*m_process, fixed);
    if (!m_process->rawDataDetail.isEmpty())
        return m_process->rawDataDetail.value(MapKey(key));
    // Mapping covers all the details at once, so the result is kept for the other cells of the
    // row. Changes made to the process after this first look are not seen.
    if (!m_mapped)
        m_mapped = ProcessMappingService::mappingDetails(*m_process);
    return m_mapped->value(MapKey(key));
}

LocalTimeBatch::LocalTimeBatch() : m_outer(innermostBatch)
{
    innermostBatch = this;
}

// Puts the enclosing batch back, which is right only if batches end in the reverse order of their
// creation and on the same thread, as local variables do.
LocalTimeBatch::~LocalTimeBatch()
{
    innermostBatch = m_outer;
}

LocalTimeBatch *LocalTimeBatch::current()
{
    return innermostBatch;
}

QDateTime LocalTimeBatch::toLocal(const QDateTime &dateTime)
{
    if (dateTime.timeSpec() == Qt::LocalTime || !dateTime.isValid())
        return dateTime.toLocalTime();
    constexpr qint64 kDay = 24 * 3600 * 1000;
    const qint64 at = dateTime.toMSecsSinceEpoch();
    // Rounds down for dates before 1970 too, where plain division would round towards zero: -1 ms
    // gives (-1 - 86400000 + 1) / 86400000 = -1, the day before the epoch, and not day 0.
    const qint64 day = at >= 0 ? at / kDay : (at - kDay + 1) / kDay;
    auto it = m_offsets.constFind(day);
    if (it == m_offsets.constEnd()) {
        // The offset is read at the first and the last millisecond of the UTC day. If they differ,
        // the clock changes within that day and an empty entry is stored, so the day is not
        // examined again but its dates are converted one by one.
        const int first = QDateTime::fromMSecsSinceEpoch(day * kDay, Qt::LocalTime).offsetFromUtc();
        const int last = QDateTime::fromMSecsSinceEpoch(day * kDay + kDay - 1, Qt::LocalTime)
                                 .offsetFromUtc();
        it = m_offsets.insert(day, first == last ? std::optional<int>(first) : std::nullopt);
    }
    if (!*it)
        return dateTime.toLocalTime();
    // The wall clock's fields, which are all the board's texts read.
    return QDateTime::fromMSecsSinceEpoch(at + qint64(**it) * 1000, Qt::UTC);
}

// A column without the device's flag is left out, and no page or no column list gives an empty
// result.
QList<Metric> boardColumns(const std::optional<Page> &page, bool phone)
{
    QList<Metric> out;
    if (!page || !page->metriques)
        return out;
    for (const Metric &m : *page->metriques)
        if ((phone ? m.mobile : m.tablet).value_or(false))
            out.append(m);
    // Two columns without `idx` compare as equal, and the stable sort then keeps their board
    // order: indexes none, 2, 1 come out as 1, 2, none.
    std::stable_sort(out.begin(), out.end(), [](const Metric &a, const Metric &b) {
        if (!a.idx || !b.idx)
            return a.idx.has_value() && !b.idx.has_value();
        return *a.idx < *b.idx;
    });
    return out;
}

qint64 boardScreenPercent(const std::optional<Page> &page, bool phone)
{
    if (!page || !page->config)
        return 100;
    const std::optional<qint64> value
            = phone ? page->config->mobileScreenSelected : page->config->tabletScreenSelected;
    return value.value_or(100);
}

namespace {

// For workflow 12 the entry is looked up under "workflow_12". The static null value gives the
// returned reference something lasting to point to when the column has no map.
const Value &workflowEntry(const Metric &column, qint64 workflowId)
{
    static const Value none;
    if (!column.workflowMetric)
        return none;
    return column.workflowMetric->value(
            MapKey(QStringLiteral("workflow_") + QString::number(workflowId)));
}

std::optional<QString> keyOfEntry(const Value &entry)
{
    // A board may name the element directly instead of an entry with "id" or "ext".
    if (entry.isInt() || entry.isText())
        return entry.textForm();
    if (!entry.isMap())
        return std::nullopt;
    // "ext" is read only when "id" is null or absent.
    const Value &id = entry["id"];
    if (!id.isNull())
        return id.textForm();
    const Value &ext = entry["ext"];
    if (!ext.isNull())
        return ext.textForm();
    return std::nullopt;
}

} // namespace

std::optional<QString> columnKey(const Metric &column, const Process &process)
{
    return keyOfEntry(workflowEntry(column, process.workflow.id));
}

// Without a key the other fields stay empty, so callers test `key` first. With key "45" the
// companions are "45-language" and "45-equipement". An entry that names its element directly has
// no `dataType`, and so never follows an equipment path.
ColumnEntry ColumnEntry::of(const Metric &column, qint64 workflowId)
{
    const Value &entry = workflowEntry(column, workflowId);
    ColumnEntry out;
    out.key = keyOfEntry(entry);
    if (!out.key)
        return out;
    out.languageKey = *out.key + QStringLiteral("-language");
    out.equipmentKey = *out.key + QStringLiteral("-equipement");
    if (entry.isMap() && entry["data_type"].isText())
        out.dataType = entry["data_type"].toText();
    return out;
}

// Works the entry out again on each call; a loop over rows should make it once per workflow and
// use the other overload.
QString cellText(const Metric &column, const Process &process, const ProcessDisplay &display,
                 const QString &language)
{
    return cellText(column, ColumnEntry::of(column, process.workflow.id), process, display,
                    language);
}

// `entry` must have been made for this process's workflow, otherwise the key read belongs to
// another workflow.
QString cellText(const Metric &column, const ColumnEntry &entry, const Process &process,
                 const ProcessDisplay &display, const QString &language)
{
    if (!entry.key)
        return QString();
    const Value value = display.value(*entry.key);
    if (!value.isText())
        return QString();
    if (column.defaultColumn == QLatin1String("etat")) {
        // The status is translated with the translations of the server's status map.
        const Value names = process.lastStatus ? process.lastStatus->value("language") : Value();
        return getName(value.toText(), names, language);
    }
    QString text = getName(value.toText(), display.value(entry.languageKey), language);
    // A text that cannot be read as a date leaves the cell empty, because `formatted` returns
    // nothing for it.
    if (typeOf(column) == QLatin1String("validate_at") && !text.isEmpty())
        text = formatted(text, DateForm::DateTime);
    return text;
}

// Joins the two with " · " only when both are there, so no separator is left hanging.
QString foreignRowText(const Process &process)
{
    const QString name = process.workflow.libelle;
    if (process.number.isEmpty())
        return name;
    return name.isEmpty() ? process.number : process.number + QStringLiteral(" · ") + name;
}

QString withEquipmentPath(const QString &text, const Metric &column, const Process &process,
                          const ProcessDisplay &display, const EquipmentPathCut &cut, bool table)
{
    return withEquipmentPath(text, ColumnEntry::of(column, process.workflow.id), display, cut,
                             table);
}

QString withEquipmentPath(const QString &text, const ColumnEntry &entry,
                          const ProcessDisplay &display, const EquipmentPathCut &cut, bool table)
{
    // The type first: most columns follow no equipment, and need not look for a path.
    const bool follows = entry.dataType == QLatin1String("equipment_picker")
            || (table && entry.dataType == QLatin1String("pointer_field"));
    if (!entry.key || !follows)
        return text;
    // `text` is returned untouched when there is no list; items of the list that are not texts are
    // skipped.
    const Value list = display.value(entry.equipmentKey);
    if (!list.isList())
        return text;
    QStringList names;
    for (const Value &name : list.toList())
        if (name.isText())
            names.append(name.toText());
    // On a card the text itself becomes the only name, so the user's cut settings are applied to
    // it as well; the table leaves it uncut.
    if (names.isEmpty()) {
        if (table)
            return text;
        names.append(text);
    }
    return getEquipmentName(names, cut.valueHidden, cut.valueDisplay);
}

// Gives one item per entry, even for an entry without a path, so positions match the process's own
// list. "a/b/report.pdf" is named "report.pdf", and a path ending in "/" has an empty last segment
// and is named "PDF".
QList<ProcessPdf> processPdfs(const Process &process)
{
    QList<ProcessPdf> out;
    if (!process.pdf)
        return out;
    for (const Value &entry : *process.pdf) {
        const QString path
                = entry.isMap() && entry["path"].isText() ? entry["path"].toText() : QString();
        const QString name
                = path.isEmpty() ? QStringLiteral("PDF") : path.section(QLatin1Char('/'), -1);
        out.append({path, name.isEmpty() ? QStringLiteral("PDF") : name});
    }
    return out;
}

bool isIconColumn(const Metric &column)
{
    return column.defaultColumn == QLatin1String("icone")
            || typeOf(column) == QLatin1String("icone");
}

bool isPdfColumn(const Metric &column)
{
    return typeOf(column) == QLatin1String("pdf");
}

// A search over columns that are all skipped gives an empty map, which is not the same as none.
// Entries are keyed by column id, and French stands in for an empty language.
std::optional<ValueMap> columnSearchFilter(const QList<Metric> &columns, const QString &search,
                                           const QString &language)
{
    if (search.isEmpty())
        return std::nullopt;
    static const QStringList skippedTypes = {"date_field",  "hour_field",  "date_time_field",
                                             "validate_at", "validate_by", "workflow_created"};
    static const QStringList skippedColumns
            = {"lastDateModifyAt", "lastValidateBy", "lastValidateAt", "lastTimeModifyAt"};
    ValueMap out;
    for (const Metric &column : columns) {
        // Date, hour and validation columns, among others, are left out of the search, whether
        // recognised by their type or by their default column.
        if (!column.dataType && !column.defaultColumn)
            continue;
        if (column.dataType && skippedTypes.contains(*column.dataType))
            continue;
        if (column.defaultColumn && skippedColumns.contains(*column.defaultColumn))
            continue;
        ValueMap entry;
        entry.insert("languageCode", language.isEmpty() ? QStringLiteral("fr") : language);
        entry.insert("value", search);
        out.insert(MapKey(QString::number(column.id)), entry);
    }
    return out;
}

} // namespace tarvik
