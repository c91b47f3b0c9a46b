#pragma once

// Box classes of maintenance routines. Their boxes are untyped, so every read checks that the
// stored value is of the expected type (BoxValueError otherwise).

#include "models/routine/gamme.h"
#include "storages/abstract_box.h"

namespace tarvik {

// The columns of each routine model, by routine model id.
class GammeMetricBox final : public AbstractBox<GammeMetricBox, QList<GammeModeleMetrique>>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "gammeMetric";
    static BoxKind boxKind() { return BoxKind::untyped(); }
    using AbstractBox::isEmpty;
    using AbstractBox::put;

    // A copy of the stored list; empty when nothing is stored.
    QList<GammeModeleMetrique> get(qint64 gammeModeleId) const;
    // Stores the columns of each routine model under its id, list order kept, in one write;
    // other models stay as they are. A column without a routine model id is left out.
    void pullAll(const QList<GammeModeleMetrique> &columns);
};

// By routine model id.
class GammeModeleBox final : public AbstractBox<GammeModeleBox, GammeModele>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "gammeModele";
    static BoxKind boxKind() { return BoxKind::untyped(); }
    using AbstractBox::addAll;
    using AbstractBox::get;
    using AbstractBox::isEmpty;
};

// By a text key the caller gives.
class GammeTypeBox final : public AbstractBox<GammeTypeBox, GammeType>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "gammeTypeData";
    static BoxKind boxKind() { return BoxKind::untyped(); }
    using AbstractBox::get;
    using AbstractBox::getAll;
    using AbstractBox::getValues;
    using AbstractBox::put;
    using AbstractBox::putAwaited;
    using AbstractBox::remove;
};

} // namespace tarvik
