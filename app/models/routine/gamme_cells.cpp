/*
 * Turns the stored cells of routine tables into the text that is shown, searched and logged, and
 * prepares the rows, row numbers, column widths and menu entries of those tables. Cells mostly
 * hold ids, which are resolved against the lists in the CellLookups that the caller passes in, so
 * no state is kept between calls. cellText handles ordinary routine columns and articleCellText
 * handles article columns, where much of the text comes from the article picked in the same row.
 * The search functions build on both, so a search runs over displayed text and not over raw ids.
 * Custom texts take a further path: the setting gives the type of the text, and that type decides
 * how its value is read.
 */
#include "models/routine/gamme_cells.h"

#include "core/utils/string_utils.h"
#include "core/utils/translation_utils.h"
#include "core/utils/utilities.h"
#include "core/value_ids.h"
#include "models/routine/gamme_value.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tarvik::gamme {

namespace {

// A row keys its cells by the column id written as decimal text. Reads and writes must go through
// this same form, or the cell is not found.
MapKey cellKey(qint64 columnId)
{
    return MapKey(QString::number(columnId));
}

// Null becomes empty text, so callers can append or join the result without checking first.
QString plain(const Value &v)
{
    if (v.isNull())
        return {};
    return v.isText() ? v.toText() : v.textForm();
}

// A full name that is set wins, even when it is empty; the surname and first name are joined only
// when it is absent.
QString userName(const User &u)
{
    return u.fullName.value_or(u.nom + u' ' + u.prenom);
}

// Null elements become empty text but keep their separator: "a", null, "b" gives "a, , b".
QString joinList(const ValueList &items)
{
    QStringList texts;
    for (const Value &v : items)
        texts.append(plain(v));
    return texts.join(QStringLiteral(", "));
}

// The names come out in the order of items, not of ids. Ids with no match are dropped, an id
// repeated in ids does not repeat the name, and ids that is not a list gives empty text.
template<class T, class Name>
QString namesIn(const QList<T> &items, const Value &ids, Name name)
{
    QStringList out;
    const ValueList wanted = ids.isList() ? ids.toList() : ValueList{};
    for (const T &item : items) {
        if (wanted.contains(Value(item.id)))
            out.append(name(item));
    }
    return out.join(QStringLiteral(", "));
}

// The result points into items, so it holds only while that list lives unchanged. An id that is
// not a number, null included, gives nullptr, which lets callers pass a cell straight in.
template<class T>
const T *byId(const QList<T> &items, const Value &id)
{
    if (!id.isNumber())
        return nullptr;
    for (const T &item : items) {
        if (Value(item.id) == id)
            return &item;
    }
    return nullptr;
}

// A state without a config passes a null Value as its translations, leaving getName only the plain
// label to work with.
QString translatedLabel(const Status &s, const QString &language)
{
    const Value names = s.config ? s.config->value("language") : Value();
    return getName(s.libelle, names, language);
}

// A stored time or date re-written; any other text as it is.
QString reformat(const Value &v, const QString &from, const QString &to)
{
    if (!v.isText() || v.toText().isEmpty())
        return plain(v);
    // Text that does not match the expected format is handed back unchanged, so free text in a
    // date cell still shows. With the formats used here, "05/03/24 14:30" becomes "05/03 14:30";
    // the output has no year, so the century Qt picks for "yy" never shows.
    const QDateTime t = QDateTime::fromString(v.toText(), from);
    if (!t.isValid())
        return v.toText();
    return t.toString(to);
}

// A custom text cell is an object with its content under "value"; a cell of another shape shows
// nothing.
QString customTextValue(const Value &v)
{
    return v.isMap() ? plain(v["value"]) : QString();
}

// One unit of size is 10 wide, up to a limit of 350: size 10 gives 100, size 35 gives 350 and size
// 40 still gives 350.
qint64 cappedSize(qint64 size)
{
    return std::min<qint64>(size * 10, 350);
}

} // namespace

// ---- cell texts ----

QString treePath(const QList<Equipment> &items, const Value &id, const Value &from, const Value &to,
                 const QString &separator)
{
    if (!id.isNumber())
        return {};
    // Indexing by id first makes each step up the tree one hash lookup instead of a scan of the
    // list. The pointers refer to elements of items, which outlives the index.
    QHash<qint64, const Equipment *> index;
    for (const Equipment &e : items)
        index.insert(e.id, &e);
    const Equipment *item = index.value(id.toInt(), nullptr);
    QStringList names;
    QList<qint64> seen;
    // The climb ends at an item without a parent or with a parent that is not in the list. The
    // seen ids stop it when parents form a loop, which would otherwise never end.
    while (item && !seen.contains(item->id)) {
        seen.append(item->id);
        // The climb goes from the item to its ancestors, so prepending puts the topmost ancestor
        // first.
        names.prepend(item->name);
        item = item->parentId ? index.value(*item->parentId, nullptr) : nullptr;
    }
    if (names.isEmpty())
        return {};
    // Drops that many names from the top of the path but keeps at least the item's own name: with
    // A, B, C, hiding 1 leaves B, C and hiding 5 leaves C.
    const std::optional<qint64> hidden = idFromValue(from, IdForm::Int | IdForm::Text);
    if (hidden && *hidden > 0)
        names = names.mid(std::min<qsizetype>(*hidden, names.size() - 1));
    // Applied to what the previous step left, and counted from the item's end: A, B, C, D with 1
    // hidden and 2 shown gives B, C, D and then C, D. Zero gives empty text, and a number not
    // below the remaining count changes nothing.
    const std::optional<qint64> shown = idFromValue(to, IdForm::Int | IdForm::Text);
    if (shown && *shown >= 0 && *shown < names.size())
        names = names.mid(names.size() - *shown);
    return names.join(separator);
}

// The column type decides how the value is read: as an id, a list of ids, an object or plain text.
// A type not listed here gives empty text, as does an id that finds no match.
QString cellText(const CellLookups &lookups, const QString &dataType, const Value &value,
                 const CellContext &context)
{
    if (dataType == u"select_field")
        return value.isList() ? joinList(value.toList()) : plain(value);
    // The index given by the caller wins over the stored number, so the number can follow the
    // row's place on screen.
    if (dataType == u"number_field")
        return context.index ? QString::number(*context.index) : plain(value);
    if (dataType == u"equipment_picker")
        return treePath(lookups.equipment, value, lookups.valueHidden, lookups.valueDisplay);
    if (dataType == u"my_company_employee_simple_picker") {
        const User *u = byId(lookups.users, value);
        return u ? userName(*u) : QString();
    }
    if (dataType == u"my_company_employee_multiple_picker")
        return namesIn(lookups.users, value, userName);
    if (dataType == u"prestataire_simple_picker") {
        const Provider *p = byId(lookups.providers, value);
        return p ? p->libelle : QString();
    }
    if (dataType == u"prestataire_multiple_picker")
        return namesIn(lookups.providers, value, [](const Provider &p) { return p.libelle; });
    if (dataType == u"short_text")
        return plain(value);
    if (dataType == u"date_time_field") {
        // The date is shortened only for the view form; elsewhere the stored text is returned
        // whole.
        if (!context.viewForm)
            return plain(value);
        return reformat(value, QStringLiteral("dd/MM/yy HH:mm"), QStringLiteral("dd/MM HH:mm"));
    }
    if (dataType == u"file_uploader") {
        // The cell holds an image id, and the text is the path of the matching image. The null
        // test keeps an empty cell from matching an entry whose own id is null.
        for (const Value &image : context.gammeImages) {
            if (!value.isNull() && image["id"] == value)
                return plain(image["path"]);
        }
        return {};
    }
    if (dataType == u"signataire") {
        for (const Value &user : context.usersPointedGamme) {
            if (!value.isNull() && user["id"] == value)
                return plain(user["name"]);
        }
        return {};
    }
    // A state's text can depend on the phase and on the equipment as well as on the cell, so those
    // parts of the context go along.
    if (dataType == u"etat_picker")
        return stateLabel(lookups, value, context.gammePhase, context.equipmentId,
                          context.isDeconsignation);
    if (dataType == u"text1" || dataType == u"text2" || dataType == u"text3"
        || dataType == u"text4")
        return customTextValue(value);
    return {};
}

// Most columns are read from the article chosen in the row's article column, not from their own
// cell. Columns read from the article's general data give nullopt when the article or that data is
// not found, and empty text when just the one field is unset. A table without an article column
// gives empty text for any type.
std::optional<QString> articleCellText(const CellLookups &lookups, const QString &dataType,
                                       const QList<GammeMetric> &columns, const Value &row,
                                       const Value &value)
{
    const std::optional<GammeMetric> articleColumn
            = firstColumn(columns, QStringLiteral("article"));
    if (!articleColumn)
        return QString();
    const Value &articleId = row[cellKey(articleColumn->id)];
    const Equipment *article = articleId.isNull() ? nullptr : byId(lookups.articles, articleId);
    const std::optional<General> general = article ? article->general : std::nullopt;
    const std::optional<GammeMetric> quantityColumn
            = firstColumn(columns, QStringLiteral("quantity"));
    const Value quantity = quantityColumn ? row[cellKey(quantityColumn->id)] : Value();

    // Keeps the difference between missing general data (nullopt) and a field that is there but
    // empty in one place for the columns below.
    auto fromGeneral = [&](auto read) -> std::optional<QString> {
        if (!general)
            return std::nullopt;
        return read(*general);
    };
    // Unlike the equipment path in cellText, this one is not given the hidden and shown level
    // settings.
    if (dataType == u"article")
        return treePath(lookups.articles, value);
    if (dataType == u"code_article")
        return fromGeneral([](const General &g) { return g.serial.value_or(QString()); });
    if (dataType == u"unit_cost")
        return fromGeneral([](const General &g) { return g.unitCost.value_or(QString()); });
    if (dataType == u"batch_size")
        return fromGeneral([](const General &g) { return g.batchSize.value_or(QString()); });
    if (dataType == u"replenishment_times")
        return fromGeneral([](const General &g) { return g.approvalTime.value_or(QString()); });
    if (dataType == u"quantity")
        return plain(value);
    if (dataType == u"total_cost") {
        // The total needs the quantity from another column of the same row and the article's unit
        // cost; if either is missing the cell stays empty instead of showing a zero.
        if (!quantityColumn || quantity.isNull() || !general || !general->unitCost)
            return QString();
        return totalCostArticle(general->unitCost, quantity);
    }
    if (dataType == u"entry_in_stock" || dataType == u"out_of_stock" || dataType == u"reservation")
        return reformat(value, QStringLiteral("dd/MM/yy HH:mm"), QStringLiteral("dd/MM HH:mm"));
    if (dataType == u"location")
        return fromGeneral([](const General &g) { return g.location.value_or(QString()); });
    if (dataType == u"quantity_in_stock")
        return fromGeneral([](const General &g) { return plain(g.quantityInStock); });
    if (dataType == u"quantity_available")
        return fromGeneral([](const General &g) { return plain(g.quantityAvailable); });
    // This column is stored year first and without a time, unlike the stock dates above:
    // "2024-03-05" becomes "05/03".
    if (dataType == u"date")
        return reformat(value, QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd/MM"));
    if (dataType == u"text1" || dataType == u"text2" || dataType == u"text3"
        || dataType == u"text4")
        return customTextValue(value);
    // A type not handled above shows its own cell, where cellText would show nothing.
    return plain(value);
}

// Outside phase_3, or when unlocking, the label is that of the chosen state. In phase_3 the
// padlock count of the equipment decides instead, because the shown state depends on how many
// padlocks are still counted on it. Without the equipment or its general data, the chosen state's
// label is the fallback.
QString stateLabel(const CellLookups &lookups, const Value &stateId,
                   const std::optional<QString> &gammePhase, const Value &equipmentId,
                   std::optional<bool> isDeconsignation)
{
    const Status *state = byId(lookups.statuses, stateId);
    const QString label = state ? translatedLabel(*state, lookups.language) : QString();
    if (gammePhase != u"phase_3" || isDeconsignation.value_or(false))
        return label;
    const Equipment *equipment = byId(lookups.equipment, equipmentId);
    if (!equipment || !equipment->general)
        return label;
    const General &general = *equipment->general;
    const qint64 count
            = general.currentStatusPadlock ? general.currentStatusPadlock->count.value_or(0) : 0;
    // With more than one padlock the chosen state stays, followed by the count less one when that
    // is above 1: a count of 4 appends 3, while a count of 2 appends nothing.
    if (count > 1) {
        if (!label.isEmpty() && count - 1 > 1)
            return label + QString::number(count - 1);
        return label;
    }
    // With a count of one or less, or none recorded, the chosen state gives way to the equipment's
    // initial state, and failing that to the first state in the list.
    if (general.initStatus)
        return translatedLabel(*general.initStatus, lookups.language);
    if (!lookups.statuses.isEmpty())
        return translatedLabel(lookups.statuses.first(), lookups.language);
    return {};
}

QString totalCostArticle(const std::optional<QString> &unitCost, const Value &quantity)
{
    const std::optional<double> cost = parseCustomNumber(unitCost);
    const std::optional<double> count
            = quantity.isNull() ? std::nullopt : parseCustomNumber(plain(quantity));
    if (!cost || !count)
        return {};
    // The two fixed decimals must come before the zeros are stripped: they make sure a point
    // precedes the trailing zeros. 100 is written "100.00" and becomes "100", but plain "100"
    // would be cut to "1". The lookahead spares zeros with a digit after them, so "100.05" stays
    // whole, and "12.50" becomes "12.5".
    QString text = QString::number(*cost * *count, 'f', 2);
    static const QRegularExpression trailing(QStringLiteral("([.]*0+)(?!.*\\d)"));
    text.remove(trailing);
    return text;
}

// Wraps a single value in a list. Null stays null and does not become a list holding null, so an
// unset cell remains unset.
Value serializerMultipleData(const Value &value)
{
    if (value.isList() || value.isNull())
        return value;
    return Value(ValueList{value});
}

// The way back from a list to a single value: the first element is kept and the others are
// dropped, and an empty list becomes null.
Value serializerSingleData(const Value &value)
{
    if (!value.isList())
        return value;
    return value.toList().isEmpty() ? Value() : value.toList().first();
}

QString shortPointingTime(const QString &time)
{
    return reformat(Value(time), QStringLiteral("dd/MM/yy HH:mm"), QStringLiteral("dd/MM HH:mm"));
}

// Joins one text per column in the given order. The context carries only the signers, so a state
// shows its plain label and a number column its stored value.
QString logGammeType(const CellLookups &lookups, const QList<GammeModeleMetrique> &columns,
                     const Value &row, const ValueList &usersPointedGamme, const QString &now)
{
    QStringList texts;
    for (const GammeModeleMetrique &link : columns) {
        // A link without its column adds no text at all, whereas the file and untyped columns
        // below add an empty one that keeps their place between the separators.
        if (!link.metrique)
            continue;
        const GammeMetric &c = *link.metrique;
        if (!c.dataType || c.dataType == u"file_uploader")
            texts.append(QString());
        else if (c.dataType == u"date_time_field")
            texts.append(now);
        else
            texts.append(cellText(lookups, *c.dataType, row[cellKey(c.id)],
                                  CellContext{.usersPointedGamme = usersPointedGamme}));
    }
    return texts.join(QStringLiteral("/ "));
}

// ---- custom texts ----

bool isCustomTextType(const QString &dataType)
{
    return dataType == u"text1" || dataType == u"text2" || dataType == u"text3"
            || dataType == u"text4";
}

// Finds which type and config stand behind text1 to text4. Other types count as plain text with a
// null config, even without a setting; for the four custom ones a missing setting gives nullopt,
// which callers must tell apart from a type.
std::optional<TypeTextConfig>
dataTypeCustomText(const QString &dataType,
                   const std::optional<EquipmentCustomNameSetting> &setting)
{
    if (!isCustomTextType(dataType))
        return TypeTextConfig{QStringLiteral("text"), Value()};
    if (!setting)
        return std::nullopt;
    if (dataType == u"text1")
        return setting->typeText1;
    if (dataType == u"text2")
        return setting->typeText2;
    if (dataType == u"text3")
        return setting->typeText3;
    return setting->typeText4;
}

Metric mappingMetricCustomText(const Metric &element,
                               const std::optional<EquipmentCustomNameSetting> &setting)
{
    if (!setting)
        return element;
    const std::optional<TypeTextConfig> type
            = dataTypeCustomText(element.dataType.value_or(QString()), setting);
    // A text the company left untyped keeps its element as it is.
    if (!type || type->dataType.isEmpty())
        return element;
    Metric out = element;
    out.dataType = type->dataType;
    // The options come from the setting alone. When it has none, they are emptied and the
    // translations cleared, so that options from the element's earlier config do not remain beside
    // the new type.
    if (out.config) {
        const ValueMap config = type->config.isMap() ? type->config.toMap() : ValueMap();
        QStringList options;
        for (const Value &option : config.value("options").toList())
            options.append(plain(option));
        out.config->options = options;
        const Value &byLanguage = config.value("optionsByLanguage");
        out.config->optionsByLanguage = type->config.isMap() && byLanguage.isMap()
                ? std::optional<ValueMap>(byLanguage.toMap())
                : std::nullopt;
    }
    return out;
}

// Types other than text2, text3 and text4 get the first custom text, not just text1, so the caller
// has to pass a custom text type.
std::optional<EquipmentCustomText> getGeneralCustomTextValue(const QString &dataType,
                                                             const std::optional<General> &general)
{
    if (!general)
        return std::nullopt;
    if (dataType == u"text2")
        return general->customText2;
    if (dataType == u"text3")
        return general->customText3;
    if (dataType == u"text4")
        return general->customText4;
    return general->customText1;
}

// Equipment linked to an article takes the article's custom texts, except those its linkConfig
// marks as kept. The result is a copy, so the stored equipment is untouched. Without a link the
// data comes back as given; a link to an unknown article gives nullopt.
std::optional<General> getGeneralCustomTextWithLink(const CellLookups &lookups,
                                                    const std::optional<General> &general)
{
    if (!general || !general->articleId)
        return general;
    const Equipment *article = byId(lookups.articles, Value(*general->articleId));
    if (!article)
        return std::nullopt;
    const std::optional<General> &linked = article->general;
    const ValueMap keep = general->linkConfig.isMap() ? general->linkConfig.toMap() : ValueMap();
    General out = *general;
    const auto pick = [&](OutOfLine<EquipmentCustomText> General::*text, const char *name) {
        // Only an exact true keeps the equipment's own text. With the switch missing or false the
        // article's text replaces it, and an article without general data leaves it empty.
        if (keep.value(name) != Value(true))
            out.*text = linked ? (*linked).*text : OutOfLine<EquipmentCustomText>();
    };
    pick(&General::customText1, "customText1");
    pick(&General::customText2, "customText2");
    pick(&General::customText3, "customText3");
    pick(&General::customText4, "customText4");
    return out;
}

namespace {

// The labels follow the order of ids, unlike namesIn, and an id given twice gives its label twice.
// Unknown ids are skipped.
QStringList labelsOf(const QList<Provider> &providers, const ValueList &ids)
{
    QStringList out;
    for (const Value &id : ids) {
        if (const Provider *p = byId(providers, id))
            out.append(p->libelle);
    }
    return out;
}

// The items are objects that carry their id under "id", not bare ids as labelsOf expects.
QStringList departmentsOf(const QList<Service> &services, const ValueList &items)
{
    QStringList out;
    for (const Value &item : items) {
        if (const Service *s = byId(services, item["id"]))
            out.append(s->libelle);
    }
    return out;
}

// Lets callers loop over a cell that holds one value, a list or nothing: 7 becomes a list of 7,
// and null an empty list.
ValueList listOf(const Value &value)
{
    const Value list = serializerMultipleData(value);
    return list.isList() ? list.toList() : ValueList();
}

} // namespace

QString mapCustomTextValue(const CellLookups &lookups, const QString &dataType,
                           const std::optional<EquipmentCustomText> &text,
                           const std::optional<EquipmentCustomNameSetting> &setting)
{
    if (!text)
        return {};
    // Without a setting there is no type to interpret the value by, so it is shown as stored.
    const std::optional<TypeTextConfig> type = dataTypeCustomText(dataType, setting);
    if (!type)
        return plain(text->value);
    // A value saved under another type than the one now set is not shown, because it would be
    // misread: free text, for example, cannot be looked up as a supplier id.
    if (text->type != type->dataType)
        return {};
    const Value &value = text->value;
    const QString &kind = type->dataType;
    if (kind == u"text" || kind == u"date")
        return plain(value);
    if (kind == u"supplier") {
        const Supplier *supplier = byId(lookups.suppliers, value);
        return supplier ? supplier->libelle : QString();
    }
    if (kind == u"select") {
        if (value.isNull())
            return {};
        const ValueMap config = type->config.isMap() ? type->config.toMap() : ValueMap();
        const std::optional<ValueMap> translated = getOptionsByLanguage(
                lookups.language, config.value("options"), config.value("optionsByLanguage"));
        QStringList out;
        for (const Value &option : listOf(value)) {
            // Integer options are looked up under an integer key and others under a text key, as
            // the translations may be keyed either way. An option without a translation shows as
            // stored.
            const MapKey key = option.isInt() ? MapKey(option.toInt()) : MapKey(plain(option));
            const Value *t = translated ? translated->find(key) : nullptr;
            out.append(t && !t->isNull() ? plain(*t) : plain(option));
        }
        return out.join(QStringLiteral(", "));
    }
    if (kind == u"personal")
        return namesIn(lookups.users, value, userName);
    if (kind == u"company")
        return labelsOf(lookups.providers, listOf(value)).join(QStringLiteral(", "));
    if (kind == u"service")
        return departmentsOf(lookups.services, listOf(value)).join(QStringLiteral(", "));
    // The value is an object with two parts, each a single entry or a list; companies are listed
    // before departments.
    if (kind == u"company_service") {
        const QStringList names = labelsOf(lookups.providers, listOf(value["companyId"]))
                + departmentsOf(lookups.services, listOf(value["serviceId"]));
        return names.join(QStringLiteral(", "));
    }
    return plain(value);
}

std::optional<QString> mapCustomTextWithEquipment(const CellLookups &lookups, const Equipment &item,
                                                  bool isArticle, const QString &dataType)
{
    if (!item.general)
        return std::nullopt;
    std::optional<EquipmentCustomNameSetting> setting = lookups.customNames;
    std::optional<General> general = item.general;
    if (isArticle) {
        // An article's family may bring its own text setting, which replaces the company-wide one.
        // An article without a family keeps the company's setting, but a family id that is not
        // found gives nullopt.
        if (!general->articleFamilyId.isNull()) {
            const ArticleFamily *family = byId(lookups.articleFamilies, general->articleFamilyId);
            if (!family)
                return std::nullopt;
            if (family->config && family->config->equipmentCustomField)
                setting = family->config->equipmentCustomField;
        }
    } else {
        // Only equipment follows the link to an article. If that article is unknown, general
        // becomes empty and the result is empty text, not nullopt.
        general = getGeneralCustomTextWithLink(lookups, general);
    }
    return mapCustomTextValue(lookups, dataType, getGeneralCustomTextValue(dataType, general),
                              setting);
}

// Finds the row's article or equipment through the first column of that type, then reads the
// custom text from it. It gives nullopt when the column, the cell or the item is missing, so the
// caller can tell "no item" from an item with an empty text.
std::optional<QString> mapGammeCustomText(const CellLookups &lookups, const QString &dataType,
                                          bool isArticle, const QList<GammeMetric> &columns,
                                          const Value &row)
{
    const std::optional<GammeMetric> column = firstColumn(
            columns, isArticle ? QStringLiteral("article") : QStringLiteral("equipment_picker"));
    if (!column)
        return std::nullopt;
    const Value &id = row[cellKey(column->id)];
    if (id.isNull())
        return std::nullopt;
    const Equipment *item = byId(isArticle ? lookups.articles : lookups.equipment, id);
    if (!item)
        return std::nullopt;
    return mapCustomTextWithEquipment(lookups, *item, isArticle, dataType);
}

// ---- search ----

QString parseValue(const CellLookups &lookups, const ValueList &allRows, const Value &row,
                   const GammeMetric &column, const ValueList &signers)
{
    const Value &value = row[cellKey(column.id)];
    const QString type = column.dataType.value_or(QString());
    // The number comes from the row's place in allRows, not in a filtered list, so it does not
    // change as a search narrows the rows.
    if (type == u"number_field")
        return QString::number(rowPosition(allRows, rowKey(row)) + 1);
    // Shortened in the same way as in the view form, so a search matches the date as displayed
    // there.
    if (type == u"date_time_field")
        return reformat(value, QStringLiteral("dd/MM/yy HH:mm"), QStringLiteral("dd/MM HH:mm"));
    if (type == u"signataire") {
        for (const Value &s : signers) {
            if (!value.isNull() && s["id"] == value)
                return plain(s["name"]);
        }
        return {};
    }
    // Only these types go on to cellText; others, such as states and files, give empty text here.
    if (type == u"select_field" || type == u"equipment_picker" || type == u"short_text"
        || type.startsWith(u"my_company_employee_") || type.startsWith(u"prestataire_"))
        return cellText(lookups, type, value);
    return {};
}

// The result is keyed by rowKey, so rows that share a key also share an entry, and the last one
// fills it.
QMap<QString, QStringList> mapSearchValue(const CellLookups &lookups, const ValueList &rows,
                                          const QList<GammeMetric> &columns, bool isArticle)
{
    QMap<QString, QStringList> out;
    for (const Value &row : rows) {
        QStringList texts;
        for (const GammeMetric &c : columns) {
            const Value &value = row[cellKey(c.id)];
            // Article texts are added even for a null cell, since columns such as the unit cost
            // are read from the article and need no value of their own.
            if (isArticle)
                texts.append(articleCellText(lookups, c.dataType.value_or(QString()), columns, row,
                                             value)
                                     .value_or(QString()));
            if (!value.isNull())
                texts.append(parseValue(lookups, rows, row, c));
        }
        out.insert(rowKey(row), texts);
    }
    return out;
}

// One text search over the whole row: a match in a single cell keeps the row, and the order of the
// rows is unchanged. filterRows instead wants every searched column to match.
ValueList filterRawData(const CellLookups &lookups, bool isArticle,
                        const QList<GammeMetric> &columns, const ValueList &rows,
                        const QString &text)
{
    const QMap<QString, QStringList> texts = mapSearchValue(lookups, rows, columns, isArticle);
    ValueList out;
    for (const Value &row : rows) {
        const QStringList cells = texts.value(rowKey(row));
        if (std::any_of(cells.begin(), cells.end(),
                        [&](const QString &cell) { return searchWithoutAccents(cell, text); }))
            out.append(row);
    }
    return out;
}

SearchState withColumnSearch(SearchState state, const GammeMetric &column, const QString &text)
{
    if (column.dataType == u"file_uploader")
        return state;
    // Clearing the text removes the entry instead of storing an empty one, because filterRows and
    // shownRowNumber treat an empty state as no search.
    if (text.isEmpty())
        state.remove(column.id);
    else
        state.insert(column.id, ColumnSearch{column.dataType.value_or(QString()), text});
    return state;
}

ValueList filterRows(const CellLookups &lookups, const SearchState &search, bool isArticle,
                     const QList<GammeModeleMetrique> &columns, const ValueList &rows,
                     const ValueList &signers)
{
    if (search.isEmpty())
        return rows;
    const QList<GammeMetric> all = columnsOf(columns);
    ValueList out;
    for (const Value &row : rows) {
        QHash<qint64, QString> texts;
        for (const GammeMetric &c : all) {
            const Value &value = row[cellKey(c.id)];
            // Derived article columns have no stored value, so they are computed whatever the cell
            // holds; ordinary columns with a null cell get no entry.
            if (isArticle)
                texts.insert(
                        c.id,
                        articleCellText(lookups, c.dataType.value_or(QString()), all, row, value)
                                .value_or(QString()));
            else if (!value.isNull())
                texts.insert(c.id, parseValue(lookups, rows, row, c, signers));
        }
        bool keep = true;
        // The row must match every searched column, and a column without an entry in texts counts
        // as no match. A row with an empty cell therefore disappears as soon as that column is
        // searched.
        for (auto it = search.cbegin(); keep && it != search.cend(); ++it)
            keep = texts.contains(it.key())
                    && searchWithoutAccents(texts.value(it.key()), it.value().value);
        if (keep)
            out.append(row);
    }
    return out;
}

// ---- rows shown ----

ValueList storedRows(const QString &modelKey, bool isPhase3Element, bool activeRoutine,
                     const Value &rowSource, const ValueMap &elementValue)
{
    // The rows sit in one of three places: in the element's own value under the model key,
    // directly in rowSource for an active routine, or in rowSource under the model key.
    if (isPhase3Element)
        return elementValue.value(MapKey(modelKey))["manoeuvres"].toList();
    if (activeRoutine)
        return rowSource.toList();
    return rowSource[MapKey(modelKey)]["manoeuvres"].toList();
}

// Returns a copy of the row with its time and signer cells filled from maps keyed by the row's
// key, not by column. A table without one of those columns skips it.
Value pointedMap(bool phase1, const QList<GammeModeleMetrique> &columns, const ValueMap &times,
                 const ValueMap &signers, const Value &row)
{
    ValueMap out = row.toMap();
    const MapKey key(rowKey(row));
    auto fill = [&](const char *type, const ValueMap &map) {
        const std::optional<GammeMetric> c = firstColumn(columns, QString::fromLatin1(type));
        if (!c)
            return;
        Value cell;
        // Phase 1 clears the cell to null, as nothing is signed there. Later phases give empty
        // text while the whole map is empty, and otherwise the row's own entry.
        if (!phase1)
            cell = map.isEmpty() ? Value(QString()) : map.value(key);
        out.insert(cellKey(c->id), std::move(cell));
    };
    fill("date_time_field", times);
    fill("signataire", signers);
    return Value(std::move(out));
}

ValueList valueGamme(qint64 phase, const Value &rows, const ValueMap &times,
                     const ValueMap &signers, const QList<GammeModeleMetrique> &columns,
                     bool isArticle, bool isPhase3Element)
{
    // Article rows are returned as stored, before the phase check, so neither the phase nor the
    // signing maps affect them.
    if (isArticle)
        return rows.toList();
    if (!rows.isList() || phase > 3 || phase < 1)
        return {};
    ValueList source = rows.toList();
    // Phase 3 lists the rows from last to first, except inside a phase 3 element. shownRowNumber
    // relies on this order.
    if (phase == 3 && !isPhase3Element)
        std::reverse(source.begin(), source.end());
    ValueList out;
    for (const Value &row : source)
        out.append(pointedMap(phase == 1, columns, times, signers, row));
    return out;
}

qint64 shownRowNumber(qint64 phase, bool searchEmpty, qsizetype count, qsizetype position)
{
    // Rows reversed for phase 3 keep their stored numbers: of 5 rows, position 0 shows 5 and
    // position 4 shows 1. While a search is active the matches are simply counted from 1.
    if (phase == 3 && searchEmpty)
        return count - position;
    return position + 1;
}

// Renumbers the rows in place from 1 after their order has changed, overwriting the order column.
// The column id arrives already as text, so it does not go through cellKey, and each row must be
// an object.
void reIdxGamme(const std::optional<QString> &orderColumnId, ValueList &rows)
{
    if (!orderColumnId)
        return;
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].map().insert(MapKey(*orderColumnId), qint64(i + 1));
}

// ---- columns and menu ----

qint64 computeAddMoreSize(const ColumnWidthInputs &in)
{
    // Also guards the division by the column count at the end.
    if (in.columnCount <= 0)
        return 0;
    double total = double(in.columnCount + 1) * 10;
    const bool hasMetrics = !in.links.isEmpty() || !in.columns.isEmpty();
    if (hasMetrics && in.isEdition) {
        if (!in.columns.isEmpty())
            total += in.phone ? 100 : 130;
        else
            total += 50 + (in.phone ? 50 : 100);
    }
    total = std::ceil(total);
    // The first list that is not empty supplies the sizes: explicit sizes, then columns, then
    // links. A column without a size counts as 10, which is 100 wide.
    if (!in.columnSizes.isEmpty()) {
        for (qint64 s : in.columnSizes)
            total += cappedSize(s);
    } else if (!in.columns.isEmpty()) {
        for (const GammeMetric &c : in.columns)
            total += cappedSize(c.propertyValues ? c.propertyValues->taille.value_or(10) : 10);
    } else {
        for (const GammeModeleMetrique &l : in.links) {
            const bool sized = l.metrique && l.metrique->propertyValues;
            total += cappedSize(sized ? l.metrique->propertyValues->taille.value_or(10) : 10);
        }
    }
    if (in.availableWidth <= total)
        return 0;
    // Spreads the spare width evenly over the columns. Three columns of size 10 outside edition
    // take 40 + 300 = 340; with 400 available, each gains 20. Rounding up means the columns fill
    // the width, possibly by a few units more: 401 available gives 21 each.
    return qint64(std::ceil((in.availableWidth - total) / double(in.columnCount)));
}

// extra is the share worked out by computeAddMoreSize: size 10 with an extra of 20 gives 120, and
// with neither set the width is 100.
qint64 columnWidth(std::optional<qint64> extra, std::optional<qint64> size)
{
    return size.value_or(10) * 10 + extra.value_or(0);
}

// The entries come out in the fixed order of these checks, whatever the order of the switches.
// hideStopPoint can only take the stop point away; it cannot add it when its switch is off.
QStringList rowMenuEntries(const ValueMap &switches, bool hideStopPoint)
{
    QStringList out;
    if (switches.value("edit").toBool())
        out.append(QStringLiteral("edit"));
    if (switches.value("point-arret").toBool() && !hideStopPoint)
        out.append(QStringLiteral("point-arret"));
    if (switches.value("duplicate").toBool())
        out.append(QStringLiteral("duplicate"));
    if (switches.value("delete").toBool())
        out.append(QStringLiteral("delete"));
    return out;
}

} // namespace tarvik::gamme
