// The simple elements of a process form, each empty, filled, failing its mandatory check and
// read-only; then the step header with its tabs and the footer with its buttons or its spinner.

#include "form_samples.h"
#include "gallery.h"

#include "components/shared/buttons.h"
#include "core/json.h"
#include "core/translation_service.h"
#include "modules/process_form/element_views.h"
#include "modules/process_form/form_element_rules.h"
#include "modules/process_form/process_form_look.h"
#include "modules/process_form/process_layout.h"
#include "theme/theme.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace tarvik::gallery {

namespace shots_form_elements {
namespace {

// Draws the plain input elements in four states, then the frame that surrounds a step. elements
// passes captureStates a callback, and elementsPage answers it by building a view for each sample
// and giving it the inputs of the requested state. frame works apart from the samples: it
// assembles a header and a footer around an empty middle and captures them twice, idle and
// loading. Both functions are registered at the end and return whether their captures succeeded.
struct Sample
{
    Metric metric;
    // Shown in the Filled and ReadOnly states. The signature has Value() here, so no state gives
    // it content.
    Value filled;
};

// Returns the samples in display order, newly built on each call.
QList<Sample> samples()
{
    // Values are in stored form, mostly text: the number is the string 2.75 beside a precision of
    // 2, the visit date is day, month and two-digit year, and the creation time is an ISO
    // timestamp. Ticks are real booleans, and the last one holds false, which is a value and not
    // the same as the empty Value() it gets in the Empty state.
    return {
            {element(R"({"id": 1, "nom": "Objet de la visite", "dataType": "short_text",
                "idx": 0, "propertyValues": {"obligatoire": true,
                "language": {"fr": "Objet de la visite", "ar": "موضوع الزيارة"}}})"),
             Value(QStringLiteral("Contrôle annuel de la chaufferie"))},
            {element(R"({"id": 2, "nom": "Observations", "dataType": "long_text", "idx": 1,
                "propertyValues": {"obligatoire": true,
                "language": {"fr": "Observations", "ar": "ملاحظات"}}})"),
             Value(QStringLiteral("Brûleur encrassé, nettoyage fait. Joint de porte à changer "
                                  "lors de la prochaine visite."))},
            {element(R"({"id": 3, "nom": "Pression relevée", "dataType": "numeric_value",
                "idx": 2, "propertyValues": {"obligatoire": true, "precision": "2",
                "unit": "bar", "language": {"fr": "Pression relevée", "ar": "الضغط المقاس"}}})"),
             Value(QStringLiteral("2.75"))},
            {element(R"({"id": 4, "nom": "Date de la visite", "dataType": "date_field",
                "idx": 3, "propertyValues": {"obligatoire": true,
                "language": {"fr": "Date de la visite", "ar": "تاريخ الزيارة"}}})"),
             Value(QStringLiteral("15/12/26"))},
            {element(R"({"id": 5, "nom": "Heure d'arrivée", "dataType": "hour_field", "idx": 4,
                "propertyValues": {"obligatoire": true,
                "language": {"fr": "Heure d'arrivée", "ar": "وقت الوصول"}}})"),
             Value(QStringLiteral("08:30"))},
            {element(R"({"id": 6, "nom": "Consignes de sécurité lues", "dataType": "coche",
                "idx": 5, "propertyValues": {"obligatoire": true,
                "language": {"fr": "Consignes de sécurité lues", "ar": "تمت قراءة تعليمات السلامة"}}})"),
             Value(true)},
            {element(R"({"id": 7, "nom": "Numéro", "dataType": "workflow_number", "idx": 6,
                "propertyValues": {"language": {"fr": "Numéro de la visite", "ar": "رقم الزيارة"}}})"),
             Value(QStringLiteral("VC-2026-0007"))},
            {element(R"({"id": 8, "nom": "Créée le", "dataType": "workflow_created", "idx": 7,
                "propertyValues": {"language": {"fr": "Créée le", "ar": "أنشئت في"}}})"),
             Value(QStringLiteral("2026-12-15T08:30:00"))},
            {element(R"({"id": 9, "nom": "Information", "dataType": "child_information",
                "idx": 8, "propertyValues": {"typographyGras": true, "textSize": "16px"}})"),
             Value(QStringLiteral("Visite demandée par le responsable du site."))},
            {element(R"({"id": 10, "nom": "Signature du technicien",
                "dataType": "signature_field", "idx": 9, "propertyValues": {
                "language": {"fr": "Signature du technicien", "ar": "توقيع الفني"}}})"),
             Value()},
            // Named in French only, as many elements are: an Arabic form shows the French name.
            {element(R"({"id": 11, "nom": "Consignes affichées sur site", "dataType": "coche",
                "idx": 10, "propertyValues": {"obligatoire": true}})"),
             Value(false)},
    };
}

// ReadOnly reuses the filled values with the view locked; Error reuses the empty ones with the
// view marked invalid.
enum class State { Empty, Filled, Error, ReadOnly };

// Unlike the choice elements, these views get no form parts, so nothing here depends on blocs or
// repositories.
QWidget *elementsPage(Shot &shot, State state, StepForm &form)
{
    const auto [page, grid, columns] = sampleGrid(shot);
    int i = 0;
    for (const Sample &s : samples()) {
        ElementInputs in;
        in.metric = s.metric;
        in.key = elementKey(s.metric);
        in.label = elementLabel(&shot.translations(), s.metric);
        // Both remaining states, Empty and Error, get an empty value.
        in.value = state == State::Filled || state == State::ReadOnly ? s.filled : Value();
        // Applied to every sample in the Error state, including those without the mandatory
        // property, such as the workflow number and the signature.
        in.valid = state != State::Error;
        // Set as one group, so no view is read-only yet still enabled.
        in.readOnly = in.disabled = in.busy = state == State::ReadOnly;
        in.hasProcess = true;
        // Edits are discarded, which keeps each page at its sample values.
        in.onChanged = [](const Value &) {
        };
        ElementView *view = sampleView(s.metric, form, nullptr, page);
        view->setInputs(in);
        // Each element takes one cell, so dividing i gives its place: with two columns the
        // eleventh sample, i = 10, goes to row 5, column 0.
        grid->addWidget(view, i / columns, i % columns, Qt::AlignTop);
        ++i;
    }
    return page;
}

bool elements(Shot &shot)
{
    // Position matters: the capture names below are listed in the same order, and the index i
    // picks the state for the name at that position.
    const State states[] = {State::Empty, State::Filled, State::Error, State::ReadOnly};
    return captureStates(
            shot, shot.wide() ? 700 : 1100,
            {"form-elements-empty", "form-elements-filled", "form-elements-error",
             "form-elements-read-only"},
            [&](int i, StepForm &form) { return elementsPage(shot, states[i], form); });
}

// Builds the smallest step a tab needs here: an id, a name and the validated flag.
ProcessDetail step(qint64 id, const char *name, bool validated)
{
    ProcessDetail d;
    d.isValid = validated;
    ProcessStep s;
    s.id = id;
    // Names arrive as UTF-8 bytes, so an accented name would be kept intact.
    s.nom = QString::fromUtf8(name);
    // Assigned last, once the id and name are set, because the detail keeps its own copy of the
    // step.
    d.etape = s;
    return d;
}

// Builds a separate page for each pass, so the loading one inherits nothing from the idle one.
bool frame(Shot &shot)
{
    bool ok = true;
    // The flag goes to the header and the footer alike, and it also picks the capture name.
    for (const bool loading : {false, true}) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("page"));
        setLookStyle(*page, &processFormStyle);
        auto *column = new QVBoxLayout(page);
        // Without margins the header and footer reach the edges of the page.
        column->setContentsMargins(0, 0, 0, 0);
        const TranslationService *tr = &shot.translations();
        // Three tabs with indexes 0 to 2, of which only the first is validated, so both looks
        // appear side by side. The callbacks do nothing, as no tab is pressed.
        column->addWidget(new ProcessLayoutHeader(
                {new TabItem(0, step(1, "Saisie", true), tr),
                 new TabItem(1, step(2, "Choix", false), tr),
                 new TabItem(2, step(3, "Documents et signatures", false), tr)},
                loading, 1, [] {}, [](int) {}));
        // Takes up the free height, which pushes the footer to the bottom of the page.
        column->addStretch();
        // Only this button is given a width; the save button keeps its default.
        auto *validate
                = new ValidateButton({.label = tr->tr(QStringLiteral("Valider")), .width = 160});
        auto *save = new SaveButton({.label = tr->tr(QStringLiteral("Enregistrer"))});
        column->addWidget(new ProcessLayoutFooter({save, validate}, loading, !shot.wide()));
        // Hands the page to the shot, which is why it is not deleted here.
        shot.setPage(page, 400);
        Shot::settle(100);
        // The compound form evaluates the capture even when ok is already false, so a failed first
        // pass does not skip the loading one.
        ok &= shot.capture(loading ? QStringLiteral("form-frame-loading")
                                   : QStringLiteral("form-frame"));
    }
    return ok;
}

// Within this file a is constructed before b, but the language sets no such order between source
// files, so nothing should rely on one.
const Registrar a("form-1-elements", elements);
const Registrar b("form-2-frame", frame);

} // namespace
} // namespace shots_form_elements

} // namespace tarvik::gallery
