#pragma once

#include "core/value.h"
#include "database/record_codec.h"

#include <QList>
#include <QString>

namespace tarvik {

// One choice of a survey reading; `nc` marks a choice that is a non-conformity.
struct Option
{
    qint64 choix = 0;
    QString choi;
    bool nc = false;

    static Option fromJson(const ValueMap &json);
    ValueMap toJson() const;

    // The options of a "choices" list: null items and items whose "choix" is null are skipped.
    static QList<Option> fromChoices(const ValueList &choices);

    friend bool operator==(const Option &, const Option &) = default;
};

class OptionAdapter final : public EntityAdapter<Option>
{
public:
    static constexpr int kTypeId = 23;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const Option &e, const TypeCodec &codec) const override;
    Option readFields(const RecordReader &fields) const override;
};

} // namespace tarvik
