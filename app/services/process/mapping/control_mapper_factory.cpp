/*
 * Selects the mapper for an element by looking up its type code in a table of factory functions.
 * The table is filled once and then only read, and each create call makes a new mapper that the
 * caller owns. A pointer element's mapper comes back here with its target element to find the
 * mapper that does the work.
 */
#include "services/process/mapping/control_mapper.h"
#include "services/process/mapping/control_mappers.h"

#include <QHash>

namespace tarvik {

namespace {

using Make = std::unique_ptr<ControlMapper> (*)();

// Gives every mapper class a function of the same signature, so that the table can hold plain
// function pointers instead of objects.
template<class M>
std::unique_ptr<ControlMapper> make()
{
    return std::make_unique<M>();
}

// Element type code to mapper; every code not listed is not supported.
const QHash<QString, Make> &mapperTable()
{
    // Filled on the first call; the language guarantees that a local static is initialised once,
    // even with several threads calling.
    static const QHash<QString, Make> table = [] {
        QHash<QString, Make> t;
        // insert replaces an existing entry, so a code listed twice would end up with the later
        // mapper.
        auto add = [&t](std::initializer_list<const char *> codes, Make m) {
            for (const char *code : codes)
                t.insert(QString::fromLatin1(code), m);
        };
        add({"short_text", "long_text", "number_field", "coche"}, &make<ValueMapper>);
        add({"date_field"}, &make<DateMapper>);
        add({"hour_field"}, &make<TimeMapper>);
        add({"equipment_picker", "article_picker"}, &make<EquipmentMapper>);
        add({"family_article"}, &make<ArticleFamilyMapper>);
        add({"select_field", "radio_field", "checkbox_field"}, &make<ChoiceMapper>);
        add({"my_company_employee_simple_picker", "my_company_employee_multiple_picker"},
            &make<UserMapper>);
        add({"prestataire_simple_picker", "prestataire_multiple_picker"}, &make<CompanyMapper>);
        add({"etape_gamme_releves"}, &make<StepRangeMapper>);
        add({"provision"}, &make<ProvisionMapper>);
        add({"gamme_type_picker"}, &make<RangeMapper>);
        add({"etat_picker"}, &make<StatusMapper>);
        add({"company_employee_simple_picker"}, &make<CompanyAndUserMapper>);
        add({"service_entreprise_picker"}, &make<CompanyOrServiceMapper>);
        add({"habilitation_picker"}, &make<HabilitationMapper>);
        add({"fournisseur_picker"}, &make<SupplierMapper>);
        add({"number_of_workflow"}, &make<WorkflowNumberMapper>);
        add({"workflow_number", "workflow_created"}, &make<WorkflowCreatedMapper>);
        add({"code_budgetaire"}, &make<BudgetCodeMapper>);
        add({"validate_at"}, &make<ValidateAtMapper>);
        add({"validate_by"}, &make<ValidateByMapper>);
        add({"pointer_field"}, &make<CloneMapper>);
        add({"details_installations"}, &make<DetailEquipmentMapper>);
        return t;
    }();
    return table;
}

} // namespace

std::unique_ptr<ControlMapper> ControlMapperFactory::create(const Metric &control)
{
    if (control.dataType) {
        // Both calls return the same static table, which the comparison of the iterator with
        // cend() relies on.
        if (const auto it = mapperTable().constFind(*control.dataType); it != mapperTable().cend())
            return (*it)();
    }
    return std::make_unique<NotSupportMapper>();
}

} // namespace tarvik
