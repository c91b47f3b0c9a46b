// The department pickers of a form or an equipment's custom text: the companies and departments
// of the company, and its departments alone; empty, chosen, failing their mandatory check,
// read-only, and with the tree's sheet open and searched.

#include "form_samples.h"
#include "gallery.h"

#include "blocs/organisation/provider_bloc.h"
#include "blocs/organisation/service_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/autocomplete_sheet.h"
#include "components/sheets/bottom_sheet.h"
#include "config/api_client.h"
#include "core/json.h"
#include "core/quiet_notify.h"
#include "modules/app/stacked_navigator.h"
#include "modules/process_form/process_form_view.h"
#include "modules/process_form/service_pickers.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/organisation_repositories.h"
#include "repositories/process_repository.h"
#include "storages/organisation_boxes.h"

#include <QGridLayout>

namespace tarvik::gallery {

namespace shots_service_pickers {
namespace {

// Draws the two department pickers in four fixed states, then the first one with its sheet open
// and searched. PickerHolders supplies companies and departments without a request,
// pickerSamples() the two form elements with a choice for each, and pickersPage() lays them out
// for a given state. The pages keep pointers to the form parts and use the form, so both must live
// until the page is replaced.
enum class PickerState { Empty, Chosen, Error, ReadOnly };

// Repositories and holders are built from the client and from each other, so the order of the
// members matters. The state holders receive their lists in the constructor, and no load is
// started here.
struct PickerHolders
{
    ApiClient client;
    EquipmentRepository equipment{client};
    FichierRepository fichiers{client};
    ProcessRepository processes{client};
    ProviderRepository providerRepository{client};
    ServiceRepository serviceRepository{client};
    StackedNavigator navigator{RouteTable()};
    QuietNotify notify;
    ProcessFormulaBloc engine{equipment, fichiers, processes, navigator, notify};
    StateHolder<AuthenticationState> auth;
    ProviderBloc providers{providerRepository, ProviderBox::instance()};
    ServiceBloc departments{serviceRepository, ServiceBox::instance()};

    PickerHolders()
    {
        ProviderState companies;
        // The first entry spells out the pair type because bare nested braces would give the loop
        // nothing to deduce it from.
        for (const auto &[id, label] : {std::pair<qint64, const char *>{41, "Thermique Dupont"},
                                        {42, "Électricité du Rhône"}}) {
            Provider p;
            p.id = id;
            p.libelle = QString::fromUtf8(label);
            companies.data.append(p);
        }
        companies.status = StatusEnum::success;
        providers.emitState(companies);
        ServiceState own;
        // A small tree: 62 and 63 lie under 61, while 61 and 64 have no parent. Samples refer to
        // these ids, so a changed id must be changed there as well.
        const struct
        {
            qint64 id;
            const char *label;
            std::optional<qint64> parent;
        } rows[] = {{61, "Usine de Lyon", std::nullopt},
                    {62, "Atelier de maintenance", 61},
                    {63, "Magasin", 61},
                    {64, "Qualité", std::nullopt}};
        for (const auto &r : rows) {
            Service s;
            s.id = r.id;
            s.libelle = QString::fromUtf8(r.label);
            s.parentId = r.parent;
            // Without it the two children of Usine de Lyon could stay folded away in the open
            // sheet.
            s.expanded = true;
            own.data.append(s);
        }
        own.status = StatusEnum::success;
        departments.emitState(own);
    }
    // The result points into this object, so it must not be used after the holders are gone.
    ProcessFormServices services(const TranslationService *tr)
    {
        ProcessFormServices s{.engine = engine, .authentication = auth, .translations = tr};
        s.providers = &providers;
        s.departments = &departments;
        return s;
    }
};

struct PickerSample
{
    // A view does not own its text: it must refer to a constant that outlives the sample.
    QStringView view;
    Metric metric;
    Value chosen;
};

// The two choices differ in shape. The first picker takes a map with plain company ids and
// department objects, here company 42 and department 62; the second takes a bare list of
// department objects, 64 then 63. Both elements are mandatory, so an empty value is one their
// check refuses.
QList<PickerSample> pickerSamples()
{
    return {
            {kPrestataireServiceView,
             element(R"({"id": 1, "nom": "Intervenants", "dataType": "prestataire_simple_picker",
                "idx": 0, "propertyValues": {"obligatoire": true, "multipleSelection": true,
                "entreprises": true, "services": true,
                "language": {"fr": "Intervenants", "ar": "المتدخلون"}}})"),
             parseJson(R"({"companyId": [42], "serviceId": [{"id": 62}]})")},
            {kMultipleServiceView,
             element(R"({"id": 2, "nom": "Services concernés", "dataType": "service_picker",
                "idx": 1, "propertyValues": {"obligatoire": true, "multipleSelection": true,
                "language": {"fr": "Services concernés", "ar": "الأقسام المعنية"}}})"),
             parseJson(R"([{"id": 64}, {"id": 63}])")},
    };
}

// Builds one page with both pickers in the given state. When made is given, it receives the views
// in sample order, so the caller can open one of them.
QWidget *pickersPage(Shot &shot, PickerState state, StepForm &form, const FormParts &parts,
                     QList<ServicePickerView *> *made = nullptr)
{
    const auto [page, grid, columns] = sampleGrid(shot);
    int i = 0;
    for (const PickerSample &s : pickerSamples()) {
        ElementInputs in;
        in.metric = s.metric;
        in.key = elementKey(s.metric);
        in.label = elementLabel(&shot.translations(), s.metric);
        // Empty and Error both show no value; they differ just in the valid flag below, which is
        // set by hand with no check run.
        in.value = state == PickerState::Chosen || state == PickerState::ReadOnly ? s.chosen
                                                                                  : Value();
        in.valid = state != PickerState::Error;
        in.multiple = true;
        in.readOnly = state == PickerState::ReadOnly;
        in.hasProcess = true;
        in.parts = &parts;
        // Changes are dropped: a picture shows the value it was given.
        in.onChanged = [](const Value &) {
        };
        auto *view = new ServicePickerView(s.view, form, page);
        view->setInputs(in);
        if (made)
            made->append(view);
        // Fills row by row: with two columns the samples go to (0,0) and (0,1), with one column to
        // (0,0) and (1,0). Top alignment keeps a short picker level with a taller neighbour.
        grid->addWidget(view, i / columns, i % columns, Qt::AlignTop);
        ++i;
    }
    return page;
}

bool servicePickers(Shot &shot)
{
    PickerHolders holders;
    ProcessFormServices services = holders.services(&shot.translations());
    const FormParts parts = formPartsOf(services);
    // Matched by position with the picture names below, so a state added or moved here needs the
    // same change there.
    const PickerState states[]
            = {PickerState::Empty, PickerState::Chosen, PickerState::Error, PickerState::ReadOnly};
    bool ok = captureStates(
            shot, shot.wide() ? 500 : 700,
            {"service-pickers-empty", "service-pickers-chosen", "service-pickers-error",
             "service-pickers-read-only"},
            [&](int i, StepForm &form) { return pickersPage(shot, states[i], form, parts); });
    // The open sheet needs a page that stays after the capture, so this one is built apart from
    // captureStates(), with a form of its own.
    StepForm form;
    QList<ServicePickerView *> views;
    shot.setPage(pickersPage(shot, PickerState::Chosen, form, parts, &views));
    Shot::settle(100);
    views.first()->sheet()->open();
    Shot::settle(400);
    ok &= shot.capture(QStringLiteral("service-pickers-open"));
    // The sheet may be absent; the search picture is then skipped and ok keeps its value.
    if (BottomSheet *sheet = views.first()->sheet()->sheet()) {
        // Of the sample labels, Usine de Lyon alone contains this word, with a capital, so the
        // search also has a difference of case to deal with.
        if (auto *search = sheet->findChild<AutocompleteSheet *>())
            search->controller()->setText(QStringLiteral("usine"));
        Shot::settle(300);
        ok &= shot.capture(QStringLiteral("service-pickers-search"));
        sheet->close();
        Shot::settle(200);
    }
    // Replaces the pickers while the form, the parts and the holders are still in scope. The
    // pointers in views must not be used from here on.
    shot.setPage(new QWidget);
    return ok;
}

const Registrar a("form-9-service-pickers", servicePickers);

} // namespace
} // namespace shots_service_pickers

} // namespace tarvik::gallery
