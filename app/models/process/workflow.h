#pragma once

#include "core/value.h"
#include "database/record_codec.h"
#include "models/process/metric.h"
#include "models/process/process_step.h"
#include "models/process/tableau.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

// A workflow model: a labelled, coloured list of steps.
struct Workflow
{
    qint64 id = 0;
    QString libelle;
    std::optional<QString> package;
    QList<ProcessStep> etapes;
    std::optional<ValueMap> config;
    std::optional<bool> isUserColor;
    std::optional<QString> color;
    std::optional<QString> icon;

    static Workflow fromJson(const ValueMap &json);
    ValueMap toJson() const;

    friend bool operator==(const Workflow &, const Workflow &) = default;
};

// The display configuration of a board.
struct PageConfig
{
    Value language;
    std::optional<qint64> mobileScreenSelected;
    std::optional<qint64> tabletScreenSelected;
    std::optional<TableauOrderConfig> order;

    static PageConfig fromJson(const ValueMap &json);

    friend bool operator==(const PageConfig &, const PageConfig &) = default;
};

// A board of the menu: its workflows and the columns of its process list. `icon` takes no part
// in equality.
struct Page
{
    qint64 id = 0;
    QString nom;
    std::optional<QString> icon;
    QList<Workflow> workflows;
    std::optional<QList<Metric>> metriques;
    std::optional<QString> order;
    std::optional<PageConfig> config;
    std::optional<qint64> gammeModeleId;

    static Page fromJson(const ValueMap &json);

    friend bool operator==(const Page &a, const Page &b);
};

class WorkflowAdapter final : public EntityAdapter<Workflow>
{
public:
    static constexpr int kTypeId = 9;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const Workflow &e, const TypeCodec &codec) const override;
    Workflow readFields(const RecordReader &fields) const override;
};

class PageAdapter final : public EntityAdapter<Page>
{
public:
    static constexpr int kTypeId = 8;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const Page &e, const TypeCodec &codec) const override;
    Page readFields(const RecordReader &fields) const override;
};

class PageConfigAdapter final : public EntityAdapter<PageConfig>
{
public:
    static constexpr int kTypeId = 42;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const PageConfig &e, const TypeCodec &codec) const override;
    PageConfig readFields(const RecordReader &fields) const override;
};

} // namespace tarvik
