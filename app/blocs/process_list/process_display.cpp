#include "blocs/process_list/process_display.h"

#include "blocs/equipment/equipment_tree.h"
#include "core/utils/date_utils.h"
#include "core/utils/translation_utils.h"
#include "services/process/mapping/process_mapping_service.h"

#include <algorithm>

namespace tarvik {

namespace {

QString formatted(const std::optional<QString> &iso, const char *pattern)
{
    const std::optional<QDateTime> parsed = parseDate(iso);
    if (!parsed)
        return QString();
    return parsed->toLocalTime().toString(QString::fromLatin1(pattern));
}

QString typeOf(const Metric &column)
{
    return column.dataType.value_or(QString());
}

} // namespace

ValueMap processDisplayValues(const Process &process)
{
    // A server that sends the values only in "rawData" leaves the map empty: the texts are then
    // mapped here from the values, as the form maps them.
    ValueMap out = process.rawDataDetail.isEmpty() ? ProcessMappingService::mappingDetails(process)
                                                   : process.rawDataDetail;
    out.insert("processNumber", process.number);
    out.insert("nomWorkflow", process.workflow.libelle);
    out.insert("etat",
               process.processStatus ? process.processStatus->libelle
                                     : process.status.value_or(QString()));
    out.insert("lastModifyBy", process.updatedBy.value_or(QString()));
    out.insert("lastTimeModifyAt", formatted(process.updatedAt, "HH:mm"));
    out.insert("lastDateModifyAt", formatted(process.updatedAt, "dd/MM/yy"));
    out.insert("lastValidateBy", process.lastValidateBy.value_or(QString()));
    out.insert("lastValidateAt", formatted(process.lastValidateAt, "dd/MM/yy HH:mm"));
    QString createdBy = process.preparateur.value_or(QString());
    if (createdBy.isEmpty() && process.userCreated)
        createdBy = (process.userCreated->nom + QLatin1Char(' ') + process.userCreated->prenom)
                            .trimmed();
    out.insert("createdBy", createdBy);
    out.insert("icone", process.workflow.icon.value_or(QString()));
    return out;
}

QList<Metric> boardColumns(const std::optional<Page> &page, bool phone)
{
    QList<Metric> out;
    if (!page || !page->metriques)
        return out;
    for (const Metric &m : *page->metriques)
        if ((phone ? m.mobile : m.tablet).value_or(false))
            out.append(m);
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

std::optional<QString> columnKey(const Metric &column, const Process &process)
{
    if (!column.workflowMetric)
        return std::nullopt;
    const Value &entry = column.workflowMetric->value(
            MapKey(QStringLiteral("workflow_") + QString::number(process.workflow.id)));
    // A board may name the element directly instead of an entry with "id" or "ext".
    if (entry.isInt() || entry.isText())
        return entry.textForm();
    if (!entry.isMap())
        return std::nullopt;
    const Value &id = entry["id"];
    if (!id.isNull())
        return id.textForm();
    const Value &ext = entry["ext"];
    if (!ext.isNull())
        return ext.textForm();
    return std::nullopt;
}

QString cellText(const Metric &column, const Process &process, const ValueMap &display,
                 const QString &language)
{
    const std::optional<QString> key = columnKey(column, process);
    if (!key)
        return QString();
    const Value &value = display.value(MapKey(*key));
    QString text = value.isText()
            ? getName(value.toText(), display.value(MapKey(*key + QStringLiteral("-language"))),
                      language)
            : QString();
    if (column.defaultColumn == QLatin1String("etat")) {
        // The status is translated with the translations of the server's status map.
        const Value names = process.lastStatus ? process.lastStatus->value("language") : Value();
        text = value.isText() ? getName(value.toText(), names, language) : QString();
    } else if (typeOf(column) == QLatin1String("validate_at") && !text.isEmpty()) {
        text = formatted(text, "dd/MM/yy HH:mm");
    }
    return text;
}

QString foreignRowText(const Process &process)
{
    const QString name = process.workflow.libelle;
    if (process.number.isEmpty())
        return name;
    return name.isEmpty() ? process.number : process.number + QStringLiteral(" · ") + name;
}

QString withEquipmentPath(const QString &text, const Metric &column, const Process &process,
                          const ValueMap &display, const EquipmentPathCut &cut, bool table)
{
    const std::optional<QString> key = columnKey(column, process);
    if (!key || !column.workflowMetric)
        return text;
    const Value &list = display.value(MapKey(*key + QStringLiteral("-equipement")));
    if (!list.isList())
        return text;
    const Value &entry = column.workflowMetric->value(
            MapKey(QStringLiteral("workflow_") + QString::number(process.workflow.id)));
    const QString type = entry.isMap() && entry["data_type"].isText() ? entry["data_type"].toText()
                                                                      : QString();
    const bool follows = type == QLatin1String("equipment_picker")
            || (table && type == QLatin1String("pointer_field"));
    if (!follows)
        return text;
    QStringList names;
    for (const Value &name : list.toList())
        if (name.isText())
            names.append(name.toText());
    if (names.isEmpty()) {
        if (table)
            return text;
        names.append(text);
    }
    return getEquipmentName(names, cut.valueHidden, cut.valueDisplay);
}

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
