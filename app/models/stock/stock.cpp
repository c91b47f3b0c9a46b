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

template<>
struct stored::Declared<ArticleFamily>
{
    static constexpr Fields fields{
            field(0, &ArticleFamily::id),       field(1, &ArticleFamily::name),
            field(2, &ArticleFamily::parentId), field(3, &ArticleFamily::idx),
            field(4, &ArticleFamily::config),
    };
};
template class DeclaredAdapter<ArticleFamily>;

template<>
struct stored::Declared<Stock>
{
    static constexpr Fields fields{
            field(0, &Stock::id),
            field(1, &Stock::quantityStock),
            field(2, &Stock::minimumQuantity),
            field(3, &Stock::reservation),
            field(4, &Stock::libelle),
            field(5, &Stock::equipmentId),
    };
};
template class DeclaredAdapter<Stock>;

template<>
struct stored::Declared<Saisie>
{
    static constexpr Fields fields{
            field(0, &Saisie::id),        field(1, &Saisie::libelle), field(2, &Saisie::quantity),
            field(3, &Saisie::fullName),  field(4, &Saisie::du),      field(5, &Saisie::au),
            field(6, &Saisie::articleID),
    };
};
template class DeclaredAdapter<Saisie>;

template<>
struct stored::Declared<Associated>
{
    static constexpr Fields fields{
            field(0, &Associated::id),
            field(1, &Associated::libelle),
            field(2, &Associated::gammeType),
            field(3, &Associated::isValid),
            field(4, &Associated::equipmentConcern),
    };
};
template class DeclaredAdapter<Associated>;

} // namespace tarvik
