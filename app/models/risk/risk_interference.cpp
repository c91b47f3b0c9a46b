/*
 * Brings risks from different origins into one RiskInterference shape and writes that shape back
 * to JSON. fromJson reads a record that already has this shape, while the four other readers start
 * from fromSource and map the keys of their origin onto it. Each of those four fills riskSource,
 * whose "type" text records the origin, and risqueModele, a short description of the risk.
 * copyWith then produces edited copies and toJson writes out every member.
 */
#include "models/risk/risk_interference.h"

namespace tarvik {

using asset::get;
using stored::put;

namespace {

// The fields every source reader shares.
RiskInterference fromSource()
{
    // These members would otherwise start as null values, except riskFichiers, which is a list by
    // default. Presetting them makes toJson write empty lists and maps for a risk taken from a
    // source. The ids, dates and icon stay unset.
    RiskInterference r;
    r.locations = ValueList();
    r.entrepriseInCharges = ValueList();
    r.riskFichiers = ValueList();
    r.entrepriseInCharge = ValueMap();
    r.entrepriseMO = ValueMap();
    r.utilisateur = ValueMap();
    return r;
}

} // namespace

RiskInterference RiskInterference::fromJson(const ValueMap &json)
{
    RiskInterference r;
    r.id = json::maybe<qint64>(json, "id");
    r.controlId = json::maybe<qint64>(json, "controlId");
    r.activitesConcernees = json::maybe<QString>(json, "activitesConcernees");
    r.dateDebut = get(json, "dateDebut");
    r.dateFin = get(json, "dateFin");
    r.idx = json::maybe<qint64>(json, "idx");
    r.locations = get(json, "locations");
    r.processId = json::maybe<qint64>(json, "processId");
    r.remarque = json::maybe<QString>(json, "remarque");
    r.riskSource = json::maybe<ValueMap>(json, "riskSource");
    r.risqueModele = json::maybe<ValueMap>(json, "risqueModele");
    r.riskType = json::maybe<QString>(json, "riskType");
    // The tab id is read as text and kept only if the whole trimmed text is a 64-bit integer: " 12
    // " gives 12, while "A3", an empty text or an overflowing number leaves tabId unset without an
    // error.
    if (const auto tab = json::maybe<QString>(json, "tabId")) {
        bool ok = false;
        const qint64 n = tab->trimmed().toLongLong(&ok);
        if (ok)
            r.tabId = n;
    }
    r.icon = asset::riskIcon(json);
    r.preventionPictograms = asset::objectList<PreventionPictogram>(json, "preventionPictograms");
    r.entrepriseInCharge = get(json, "entrepriseInCharge");
    r.entrepriseInCharges = get(json, "entrepriseInCharges");
    r.entrepriseMO = get(json, "entrepriseMO");
    r.modeOperatoireDetail = get(json, "modeOperatoireDetail");
    r.utilisateur = get(json, "utilisateur");
    // A user object gets an empty text for each id key it lacks, so both keys exist afterwards. A
    // key already present keeps its value, even a null one, and a user that is not a map is left
    // as received.
    if (r.utilisateur.isMap()) {
        ValueMap &user = r.utilisateur.map();
        if (!user.contains("id"))
            user.insert("id", QString());
        if (!user.contains("user_id"))
            user.insert("user_id", QString());
    }
    return r;
}

// Takes one line of an operating mode: its risk text becomes the activities concerned, and its
// prevention text serves both as the remark and as the action of the model.
RiskInterference RiskInterference::fromModeOperatoireRiskJson(const ValueMap &json)
{
    RiskInterference r = fromSource();
    r.activitesConcernees = json::maybe<QString>(json, "risque");
    r.remarque = json::maybe<QString>(json, "prevention");
    // The whole line is kept as the source, not a selection of keys as in the other readers.
    // Inserting "type" last replaces a type that the line may already carry.
    ValueMap source = json;
    source.insert("type", QStringLiteral("liee_un_mode_operatoire"));
    r.riskSource = source;
    r.risqueModele = ValueMap{{"id", get(json, "id")},
                              {"name", get(json, "libelle")},
                              {"action", get(json, "prevention")}};
    return r;
}

// Id and label come from the nested risqueModele, while the texts and the tab id are read from the
// outer object. The label is stored as "libelle" in the source but as "name" in the model.
RiskInterference RiskInterference::fromPrestataireRiskJson(const ValueMap &json)
{
    RiskInterference r = fromSource();
    r.activitesConcernees = json::maybe<QString>(json, "activitesConcernees");
    r.remarque = json::maybe<QString>(json, "remarque");
    const Value &model = get(json, "risqueModele");
    const Value modelId = model["id"];
    const Value modelLabel = model["libelle"];
    r.riskSource = ValueMap{{"id", modelId},
                            {"action", QString()},
                            {"libelle", modelLabel},
                            {"reference", get(json, "tabId")},
                            {"type", QStringLiteral("identifiee_prestataire")}};
    r.risqueModele = ValueMap{{"id", modelId}, {"action", QString()}, {"name", modelLabel}};
    return r;
}

RiskInterference RiskInterference::fromRiskModeleJson(const ValueMap &json, const QString &language)
{
    RiskInterference r = fromSource();
    const Value activities = get(json, "config")["configActivites"];
    Value languageKey;
    // The requested language is used if it has an entry; otherwise firstLanguage names the key to
    // read. With {"firstLanguage": "fr", "fr": "Soudure"}, asking for "en" gives "Soudure". An
    // entry that is present but null gives an empty text, with no second try through
    // firstLanguage.
    if (activities.contains(MapKey(language)))
        languageKey = language;
    else
        languageKey = activities["firstLanguage"];
    QString text;
    if (!languageKey.isNull()) {
        const Value &v = activities.isMap()
                ? activities.toMap().value(MapKey(languageKey.textForm()))
                : Value();
        if (!v.isNull())
            text = json::convert<QString>(v, "configActivites");
    }
    // Set in every case, so a model without a usable translation yields an empty text and not an
    // unset member.
    r.activitesConcernees = text;
    r.remarque = json::maybe<QString>(json, "action");
    const Value &iconId = get(json, "iconId");
    // Unlike asset::riskIcon, a missing iconId gives null here: neither the "icon" text nor the
    // placeholder is used. The path goes into the model map only, and r.icon stays unset.
    const Value modelIcon = iconId.isNull()
            ? Value()
            : Value(QStringLiteral("/tmp/icon/icon_") + iconId.textForm() + QStringLiteral(".png"));
    r.riskSource = ValueMap{{"id", get(json, "id")},
                            {"action", get(json, "action")},
                            {"libelle", get(json, "name")},
                            {"type", QStringLiteral("identifiee_icp")}};
    r.risqueModele = ValueMap{{"id", get(json, "id")},
                              {"name", get(json, "name")},
                              {"action", get(json, "action")},
                              {"icon", modelIcon}};
    return r;
}

// The action doubles as the remark, and the equipment id is kept as the source's reference. The
// activities concerned stay unset.
RiskInterference RiskInterference::fromEquipmentRiskJson(const ValueMap &json)
{
    RiskInterference r = fromSource();
    r.remarque = json::maybe<QString>(json, "action");
    r.riskSource = ValueMap{{"id", get(json, "id")},
                            {"action", get(json, "action")},
                            {"libelle", get(json, "name")},
                            {"reference", get(json, "equipement_id")},
                            {"type", QStringLiteral("liee_equipement")}};
    r.risqueModele = ValueMap{
            {"id", get(json, "id")}, {"action", get(json, "action")}, {"name", get(json, "name")}};
    return r;
}

ValueMap RiskInterference::toJson() const
{
    ValueList pictograms;
    for (const PreventionPictogram &p : preventionPictograms)
        pictograms.append(p.toJson());
    return ValueMap{{"id", put(id)},
                    {"controlId", put(controlId)},
                    {"activitesConcernees", put(activitesConcernees)},
                    {"dateDebut", dateDebut},
                    {"dateFin", dateFin},
                    {"idx", put(idx)},
                    {"locations", locations},
                    {"processId", put(processId)},
                    {"remarque", put(remarque)},
                    {"riskType", put(riskType)},
                    {"tabId", put(tabId)},
                    {"icon", put(icon)},
                    {"riskSource", put(riskSource)},
                    {"risqueModele", put(risqueModele)},
                    {"config", config},
                    {"preventionPictograms", pictograms},
                    {"entrepriseInCharge", entrepriseInCharge},
                    {"entrepriseInCharges", entrepriseInCharges},
                    {"entrepriseMO", entrepriseMO},
                    {"modeOperatoireDetail", modeOperatoireDetail},
                    {"riskFichiers", riskFichiers},
                    {"utilisateur", utilisateur}};
}

RiskInterference RiskInterference::copyWith(const Changes &c) const
{
    // Qt containers copy on write, so a plain copy already shares nothing the copy could change.
    RiskInterference r = *this;
    // This must run before the replacements below: done after them, it would overwrite a pictogram
    // list given in the changes with the old one.
    QList<PreventionPictogram> pictograms;
    for (const PreventionPictogram &p : preventionPictograms)
        pictograms.append(p.copyWith());
    r.preventionPictograms = pictograms;
// The test looks at the outer optional and the assignment takes what it holds, so a given but
// empty inner optional clears the member. A new member of the struct needs a line in this list,
// besides its entries in Changes and toJson, or copyWith will ignore its change.
#define TARVIK_TAKE(field) \
    if (c.field) \
        r.field = *c.field;
    TARVIK_TAKE(id)
    TARVIK_TAKE(controlId)
    TARVIK_TAKE(activitesConcernees)
    TARVIK_TAKE(dateDebut)
    TARVIK_TAKE(dateFin)
    TARVIK_TAKE(idx)
    TARVIK_TAKE(locations)
    TARVIK_TAKE(processId)
    TARVIK_TAKE(remarque)
    TARVIK_TAKE(riskSource)
    TARVIK_TAKE(risqueModele)
    TARVIK_TAKE(riskType)
    TARVIK_TAKE(tabId)
    TARVIK_TAKE(icon)
    TARVIK_TAKE(preventionPictograms)
    TARVIK_TAKE(config)
    TARVIK_TAKE(entrepriseInCharge)
    TARVIK_TAKE(entrepriseInCharges)
    TARVIK_TAKE(entrepriseMO)
    TARVIK_TAKE(modeOperatoireDetail)
    TARVIK_TAKE(riskFichiers)
    TARVIK_TAKE(utilisateur)
#undef TARVIK_TAKE
    return r;
}

} // namespace tarvik
