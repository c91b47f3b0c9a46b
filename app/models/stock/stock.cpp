#include "models/stock/stock.h"

namespace tarvik {

ArticleFamily ArticleFamily::fromJson(const ValueMap &json)
{
    ArticleFamily f;
    f.id = json::required<qint64>(json, "id");
    f.name = json::maybe<QString>(json, "name");
    if (const auto parent = json::maybe<ValueMap>(json, "parent"))
        f.parentId = json::maybe<qint64>(*parent, "id");
    f.idx = json::optional<qint64>(json, "idx", 0);
    f.config = json::maybe<ArticleFamilyConfig>(json, "config");
    return f;
}

ArticleFamily ArticleFamily::copyWith(std::optional<bool> expanded,
                                      std::optional<qint64> level) const
{
    ArticleFamily f = *this;
    if (expanded)
        f.expanded = *expanded;
    if (level)
        f.level = level;
    return f;
}

Stock Stock::fromJson(const ValueMap &json)
{
    Stock s;
    s.id = json::required<qint64>(json, "id");
    s.quantityStock = json::optional<qint64>(json, "quantityStock", 0);
    s.minimumQuantity = json::maybe<qint64>(json, "minimumQuantity");
    s.reservation = json::maybe<qint64>(json, "reservation");
    s.libelle = json::maybe<QString>(json, "libelle");
    s.equipmentId = json::maybe<qint64>(json, "equipmentId");
    return s;
}

Saisie Saisie::fromJson(const ValueMap &json)
{
    Saisie s;
    s.id = json::required<qint64>(json, "id");
    if (const auto de = json::maybe<ValueMap>(json, "de"))
        s.libelle = json::maybe<QString>(*de, "libelle");
    s.quantity = json::required<qint64>(json, "quantity");
    s.fullName = json::required<QString>(json::required<ValueMap>(json, "utilisateur"), "fullName");
    s.du = json::maybe<QString>(json, "du");
    s.au = json::maybe<QString>(json, "au");
    s.articleID = json::maybe<qint64>(json, "articleID");
    return s;
}

Associated Associated::fromJson(const ValueMap &json)
{
    Associated a;
    a.id = json::required<qint64>(json, "id");
    a.libelle = json::required<QString>(json, "libelle");
    a.gammeType = json::required<QString>(json, "gammeType");
    a.isValid = json::optional<bool>(json, "isValid", false);
    QList<qint64> ids;
    const Value &concern = asset::get(json, "equipmentConcern");
    if (concern.isList()) {
        for (const Value &e : concern.toList()) {
            const Value &picker = e.isMap() ? e.toMap().value("equipment_picker") : Value();
            if (picker.isInt())
                ids.append(picker.toInt());
        }
    }
    a.equipmentConcern = TypedList<qint64>(ids);
    return a;
}

using stored::put;

void ArticleFamilyAdapter::writeFields(BinaryWriter &out, const ArticleFamily &e,
                                       const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 5);
    w.field(0, put(e.id));
    w.field(1, put(e.name));
    w.field(2, put(e.parentId));
    w.field(3, put(e.idx));
    w.field(4, put(e.config));
}

ArticleFamily ArticleFamilyAdapter::readFields(const RecordReader &f) const
{
    ArticleFamily a;
    a.id = stored::required<qint64>(f, 0);
    a.name = stored::optional<QString>(f, 1);
    a.parentId = stored::optional<qint64>(f, 2);
    a.idx = stored::required<qint64>(f, 3);
    a.config = stored::optional<ArticleFamilyConfig>(f, 4);
    return a;
}

void StockAdapter::writeFields(BinaryWriter &out, const Stock &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 6);
    w.field(0, put(e.id));
    w.field(1, put(e.quantityStock));
    w.field(2, put(e.minimumQuantity));
    w.field(3, put(e.reservation));
    w.field(4, put(e.libelle));
    w.field(5, put(e.equipmentId));
}

Stock StockAdapter::readFields(const RecordReader &f) const
{
    Stock s;
    s.id = stored::required<qint64>(f, 0);
    s.quantityStock = stored::required<qint64>(f, 1);
    s.minimumQuantity = stored::optional<qint64>(f, 2);
    s.reservation = stored::optional<qint64>(f, 3);
    s.libelle = stored::optional<QString>(f, 4);
    s.equipmentId = stored::optional<qint64>(f, 5);
    return s;
}

void SaisieAdapter::writeFields(BinaryWriter &out, const Saisie &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 7);
    w.field(0, put(e.id));
    w.field(1, put(e.libelle));
    w.field(2, put(e.quantity));
    w.field(3, put(e.fullName));
    w.field(4, put(e.du));
    w.field(5, put(e.au));
    w.field(6, put(e.articleID));
}

Saisie SaisieAdapter::readFields(const RecordReader &f) const
{
    Saisie s;
    s.id = stored::required<qint64>(f, 0);
    s.libelle = stored::optional<QString>(f, 1);
    s.quantity = stored::required<qint64>(f, 2);
    s.fullName = stored::required<QString>(f, 3);
    s.du = stored::optional<QString>(f, 4);
    s.au = stored::optional<QString>(f, 5);
    s.articleID = stored::optional<qint64>(f, 6);
    return s;
}

void AssociatedAdapter::writeFields(BinaryWriter &out, const Associated &e,
                                    const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 5);
    w.field(0, put(e.id));
    w.field(1, put(e.libelle));
    w.field(2, put(e.gammeType));
    w.field(3, put(e.isValid));
    w.field(4, put(e.equipmentConcern));
}

Associated AssociatedAdapter::readFields(const RecordReader &f) const
{
    Associated a;
    a.id = stored::required<qint64>(f, 0);
    a.libelle = stored::required<QString>(f, 1);
    a.gammeType = stored::required<QString>(f, 2);
    a.isValid = stored::required<bool>(f, 3);
    a.equipmentConcern = stored::required<TypedList<qint64>>(f, 4);
    return a;
}

} // namespace tarvik
