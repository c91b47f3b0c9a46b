#pragma once

// Graphical capture pages: the readings of an equipment laid over a background picture.

#include "database/declared_fields.h"
#include "models/equipment/asset_fields.h"

#include <QByteArray>

namespace tarvik {

struct GraphicalElement
{
    qint64 id = -1;
    QString texte;
    std::optional<qint64> type;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<QString> defaultText;
    std::optional<qint64> objectPropriete; // the reading the element shows
    ValueMap config;
    std::optional<double> largeurTexte;
    std::optional<double> hauteurTexte;

    static GraphicalElement fromJson(const ValueMap &json);
    GraphicalElement copyWith(std::optional<double> x, std::optional<double> y) const;
    friend bool operator==(const GraphicalElement &, const GraphicalElement &) = default;
};

struct Graphical
{
    TypedList<GraphicalElement> items;
    std::optional<ValueMap> fondEcran;
    std::optional<qint64> parent;
    bool enabled = false;
    qint64 pageMode = 0;
    std::optional<QByteArray> image; // decoded background, not stored

    static Graphical fromJson(const ValueMap &json);
    friend bool operator==(const Graphical &, const Graphical &) = default;
};

// The bytes of a Base64 text, after any data URL prefix; none when empty or not Base64.
std::optional<QByteArray> dataFromBase64String(const std::optional<QString> &text);

TARVIK_DECLARED_ADAPTER(Graphical, 35);
TARVIK_DECLARED_ADAPTER(GraphicalElement, 36);

} // namespace tarvik
