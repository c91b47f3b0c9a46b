#include "models/organisation/supplier.h"

#include "database/stored_fields.h"

namespace tarvik {

ValueMap Supplier::toJson() const
{
    ValueMap m;
    m.appendUnique("id", id);
    m.appendUnique("libelle", libelle);
    m.appendUnique("mail", stored::put(mail));
    return m;
}

void SupplierAdapter::writeFields(BinaryWriter &out, const Supplier &e,
                                  const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 3);
    w.field(0, e.id);
    w.field(1, e.libelle);
    w.field(2, e.mail);
}

Supplier SupplierAdapter::readFields(const RecordReader &f) const
{
    Supplier s;
    s.id = stored::required<qint64>(f, 0);
    s.libelle = stored::required<QString>(f, 1);
    s.mail = stored::optional<QString>(f, 2);
    return s;
}

} // namespace tarvik
