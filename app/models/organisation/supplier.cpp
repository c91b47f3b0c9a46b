/*
 * Writes a supplier to JSON and declares its record layout; both include the address, so suppliers
 * that compare equal can still differ in what they write.
 */
#include "models/organisation/supplier.h"

#include "database/declared_fields.h"

namespace tarvik {

ValueMap Supplier::toJson() const
{
    ValueMap m;
    m.appendUnique("id", id);
    m.appendUnique("libelle", libelle);
    m.appendUnique("mail", stored::put(mail));
    return m;
}

template<>
struct stored::Declared<Supplier>
{
    static constexpr Fields fields{
            field(0, &Supplier::id),
            field(1, &Supplier::libelle),
            field(2, &Supplier::mail),
    };
};
template class DeclaredAdapter<Supplier>;

} // namespace tarvik
