/*
 * Reads the settings of a form element from JSON, makes trimmed copies, compares settings and
 * declares how they are stored. Small readers at the top absorb the different shapes a key may
 * have, and fromJson applies them key by key with its own defaults. Equality and the storage
 * declaration are both expanded from the field table in the header, so a new table row reaches
 * them without an edit here. Parsing does need its own line for a new member.
 */
#include "models/process/metric_config.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

namespace {

// A label or button text comes either plain or as {"name": text, "language": translations}.
struct LabelText
{
    std::optional<QString> text;
    std::optional<ValueMap> language; // set only in the object form
};

// Accepts both shapes of a label. The plain text "OK" gives that text and no translations, while
// {"name": "OK"} gives the same text with an empty translation map. That difference lets fromJson
// tell the two shapes apart when it chooses where translations come from.
LabelText readLabel(const ValueMap &json, const char *key)
{
    const Value &v = json.value(key);
    if (v.isMap()) {
        LabelText label;
        label.text = json::maybe<QString>(v.toMap(), "name");
        label.language = json::optional<ValueMap>(v.toMap(), "language", ValueMap());
        return label;
    }
    return LabelText{json::maybe<QString>(json, key), std::nullopt};
}

// The result holds a value whenever the read succeeds, so the member is set even for an absent
// key. Callers name T explicitly because {} cannot be deduced and a literal 1 would deduce int
// instead of qint64.
template<class T>
std::optional<T> withDefault(const ValueMap &json, const json::Keys &keys, T def)
{
    return json::optional<T>(json, keys, std::move(def));
}

// An object, or an empty map for any other value.
ValueMap objectOrEmpty(const ValueMap &json, const char *key)
{
    // Another kind of value, such as a list or a text, is replaced by the empty map without a type
    // error.
    const Value &v = json.value(key);
    return v.isMap() ? v.toMap() : ValueMap();
}

// A list of texts; absent or null gives an empty list. (The shared reader's QStringList
// conversion calls itself, so the items are converted here.)
QStringList textList(const ValueMap &json, const char *key)
{
    QStringList out;
    // The list's key is passed along with each item as the name for the conversion.
    for (const Value &item : json::optional<ValueList>(json, key, {}))
        out.append(json::convert<QString>(item, key));
    return out;
}

// Going through the text form lets the number 3 and the text "3" both give 3. An absent value, or
// text that is not a whole decimal number such as "large", gives 1. The range is not limited, so 0
// stays 0.
std::optional<qint64> optionSizeOf(const ValueMap &json)
{
    const Value &v = json.value("optionSize");
    if (v.isNull())
        return 1;
    bool ok = false;
    const qint64 n = v.textForm().toLongLong(&ok, 10);
    return ok ? n : 1;
}

} // namespace

// The defaults written here apply to JSON and are separate from those in the header table, which
// apply to an object built directly. Change both places when a default must agree in both cases.
MetricConfig MetricConfig::fromJson(const ValueMap &json)
{
    MetricConfig c;
    c.targetId = json::maybe<qint64>(json, "targetId");
    c.isModify = json::maybe<bool>(json, "isEditable");
    c.options = textList(json, "options");
    c.chooseGrid = withDefault<qint64>(json, "chooseGrid", 1);
    c.multiple = withDefault<bool>(json, "multipleSelection", false);
    c.gammeModeleId = json::maybe<qint64>(json, "gammeModeleId");
    // The JSON flag is the negative of the member: true there gives false here, and an absent flag
    // gives true.
    c.signatureComment = !json::optional<bool>(json, "signatureNoComment", false);

    const LabelText text = readLabel(json, "text");
    c.text = text.text;
    // Translations from the object form win, even when they are empty. The top-level "language"
    // map is consulted just for a plain or absent text.
    c.language = text.language ? *text.language
                               : json::optional<ValueMap>(json, "language", ValueMap());

    // A list counts as false and is caught before the bool reader is asked to convert it.
    c.modifiable = json.value("modifiable").isList()
            ? false
            : json::optional<bool>(json, "modifiable", false);
    c.originalMetricId = json::maybe<qint64>(json, "originalMetricId");
    c.optionSize = optionSizeOf(json);
    // Stays unset when the key is absent, replacing the false that the header table gives a new
    // object.
    c.required = json::maybe<bool>(json, "obligatoire");
    c.tableau = withDefault<QList<TableauConfig>>(json, "tableau", {});
    c.nominatif = withDefault<bool>(json, "nominatif", false);

    const LabelText nameBtn = readLabel(json, "name_btn");
    c.nameBtn = nameBtn.text;
    // Button labels have no top-level fallback: a plain text leaves an empty translation map. The
    // same holds for the two other buttons read this way.
    c.nameBtnLanguage = nameBtn.language.value_or(ValueMap());
    const LabelText arretBtn = readLabel(json, "arret_btn");
    c.arretBtn = arretBtn.text;
    c.arretBtnLanguage = arretBtn.language.value_or(ValueMap());

    c.etat = json::maybe<ValueMap>(json, "etat");
    c.restitution = withDefault<bool>(json, "restitution", false);
    c.isRestitutionGeneratePdf = withDefault<bool>(json, "isRestitutionGeneratePdf", false);
    c.restitutionGeneratePdfId = withDefault<qint64>(json, "restitutionGeneratePdfId", -1);
    c.isGeneratePdf = withDefault<bool>(json, "isGeneratePdf", false);
    c.generatePdfId = withDefault<qint64>(json, "generatePdfId", -1);
    c.etats = withDefault<ValueList>(json, "etats", {});
    c.dateEvent = withDefault<bool>(json, "dateEvent", false);
    c.debut = withDefault<bool>(json, "debut", false);
    c.fin = withDefault<bool>(json, "fin", false);
    c.entreprises = withDefault<bool>(json, "entreprises", false);
    c.services = withDefault<bool>(json, "services", false);
    c.pointerOrdre = withDefault<bool>(json, "pointerOrdre", false);
    c.documentEquipement = withDefault<bool>(json, "documentEquipement", false);
    c.personnelAssocier = withDefault<bool>(json, "personnelAssocier", false);
    c.personnelAssocierId = json::maybe<qint64>(json, "personnelAssocierId");
    c.checkAll = withDefault<bool>(json, "checkAll", false);
    // Absent means true here, while an object built without JSON starts with false.
    c.isAffichage = withDefault<bool>(json, "isAffichage", true);
    c.metriqueSelection = withDefault<QList<qint64>>(json, "metriqueSelection", {});
    c.ligneDepointable = withDefault<bool>(json, "ligneDepointable", false);
    c.affichageCondition = objectOrEmpty(json, "affichageCondition");
    // Absent gives -1, whereas an object built directly has no type, so a test for a set value
    // answers differently for the two.
    c.type = withDefault<qint64>(json, "type", -1);
    c.color = json::maybe<QString>(json, "color");
    c.icon = json::maybe<QString>(json, "icon");
    c.config = objectOrEmpty(json, "config");
    c.workflowId = json::maybe<qint64>(json, "workflowId");
    c.stepIds = json::maybe<ValueList>(json, "stepIds");
    // Absent gives unset for both buttons, not the empty map of the header table.
    c.button1 = json::maybe<ValueMap>(json, "button1");
    c.button2 = json::maybe<ValueMap>(json, "button2");
    c.copie = withDefault<bool>(json, "copie", false);
    c.workflowExteriorWorkflow = json::maybe<qint64>(json, "workflowExteriorWorkflow");
    c.optionsByLanguage = withDefault<ValueMap>(json, "optionsByLanguage", {});
    c.gammeRowEditable = withDefault<bool>(json, "gammeRowEditable", false);
    c.limitApplied = withDefault<bool>(json, "limitApplied", false);
    c.limitCondition = json::maybe<qint64>(json, "limitCondition");
    c.modele1 = json::maybe<bool>(json, "modele1");
    c.modele2 = json::maybe<bool>(json, "modele2");
    c.isResetGeneratePdf = withDefault<bool>(json, "isResetGeneratePdf", false);
    c.resetGeneratePdfId = withDefault<qint64>(json, "resetGeneratePdfId", -1);
    const LabelText returnBtn = readLabel(json, "return_btn");
    c.returnBtn = returnBtn.text;
    c.returnBtnLanguage = returnBtn.language.value_or(ValueMap());
    c.signatureCommitment = withDefault<bool>(json, "signatureCommitment", false);
    c.signatureCommitmentText = objectOrEmpty(json, "signatureCommitmentText");
    c.signatureCamera = json::maybe<bool>(json, "signatureCamera");
    c.displayDateAndTime = json::maybe<bool>(json, "displayDateAndTime");
    c.clickAction = json::maybe<QString>(json, "clickAction");
    c.workflowIds = json::maybe<ValueList>(json, "workflowIds");
    c.typographyGras = withDefault<bool>(json, "typographyGras", false);
    c.typographyRouge = withDefault<bool>(json, "typographyRouge", false);

    const Value &cible = json.value("parametresCible");
    // A lone text becomes a list of one, so "A" gives ["A"]. Anything else goes through the list
    // reader, which gives an empty list for an absent key.
    c.parametresCible
            = cible.isText() ? QStringList{cible.toText()} : textList(json, "parametresCible");

    c.automatique = json::optional<bool>(json, "automatique", false);
    // The default value is taken only when the flag is true; otherwise defaultValue stays as
    // built, even if the JSON has one. Flag and value are looked up independently, so
    // {"defaultCheckBox": true, "defaultValue": "A"} gives "A" although the spellings are from
    // different pairs.
    if (json::optional<bool>(json, {"defaultCheck", "defaultCheckBox"}, false)) {
        if (const Value *v = json::lookup(json, {"defaultValue", "defaultValueCheckBox"}))
            c.defaultValue = *v;
    }
    c.gammeRealise = json::optional<bool>(json, "gammeRealise", false);
    // This member and the next are held as a generic Value, so they are not narrowed to a bool;
    // false is just the default.
    c.gammeLibrary = json::optional<Value>(json, "gammeLibrary", false);
    c.gammeAssociee = json::optional<Value>(json, "gammeAssociee", false);
    c.unit = json::maybe<QString>(json, "unit");
    c.precision = json::maybe<QString>(json, "precision");
    c.filtre = withDefault<bool>(json, "filtre", false);
    c.filtreSelected = withDefault<QList<qint64>>(json, "filtreSelected", {});
    c.nominatifMetric = json::maybe<qint64>(json, "nominatifMetric");
    c.gammePhase = json::maybe<QString>(json, "gammePhase");
    // The size is kept as text, so the default is a text too.
    c.textSize = withDefault<QString>(json, "textSize", QStringLiteral("14.0"));
    c.predefiniSelected = json::maybe<QString>(json, "predefiniSelected");
    c.predefini = withDefault<bool>(json, "predefini", false);
    c.documents = withDefault<bool>(json, "documents", false);
    c.risqueInterference = json::optional<bool>(json, "risque_interference", false);
    c.risquePrestataire = json::optional<bool>(json, "risque_prestataire", false);
    c.identifieeIcp = json::optional<bool>(json, "identifiee_icp", false);
    c.identifieePrestataire = json::optional<bool>(json, "identifiee_prestataire", false);
    c.lieeUnModeOperatoire = json::optional<bool>(json, "liee_un_mode_operatoire", false);
    c.lieeEquipement = json::optional<bool>(json, "liee_equipement", false);
    c.isMobileValiderOffline = json::optional<bool>(json, "isMobileValiderOffline", false);
    return c;
}

// An unset change keeps the current value, so a copy cannot turn a set member back to unset. Lists
// and maps are replaced whole.
MetricConfig MetricConfig::copyWith(const Changes &changes) const
{
    MetricConfig c = *this;
    if (changes.isModify)
        c.isModify = changes.isModify;
    if (changes.language)
        c.language = changes.language;
    if (changes.modifiable)
        c.modifiable = changes.modifiable;
    if (changes.multiple)
        c.multiple = changes.multiple;
    if (changes.options)
        c.options = changes.options;
    if (changes.optionsByLanguage)
        c.optionsByLanguage = changes.optionsByLanguage;
    if (changes.originalMetricId)
        c.originalMetricId = changes.originalMetricId;
    if (changes.required)
        c.required = changes.required;
    if (changes.workflowExteriorWorkflow)
        c.workflowExteriorWorkflow = changes.workflowExteriorWorkflow;

    // The resets take their values from a default-built object and so follow the header table. A
    // source with debut and checkAll true gives a copy with both false. None of these nine members
    // exists in Changes, so no requested change is lost. The isResetGeneratePdf and
    // resetGeneratePdfId settings are carried over.
    const MetricConfig fresh;
    c.isRestitutionGeneratePdf = fresh.isRestitutionGeneratePdf;
    c.restitutionGeneratePdfId = fresh.restitutionGeneratePdfId;
    c.isGeneratePdf = fresh.isGeneratePdf;
    c.generatePdfId = fresh.generatePdfId;
    c.dateEvent = fresh.dateEvent;
    c.debut = fresh.debut;
    c.fin = fresh.fin;
    c.pointerOrdre = fresh.pointerOrdre;
    c.checkAll = fresh.checkAll;
    return c;
}

// Each table row becomes one test that returns at the first difference. A row whose last column is
// 0 becomes a condition that is always false, so it is skipped, but its type must still have an
// equality operator for the line to compile.
bool operator==(const MetricConfig &a, const MetricConfig &b)
{
#define TARVIK_METRIC_CONFIG_EQ(idx, T, name, def, cmp) \
    if (cmp && !(a.name == b.name)) \
        return false;
    TARVIK_METRIC_CONFIG_FIELDS(TARVIK_METRIC_CONFIG_EQ)
#undef TARVIK_METRIC_CONFIG_EQ
    return a.isMobileValiderOffline == b.isMobileValiderOffline;
}

// Stored values come back as written: no JSON default is applied to an absent index, which reads
// as a stored none would.
template<>
struct stored::Declared<MetricConfig>
{
// Each expansion ends in a comma. The last one is harmless because a braced list may end with a
// comma.
#define TARVIK_METRIC_CONFIG_DECLARE(idx, T, name, def, cmp) byKind(idx, &MetricConfig::name),
    static constexpr Fields fields{TARVIK_METRIC_CONFIG_FIELDS(TARVIK_METRIC_CONFIG_DECLARE)};
#undef TARVIK_METRIC_CONFIG_DECLARE
    // Rows 0 to 89 make 90. The check fails the build when a row is added or removed without
    // updating the constant, but it compares counts and does not notice a repeated index.
    static_assert(fields.size == MetricConfig::kStoredFields);
};

// Must stay below the specialization, which supplies the field list the adapter works with.
template class DeclaredAdapter<MetricConfig>;

} // namespace tarvik
