#include "services/process/mapping/control_mapper.h"
#include "services/process/mapping/control_mappers.h"

#include <QHash>

#include <functional>

namespace tarvik {

namespace {

using Make = std::unique_ptr<ControlMapper> (*)();

template<class M>
std::unique_ptr<ControlMapper> make()
{
    return std::make_unique<M>();
}

// Element type code to mapper; every code not listed is not supported.
const QHash<QString, Make> &mapperTable()
{
    static const QHash<QString, Make> table = [] {
        QHash<QString, Make> t;
        auto add = [&t](std::initializer_list<const char *> codes, Make m) {
            for (const char *code : codes)
                t.insert(QString::fromLatin1(code), m);
        };
        add({"short_text", "long_text", "number_field", "coche"}, &make<ValueMapper>);
        add({"etape_gamme_releves"}, &make<StepRangeMapper>);
        add({"code_budgetaire"}, &make<BudgetCodeMapper>);
        add({"details_installations"}, &make<DetailEquipmentMapper>);
        return t;
    }();
    return table;
}

} // namespace

std::unique_ptr<ControlMapper> ControlMapperFactory::create(const Metric &control)
{
    if (control.dataType) {
        if (const auto it = mapperTable().constFind(*control.dataType); it != mapperTable().cend())
            return (*it)();
    }
    return std::make_unique<NotSupportMapper>();
}

} // namespace tarvik
