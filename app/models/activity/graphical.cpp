/*
 * Reads graphical pages and their elements from JSON in which some values are themselves JSON
 * texts, and decodes the background picture. Graphical::fromJson decodes the page settings and the
 * background map, then takes the picture's bytes from that map. Each GraphicalElement merges two
 * levels: some members come from the outer map, the rest from its decoded "config" text. The field
 * tables at the end list what is stored.
 */
#include "models/activity/graphical.h"

namespace tarvik {

std::optional<QByteArray> dataFromBase64String(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    QString data = *text;
    // Base64 has no comma in its alphabet, so a comma marks the end of a prefix:
    // "data:image/png;base64,AAEC" leaves "AAEC", which decodes to the bytes 0, 1, 2. A text
    // without a comma is used whole.
    const qsizetype comma = data.indexOf(u',');
    if (comma >= 0)
        data = data.mid(comma + 1);
    // Without the abort option Qt skips invalid characters and returns bytes that are no valid
    // picture; with it the caller gets none.
    auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

namespace {

// Null gives none, and any other value that is not a number is an error. The factor is 1.0, so a
// position of 12 comes out as 12.0.
std::optional<double> scaled(const ValueMap &config, const char *key)
{
    const Value &v = asset::get(config, key);
    if (v.isNull())
        return std::nullopt;
    if (!v.isNumber())
        json::throwType(key, "num", v);
    return v.toDouble() * 1.0;
}

} // namespace

GraphicalElement GraphicalElement::fromJson(const ValueMap &json)
{
    GraphicalElement e;
    const Value &raw = asset::get(json, "config");
    // Null and an empty text both mean no configuration and leave config an empty map, which the
    // reads below accept.
    if (!raw.isNull() && !(raw.isText() && raw.toText().isEmpty())) {
        const Value decoded
                = asset::decodeJsonText(json::convert<QString>(raw, "config"), "config");
        e.config = json::convert<ValueMap>(decoded, "config");
    }
    // config must be decoded by now: id, text, position and size come from it, while type,
    // defaultText and objectPropriete come from the outer map. Without an "id" in config the
    // element gets -1.
    e.id = json::optional<qint64>(e.config, "id", -1);
    e.texte = json::optional<QString>(e.config, "texte");
    e.type = json::maybe<qint64>(json, "type");
    e.defaultText = json::maybe<QString>(json, "defaultText");
    e.objectPropriete = json::maybe<qint64>(json, "objectPropriete");
    e.x = scaled(e.config, "x");
    e.y = scaled(e.config, "y");
    e.largeurTexte = scaled(e.config, "largeurTexte");
    e.hauteurTexte = scaled(e.config, "hauteurTexte");
    return e;
}

// Both coordinates are replaced even when unset, so moving along one axis means passing the other
// one again. config keeps its old "x" and "y"; the members hold the new position.
GraphicalElement GraphicalElement::copyWith(std::optional<double> newX,
                                            std::optional<double> newY) const
{
    GraphicalElement e = *this;
    e.x = newX;
    e.y = newY;
    return e;
}

Graphical Graphical::fromJson(const ValueMap &json)
{
    Graphical g;
    g.items = json::optional<TypedList<GraphicalElement>>(json, "items");
    if (const auto pageConfig = json::maybe<QString>(json, "pageConfig")) {
        const Value decoded = asset::decodeJsonText(*pageConfig, "pageConfig");
        g.pageMode = json::optional<qint64>(json::convert<ValueMap>(decoded, "pageConfig"),
                                            "pageMode", 0);
    }
    if (const auto fond = json::maybe<QString>(json, "fondEcran")) {
        const Value decoded = asset::decodeJsonText(*fond, "fondEcran");
        // A text that decodes to JSON null counts as no background.
        if (!decoded.isNull())
            g.fondEcran = json::convert<ValueMap>(decoded, "fondEcran");
    }
    g.enabled = json::optional<bool>(json, "enabled", false);
    g.parent = json::maybe<qint64>(json, "parent");
    // Runs after fondEcran is set because the picture lies inside it. A picture that cannot be
    // decoded leaves image unset but keeps the background map.
    if (g.fondEcran)
        g.image = dataFromBase64String(json::maybe<QString>(*g.fondEcran, "base64str"));
    return g;
}

template<>
struct stored::Declared<Graphical>
{
    // image has no number here. fondEcran is stored with its Base64 text, from which the bytes can
    // be decoded again.
    static constexpr Fields fields{
            field(0, &Graphical::items),    field(1, &Graphical::fondEcran),
            field(2, &Graphical::parent),   field(3, &Graphical::enabled),
            field(4, &Graphical::pageMode),
    };
};
template class DeclaredAdapter<Graphical>;

template<>
struct stored::Declared<GraphicalElement>
{
    static constexpr Fields fields{
            field(0, &GraphicalElement::id),
            field(1, &GraphicalElement::texte),
            field(2, &GraphicalElement::type),
            field(3, &GraphicalElement::x),
            field(4, &GraphicalElement::y),
            field(5, &GraphicalElement::defaultText),
            field(6, &GraphicalElement::objectPropriete),
            orDefault(7, &GraphicalElement::config),
            field(8, &GraphicalElement::largeurTexte),
            field(9, &GraphicalElement::hauteurTexte),
    };
};
template class DeclaredAdapter<GraphicalElement>;

} // namespace tarvik
