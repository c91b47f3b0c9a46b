#pragma once

// Edits of one equipment field: the key of the field, how the edit shows on a copy of the
// equipment before the server has it, and the JSON the server receives (and the offline queue
// keeps) in the list "actions" of the equipment's action call.

#include "models/equipment/equipment.h"
#include "models/stock/stock.h"

#include <QList>
#include <QString>

#include <memory>

namespace tarvik {

class AssociatedBox;
struct Process;
struct Metric;
class StatusBox;

// What an edit is resolved against when it is applied or written: the statuses and the
// associated routines kept beside the equipment.
struct EquipmentLookups
{
    const StatusBox &statuses;
    const AssociatedBox &associated;
};

class EquipmentAction
{
public:
    virtual ~EquipmentAction() = default;
    virtual QString key() const = 0;
    // A changed copy; the given equipment is left alone.
    virtual Equipment apply(const Equipment &equipment, const EquipmentLookups &lookups) const = 0;
    // {"key", "timestamp": `nowMs`, "value"}; the caller gives the time of the call.
    virtual ValueMap toJson(qint64 nowMs, const EquipmentLookups &lookups) const;

protected:
    virtual Value value(const EquipmentLookups &lookups) const = 0;
};

using EquipmentActionPtr = std::shared_ptr<const EquipmentAction>;

// One of the seven map pins an equipment's icon can be.
struct PinIcon
{
    qint64 id = 0;
    QString name;
    QString path;
};
const QList<PinIcon> &pinIcons();
const PinIcon *pinIconById(qint64 id);

// Text fields.
class UpdateTextAction : public EquipmentAction
{
public:
    UpdateTextAction(QString key, QString value) : m_key(std::move(key)), m_value(std::move(value))
    { }
    QString key() const override { return m_key; }
    Equipment apply(const Equipment &equipment, const EquipmentLookups &lookups) const override;
    const QString &text() const { return m_value; }

protected:
    Value value(const EquipmentLookups &) const override { return m_value; }

private:
    QString m_key;
    QString m_value;
};

class UpdateNameAction final : public UpdateTextAction
{
public:
    explicit UpdateNameAction(QString v) : UpdateTextAction(QStringLiteral("nom"), std::move(v)) { }
};
class UpdateNumberAction final : public UpdateTextAction
{
public:
    explicit UpdateNumberAction(QString v)
        : UpdateTextAction(QStringLiteral("numero"), std::move(v))
    { }
};
class UpdateUnitAction final : public UpdateTextAction
{
public:
    explicit UpdateUnitAction(QString v) : UpdateTextAction(QStringLiteral("unite"), std::move(v))
    { }
};
class UpdateCommentAction final : public UpdateTextAction
{
public:
    explicit UpdateCommentAction(QString v)
        : UpdateTextAction(QStringLiteral("commentaires"), std::move(v))
    { }
};
class UpdateCodeRfidAction final : public UpdateTextAction
{
public:
    explicit UpdateCodeRfidAction(QString v)
        : UpdateTextAction(QStringLiteral("code_rfid"), std::move(v))
    { }
};

// Id fields: the article, its family, and the two statuses (resolved in the statuses).
class UpdateIdAction : public EquipmentAction
{
public:
    UpdateIdAction(QString key, qint64 id) : m_key(std::move(key)), m_id(id) { }
    QString key() const override { return m_key; }
    Equipment apply(const Equipment &equipment, const EquipmentLookups &lookups) const override;
    qint64 id() const { return m_id; }

protected:
    Value value(const EquipmentLookups &) const override { return Value(m_id); }

private:
    QString m_key;
    qint64 m_id;
};

class UpdateArticleAction final : public UpdateIdAction
{
public:
    explicit UpdateArticleAction(qint64 id) : UpdateIdAction(QStringLiteral("article"), id) { }
};
class UpdateArticleFamilyAction final : public UpdateIdAction
{
public:
    explicit UpdateArticleFamilyAction(qint64 id)
        : UpdateIdAction(QStringLiteral("articleFamily"), id)
    { }
};
class UpdateStatusAction : public UpdateIdAction
{
public:
    explicit UpdateStatusAction(qint64 id) : UpdateIdAction(QStringLiteral("etat_en_cours"), id) { }

protected:
    UpdateStatusAction(QString key, qint64 id) : UpdateIdAction(std::move(key), id) { }
};
class UpdateInitStatusAction final : public UpdateStatusAction
{
public:
    explicit UpdateInitStatusAction(qint64 id)
        : UpdateStatusAction(QStringLiteral("etat_initial"), id)
    { }
};

// The associated routines, resolved against the associated routines when applied or written.
class UpdateAssociatedAction final : public EquipmentAction
{
public:
    explicit UpdateAssociatedAction(QList<qint64> ids) : m_ids(std::move(ids)) { }
    QString key() const override { return QStringLiteral("associee"); }
    Equipment apply(const Equipment &equipment, const EquipmentLookups &lookups) const override;

protected:
    Value value(const EquipmentLookups &lookups) const override;

private:
    TypedList<GeneralGamme> resolved(const EquipmentLookups &lookups) const;
    QList<qint64> m_ids;
};

// The routines an equipment may be associated with: the valid ones of `associated` that concern
// the equipment or its article.
QList<Associated> associatedRoutinesFor(const Equipment &equipment,
                                        const AssociatedBox &associated);

class UpdateCoordinateAction final : public EquipmentAction
{
public:
    explicit UpdateCoordinateAction(Position position) : m_position(position) { }
    QString key() const override { return QStringLiteral("coordonnees"); }
    Equipment apply(const Equipment &equipment, const EquipmentLookups &lookups) const override;

protected:
    Value value(const EquipmentLookups &lookups) const override;

private:
    Position m_position;
};

class UpdateIconAction final : public EquipmentAction
{
public:
    explicit UpdateIconAction(qint64 id) : m_id(id) { }
    QString key() const override { return QStringLiteral("icone"); }
    Equipment apply(const Equipment &equipment, const EquipmentLookups &lookups) const override;

protected:
    Value value(const EquipmentLookups &lookups) const override;

private:
    qint64 m_id;
};

class UpdateCustomTextAction final : public EquipmentAction
{
public:
    // `key` is "text1" to "text4".
    UpdateCustomTextAction(QString key, EquipmentCustomText text)
        : m_key(std::move(key)), m_text(std::move(text))
    { }
    QString key() const override { return m_key; }
    Equipment apply(const Equipment &equipment, const EquipmentLookups &lookups) const override;

protected:
    Value value(const EquipmentLookups &) const override { return Value(m_text.toJson()); }

private:
    QString m_key;
    EquipmentCustomText m_text;
};

// An edit made in a process form: the wrapped edit, plus where it was made.
class InProcessAction final : public EquipmentAction
{
public:
    InProcessAction(const Process &process, const Metric &element, EquipmentActionPtr action);
    // The form element's id as text.
    QString key() const override { return QString::number(m_elementId); }
    Equipment apply(const Equipment &equipment, const EquipmentLookups &lookups) const override
    {
        return m_action->apply(equipment, lookups);
    }
    // The wrapped edit's JSON, then "control" and "process".
    ValueMap toJson(qint64 nowMs, const EquipmentLookups &lookups) const override;

protected:
    Value value(const EquipmentLookups &) const override { return Value(); }

private:
    qint64 m_processId;
    qint64 m_elementId;
    EquipmentActionPtr m_action;
};

} // namespace tarvik
