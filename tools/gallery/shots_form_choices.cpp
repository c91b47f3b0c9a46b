// The choice, group, picker and workflow button elements of a process form, each empty, chosen,
// failing its mandatory check and read-only.

#include "form_samples.h"
#include "gallery.h"

#include "blocs/permission/permission_bloc.h"
#include "blocs/process_form/process_form_catalogs.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/status/status_cubit.h"
#include "blocs/workflow/workflow_bloc.h"
#include "config/api_client.h"
#include "core/json.h"
#include "core/quiet_notify.h"
#include "modules/app/stacked_navigator.h"
#include "modules/process_form/element_views.h"
#include "modules/process_form/process_form_look.h"
#include "modules/process_form/process_form_view.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/organisation_repositories.h"
#include "repositories/permission_repository.h"
#include "repositories/process_repository.h"
#include "repositories/status_repository.h"
#include "repositories/workflow_repository.h"
#include "storages/access_boxes.h"
#include "storages/process_boxes.h"
#include "theme/theme.h"

#include <QGridLayout>

namespace tarvik::gallery {

namespace shots_form_choices {
namespace {

// Draws one gallery page of sample choice elements per state and captures each under its own name.
// choices builds the holders once, derives the services and then the parts from them, and gives
// captureStates a callback that turns a state index into a page. choicesPage rebuilds the samples
// for that page, and the state alone decides which value and flags each view receives. The holders
// have to outlive the pages, because the services carry pointers into them.
struct Sample
{
    Metric metric;
    // Shown in the Chosen and ReadOnly states. It is left as Value() for the workflow assignment
    // and the two buttons, so for those the value is the same in all four states.
    Value chosen;
};

// Builds a fresh list on each call, in display order. Ids are unique across the list and the
// children of the group, and the picker values have to match records that Holders emits: 2 for the
// status and 21 for the supplier.
QList<Sample> samples()
{
    // The options repeat the names of the children attached below, Badge and Clé, so a renamed
    // option needs its child renamed with it.
    Metric group = element(R"({"id": 6, "nom": "Accès au site", "dataType":
        "checkbox_with_options", "idx": 5, "level": 0, "propertyValues": {"obligatoire": true,
        "options": ["Badge", "Clé"], "optionsByLanguage": {"ar": ["بطاقة", "مفتاح"]},
        "language": {"fr": "Accès au site", "ar": "الوصول إلى الموقع"}}})");
    Metric badge = element(R"({"id": 61, "nom": "Badge", "dataType": "coche", "idx": 0})");
    // A child of a child: the badge number belongs under the Badge tick, which gives the group a
    // second level of nesting.
    badge.children = QList<Metric>{element(R"({"id": 62, "nom": "Numéro du badge",
        "dataType": "short_text", "idx": 0, "propertyValues": {
        "language": {"fr": "Numéro du badge", "ar": "رقم البطاقة"}}})")};
    // badge is complete before this point because the list stores its own copy; a child added to
    // badge afterwards would not reach the group.
    group.children = QList<Metric>{badge, element(R"({"id": 63, "nom": "Clé", "dataType": "coche",
        "idx": 1})")};
    // Single choices hold one string and multiple ones a list, written in another order than the
    // options: Joints then Brûleur, where the options start with Brûleur. Chosen values use the
    // wording of options, not the Arabic labels. The group holds a map keyed by child id as text,
    // where 61 gives the ticked name and 62 the typed number.
    return {
            {element(R"({"id": 1, "nom": "État général", "dataType": "radio_field", "idx": 0,
                "propertyValues": {"obligatoire": true, "options": ["Bon", "Moyen", "Mauvais"],
                "optionsByLanguage": {"ar": ["جيد", "متوسط", "سيئ"]}, "optionSize": "3",
                "language": {"fr": "État général", "ar": "الحالة العامة"}}})"),
             Value(QStringLiteral("Moyen"))},
            {element(R"({"id": 2, "nom": "Points contrôlés", "dataType": "checkbox_field",
                "idx": 1, "propertyValues": {"obligatoire": true, "multipleSelection": true,
                "options": ["Brûleur", "Joints", "Évacuation"], "optionSize": "3",
                "optionsByLanguage": {"ar": ["الموقد", "الحشوات", "التصريف"]},
                "language": {"fr": "Points contrôlés", "ar": "النقاط المفحوصة"}}})"),
             Value(ValueList{QStringLiteral("Joints"), QStringLiteral("Brûleur")})},
            {element(R"({"id": 3, "nom": "Local", "dataType": "select_field", "idx": 2,
                "propertyValues": {"obligatoire": true,
                "options": ["Chaufferie", "Sous-sol", "Toiture"],
                "optionsByLanguage": {"ar": ["غرفة التدفئة", "القبو", "السطح"]},
                "language": {"fr": "Local", "ar": "المكان"}}})"),
             Value(QStringLiteral("Sous-sol"))},
            {element(R"({"id": 4, "nom": "Zones", "dataType": "select_field", "idx": 3,
                "propertyValues": {"obligatoire": true, "multipleSelection": true,
                "options": ["Chaufferie", "Sous-sol", "Toiture"],
                "optionsByLanguage": {"ar": ["غرفة التدفئة", "القبو", "السطح"]},
                "language": {"fr": "Zones", "ar": "المناطق"}}})"),
             Value(ValueList{QStringLiteral("Toiture"), QStringLiteral("Chaufferie")})},
            {group, Value(ValueMap{{"61", "Badge"}, {"62", "B-2041"}})},
            {element(R"({"id": 7, "nom": "État de l'équipement", "dataType": "etat_picker",
                "idx": 6, "propertyValues": {"obligatoire": true,
                "language": {"fr": "État de l'équipement", "ar": "حالة المعدات"}}})"),
             Value(qint64(2))},
            {element(R"({"id": 8, "nom": "Fournisseur", "dataType": "fournisseur_picker",
                "idx": 7, "propertyValues": {"obligatoire": true,
                "language": {"fr": "Fournisseur", "ar": "المورد"}}})"),
             Value(qint64(21))},
            {element(R"({"id": 9, "nom": "Intervention parente", "dataType":
                "affectation_workflow", "idx": 8, "propertyValues": {"obligatoire": true,
                "language": {"fr": "Intervention parente", "ar": "التدخل الأصلي"}}})"),
             Value()},
            {element(R"({"id": 10, "nom": "Créer une réparation", "dataType":
                "button_workflow_creator", "idx": 9, "propertyValues": {"workflowIds": [3],
                "language": {"fr": "Créer une réparation", "ar": "إنشاء إصلاح"}}})"),
             Value()},
            {element(R"({"id": 11, "nom": "Séquencement", "dataType": "button_sequencing",
                "idx": 10, "propertyValues": {"obligatoire": true,
                "language": {"fr": "Séquencement", "ar": "التسلسل"}}})"),
             Value()},
    };
}

// Chosen and ReadOnly share the same values and differ in the locking flags; Empty and Error share
// the empty value and differ in the validity flag.
enum class State { Empty, Chosen, Error, ReadOnly };

// The holders the pickers read, filled as after a sign-in; nothing is sent.
struct Holders
{
    // Members are initialised in declaration order and destroyed in reverse, so client stays
    // first: the repositories below are constructed from it, and the blocs from the repositories.
    ApiClient client;
    EquipmentRepository equipment{client};
    FichierRepository fichiers{client};
    ProcessRepository processes{client};
    StatusRepository statusRepository{client};
    WorkflowRepository workflowRepository{client};
    SupplierRepository supplierRepository{client};
    PermissionRepository permissionRepository{client};
    StackedNavigator navigator{RouteTable()};
    QuietNotify notify;
    // Needs the three repositories, the navigator and the notifier already constructed, hence its
    // place after them.
    ProcessFormulaBloc engine{equipment, fichiers, processes, navigator, notify};
    // Stays in its default state, as the constructor emits nothing into it.
    StateHolder<AuthenticationState> auth;
    StatusCubit statuses{statusRepository, StatusBox::instance()};
    WorkflowBloc workflowBloc{workflowRepository, WorkflowBox::instance()};
    // Built on workflowBloc, so it has to stay below it.
    ProcessFormCatalogs catalogs{workflowBloc, supplierRepository};
    PermissionBloc permissions{permissionRepository, PermissionBox::instance()};

    // Runs once the members exist, then pushes ready-made states into statuses and catalogs in
    // place of a load.
    Holders()
    {
        // The id 2 here is what the status picker sample refers to, so its chosen value resolves
        // to En maintenance.
        StatusState s;
        s.data = {
                Status::fromJson(
                        parseJson(QByteArray(R"({"id": 1, "libelle": "En service"})")).toMap()),
                Status::fromJson(parseJson(QByteArray(R"({"id": 2, "libelle": "En maintenance"})"))
                                         .toMap())};
        // Marks the list as loaded; data and status go out together in the single emit that
        // follows.
        s.status = StatusEnum::success;
        statuses.emitState(s);
        FormCatalogState lists;
        Supplier supplier;
        // Has to equal the value of the supplier picker sample, which stores only this id.
        supplier.id = 21;
        supplier.libelle = QStringLiteral("Thermique Dupont");
        lists.suppliers = {supplier};
        lists.status = StatusEnum::success;
        catalogs.emitState(lists);
    }
    // The result points at members of this object and at tr, so it may be used only while both are
    // alive.
    ProcessFormServices services(const TranslationService *tr)
    {
        return {engine, auth, tr, &statuses, &catalogs, &permissions};
    }
};

// Makes a new page for one state. The form and the parts belong to the caller and are handed on to
// the views, so they have to live as long as the page does.
QWidget *choicesPage(Shot &shot, State state, StepForm &form, const FormParts &parts)
{
    const auto [page, grid, columns] = sampleGrid(shot);
    // Counts grid cells rather than samples, since the group can take up a whole row.
    int i = 0;
    for (const Sample &s : samples()) {
        ElementInputs in;
        in.metric = s.metric;
        in.key = elementKey(s.metric);
        in.label = elementLabel(&shot.translations(), s.metric);
        // Error falls through to the empty value, which is what a mandatory element without an
        // answer holds.
        in.value = state == State::Chosen || state == State::ReadOnly ? s.chosen : Value();
        // The failure is set directly instead of being computed, so it also reaches the workflow
        // creator button, which is not marked mandatory.
        in.valid = state != State::Error;
        in.multiple = isMultiple(s.metric);
        in.landscape = shot.wide();
        // One comparison sets the three flags together, so a view is either fully locked or fully
        // open.
        in.readOnly = in.disabled = in.busy = state == State::ReadOnly;
        in.hasProcess = true;
        in.parts = &parts;
        // Changes reported by a view are dropped; the pages show fixed values.
        in.onChanged = [](const Value &) {
        };
        ElementView *view = sampleView(s.metric, form, &parts, page);
        view->setInputs(in);
        // Only the group spans the full width, as it has its children to lay out.
        const bool full = s.metric.dataType == u"checkbox_with_options";
        // With two columns the group comes at i = 4, which gives row 2, column 0 and a span of 2.
        grid->addWidget(view, i / columns, i % columns, 1, full ? columns : 1, Qt::AlignTop);
        // A group that starts a row uses up all its cells: with two columns i goes from 4 to 6, so
        // the next element opens row 3 instead of landing on the spanned cell at 5. With one
        // column the step is 1 either way.
        i += full && i % columns == 0 ? columns : 1;
    }
    return page;
}

bool choices(Shot &shot)
{
    // Declared before services and parts so that it is destroyed after them.
    Holders holders;
    ProcessFormServices services = holders.services(&shot.translations());
    const FormParts parts = formPartsOf(services);
    // The order has to follow the capture names below, because one index i selects both: 2 is
    // State::Error and form-choices-error.
    const State states[] = {State::Empty, State::Chosen, State::Error, State::ReadOnly};
    // The callback captures locals by reference, which holds as long as captureStates calls it
    // before returning.
    return captureStates(
            shot, shot.wide() ? 900 : 1500,
            {"form-choices-empty", "form-choices-chosen", "form-choices-error",
             "form-choices-read-only"},
            [&](int i, StepForm &form) { return choicesPage(shot, states[i], form, parts); });
}

// Constructed during static initialisation, which is how choices becomes known by name without a
// direct call here.
const Registrar a("form-3-choices", choices);

} // namespace
} // namespace shots_form_choices

} // namespace tarvik::gallery
