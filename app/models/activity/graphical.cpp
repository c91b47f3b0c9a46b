#include "models/activity/graphical.h"

namespace tarvik {

std::optional<QByteArray> dataFromBase64String(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    QString data = *text;
    const qsizetype comma = data.indexOf(u',');
    if (comma >= 0)
        data = data.mid(comma + 1);
    auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

namespace {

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
    if (!raw.isNull() && !(raw.isText() && raw.toText().isEmpty())) {
        const Value decoded
                = asset::decodeJsonText(json::convert<QString>(raw, "config"), "config");
        e.config = json::convert<ValueMap>(decoded, "config");
    }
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
        if (!decoded.isNull())
            g.fondEcran = json::convert<ValueMap>(decoded, "fondEcran");
    }
    g.enabled = json::optional<bool>(json, "enabled", false);
    g.parent = json::maybe<qint64>(json, "parent");
    if (g.fondEcran)
        g.image = dataFromBase64String(json::maybe<QString>(*g.fondEcran, "base64str"));
    return g;
}

using stored::put;

void GraphicalAdapter::writeFields(BinaryWriter &out, const Graphical &e,
                                   const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 5);
    w.field(0, put(e.items));
    w.field(1, put(e.fondEcran));
    w.field(2, put(e.parent));
    w.field(3, put(e.enabled));
    w.field(4, put(e.pageMode));
}

Graphical GraphicalAdapter::readFields(const RecordReader &f) const
{
    Graphical g;
    g.items = stored::required<TypedList<GraphicalElement>>(f, 0);
    g.fondEcran = stored::optional<ValueMap>(f, 1);
    g.parent = stored::optional<qint64>(f, 2);
    g.enabled = stored::required<bool>(f, 3);
    g.pageMode = stored::required<qint64>(f, 4);
    return g;
}

void GraphicalElementAdapter::writeFields(BinaryWriter &out, const GraphicalElement &e,
                                          const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 10);
    w.field(0, put(e.id));
    w.field(1, put(e.texte));
    w.field(2, put(e.type));
    w.field(3, put(e.x));
    w.field(4, put(e.y));
    w.field(5, put(e.defaultText));
    w.field(6, put(e.objectPropriete));
    w.field(7, put(e.config));
    w.field(8, put(e.largeurTexte));
    w.field(9, put(e.hauteurTexte));
}

GraphicalElement GraphicalElementAdapter::readFields(const RecordReader &f) const
{
    GraphicalElement e;
    e.id = stored::required<qint64>(f, 0);
    e.texte = stored::required<QString>(f, 1);
    e.type = stored::optional<qint64>(f, 2);
    e.x = stored::optional<double>(f, 3);
    e.y = stored::optional<double>(f, 4);
    e.defaultText = stored::optional<QString>(f, 5);
    e.objectPropriete = stored::optional<qint64>(f, 6);
    e.config = stored::optional<ValueMap>(f, 7).value_or(ValueMap());
    e.largeurTexte = stored::optional<double>(f, 8);
    e.hauteurTexte = stored::optional<double>(f, 9);
    return e;
}

} // namespace tarvik
