// The table element of a process form: a grid on a desktop, cards on a phone; with stored rows,
// failing its mandatory check without any, read-only in a validated step, and with a row being
// composed (the grid) or edited (the cards).

#include "form_samples.h"
#include "gallery.h"

#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/status/status_cubit.h"
#include "blocs/workflow/workflow_bloc.h"
#include "components/shared/buttons.h"
#include "config/api_client.h"
#include "core/json.h"
#include "core/quiet_notify.h"
#include "core/registry.h"
#include "modules/app/stacked_navigator.h"
#include "modules/process_form/element_views.h"
#include "modules/process_form/process_form_look.h"
#include "modules/process_form/process_form_view.h"
#include "modules/process_form/table_element.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/process_repository.h"
#include "repositories/status_repository.h"
#include "storages/process_boxes.h"

#include <QVBoxLayout>

namespace tarvik::gallery {

namespace shots_form_table {
namespace {

// Captures a table element in four situations, using the layout that suits the shot. table sets up
// the holders once and then, for each state, builds a new form, page and view, feeds the sample
// definition and rows to the view, and captures the result. The definition and the rows are tied
// by column id, and the state column is tied to the statuses that TableHolders emits. In the
// editing pass the view is also driven after it has its inputs, so the order of the steps in the
// loop matters.
Metric tableSample()
{
    // Five columns, each with a different kind of cell. A column carries its id as a number and
    // its field the same id as text, and it is the text form that the rows use as a key.
    return element(R"({"id": 46101, "nom": "Relevés", "dataType": "tableau", "idx": 0,
      "propertyValues": {"obligatoire": true, "language": {"ar": "القراءات"}, "tableau": [
        {"id": 1, "nom": "Point de mesure", "taille": {"id": 1}, "config": {"language":
         {"ar": "نقطة القياس"}}, "champ": {"id": "1", "ui_control_code": "short_text",
         "value": "", "propertyValues": {}}},
        {"id": 2, "nom": "Valeur", "taille": {"id": 1}, "config": {"language":
         {"ar": "القيمة"}}, "champ": {"id": "2", "ui_control_code": "numeric_value",
         "value": "", "propertyValues": {}}},
        {"id": 3, "nom": "État", "taille": {"id": 1}, "config": {"language": {"ar": "الحالة"}},
         "champ": {"id": "3", "ui_control_code": "select_field", "value": "",
         "propertyValues": {"options": ["Conforme", "À reprendre"]}}},
        {"id": 4, "nom": "Heure", "taille": {"id": 1}, "config": {"language": {"ar": "الساعة"}},
         "champ": {"id": "4", "ui_control_code": "hour_field", "value": "",
         "propertyValues": {}}},
        {"id": 5, "nom": "Équipement", "taille": {"id": 1}, "config": {"language":
         {"ar": "الحالة التشغيلية"}}, "champ": {"id": "5", "ui_control_code": "etat_picker",
         "value": "", "propertyValues": {}}}]}})");
}

// Two rows in the shape the table stores: a map whose tableau entry lists them.
Value tableRowsSample()
{
    // Keys 1 to 5 are column ids, so key 3 holds one of the options of the select column and key 5
    // a status id, 1 or 2, known to TableHolders. The _uuid names the row, and a2 is the one the
    // editing pass opens.
    return parseJson(QByteArray(R"({"tableau": [
      {"_uuid": "a1", "1": "Vanne V1", "2": "3.2", "3": "Conforme", "4": "07:45", "5": 1},
      {"_uuid": "a2", "1": "Purgeur P4", "2": "0.8", "3": "À reprendre", "4": "08:10",
       "5": 2}]})"));
}

// The engine and the statuses the cells read; nothing is sent.
struct TableHolders
{
    // Comes first because the repositories below are constructed from it, and members are
    // initialised in declaration order.
    ApiClient client;
    EquipmentRepository equipment{client};
    FichierRepository fichiers{client};
    ProcessRepository processes{client};
    StatusRepository statusRepository{client};
    StackedNavigator navigator{RouteTable()};
    QuietNotify notify;
    // The box classes over the store in use.
    Registry boxClasses;
    // Takes its boxes from boxClasses, which therefore has to be declared above it.
    ProcessFormulaBloc engine{equipment, fichiers, processes,
                              navigator, notify,   ProcessFormBoxes::from(boxClasses)};
    StateHolder<AuthenticationState> auth;
    StatusCubit statuses{statusRepository, StatusBox::instance()};
    // A single instance serves all four passes, while the form and the view are new in each.
    TableauBloc rows;

    // Emits the two statuses that the cells of column 5 refer to, marked as loaded, so no request
    // has to fill them.
    TableHolders()
    {
        StatusState s;
        s.data = {
                Status::fromJson(
                        parseJson(QByteArray(R"({"id": 1, "libelle": "En service"})")).toMap()),
                Status::fromJson(parseJson(QByteArray(R"({"id": 2, "libelle": "En maintenance"})"))
                                         .toMap())};
        s.status = StatusEnum::success;
        statuses.emitState(s);
    }
};

// Rows and Editing start from the same inputs; Editing then goes one step further on the view.
enum class TableState { Rows, Error, ReadOnly, Editing };

bool table(Shot &shot)
{
    // Outlives the services and parts declared after it, which refer to its members.
    TableHolders holders;
    // Only the first four entries are given; catalogs and permissions keep their defaults, as no
    // column here is a supplier or workflow field.
    ProcessFormServices services{holders.engine, holders.auth, &shot.translations(),
                                 &holders.statuses};
    // Set before formPartsOf runs, so that the parts are built from services that already include
    // the row bloc.
    services.tableau = &holders.rows;
    const FormParts parts = formPartsOf(services);
    // Each state sits next to its capture name, so entries can be added or moved without keeping
    // two lists in step.
    const struct
    {
        TableState state;
        const char *name;
    } states[] = {{TableState::Rows, "form-table-rows"},
                  {TableState::Error, "form-table-error"},
                  {TableState::ReadOnly, "form-table-read-only"},
                  {TableState::Editing, "form-table-editing"}};
    bool ok = true;
    for (const auto &[state, name] : states) {
        // Local to one pass, and the view is constructed with it, so the view must not be in use
        // once the pass ends.
        StepForm form;
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("page"));
        setLookStyle(*page, &processFormStyle);
        auto *column = new QVBoxLayout(page);
        const Metric metric = tableSample();
        auto *view = new TableElementView(form, page);
        column->addWidget(view);
        column->addStretch();
        ElementInputs in;
        in.metric = metric;
        in.key = elementKey(metric);
        in.label = elementLabel(&shot.translations(), metric);
        // Only the Error state goes without rows; an empty table is what fails the mandatory
        // check.
        in.value = state == TableState::Error ? Value() : tableRowsSample();
        in.valid = state != TableState::Error;
        // Locks the table while keeping its two rows visible, as the value above is still set.
        in.readOnly = in.disabled = state == TableState::ReadOnly;
        in.hasProcess = true;
        in.parts = &parts;
        // The page goes into the shot before the view receives its inputs, and the layout is
        // queried only after the settling that follows.
        shot.setPage(page, shot.wide() ? 600 : 1300);
        view->setInputs(in);
        Shot::settle(100);
        if (state == TableState::Editing) {
            // Which layout exists decides the action: cards open the stored row a2, Purgeur P4,
            // for editing, while the grid gets text in its row for new entries. If neither exists,
            // the capture shows the stored rows as they are.
            if (TableauPortrait *cards = view->cards())
                cards->openEdit(QStringLiteral("a2"));
            else if (view->grid())
                view->setNewCell(1, QStringLiteral("Manomètre M2"));
            // A second wait, so that the opened card or the new cell is in place before the
            // capture.
            Shot::settle(100);
        }
        // Combined without short-circuiting, so the later states are captured even after one
        // fails.
        ok &= shot.capture(QString::fromLatin1(name));
        // Puts a blank page in the shot before form goes out of scope at the end of the pass, so
        // the view built on that form is no longer the page on display.
        shot.setPage(new QWidget);
    }
    return ok;
}

// Registers table at static initialisation; the one entry covers both the grid and the cards,
// chosen by the shot it is called with.
const Registrar a("form-table", table);

} // namespace
} // namespace shots_form_table

} // namespace tarvik::gallery
