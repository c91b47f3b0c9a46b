#pragma once

// Box classes of the equipment registry and what hangs off it: documents, logs, locations and
// their converted images, risks, operating modes and stock.

#include "models/document/document.h"
#include "models/document/log.h"
#include "models/equipment/equipment.h"
#include "models/location/location.h"
#include "models/risk/mode_operatoire.h"
#include "models/risk/risk.h"
#include "models/stock/stock.h"
#include "storages/abstract_box.h"

namespace tarvik {

// The equipment, each record carrying the edits kept on the device for it (its "actions").
// That queue is written by its owner only (putWithQueueAwaited); every other write keeps the
// queue stored now, so that a copy read before an edit was queued never takes the edit back.
class EquipmentBox final : public AbstractBox<EquipmentBox, Equipment>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "equipment";
    using AbstractBox::get;
    using AbstractBox::getAll;
    using AbstractBox::remove;
    using AbstractBox::removeAll;
    void add(Equipment equipment)
    {
        const MapKey key(equipment.id);
        AbstractBox::add(keepingQueue(key, std::move(equipment)));
    }
    void addAll(const QList<Equipment> &records) { AbstractBox::addAll(keepingQueues(records)); }
    // Its callers go on whatever happens: a failure is reported, not raised.
    void put(MapKey key, Equipment equipment);
    // The caller learns that a write failed.
    QCoro::Task<void> putAwaited(MapKey key, Equipment equipment);
    QCoro::Task<void> putAllAwaited(QList<Equipment> records);

    // For the owner of the queue: the record with the queue it carries.
    QCoro::Task<void> putWithQueueAwaited(MapKey key, Equipment equipment);
    // Calls `fn(key, equipment)` for each record whose queue holds edits, the others untouched.
    template<class F>
    void forEachQueued(F &&fn) const
    {
        box().forEach([&fn](const MapKey &key, const Value &value) {
            const Equipment *e = value.record<Equipment>();
            if (e && hasQueue(*e))
                fn(key, *e);
        });
    }
    // Empties the box but for the records whose queue holds edits: work not sent yet.
    QCoro::Task<void> clearKeepingQueued();

    static bool hasQueue(const Equipment &equipment)
    {
        return equipment.actions && !equipment.actions->isEmpty();
    }

private:
    Equipment keepingQueue(const MapKey &key, Equipment equipment) const;
    QList<Equipment> keepingQueues(QList<Equipment> records) const;
};

class DocumentBox final : public AbstractBox<DocumentBox, Document>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "document";
    using AbstractBox::addAll;
    using AbstractBox::getAll;
    using AbstractBox::removeAll;
};

class CategoryBox final : public AbstractBox<CategoryBox, Category>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "category";
    using AbstractBox::addAll;
    using AbstractBox::getAll;
};

// By id, and `put` under a text key the caller gives.
class LogBox final : public AbstractBox<LogBox, Log>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "log";
    using AbstractBox::add;
    using AbstractBox::addAll;
    using AbstractBox::get;
    using AbstractBox::getAll;
    using AbstractBox::put;
    using AbstractBox::remove;
    using AbstractBox::removeAll;
};

class LocationBox final : public AbstractBox<LocationBox, Location>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "location";
    using AbstractBox::addAll;
    using AbstractBox::getAll;
    using AbstractBox::removeAll;
};

// The pins of each plan opened, by location id, for showing them offline.
class LocationPinBox final : public AbstractBox<LocationPinBox, LocationPin>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "locationPin";
    using AbstractBox::get;
    using AbstractBox::put;
    using AbstractBox::removeAll;
};

// The converted plan images, by image path. Its writes give the store's result to wait for.
class ImageBox final : public AbstractBox<ImageBox, LocationPathInfo>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "imageConvertCache";
    static BoxKind boxKind() { return BoxKind::records<LocationPathInfo>(true); }
    using AbstractBox::get;
    // An empty info stores a null.
    QCoro::Task<void> put(const QString &path, std::optional<LocationPathInfo> info)
    {
        return box().put(path, info ? Value::fromRecord(std::move(*info)) : Value());
    }
    QCoro::Task<void> remove(const QString &path) { return box().deleteKey(path); }
    QCoro::Task<int> removeAll() { return box().clear(); }
};

class RiskBox final : public AbstractBox<RiskBox, Risk>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "risk";
    using AbstractBox::addAll;
    using AbstractBox::get;
    using AbstractBox::getAll;
    using AbstractBox::removeAll;
};

class RiskProcessBox final : public AbstractBox<RiskProcessBox, RiskProcess>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "riskProcess";
    using AbstractBox::addAll;
    using AbstractBox::getAll;
};

class ModeOperatoireBox final : public AbstractBox<ModeOperatoireBox, ModeOperatoire>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "modeOperatoire";
    using AbstractBox::addAll;
    using AbstractBox::getAll;
};

class ArticleFamilyBox final : public AbstractBox<ArticleFamilyBox, ArticleFamily>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "articleFamily";
    using AbstractBox::addAll;
    using AbstractBox::get;
    using AbstractBox::getAll;
};

class AssociatedBox final : public AbstractBox<AssociatedBox, Associated>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "associated";
    using AbstractBox::addAll;
    using AbstractBox::getAll;
    using AbstractBox::remove;
};

class SaisieBox final : public AbstractBox<SaisieBox, Saisie>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "saisie";
    using AbstractBox::addAll;
    using AbstractBox::getAll;
};

class StockBox final : public AbstractBox<StockBox, Stock>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "stock";
    using AbstractBox::addAll;
    using AbstractBox::getAll;
};

} // namespace tarvik
