/*
 * Works out what the routine element shows and stores, from the values, states and lists passed
 * in; nothing is kept between calls. tableRows() follows the longest path: it takes the stored
 * rows, adds the pointing data, applies the search and turns the result into numbered, flagged
 * lines. Element values are maps nested by model key, then by names such as "gammeActive" or
 * "pointedManoeuvres"; entryOf() reads that middle level and withPointingMaps() writes it back. A
 * lookup that finds nothing yields an empty value, false or nullopt rather than an error, and
 * resolveImport() gives nullopt and an empty result different meanings.
 */
#include "modules/gamme/gamme_element_rules.h"

#include "core/value_ids.h"
#include "models/routine/gamme_pointing.h"
#include "models/routine/gamme_value.h"
#include "services/process/process_data_service.h"

namespace tarvik::gamme {

namespace {

MapKey key(const QString &text)
{
    return MapKey(text);
}

ValueMap entryOf(const ValueMap &elementValue, const QString &modelKey)
{
    return elementValue.isEmpty() ? ValueMap() : elementValue.value(key(modelKey)).toMap();
}

} // namespace

QList<GammeModeleMetrique> shownColumns(const QList<GammeModeleMetrique> &stored,
                                        const Metric &element, bool mobile)
{
    // A missing configuration and a missing selection both end as an empty list, which means no
    // restriction, not "show nothing".
    const QList<qint64> selection = element.config
            ? element.config->metriqueSelection.value_or(QList<qint64>())
            : QList<qint64>();
    // The order comes from the stored links, not from the selection: stored columns 4, 7, 9 with
    // selection 9, 4 give 4, then 9, if both are marked for this screen.
    QList<GammeModeleMetrique> out;
    for (const GammeModeleMetrique &link : stored) {
        if (!selection.isEmpty() && (!link.metrique || !selection.contains(link.metrique->id)))
            continue;
        if (!link.metrique || !link.metrique->propertyValues)
            continue;
        const GammeMetricConfig &c = *link.metrique->propertyValues;
        if (mobile ? !c.mobile : !c.tablette)
            continue;
        out.append(link);
    }
    return out;
}

std::optional<qint64> gammeTypeIdOf(const Value &value)
{
    return idFromValue(value, IdForm::Int | IdForm::TrimmedText);
}

bool importedTypeUnlocks(const GammeState &state, const QString &modelKey,
                         const Value &firstElementValue)
{
    // "gammeImported" is read at the top level of the element's value, beside the model keys,
    // whereas "gammeActive" sits below a model key. An unreadable id, or types not loaded yet,
    // leaves the routine locked.
    const std::optional<qint64> id = gammeTypeIdOf(firstElementValue["gammeImported"]);
    if (!id || !state.gammeTypes)
        return false;
    for (const GammeType &t : state.gammeTypes->value(modelKey)) {
        if (t.id == *id)
            return t.isDeconsignation.value_or(false);
    }
    return false;
}

QString routineComment(const Value &firstElementValue, const QString &modelKey)
{
    // "gammeActive" may be a single map or a list of maps. An empty list is left as it is, and
    // anything but a text under "comment" gives an empty string.
    Value active = firstElementValue[key(modelKey)]["gammeActive"];
    if (active.isList() && !active.toList().isEmpty())
        active = active.toList().first();
    const Value &comment = active["comment"];
    return comment.isText() ? comment.toText() : QString();
}

// The kinds are tested one after the other and a kind not listed counts as filled. Text is judged
// by its characters, so "0" is filled while the integer 0 is empty.
bool isEmptyRoutineValue(const Value &value)
{
    if (value.isNull())
        return true;
    if (value.isBool())
        return !value.toBool();
    if (value.isText())
        return value.toText().trimmed().isEmpty();
    if (value.isInt())
        return value.toInt() == 0;
    if (value.isDouble())
        return value.toDouble() == 0.0;
    if (value.isList())
        return value.toList().isEmpty();
    if (value.isMap())
        return value.toMap().isEmpty();
    return false;
}

bool isPhase3Element(const Metric &element)
{
    return elementPhase(element) == u"phase_3";
}

bool isPhase4Element(const Metric &element)
{
    return elementPhase(element) == u"phase_4";
}

TableRows tableRows(const TableInputs &in, const SearchState &search, const CellLookups &lookups,
                    const ValueList &usersPointedGamme, const ValueMap &gammeRowEdit)
{
    TableRows out;
    const bool phase3Element = isPhase3Element(in.element);
    // The stored rows are kept apart from `all`, which valueGamme() builds from them with the
    // times and signers of this element's own entry. The two must not be swapped: `all` carries
    // pointing data that is not part of the stored rows.
    const ValueList stored = storedRows(in.modelKey, phase3Element, in.activeRoutine, in.rowSource,
                                        in.elementValue);
    const ValueMap entry = entryOf(in.elementValue, in.modelKey);
    out.times = pointedTimes(entry);
    out.signers = pointedSigners(entry);
    out.stored = stored;
    out.all = valueGamme(in.phase, Value(stored), out.times, out.signers, in.columns, in.isArticle,
                         phase3Element);
    const ValueList shown = search.isEmpty()
            ? out.all
            : filterRows(lookups, search, in.isArticle, in.columns, out.all, usersPointedGamme);
    // The same answer holds for the whole table, so it is worked out once before the loop. Phases
    // 2 and 3 are never editable here, whatever gammeRowEditable says.
    const bool editable = !in.readOnly && (in.phase == 1 || isPhase4Element(in.element))
            && in.element.config && in.element.config->gammeRowEditable.value_or(false);
    for (const Value &row : shown) {
        TableLine line;
        line.row = row.toMap();
        // The position is looked up in the full list, not in the filtered one, so a search that
        // leaves the fifth row alone still passes position 4 to shownRowNumber().
        const qsizetype position = rowPosition(out.all, rowKey(row));
        line.number = shownRowNumber(in.phase, search.isEmpty(), shown.size(), position);
        line.unpointed = in.phase == 2 && isUnpointed(out.times, row);
        line.pointable = isPointable(in.phase2, row);
        line.editable = editable;
        // A row is under edit when gammeRowEdit holds a non-null value under its key; a null left
        // there counts as not editing.
        line.editing = !gammeRowEdit.value(key(rowKey(row))).isNull();
        out.lines.append(line);
    }
    return out;
}

bool showsNewRowLine(const TableInputs &in)
{
    return in.phase == 1;
}

bool showsActionMenu(const TableInputs &in)
{
    return in.phase == 1 && !isPhase4Element(in.element);
}

DeletedRows deleteRow(const ValueList &all, const Value &rowId,
                      const QList<GammeModeleMetrique> &columns)
{
    // Only the first row with this id is dropped, since removedIndex is set from then on and later
    // duplicates are kept. With ids 5, 8, 8 and rowId 8, index 1 is removed and 5, 8 remain. An
    // unknown id leaves every row in place and removedIndex empty.
    DeletedRows out;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (!out.removedIndex && all.at(i)["id"] == rowId) {
            out.removedIndex = i;
            continue;
        }
        out.rows.append(all.at(i));
    }
    // Renumbering comes after the removal so that it works on the remaining rows; without a
    // "number_field" column it is skipped.
    if (const std::optional<qint64> order = orderColumnId(columns))
        reIdxGamme(QString::number(*order), out.rows);
    return out;
}

bool isBtnAddValid(const QList<GammeModeleMetrique> &columns, const ValueMap &values,
                   bool isArticle)
{
    // Only the first two date columns are looked at. One date typed without the other refuses the
    // row; with neither typed, the general rule below decides, so another filled value is enough.
    if (isArticle && isReservation(columns)) {
        const QStringList dates = columnIds(columns, QStringLiteral("date"));
        if (dates.size() >= 2) {
            const bool first = !values.value(key(dates.at(0))).isNull();
            const bool second = !values.value(key(dates.at(1))).isNull();
            if (first || second)
                return first && second && !values.isEmpty();
        }
    }
    return !values.isEmpty();
}

std::optional<qint64> orderColumnId(const QList<GammeModeleMetrique> &columns)
{
    if (const std::optional<GammeMetric> c = firstColumn(columns, QStringLiteral("number_field")))
        return c->id;
    return std::nullopt;
}

ValueMap importChoice(const GammeType &type)
{
    // The numeric id is turned into text because resolveImport() and isChosen() compare choices by
    // their "value" entry.
    return {{"type", QStringLiteral("Gamme Type")}, {"value", QString::number(type.id)}};
}

ValueMap importChoice(const GammeRelease &release)
{
    return {{"type", QStringLiteral("Gamme Release")}, {"value", release.id}};
}

bool isChosen(const ValueMap &pending, const ValueMap &choice)
{
    // An empty pending choice matches nothing; without this test two empty maps would compare
    // equal.
    return !pending.isEmpty() && pending.value("type") == choice.value("type")
            && pending.value("value") == choice.value("value");
}

std::optional<ImportSource> resolveImport(const QList<GammeType> &types,
                                          const QList<GammeRelease> &releases,
                                          const ValueMap &choice)
{
    // Three outcomes: a filled source when the id is found, nullopt when the kind is known but its
    // id is not in the list, and an empty ImportSource for any other kind. A caller must not read
    // an empty source as a failed lookup.
    const QString kind = choice.value("type").toText();
    const QString value = choice.value("value").textForm();
    if (kind == u"Gamme Type") {
        for (const GammeType &t : types) {
            if (QString::number(t.id) != value)
                continue;
            ImportSource s;
            for (const ValueMap &row : t.rawData)
                s.rows.append(row);
            s.id = QString::number(t.id);
            s.label = t.libelle;
            s.isGammeType = true;
            s.type = t;
            return s;
        }
        return std::nullopt;
    }
    if (kind == u"Gamme Release") {
        for (const GammeRelease &r : releases) {
            if (r.id != value)
                continue;
            ImportSource s;
            for (const ValueMap &row : r.rawData)
                s.rows.append(row);
            s.id = r.id;
            s.label = r.libelle;
            s.release = r;
            return s;
        }
        return std::nullopt;
    }
    // Any other choice names nothing to import.
    return ImportSource{};
}

QList<GammeType> associatedTypes(const QList<GammeType> &validTypes, const Process &process,
                                 bool articleMode)
{
    // The mode decides which chosen item of the process is matched against the types; with no
    // article or equipment chosen the list is empty.
    if (articleMode) {
        const std::optional<qint64> article = ProcessDataService::getGlobalArticleValuId(process);
        return article ? getListGammeAssociee(validTypes, *article) : QList<GammeType>();
    }
    const std::optional<Equipment> equipment = ProcessDataService::getGlobalEquipment(process);
    return equipment ? getListGammeAssociee(validTypes, equipment->id) : QList<GammeType>();
}

bool isGammeValid(const Metric &element, bool isArticle, qint64 phase, const ValueList &rows,
                  const ValueMap &times, const ValueMap &validator, bool ownValid)
{
    // An element that is not required is valid whatever its rows and pointing hold.
    if (!element.config || !element.config->required.value_or(false))
        return true;
    if (isArticle)
        return phase != 1 || ownValid;
    if (phase == 1)
        return ownValid;
    const Value &recorded = validator.value(key(QString::number(element.id)));
    const bool hasRecorded
            = !recorded.isNull() && !(recorded.isText() && recorded.toText().isEmpty());
    // A recorded validator lets the counts decide: with 5 rows, 5 times are valid and 3 are not.
    // With no time at all, or no recorded validator, the form's own verdict stands. Zero rows with
    // zero times count as equal, hence valid.
    if (hasRecorded) {
        if (times.size() == rows.size())
            return true;
        if (!times.isEmpty())
            return false;
    }
    return ownValid;
}

ValueMap withPointingMaps(const ValueMap &elementValue, const QString &modelKey,
                          const ValueMap &times, const ValueMap &signers)
{
    ValueMap out = elementValue;
    // The entry is copied, changed and put back, so its other names, such as "manoeuvres", survive
    // and the other model keys stay untouched.
    ValueMap entry = out.value(key(modelKey)).toMap();
    entry.insert("pointedManoeuvres", times);
    entry.insert("pointedSignataire", signers);
    out.insert(key(modelKey), entry);
    return out;
}

QList<ConcernLine> concernLines(const ValueList &entries, const QList<Equipment> &equipment,
                                const QList<Equipment> &articles, const QList<Status> &statuses)
{
    QList<ConcernLine> out;
    for (const Value &entry : entries) {
        if (!entry.isMap())
            continue; // nothing a line could show or send back
        ConcernLine line;
        line.saved = true;
        if (entry["id"].isInt())
            line.id = entry["id"].toInt();
        const Value &itemId = entry["equipment_picker"];
        if (itemId.isInt()) {
            // Equipment is searched before articles, so an id present in both lists resolves to
            // the equipment. An id found in neither leaves the item empty, and the line is then
            // not complete().
            for (const QList<Equipment> *list : {&equipment, &articles}) {
                for (const Equipment &e : *list) {
                    if (e.id == itemId.toInt()) {
                        line.item = e;
                        break;
                    }
                }
                if (line.item)
                    break;
            }
        }
        const Value &stateId = entry["etat_picker"];
        if (stateId.isInt()) {
            for (const Status &s : statuses) {
                if (s.id == stateId.toInt()) {
                    line.state = s;
                    break;
                }
            }
        }
        line.itemText = line.item ? line.item->name : QString();
        line.stateText = line.state ? line.state->libelle : QString();
        out.append(line);
    }
    // The closing line has saved == false, which tells it from the stored ones. It is added even
    // when there are no entries.
    out.append(ConcernLine{});
    return out;
}

ValueMap concernEntry(const ConcernLine &line)
{
    // Both names are always written; an unset item or state goes out as a null value, and the
    // line's id is not included.
    return {{"equipment_picker", line.item ? Value(line.item->id) : Value()},
            {"etat_picker", line.state ? Value(line.state->id) : Value()}};
}

} // namespace tarvik::gamme
