#pragma once

// What a routine table shows of its rows: the text of each cell by column kind, the text a
// search compares, the row log text, the rows with their pointing columns filled, the extra
// width of the columns and the row menu. Pure: the application data a cell names (equipment,
// articles, users, contractors, states, settings) comes in a CellLookups the caller fills from
// the state holders that hold them.

#include "core/value.h"
#include "models/equipment/equipment.h"
#include "models/equipment/naming_settings.h"
#include "models/organisation/provider.h"
#include "models/organisation/service.h"
#include "models/organisation/supplier.h"
#include "models/people/user.h"
#include "models/process/metric.h"
#include "models/process/status.h"
#include "models/routine/gamme.h"
#include "models/stock/stock.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvik::gamme {

struct CellLookups
{
    QList<Equipment> equipment;
    QList<Equipment> articles;
    // The users of the client company.
    QList<User> users;
    QList<Provider> providers;
    QList<Status> statuses;
    // The equipment path settings: leading levels hidden, trailing levels shown ("Tout": all).
    Value valueHidden;
    Value valueDisplay;
    QString language = QStringLiteral("fr");
    // What the custom text columns read: the company's naming of the four texts, and the lists
    // their values name.
    std::optional<EquipmentCustomNameSetting> customNames;
    QList<ArticleFamily> articleFamilies;
    QList<Supplier> suppliers;
    QList<Service> services;
};

// What the table knows of the row beside its cell.
struct CellContext
{
    ValueList gammeImages = {};
    ValueList usersPointedGamme = {};
    // The row number the table shows.
    std::optional<qint64> index = {};
    std::optional<QString> gammePhase = {};
    // The row's equipment cell.
    Value equipmentId = {};
    std::optional<bool> isDeconsignation = {};
    // The table's form: times as "dd/MM HH:mm"; the log's form keeps them as stored.
    bool viewForm = false;
};

// ---- cell texts ----

// The names from the root to the item, joined by `separator`; the first `from` names dropped
// (the last one always stays), only the last `to` names kept. Empty for an unknown id.
QString treePath(const QList<Equipment> &items, const Value &id, const Value &from = {},
                 const Value &to = {}, const QString &separator = QStringLiteral("/"));
// The text of a cell of an ordinary routine.
QString cellText(const CellLookups &lookups, const QString &dataType, const Value &value,
                 const CellContext &context = {});
// The text of a cell of an article routine; none where the article or its general data is
// missing for a column read from it.
std::optional<QString> articleCellText(const CellLookups &lookups, const QString &dataType,
                                       const QList<GammeMetric> &columns, const Value &row,
                                       const Value &value);
// The label of a state cell; in phase 3 of a routine that is not an unlocking one, the state
// the equipment's padlocks leave.
QString stateLabel(const CellLookups &lookups, const Value &stateId,
                   const std::optional<QString> &gammePhase, const Value &equipmentId,
                   std::optional<bool> isDeconsignation);
// Unit cost times quantity, two decimals at most, trailing zeros dropped; empty when either is
// not a number.
QString totalCostArticle(const std::optional<QString> &unitCost, const Value &quantity);
Value serializerMultipleData(const Value &value);
Value serializerSingleData(const Value &value);
// "dd/MM/yy HH:mm" as "dd/MM HH:mm"; any other text unchanged.
QString shortPointingTime(const QString &time);

// The text of a row in the process log: the cells joined by "/ ", pointing times as `now`,
// pictures left out.
QString logGammeType(const CellLookups &lookups, const QList<GammeModeleMetrique> &columns,
                     const Value &row, const ValueList &usersPointedGamme, const QString &now);

// ---- custom texts ("text1" to "text4") ----

// The type of a custom text column: "text1" to "text4" the setting's type of that text (none
// without a setting); any other data type a plain "text".
std::optional<TypeTextConfig>
dataTypeCustomText(const QString &dataType,
                   const std::optional<EquipmentCustomNameSetting> &setting);
// The element with the data type and options of its custom text's type; unchanged without a
// setting, or when the setting names no type for the text.
Metric mappingMetricCustomText(const Metric &element,
                               const std::optional<EquipmentCustomNameSetting> &setting);
// The custom text of the general data the data type names ("customText1" for any other).
std::optional<EquipmentCustomText> getGeneralCustomTextValue(const QString &dataType,
                                                             const std::optional<General> &general);
// The general data with the texts its "linkConfig" does not keep taken from its linked article;
// none when that article is not loaded.
std::optional<General> getGeneralCustomTextWithLink(const CellLookups &lookups,
                                                    const std::optional<General> &general);
// The shown text of a custom text; empty when its type no longer matches the configured one.
QString mapCustomTextValue(const CellLookups &lookups, const QString &dataType,
                           const std::optional<EquipmentCustomText> &text,
                           const std::optional<EquipmentCustomNameSetting> &setting);
// The shown text of one custom text of an equipment or article; none without general data, or
// for an article whose family is not loaded.
std::optional<QString> mapCustomTextWithEquipment(const CellLookups &lookups, const Equipment &item,
                                                  bool isArticle, const QString &dataType);
// What a custom text column shows for the row: the text of the row's equipment (article
// routines: its article); none without that column, cell or item.
std::optional<QString> mapGammeCustomText(const CellLookups &lookups, const QString &dataType,
                                          bool isArticle, const QList<GammeMetric> &columns,
                                          const Value &row);
bool isCustomTextType(const QString &dataType);

// ---- search ----

// The text a search compares for the row's cell in the column.
QString parseValue(const CellLookups &lookups, const ValueList &allRows, const Value &row,
                   const GammeMetric &column, const ValueList &signers = {});
// Row id text -> the searchable texts of its cells.
QMap<QString, QStringList> mapSearchValue(const CellLookups &lookups, const ValueList &rows,
                                          const QList<GammeMetric> &columns, bool isArticle);
// The rows one of whose cells holds every term of the text.
ValueList filterRawData(const CellLookups &lookups, bool isArticle,
                        const QList<GammeMetric> &columns, const ValueList &rows,
                        const QString &text);

// The table's search: column id -> the text searched in that column.
struct ColumnSearch
{
    QString dataType;
    QString value;

    friend bool operator==(const ColumnSearch &, const ColumnSearch &) = default;
};
using SearchState = QMap<qint64, ColumnSearch>;

// A column header's change: an empty text removes the column's filter; a picture column is
// never searched.
SearchState withColumnSearch(SearchState state, const GammeMetric &column, const QString &text);
// The rows matching every searched column, in order.
ValueList filterRows(const CellLookups &lookups, const SearchState &search, bool isArticle,
                     const QList<GammeModeleMetrique> &columns, const ValueList &rows,
                     const ValueList &signers);

// ---- rows shown ----

// The stored rows a table shows: a "phase_3" element its own, the active routine view its row
// list, any other the first element's.
ValueList storedRows(const QString &modelKey, bool isPhase3Element, bool activeRoutine,
                     const Value &rowSource, const ValueMap &elementValue);
// A copy of the row with its time and signatory columns filled from the pointing maps; both
// null in phase 1.
Value pointedMap(bool phase1, const QList<GammeModeleMetrique> &columns, const ValueMap &times,
                 const ValueMap &signers, const Value &row);
// The rows to show, copies with their pointing columns filled: phase 3 bottom-up unless the
// element is a "phase_3" one; none for a phase above 3. The stored rows stay as they were.
ValueList valueGamme(qint64 phase, const Value &rows, const ValueMap &times,
                     const ValueMap &signers, const QList<GammeModeleMetrique> &columns,
                     bool isArticle, bool isPhase3Element);
// The number a line shows for the row at `position` among `count` rows.
qint64 shownRowNumber(qint64 phase, bool searchEmpty, qsizetype count, qsizetype position);
// Every row's order cell rewritten as its position from 1.
void reIdxGamme(const std::optional<QString> &orderColumnId, ValueList &rows);

// ---- columns and menu ----

struct ColumnWidthInputs
{
    qsizetype columnCount = 0;
    double availableWidth = 0;
    bool phone = false;
    bool isEdition = false;
    // Either the sizes, or the column links, or the columns.
    QList<qint64> columnSizes;
    QList<GammeModeleMetrique> links;
    QList<GammeMetric> columns;
};
// The extra width every column gets; 0 when the columns fill the width (or there are none).
qint64 computeAddMoreSize(const ColumnWidthInputs &inputs);
// The fixed width of a column: its size times 10 plus the extra width.
qint64 columnWidth(std::optional<qint64> extra, std::optional<qint64> size);
// The row menu's entries, in their order: "edit", "point-arret", "duplicate", "delete".
QStringList rowMenuEntries(const ValueMap &switches, bool hideStopPoint);

} // namespace tarvik::gamme
