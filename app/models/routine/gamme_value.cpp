/*
 * Reads and changes the nested value map in which the phases of a routine keep their rows,
 * pointing, comment and concerned equipment. Reads go through mapAt and listAt, which give copies
 * and take a missing or wrongly typed level as empty. Writes go through elementValue, entryOf and
 * activeOf, which create the levels they need and return references into the caller's map. Every
 * phase holds its own copy of the rows, so collectRows merges the copies by id and writeRows
 * spreads a changed list over them again. Nothing is kept between calls: the caller owns the map
 * and supplies the time and the user.
 */
#include "models/routine/gamme_value.h"

#include <QSet>

#include <algorithm>

namespace tarvik::gamme {

namespace {

// Element ids are decimal text in the value map: element 12 is found under "12".
MapKey elementKey(qint64 id)
{
    return MapKey(QString::number(id));
}

// Without a phase filter every element passes; with one, an element that has no configured phase
// is left out.
bool inPhase(const Metric &element, const std::optional<QString> &phase)
{
    return !phase || elementPhase(element) == phase;
}

// A map read from a level that may hold anything; a list reads as empty.
ValueMap mapAt(const ValueMap &m, const MapKey &key)
{
    // The result is a copy, so a caller that changes it has to insert it back, as removeKey does.
    const Value &v = m.value(key);
    return v.isMap() ? v.toMap() : ValueMap();
}

ValueList listAt(const ValueMap &m, const MapKey &key)
{
    const Value &v = m.value(key);
    return v.isList() ? v.toList() : ValueList();
}

// The element's value, created as a row write does when it has none.
ValueMap &elementValue(ValueMap &rawData, qint64 elementId, const QString &modelKey,
                       const Value &imported = Value())
{
    // A value that is not a map is replaced whole. One that is already a map stays as it is, even
    // without an entry for this model, and `imported` is then ignored; callers therefore still
    // make the model's entry a map and set "gammeImported" themselves.
    Value &slot = rawData[elementKey(elementId)];
    if (!slot.isMap()) {
        slot = Value(ValueMap{
                {MapKey(modelKey),
                 Value(ValueMap{{"manoeuvres", ValueList()}, {"gammeActive", ValueMap()}})},
                {"gammeImported", imported}});
    }
    return slot.map();
}

// Unlike routineEntry, this creates what is missing, so even a removal leaves an entry behind for
// an element that had none. The new entry starts without "manoeuvres" or "gammeImported", unlike
// one made by elementValue.
ValueMap &entryOf(ValueMap &rawData, qint64 elementId, const QString &modelKey)
{
    Value &entry = rawData[elementKey(elementId)].map()[MapKey(modelKey)];
    return entry.map();
}

// "gammeActive" made a map when missing or of another kind.
ValueMap &activeOf(ValueMap &entry)
{
    return entry["gammeActive"].map();
}

void removeKey(ValueMap &entry, const char *mapName, const QString &rowId)
{
    // The map is written back even when the key was not in it, so a missing map, or a list in its
    // place, ends up as an empty map.
    ValueMap m = mapAt(entry, mapName);
    m.remove(MapKey(rowId));
    entry.insert(mapName, Value(std::move(m)));
}

// The named element comes first and counts even when the routine does not list it; the contains
// check keeps it from appearing twice. With elements 4, 7, 9 and elementId 7, `everywhere` gives
// 7, 4, 9.
QList<qint64> targets(const QList<Metric> &routine, qint64 elementId, bool everywhere)
{
    QList<qint64> ids{elementId};
    if (everywhere) {
        for (const Metric &e : routine) {
            if (!ids.contains(e.id))
                ids.append(e.id);
        }
    }
    return ids;
}

} // namespace

// The number 0, false and an empty list count as filled.
bool isEmptyCell(const Value &v)
{
    return v.isNull() || (v.isText() && v.toText().isEmpty());
}

// ---- routine elements and phases ----

QList<Metric> routineElements(const QList<Metric> &elements, const QString &modelKey)
{
    QList<Metric> out;
    for (const Metric &e : elements) {
        // The config and its model id are both optional and must be tested before the id is read.
        // An element without them belongs to no model.
        if (e.dataType != QLatin1StringView(kRoutineElementType) || !e.config
            || !e.config->gammeModeleId)
            continue;
        if (QString::number(*e.config->gammeModeleId) == modelKey)
            out.append(e);
    }
    return out;
}

// None covers both an element without a config and a config without a phase, so callers can
// compare the result directly with a phase name.
std::optional<QString> elementPhase(const Metric &element)
{
    return element.config ? element.config->gammePhase : std::nullopt;
}

qint64 phaseNumber(const QList<Metric> &routine, const QString &key)
{
    // A key such as "3-12" looks for the element with id 12; a key without a dash is used whole.
    const QString id = key.contains(u'-') ? key.section(u'-', -1) : key;
    for (qsizetype i = 0; i < routine.size(); ++i) {
        if (QString::number(routine.at(i).id) != id)
            continue;
        const std::optional<QString> phase = elementPhase(routine.at(i));
        // Without a phase the position counts and is not capped at 3: the fourth such element
        // gives 4, which phaseKey turns into "phase_4", and the fifth gives 5, which becomes
        // "phase_1".
        if (!phase)
            return i + 1;
        if (*phase == u"phase_2")
            return 2;
        if (*phase == u"phase_3")
            return 3;
        return 1;
    }
    return 1;
}

QString phaseKey(qint64 phaseNumber)
{
    if (phaseNumber >= 2 && phaseNumber <= 4)
        return QStringLiteral("phase_") + QString::number(phaseNumber);
    return QStringLiteral("phase_1");
}

// An empty map and none mean different things to the caller: a "phase_2" element with nothing
// pointed gives an empty map, in which no row has the entry that phase 3 asks for, while none says
// there is no phase 2 to look at.
std::optional<ValueMap> phase2Pointing(const QList<Metric> &routine, const ValueMap &rawData,
                                       const QString &modelKey, qint64 phaseNumber)
{
    if (routine.isEmpty() || phaseKey(phaseNumber) != u"phase_3")
        return std::nullopt;
    for (const Metric &e : routine) {
        if (elementPhase(e) == u"phase_2")
            return pointedTimes(routineEntry(rawData, e.id, modelKey));
    }
    return std::nullopt;
}

QList<Metric> requiredRoutineElements(const QList<Metric> &elements)
{
    QList<Metric> out;
    for (const Metric &e : elements) {
        if (e.dataType != QLatin1StringView(kRoutineElementType))
            continue;
        // A "phase_4" element counts even when its own required flag is off; a flag that is not
        // set reads as false.
        if (elementPhase(e) == u"phase_4" || (e.config && e.config->required.value_or(false)))
            out.append(e);
    }
    return out;
}

// No model is asked for here: one required routine element of whatever model is enough.
bool isStepGamme(const QList<Metric> &elements)
{
    return !requiredRoutineElements(elements).isEmpty();
}

// One phase-2 or phase-3 element with the flag lifts the stop points for the whole routine. The
// flag on other phases has no effect, and an empty routine keeps them enforced.
bool stopPointsEnforced(const QList<Metric> &routine)
{
    for (const Metric &e : routine) {
        const std::optional<QString> phase = elementPhase(e);
        if ((phase == u"phase_2" || phase == u"phase_3") && e.config
            && e.config->pointerOrdre.value_or(false))
            return false;
    }
    return true;
}

// ---- reading ----

ValueMap routineEntry(const ValueMap &rawData, qint64 elementId, const QString &modelKey)
{
    // Both levels are read as copies, so asking for an unknown element or model gives an empty map
    // and leaves rawData unchanged.
    return mapAt(mapAt(rawData, elementKey(elementId)), MapKey(modelKey));
}

ValueMap pointedTimes(const ValueMap &entry)
{
    return mapAt(entry, "pointedManoeuvres");
}

ValueMap pointedSigners(const ValueMap &entry)
{
    return mapAt(entry, "pointedSignataire");
}

// The pointing maps use this same text as their key, so a row and its pointing match only while
// the row's id stays the same.
QString rowKey(const Value &row)
{
    return row["id"].textForm();
}

qsizetype rowPosition(const ValueList &rows, const QString &key)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rowKey(rows.at(i)) == key)
            return i;
    }
    return -1;
}

// The first element holding an id decides which version of the row is returned: if elements 4 and
// 7 both hold rows 1 and 2, the result is the two rows of element 4, and different cells in
// element 7 are not seen.
ValueList collectRows(const ValueMap &rawData, const QList<Metric> &routine,
                      const QString &modelKey, const RowScope &scope)
{
    ValueList out;
    QSet<QString> seen;
    for (const Metric &e : routine) {
        if (!inPhase(e, scope.phase))
            continue;
        const ValueMap entry = routineEntry(rawData, e.id, modelKey);
        ValueList rows;
        if (scope.isPhase4) {
            // A phase-4 scope without an elementId matches no element, so the result is empty.
            if (scope.elementId != e.id)
                continue;
            rows = listAt(mapAt(entry, "gammeActive"), "rawData");
        } else {
            rows = listAt(entry, "manoeuvres");
        }
        for (const Value &row : rows) {
            const QString key = rowKey(row);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            out.append(row);
        }
    }
    return out;
}

void writeRows(ValueMap &rawData, const QList<Metric> &routine, const QString &modelKey,
               const ValueList &rows, const RowScope &scope, bool reset)
{
    for (const Metric &e : routine) {
        if (!inPhase(e, scope.phase))
            continue;
        // The element's value may exist with entries of other models only, so the entry for this
        // model is made a map in a second step. Entries of other models are kept.
        ValueMap &value = elementValue(rawData, e.id, modelKey);
        ValueMap &entry = value[MapKey(modelKey)].map();
        // In a phase-4 write only the named element takes the rows and the "isCopied" mark; the
        // rows of the other elements stay as they were.
        if (scope.isPhase4 && scope.elementId == e.id) {
            ValueMap &active = activeOf(entry);
            active.insert("rawData", rows);
            active.insert("isCopied", true);
            entry.insert("manoeuvres", rows);
        } else if (!scope.isPhase4) {
            activeOf(entry).insert("rawData", rows);
            entry.insert("manoeuvres", rows);
        }
        // This applies to each element that passed the phase filter, so in a phase-4 write it also
        // reaches elements whose rows were not written.
        if (reset)
            value.insert("gammeImported", Value());
    }
}

// ---- ids ----

qint64 newEntryId(const ValueList &entries, qint64 nowSeconds)
{
    bool taken = false;
    qint64 largest = nowSeconds;
    for (const Value &entry : entries) {
        const Value &id = entry["id"];
        if (!id.isInt())
            continue;
        taken = taken || id.toInt() == nowSeconds;
        largest = std::max(largest, id.toInt());
    }
    // The largest id matters only when the current second is taken. At 100, ids 100 and 105 give
    // 106, while ids 90 and 105 give 100. Ids that are not integers are ignored, and an empty list
    // gives the time itself.
    return taken ? largest + 1 : nowSeconds;
}

// ---- pointing ----

void initPointedMaps(ValueMap &rawData, const QList<Metric> &routine, const QString &modelKey)
{
    for (const Metric &e : routine) {
        // An element with any value is skipped, even when that value has no pointing maps:
        // pointedTimes reads those as empty and pointRow creates them.
        if (!rawData.value(elementKey(e.id)).isNull())
            continue;
        rawData.insert(elementKey(e.id),
                       Value(ValueMap{{MapKey(modelKey),
                                       Value(ValueMap{{"pointedManoeuvres", ValueMap()},
                                                      {"pointedSignataire", ValueMap()}})}}));
    }
}

void pointRow(ValueMap &rawData, const QList<Metric> &routine, const QString &modelKey,
              const QString &rowId, const QString &phase, const QString &time, qint64 userId)
{
    for (const Metric &e : routine) {
        const std::optional<QString> own = elementPhase(e);
        // After this, phase2Pointing no longer holds the row, so phase 3 sees it as not pointed in
        // phase 2 until it is pointed there again.
        if (phase == u"phase_3" && own == u"phase_2")
            removeKey(entryOf(rawData, e.id, modelKey), "pointedManoeuvres", rowId);
        // An element without a configured phase equals no phase name, so nothing is recorded in
        // it.
        if (own == phase) {
            ValueMap &entry = entryOf(rawData, e.id, modelKey);
            // The maps are copied, extended and put back, which keeps the pointing of other rows
            // and replaces a list stored in their place. Time and user are written together;
            // pointing a row again overwrites both.
            ValueMap times = mapAt(entry, "pointedManoeuvres");
            ValueMap signers = mapAt(entry, "pointedSignataire");
            times.insert(MapKey(rowId), time);
            signers.insert(MapKey(rowId), userId);
            entry.insert("pointedManoeuvres", Value(std::move(times)));
            entry.insert("pointedSignataire", Value(std::move(signers)));
        }
    }
}

void unpointRow(ValueMap &rawData, const QList<Metric> &routine, const QString &modelKey,
                const QString &rowId)
{
    // There is no phase filter: un-pointing a row in one phase removes its time and signatory from
    // all of them.
    for (const Metric &e : routine) {
        ValueMap &entry = entryOf(rawData, e.id, modelKey);
        removeKey(entry, "pointedManoeuvres", rowId);
        removeKey(entry, "pointedSignataire", rowId);
    }
}

qsizetype markUnpointed(ValueList &rows, const QString &rowId, bool unpointed)
{
    const qsizetype at = rowPosition(rows, rowId);
    // Only the given list changes. When it came from collectRows it is a copy, and the mark
    // reaches rawData once the list is written back with writeRows.
    if (at >= 0)
        rows[at].map().insert("isUnpointed", unpointed);
    return at;
}

// The list is not searched for the id, so a user already in it is added once more.
ValueList withPointingUser(const ValueList &users, qint64 userId, const QString &name)
{
    ValueList out = users;
    out.append(Value(ValueMap{{"id", userId}, {"name", name}}));
    return out;
}

// ---- rows added, imported and cleared ----

std::optional<qint64> nextRowNumber(const ValueList &rows, const QString &numberColumnId)
{
    if (rows.isEmpty())
        return 1;
    // The last row counts, not the highest number: 1, 7, 3 gives 4. A number stored as text is no
    // integer and gives none.
    const Value &last = rows.last()[MapKey(numberColumnId)];
    if (!last.isInt())
        return std::nullopt;
    return last.toInt() + 1;
}

ImportedRows prepareImportedRows(const ValueList &rows, const QList<GammeModeleMetrique> &model,
                                 bool isArticle, const QStringList &imageColumnIds,
                                 const std::optional<QString> &numberColumnId,
                                 const Value &importedTypeId, qint64 nowMs)
{
    ImportedRows out;
    // Only the first "date_time_field" column is cleared, whereas every column of the three stock
    // types is.
    const std::optional<GammeMetric> time = firstColumn(model, QStringLiteral("date_time_field"));
    QStringList stockColumns;
    for (const char *type : {"out_of_stock", "entry_in_stock", "reservation"})
        stockColumns += columnIds(model, QString::fromLatin1(type));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        ValueMap row = rows.at(i).toMap();
        // Replaces the id the row came with. Three rows at nowMs 1000 get 1000, 1001 and 1002, so
        // ids are unique within one call; two calls stay apart only if their ranges do not
        // overlap.
        row.insert("id", nowMs + i);
        if (isArticle) {
            for (const QString &id : stockColumns)
                row.insert(MapKey(id), Value());
            row.insert("index", qint64(i + 1));
        } else {
            if (time)
                row.insert(MapKey(QString::number(time->id)), Value());
            if (numberColumnId)
                row.insert(MapKey(*numberColumnId), qint64(i + 1));
            // Map keys need not be text, hence the check before toText. A picture id used in two
            // cells is listed twice.
            for (const auto &[key, cell] : row) {
                if (key.isText() && imageColumnIds.contains(key.toText()) && !cell.isNull())
                    out.imageIds.append(cell);
            }
        }
        row.insert("gammeId", importedTypeId);
        out.rows.append(Value(std::move(row)));
    }
    return out;
}

ValueMap importComment(qint64 id, const std::optional<QString> &content,
                       const std::optional<Fichier> &fichier, const std::optional<Fichier> &image)
{
    // The record always has its four keys: absent content becomes an empty text, and an absent
    // file or picture becomes null.
    return ValueMap{{"id", id},
                    {"content", content.value_or(QString())},
                    {"fichier", fichier ? Value(fichier->toJsonForGamme()) : Value()},
                    {"image", image ? Value(image->toJsonForGamme()) : Value()}};
}

void writeImport(ValueMap &rawData, const QList<Metric> &routine, const QString &modelKey,
                 const ValueList &rows, const ValueList &duplicateRows, const ValueList &comments,
                 const ValueList &duplicateComments, const Value &importedTypeId)
{
    for (const Metric &e : routine) {
        // Elements of every other phase, and those without one, take the ordinary rows and
        // comments.
        const bool duplicate = elementPhase(e) == u"phase_3";
        const ValueList &ownRows = duplicate ? duplicateRows : rows;
        const ValueList &ownComments = duplicate ? duplicateComments : comments;
        ValueMap &value = elementValue(rawData, e.id, modelKey, importedTypeId);
        ValueMap &entry = value[MapKey(modelKey)].map();
        entry.insert("manoeuvres", ownRows);
        entry.insert("comments", ownComments);
        ValueMap &active = activeOf(entry);
        active.insert("rawData", ownRows);
        // Only the first comment is copied into the active record. With no comments, the comment
        // and attachment fields already there are kept.
        if (!ownComments.isEmpty()) {
            const Value &c = ownComments.first();
            active.insert("comment", c["content"]);
            active.insert("id", c["id"]);
            active.insert("fichier", c["fichier"]);
            active.insert("fichierId", c["fichier"].isMap() ? c["fichier"]["id"] : Value());
            active.insert("image", c["image"]);
            active.insert("imageId", c["image"].isMap() ? c["image"]["id"] : Value());
        }
        // elementValue sets the type only on a value it creates, so existing ones need it here. A
        // null type leaves an earlier "gammeImported" in place.
        if (!importedTypeId.isNull())
            value.insert("gammeImported", importedTypeId);
    }
}

// ---- active routine ----

ValueMap &activeRecord(ValueMap &rawData, qint64 elementId, const QString &modelKey)
{
    return activeOf(entryOf(rawData, elementId, modelKey));
}

void openActive(ValueMap &rawData, qint64 elementId, const QString &modelKey,
                const ValueList &allRows)
{
    // An element that holds rows of its own keeps them. An empty list counts as holding none, so
    // an element whose rows were all removed is filled from `allRows` again at the next opening.
    const ValueList held
            = listAt(mapAt(routineEntry(rawData, elementId, modelKey), "gammeActive"), "rawData");
    ValueMap &active = activeRecord(rawData, elementId, modelKey);
    if (!active.contains("libelle"))
        active.insert("libelle", QString());
    if (!active.value("equipmentConcern").isList())
        active.insert("equipmentConcern", ValueList());
    active.insert("rawData", held.isEmpty() ? allRows : held);
}

void setActiveField(ValueMap &rawData, const QList<Metric> &routine, qint64 elementId,
                    const QString &modelKey, const QString &key, const QString &value,
                    const QString &phase)
{
    const bool everywhere = key == u"comment" && phase == u"phase_1";
    for (qint64 id : targets(routine, elementId, everywhere))
        activeRecord(rawData, id, modelKey).insert(MapKey(key), value);
}

// The reference leads into rawData, so addConcern, updateConcern and deleteConcern change the
// stored list directly, with no write back.
ValueList &concernedEquipment(ValueMap &rawData, qint64 elementId, const QString &modelKey)
{
    return activeRecord(rawData, elementId, modelKey)["equipmentConcern"].list();
}

void addConcern(ValueList &concern, ValueMap row, qint64 nowSeconds)
{
    // Overwrites an id the row may already carry, so a copied row cannot share the id of its
    // source.
    row.insert("id", newEntryId(concern, nowSeconds));
    concern.append(Value(std::move(row)));
}

void updateConcern(ValueList &concern, ValueMap row, qint64 rowId, qint64 nowSeconds)
{
    for (Value &held : concern) {
        // Only the first match is replaced; the row is moved into the list, so the loop has to end
        // there.
        if (held["id"] == Value(rowId)) {
            row.insert("id", rowId);
            held = Value(std::move(row));
            return;
        }
    }
    // The appended row gets a new id, not `rowId`.
    addConcern(concern, std::move(row), nowSeconds);
}

// True only says that the list had rows, not that one was removed. Every row with the id is taken
// out.
bool deleteConcern(ValueList &concern, qint64 rowId)
{
    if (concern.isEmpty())
        return false;
    concern.removeIf([rowId](const Value &row) { return row["id"] == Value(rowId); });
    return true;
}

void setAttachment(ValueMap &rawData, const QList<Metric> &routine, qint64 elementId,
                   const QString &modelKey, bool everywhere, const QString &slot,
                   const ValueMap &file)
{
    for (qint64 id : targets(routine, elementId, everywhere)) {
        ValueMap &active = activeRecord(rawData, id, modelKey);
        // Both pairs are emptied before one is filled, so a comment never holds a file and a
        // picture together. With slot "image", "image" and "imageId" are then set, and "fichier"
        // and "fichierId" stay null.
        for (const char *key : {"fichier", "fichierId", "image", "imageId"})
            active.insert(key, Value());
        active.insert(MapKey(slot), file);
        active.insert(MapKey(slot + QStringLiteral("Id")), file.value("id"));
    }
}

void clearAttachment(ValueMap &rawData, const QList<Metric> &routine, qint64 elementId,
                     const QString &modelKey, bool everywhere, const QString &slot)
{
    // Any slot other than "image" clears the file pair; the other pair is left untouched.
    const QString kind = slot == u"image" ? QStringLiteral("image") : QStringLiteral("fichier");
    for (qint64 id : targets(routine, elementId, everywhere)) {
        ValueMap &active = activeRecord(rawData, id, modelKey);
        active.insert(MapKey(kind), Value());
        active.insert(MapKey(kind + QStringLiteral("Id")), Value());
    }
}

// ---- equipment states ----

ValueList equipmentStateItems(const QList<GammeModeleMetrique> &columns, const ValueList &rows,
                              qint64 phaseNumber, std::optional<qint64> processId, bool forceReset)
{
    const std::optional<GammeMetric> equipment
            = firstColumn(columns, QStringLiteral("equipment_picker"));
    const std::optional<GammeMetric> state = firstColumn(columns, QStringLiteral("etat_picker"));
    if (!equipment || !state)
        return {};
    const MapKey equipmentKey(QString::number(equipment->id));
    const MapKey stateKey(QString::number(state->id));
    ValueList items;
    for (const Value &row : rows) {
        const Value &e = row[equipmentKey];
        const Value &s = row[stateKey];
        // A row with only one of the two cells filled gives no item, so the result can be shorter
        // than `rows`.
        if (isEmptyCell(e) || isEmptyCell(s))
            continue;
        // The reset flag is set from phase 3 on, or in any phase with `forceReset`. For a
        // "phase_4" element phaseNumber gives 1, so with that number only `forceReset` sets it.
        items.append(Value(ValueMap{{"equipementId", e},
                                    {"mcEtatManoeuvreId", s},
                                    {"isResetGammeStatus", phaseNumber >= 3 || forceReset},
                                    {"processId", processId ? Value(*processId) : Value()}}));
    }
    return items;
}

// ---- columns ----

bool isArticleRoutine(const QList<GammeModeleMetrique> &columns)
{
    // The first column speaks for the whole routine; a routine without columns is not an article
    // one.
    return !columns.isEmpty() && columns.first().isArticle;
}

std::optional<GammeMetric> firstColumn(const QList<GammeModeleMetrique> &columns,
                                       const QString &dataType)
{
    for (const GammeModeleMetrique &link : columns) {
        // A link may come without its column and is then passed over.
        if (link.metrique && link.metrique->dataType == dataType)
            return link.metrique;
    }
    return std::nullopt;
}

std::optional<GammeMetric> firstColumn(const QList<GammeMetric> &columns, const QString &dataType)
{
    for (const GammeMetric &c : columns) {
        if (c.dataType == dataType)
            return c;
    }
    return std::nullopt;
}

// Links without a column are dropped, so positions in the result need not match those in `links`.
QList<GammeMetric> columnsOf(const QList<GammeModeleMetrique> &links)
{
    QList<GammeMetric> out;
    for (const GammeModeleMetrique &link : links) {
        if (link.metrique)
            out.append(*link.metrique);
    }
    return out;
}

// The ids are given as text because rows keep their cells under the column id in that form.
QStringList columnIds(const QList<GammeModeleMetrique> &columns, const QString &dataType)
{
    QStringList out;
    for (const GammeModeleMetrique &link : columns) {
        if (link.metrique && link.metrique->dataType == dataType)
            out.append(QString::number(link.metrique->id));
    }
    return out;
}

} // namespace tarvik::gamme
