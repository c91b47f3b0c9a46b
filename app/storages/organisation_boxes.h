/*
 * Declares three boxes that differ in record type, box name and the base operations they list.
 * Each passes itself and its record type to AbstractBox, inherits its constructors and brings in
 * the operations its users call. None adds logic of its own, so how these boxes behave is decided
 * in AbstractBox.
 */
#pragma once

// Box classes of the contractor companies, departments and suppliers.

#include "models/organisation/provider.h"
#include "models/organisation/service.h"
#include "models/organisation/supplier.h"
#include "storages/abstract_box.h"

namespace tarvik {

class ProviderBox final : public AbstractBox<ProviderBox, Provider>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "provider";
    using AbstractBox::addAll;
    using AbstractBox::get;
    using AbstractBox::getAll;
    using AbstractBox::removeAll;
};

class ServiceBox final : public AbstractBox<ServiceBox, Service>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "service";
    using AbstractBox::addAll;
    using AbstractBox::get;
    using AbstractBox::getAll;
    using AbstractBox::removeAll;
};

// Unlike the two boxes above, this one lists no removeAll.
class SupplierBox final : public AbstractBox<SupplierBox, Supplier>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "supplier";
    using AbstractBox::addAll;
    using AbstractBox::get;
    using AbstractBox::getAll;
};

} // namespace tarvik
