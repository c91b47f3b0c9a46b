/*
 * Decides how the table element reads, reshapes and shows its rows, without touching any widget.
 * For a cell, cellViewCode picks the input view from the column's control code and flags,
 * cellInputValue shapes the stored cell for that view, and cellStoredValue shapes what the view
 * reports back for the row. mapMetricValue takes the other path and turns a stored cell into
 * display text with the lookup lists. Rows get a key from keyedRows, and rowPosition rebuilds the
 * same keys on the current list to find a row again. Nothing is kept between calls; the results
 * come from the arguments, apart from new row ids and the fallback to the current translations.
 */
#include "modules/process_form/table_element_rules.h"

#include "blocs/equipment/equipment_tree.h"
#include "components/layout/responsive.h"
#include "core/json.h"
#include "core/translation_service.h"
#include "core/utils/translation_utils.h"
#include "core/value_ids.h"
#include "modules/process_form/process_form_registration.h"

#include <QHash>
#include <QUuid>

#include <stdexcept>

namespace tarvik {

namespace {

// A flag absent from the column's properties counts as off.
bool propertyFlag(const ValueMap &values, const char *key)
{
    return values.value(MapKey(key)).toBool(false);
}

// Only none and the empty text are blank. A 0, a false or an empty list counts as something
// entered.
bool isBlankCell(const Value &cell)
{
    return cell.isNull() || (cell.isText() && cell.toText().isEmpty());
}

// A list whose first item is a map with an "id": what the service views take.
bool isIdMapList(const Value &value)
{
    // Only the first item is examined, so a mixed list is judged by how it starts.
    if (!value.isList() || value.toList().isEmpty())
        return false;
    const Value &first = value.toList().first();
    return !first.isInt() && first.isMap() && !first["id"].isNull();
}

// Numbers read back from JSON may come as whole doubles.
std::optional<qint64> wholeId(const Value &value)
{
    return idFromValue(value, IdForm::Int | IdForm::WholeDouble);
}

// Takes [7, 8] or a plain 7 and gives 7 for both; an empty list gives none.
std::optional<qint64> firstId(const Value &value)
{
    if (value.isList())
        return value.toList().isEmpty() ? std::nullopt : wholeId(value.toList().first());
    return wholeId(value);
}

// A single id is treated as a list of one, and items that are not whole ids are dropped without
// affecting the others.
QList<qint64> idsOf(const Value &value)
{
    QList<qint64> ids;
    if (value.isList()) {
        for (const Value &v : value.toList())
            if (const std::optional<qint64> id = wholeId(v))
                ids.append(*id);
    } else if (const std::optional<qint64> id = wholeId(value)) {
        ids.append(*id);
    }
    return ids;
}

QString userName(const User &user)
{
    // A full name that is set wins even when it is empty; the two name parts are joined only when
    // it is absent.
    return user.fullName ? *user.fullName : user.nom + QLatin1Char(' ') + user.prenom;
}

// The result can still be null when there is no current service, so callers have to test it.
const TranslationService *translationsOr(const TranslationService *translations)
{
    return translations ? translations : currentTranslations();
}

} // namespace

QList<TableauConfig> tableColumns(const Metric &element)
{
    if (!element.config || !element.config->tableau)
        return {};
    return *element.config->tableau;
}

// ---- value shapes

Value getVal(const Value &value, bool multiple)
{
    // With multiple set, none becomes a list holding one none, not an empty list. Code that walks
    // the result must skip such items, as the list branch of mapMetricValue does.
    if (multiple)
        return value.isList() ? value : Value(ValueList{value});
    if (value.isList())
        return value.toList().isEmpty() ? Value() : value.toList().first();
    return value;
}

// None stays none, and a given map always yields a map, which is why the cell functions below
// dereference the result at once. For example {"companyId": [4], "userId": 9} becomes
// {"companyId": 4, "userId": [9]}.
std::optional<ValueMap> toggleToValueList(const std::optional<ValueMap> &map)
{
    if (!map)
        return std::nullopt;
    ValueMap out;
    for (const auto &[key, value] : *map) {
        // An empty list is not of size one, so it stays a list and no first item is read from it.
        if (value.isList())
            out.insert(key, value.toList().size() == 1 ? value.toList().first() : value);
        else
            out.insert(key, Value(ValueList{value}));
    }
    return out;
}

std::optional<QString> getValueProvider(const QList<Provider> &providers, const Value &value,
                                        bool multiple)
{
    if (multiple) {
        // The loop runs over the providers and not over the ids, so an id listed twice in the
        // value gives its label once, and an id with no provider is left out.
        const QList<qint64> ids = idsOf(value);
        QStringList names;
        for (const Provider &p : providers)
            if (ids.contains(p.id))
                names.append(p.libelle);
        return names.isEmpty() ? std::nullopt : std::optional<QString>(names.join(u", "));
    }
    const std::optional<qint64> id = wholeId(value);
    for (const Provider &p : providers)
        if (id && p.id == *id)
            return p.libelle;
    return std::nullopt;
}

std::optional<QString> getValueService(const QList<Service> &services, const Value &value,
                                       bool multiple)
{
    if (multiple) {
        QList<qint64> ids;
        if (value.isList())
            for (const Value &v : value.toList())
                if (const std::optional<qint64> id = wholeId(v["id"]))
                    ids.append(*id);
        QStringList names;
        for (const Service &s : services)
            if (ids.contains(s.id))
                names.append(s.libelle);
        return names.isEmpty() ? std::nullopt : std::optional<QString>(names.join(u", "));
    }
    // Here the value must be the {"id": ...} map itself. mapMetricValue unwraps a one-item list
    // with getVal before it calls this.
    const std::optional<qint64> id = wholeId(value["id"]);
    for (const Service &s : services)
        if (id && s.id == *id)
            return s.libelle;
    return std::nullopt;
}

// ---- cells

QString cellViewCode(const TableauConfig &column)
{
    // The value functions below branch on the view returned here, so a new control code needs a
    // matching shape in cellInputValue and cellStoredValue. Codes not listed, "libelle" among
    // them, end up with the short text view.
    const QString &code = column.champ.uiControlCode;
    const ValueMap &props = column.champ.propertyValues;
    const bool multiple = propertyFlag(props, "multipleSelection");
    const auto view = [&]() -> QStringView {
        if (code == u"date_field")
            return kProcessDatePickerView;
        if (code == u"etat_picker")
            return kStatusPickerView;
        if (code == u"hour_field")
            return kTimeView;
        if (code == u"company_employee_simple_picker")
            return kProviderUserView;
        if (code == u"equipment_picker")
            return kEquipmentView;
        if (code == u"select_field")
            return kDropdownView;
        if (code == u"my_company_employee_simple_picker")
            return multiple ? kMultipleUserView : kSingleUserView;
        if (code == u"prestataire_simple_picker") {
            // With both flags on, the combined view is used whether or not several may be
            // selected. With neither flag, the column is a service picker.
            const bool companies = propertyFlag(props, "entreprises");
            if (companies && propertyFlag(props, "services"))
                return kPrestataireServiceView;
            if (companies)
                return multiple ? kMultipleProviderView : kSingleProviderView;
            return multiple ? kMultipleServiceView : kSingleServiceView;
        }
        return kShortTextView;
    };
    return view().toString();
}

Metric cellMetric(const TableauConfig &column, qint64 position, bool cards)
{
    const ValueMap &props = column.champ.propertyValues;
    Metric m;
    // The position is unique only within one row, so these elements need a form of their own,
    // apart from the step's fields.
    m.id = position;
    m.key = QString::number(position);
    // Only the cards name their inputs; in the grid the name stays unset, since the headers
    // already show it.
    if (cards) {
        m.name = column.champ.uiControlCode == u"company_employee_simple_picker"
                ? QStringLiteral("Personnel")
                : column.nom;
    }
    MetricConfig config;
    QStringList options;
    for (const Value &o : props.value(MapKey("options")).toList())
        if (o.isText())
            options.append(o.toText());
    config.options = options;
    config.multiple = propertyFlag(props, "multipleSelection");
    config.entreprises = propertyFlag(props, "entreprises");
    config.services = propertyFlag(props, "services");
    config.chooseGrid = 1;
    config.required = false;
    // Outside the cards, or without translations on the column, an empty map is given and not
    // none.
    config.language = cards && column.config && column.config->language
            ? column.config->language
            : std::optional<ValueMap>(ValueMap());
    // A "libelle" column is fixed text: its words come from the column's properties, and below it
    // is passed off as a short text, the view that cellViewCode picks for it.
    if (column.champ.uiControlCode == u"libelle")
        config.text = props.value(MapKey("labelText")).toText();
    m.config = config;
    m.dataType = column.champ.uiControlCode == u"libelle" ? QStringLiteral("short_text")
                                                          : column.champ.uiControlCode;
    m.enable = false;
    m.hidden = false;
    return m;
}

Value cellInputValue(const TableauConfig &column, const Value &cell)
{
    const QString &code = column.champ.uiControlCode;
    const QString view = cellViewCode(column);
    if (view == kProviderUserView) {
        // A person cell may be stored as JSON text. Text that cannot be parsed becomes none, so
        // the input starts empty and the exception does not leave this function.
        const Value decoded = cell.isText() && !cell.toText().isEmpty()
                ? [&] {
                      try {
                          return parseJson(cell.toText().toUtf8());
                      } catch (const std::exception &) {
                          return Value();
                      }
                  }()
                : cell;
        if (!decoded.isMap())
            return {};
        // The view works on the toggled form: a stored {"companyId": 4, "userId": 9} reaches it as
        // {"companyId": [4], "userId": [9]}. cellStoredValue toggles once more on the way back, so
        // the two calls must stay paired.
        return Value(*toggleToValueList(decoded.toMap()));
    }
    // A list of {"id": ...} maps is the shape of a service cell, which the provider view must not
    // receive as its ids.
    if (view == kMultipleProviderView)
        return isIdMapList(cell) ? Value() : cell;
    if (view == kSingleProviderView)
        return cell.isInt() ? cell : Value();
    if (view == kMultipleServiceView || view == kSingleServiceView)
        return !cell.isInt() && isIdMapList(cell) ? cell : Value();
    if (view == kShortTextView) {
        // The stored cell is ignored here; the column's label text is what shows.
        if (code == u"libelle")
            return column.champ.propertyValues.value(MapKey("labelText")).toText();
        // The view takes text, so a stored 12 is handed over as "12", while none stays none and
        // does not turn into a word.
        return cell.isText() ? cell : (cell.isNull() ? Value() : Value(cell.textForm()));
    }
    return cell;
}

Value cellStoredValue(const TableauConfig &column, const Value &reported)
{
    const QString view = cellViewCode(column);
    if (view == kProviderUserView) {
        // A report that is not a map, such as none after clearing, is kept as it is because there
        // are no entries to toggle.
        if (!reported.isMap())
            return reported;
        return Value(*toggleToValueList(reported.toMap()));
    }
    if (view == kEquipmentView) {
        // A removal reports an empty list: the cell is emptied.
        if (const auto *equipment = reported.record<Equipment>())
            return equipment->id;
        if (reported.isMap())
            return reported["id"];
        if (reported.isList())
            return reported.toList().isEmpty() ? Value() : reported.toList().first();
        return reported;
    }
    return reported;
}

bool isCellValid(bool tableValid, const Value &cell)
{
    return tableValid || !isBlankCell(cell);
}

std::optional<std::pair<qint64, qint64>> personCellIds(const Value &cell)
{
    // The copy is narrowed step by step: text is parsed, a list gives its first item, and the map
    // is read last. So the text [{"companyId": [4], "userId": [9]}] ends as the pair 4 and 9. The
    // order matters, since the parsed text may itself be a list.
    Value map = cell;
    if (map.isText()) {
        try {
            map = parseJson(map.toText().toUtf8());
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }
    if (map.isList())
        map = map.toList().isEmpty() ? Value() : map.toList().first();
    if (!map.isMap())
        return std::nullopt;
    const std::optional<qint64> company = firstId(map["companyId"]);
    const std::optional<qint64> user = firstId(map["userId"]);
    // A company without a user, or the reverse, counts as no person at all.
    if (!company || !user)
        return std::nullopt;
    return std::pair{*company, *user};
}

CellDisplay mapMetricValue(const TableLookups &lookups, const QString &typeCode, const Value &cell,
                           const ValueMap &props)
{
    CellDisplay out;
    const bool multiple = propertyFlag(props, "multipleSelection");
    // The prestataire cell is kept whole because its combined form is a map with "serviceId" and
    // "companyId". Wrapping that map in a list would hide both keys; the branches below call
    // getVal on the parts they need.
    const Value value = typeCode == u"prestataire_simple_picker" ? cell : getVal(cell, multiple);
    if (typeCode == u"etat_picker") {
        const std::optional<qint64> id = wholeId(value);
        for (const Status &s : lookups.statuses)
            if (id && s.id == *id) {
                out.text = s.libelle;
                break;
            }
    } else if (typeCode == u"equipment_picker") {
        out.text = getTreePath(lookups.equipment, wholeId(value));
    } else if (typeCode == u"my_company_employee_simple_picker") {
        // Names follow the order of the client's users, not the order in which they were picked.
        // Without multiple, the search stops at the first match.
        const QList<qint64> ids = idsOf(value);
        QStringList names;
        for (const User &u : lookups.clientUsers) {
            if (ids.contains(u.id)) {
                names.append(userName(u));
                if (!multiple)
                    break;
            }
        }
        out.text = names.join(u", ");
    } else if (typeCode == u"prestataire_simple_picker") {
        const bool companies = propertyFlag(props, "entreprises");
        if (companies && propertyFlag(props, "services")) {
            const Value services = value["serviceId"];
            // Either half of the combined cell may be missing. None and an empty list both skip
            // the lookup, so the other half shows alone.
            if (!services.isNull() && !(services.isList() && services.toList().isEmpty()))
                out.text = getValueService(lookups.services, getVal(services, multiple), multiple)
                                   .value_or(QString());
            const Value companyIds = value["companyId"];
            if (!companyIds.isNull() && !(companyIds.isList() && companyIds.toList().isEmpty()))
                out.text += getValueProvider(lookups.providers, getVal(companyIds, multiple),
                                             multiple)
                                    .value_or(QString());
        } else if (companies) {
            out.text = getValueProvider(lookups.providers, getVal(value, multiple), multiple)
                               .value_or(QString());
        } else {
            out.text = getValueService(lookups.services, getVal(value, multiple), multiple)
                               .value_or(QString());
        }
    } else if (typeCode == u"company_employee_simple_picker") {
        out.person = true;
        // This reads the raw cell, since personCellIds does its own unwrapping of text and lists.
        // When it finds no pair, the cell is still marked as a person, with both texts empty.
        const std::optional<std::pair<qint64, qint64>> ids = personCellIds(cell);
        if (!ids)
            return out;
        bool known = false;
        for (const Provider &p : lookups.providers) {
            if (p.id == ids->first) {
                out.company = p.libelle;
                known = true;
                break;
            }
        }
        // A company whose people are not in the map gives an empty list here, which leads to the
        // load request below.
        const QList<User> users = lookups.companyUsers.value(ids->first);
        for (const User &u : users) {
            if (u.id == ids->second) {
                out.name = userName(u);
                break;
            }
        }
        // People are requested only for a company found among the providers. If the list is filled
        // but lacks this user, the name stays empty and nothing is requested. A company that has
        // no people looks the same as one not loaded yet, so the request comes back at each call
        // and the caller has to remember what it asked.
        if (users.isEmpty() && known)
            out.loadUsersOf = ids->first;
    } else if (value.isText()) {
        // The removal works in place, so it is done on a copy and the stored text keeps its
        // quotes.
        out.text = QString(value.toText()).remove(QLatin1Char('"'));
    } else if (value.isList()) {
        // A multiple choice: its options, in their order.
        QStringList parts;
        // Skips the none that getVal wraps into a list for an empty multiple cell, which would
        // otherwise add an entry to the text.
        for (const Value &v : value.toList())
            if (!v.isNull())
                parts.append(v.isText() ? v.toText() : v.textForm());
        out.text = parts.join(u", ").remove(QLatin1Char('"'));
    } else if (!value.isNull() && !value.isMap()) {
        // Numbers and other plain values show in their text form; a map has no text to show and
        // leaves the cell empty.
        out.text = value.textForm();
    }
    return out;
}

// ---- rows

ValueList storedRows(const Value &value)
{
    return value["tableau"].toList();
}

ValueMap rowMap(const Value &row)
{
    return row.isMap() ? row.toMap() : ValueMap();
}

bool isBlankRow(const ValueMap &row)
{
    for (const auto &[key, cell] : row) {
        // Without this skip, a row that withRowUuid has marked would count as filled even if
        // nobody typed anything. A row with no cells at all is blank too.
        if (key == MapKey(kTableRowUuid))
            continue;
        if (!isBlankCell(cell))
            return false;
    }
    return true;
}

ValueMap withRowUuid(ValueMap row)
{
    // An existing key is never replaced: a new one would make rowPosition lose a row that a layout
    // still holds under the old key.
    if (!row.value(MapKey(kTableRowUuid)).toText().isEmpty())
        return row;
    row.insert(MapKey(kTableRowUuid), QUuid::createUuid().toString(QUuid::WithoutBraces));
    return row;
}

QList<KeyedRow> keyedRows(const ValueList &rows)
{
    QList<KeyedRow> out;
    out.reserve(rows.size());
    QHash<QString, int> seen;
    for (const Value &row : rows) {
        ValueMap map = rowMap(row);
        QString key = map.value(MapKey(kTableRowUuid)).toText();
        if (key.isEmpty()) {
            const QString content = QString::fromUtf8(toJson(Value(map)));
            // The first row with content C and no id gets ~C#0, an equal second one ~C#1. The
            // counter starts at 0 for each new content, and the leading ~ keeps these keys apart
            // from generated ids. Editing such a row changes its key, because the content is part
            // of it.
            key = QStringLiteral("~%1#%2").arg(content).arg(seen[content]++);
        }
        out.append({std::move(key), std::move(map)});
    }
    return out;
}

std::optional<qint64> rowPosition(const ValueList &rows, const QString &key)
{
    // keyedRows returns one entry for each row, even for one that is not a map, so the index found
    // here is also the index in the given list. It holds for that list only and must be looked up
    // again after a change. If two rows share a key, the first is returned.
    const QList<KeyedRow> keyed = keyedRows(rows);
    for (qsizetype i = 0; i < keyed.size(); ++i)
        if (keyed.at(i).key == key)
            return i;
    return std::nullopt;
}

bool tableValid(bool isValid, const Value &value)
{
    // Any entry in the map is enough, even an empty row list. The stricter test on real rows is in
    // requiredTableValue.
    return isValid || (value.isMap() && !value.toMap().isEmpty());
}

Value requiredTableValue(const Value &stored)
{
    ValueList real;
    // A row holding only its "_uuid" is dropped, so three rows with one of them untouched leave
    // two. The kept rows are appended as stored, not in their rowMap form.
    for (const Value &row : storedRows(stored))
        if (!isBlankRow(rowMap(row)))
            real.append(row);
    // Answering none, and not a map with an empty list, is what lets a required check see the
    // table as missing.
    if (real.isEmpty())
        return {};
    return Value(ValueMap{{"tableau", Value(std::move(real))}});
}

TableLayout tableLayout(const WindowMetrics &metrics)
{
    if (Responsive::isDesktop(metrics))
        return TableLayout::Grid;
    if (Responsive::isMobile(metrics))
        return TableLayout::Cards;
    return TableLayout::Grid;
}

QString columnName(const TranslationService *translations, const TableauConfig &column)
{
    const Value language
            = column.config && column.config->language ? Value(*column.config->language) : Value();
    // When neither the caller nor the application provides a translation service, the name is read
    // in French.
    if (const TranslationService *service = translationsOr(translations))
        return getTxtTranslate(*service, column.nom, language);
    return getName(column.nom, language, QStringLiteral("fr"));
}

} // namespace tarvik
