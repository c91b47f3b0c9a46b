// The routine element over the real form engine and routine holder: a phase-2 table points
// its rows with a confirmation and refuses a stop point, a phase-1 table adds a typed row and
// imports a routine type from its sheet, the comment goes out once per pause, an element
// without columns waits and looks again, and a read-only concerned-equipment table changes
// nothing.

#include "modules/process_form/gamme_element_view.h"

#include "../../blocs/process_form/process_form_fixture.h"
#include "blocs/authentication/authentication_bloc.h"
#include "blocs/gamme/gamme_bloc.h"
#include "components/inputs/text_controller.h"
#include "components/inputs/text_fields.h"
#include "components/sheets/bottom_sheet.h"
#include "models/routine/gamme_value.h"
#include "models/routine/routine_fixtures.h"
#include "modules/gamme/gamme_form_services.h"
#include "modules/gamme/gamme_import.h"
#include "repositories/gamme_repository.h"
#include "storages/process_boxes.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Model 7 in phases 1 (element 10) and 2 (element 20); row 2 is a stop point.
const char *kGammeElementProcess = R"({"id": 700, "nomCourt": "Pompe",
  "processModele": {"id": 3, "libelle": "Intervention"},
  "etapes": [
    {"id": 40, "nom": "Préparation", "ordre": 1, "metriques": [
      {"id": 10, "nom": "Gamme", "dataType": "gamme_type_picker", "idx": 0,
       "config": {"gammeModeleId": 7, "gammePhase": "phase_1", "documents": true,
                  "gammeLibrary": true, "gammeRowEditable": true}}]},
    {"id": 41, "nom": "Consignation", "ordre": 2, "metriques": [
      {"id": 20, "nom": "Gamme", "dataType": "gamme_type_picker", "idx": 0,
       "config": {"gammeModeleId": 7, "gammePhase": "phase_2"}}]}],
  "rawData": {"10": {"7": {"manoeuvres": [
      {"id": 1, "1": "Ouvrir la vanne", "5": 1},
      {"id": 2, "1": "Fermer", "5": 2, "pointArret": true}]}}}})";

const char *kGammeElementColumns = R"([
  {"id": 1, "gammeModele": {"id": 7}, "metrique": {"id": 1, "nom": "Opération",
   "dataType": "short_text", "propertyValues": {"mobile": true, "tablette": true, "taille": 20}}},
  {"id": 4, "gammeModele": {"id": 7}, "metrique": {"id": 4, "nom": "Pointé le",
   "dataType": "date_time_field", "propertyValues": {"mobile": true, "tablette": true}}},
  {"id": 5, "gammeModele": {"id": 7}, "metrique": {"id": 5, "nom": "Ordre",
   "dataType": "number_field", "propertyValues": {"mobile": true, "tablette": true}}}])";

const char *kGammeElementTypes
        = R"([{"id": 55, "libelle": "Consignation P1", "gammeModele": {"id": 7},
  "isValid": true, "rawData": [{"id": 9, "1": "Poser le cadenas", "5": 1}]}])";

class GammeElementViewTest : public ProcessFormTest
{
protected:
    void SetUp() override
    {
        ProcessFormTest::SetUp();
        server.route("GET", "/api/v3/process/get/700",
                     FakeAnswer::json(QByteArray(kGammeElementProcess)));
        server.route("GET", "/api/etape/get_log/700/40", FakeAnswer::json(QByteArray("[]")));
        server.route("GET", "/api/v2/gamme-modele-metrique/get/7",
                     FakeAnswer::json(QByteArray(kGammeElementColumns)));
        server.route("GET", "/api/gamme/get_gamme/7",
                     FakeAnswer::json(QByteArray(kGammeElementTypes)));
        server.route("GET", "/api/gamme-modele/7/gamme-realisees",
                     FakeAnswer::json(QByteArray("[]")));
        AuthenticationState a = auth.state();
        Authentication user;
        user.idUser = 12;
        user.fullName = QStringLiteral("Benali Karim");
        a.authentication = user;
        auth.emitState(a);
        load(700);
        ASSERT_TRUE(state().process);
        services = std::make_shared<GammeFormServices>(
                GammeFormServices{*bloc, gammes, associated, auth, &notify});
    }
    void TearDown() override
    {
        view.reset();
        turn();
        runSync(gammes.idle());
        services.reset();
        ProcessFormTest::TearDown();
    }
    void turn()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            runSync(gammes.idle());
            settle();
        }
    }
    const Metric &elementOf(qint64 id) const { return *state().groupMetrics.find(id); }
    ElementInputs inputsOf(qint64 id, bool readOnly = false)
    {
        ElementInputs in;
        in.metric = elementOf(id);
        in.key = QString::number(id);
        in.label = QStringLiteral("Gamme");
        in.value = state().rawData.value(MapKey(in.key));
        in.readOnly = readOnly;
        in.onChanged = [this, id](const Value &v) {
            bloc->add(ProcessValueChangeEvent{id, v, std::nullopt,
                                              QStringLiteral("gamme_type_picker")});
        };
        return in;
    }
    GammeTypePicker *show(qint64 id, bool readOnly = false)
    {
        view = std::make_unique<GammeTypePicker>(form, services);
        view->resize(900, 900);
        view->setInputs(inputsOf(id, readOnly));
        view->show();
        turn();
        view->setInputs(inputsOf(id, readOnly));
        return view.get();
    }
    ValueMap entryOf(qint64 id) const
    {
        return gamme::routineEntry(state().rawData, id, QStringLiteral("7"));
    }

    GammeRepository gammeRepository{client};
    GammeBloc gammes{gammeRepository};
    AssocieeGammeBloc associated;
    StateHolder<AuthenticationState> auth;
    StepForm form;
    std::shared_ptr<GammeFormServices> services;
    std::unique_ptr<GammeTypePicker> view;
};

TEST_F(GammeElementViewTest, APhaseTwoRowIsPointedOnceConfirmed)
{
    GammeTypePicker *element = show(20);
    ASSERT_FALSE(element->isWaitingForColumns());
    ASSERT_TRUE(element->table());
    EXPECT_EQ(element->table()->shownNumbers(), (QList<qint64>{1, 2}));

    element->table()->point(element->table()->rows().lines.at(0).row);
    ASSERT_EQ(notify.callsOf(RecordingNotify::Op::ConfirmDialog).size(), 1);
    // Nothing is written before the user confirms.
    EXPECT_TRUE(gamme::pointedTimes(entryOf(20)).isEmpty());
    ASSERT_TRUE(notify.confirm());
    turn();
    EXPECT_FALSE(gamme::pointedTimes(entryOf(20)).value("1").toText().isEmpty());
    EXPECT_EQ(gamme::pointedSigners(entryOf(20)).value("1").toInt(), 12);
}

TEST_F(GammeElementViewTest, AStopPointAfterAnUnpointedRowIsRefusedWithItsNumber)
{
    GammeTypePicker *element = show(20);
    element->table()->point(element->table()->rows().lines.at(1).row);
    ASSERT_EQ(notify.callsOf(RecordingNotify::Op::MessageDialog).size(), 1);
    EXPECT_EQ(notify.last()->text, u"Manque opération 1");
    EXPECT_TRUE(gamme::pointedTimes(entryOf(20)).isEmpty());
}

TEST_F(GammeElementViewTest, PhaseOneAddsTheTypedRowWithTheNextNumberAndEmptiesTheLine)
{
    GammeTypePicker *element = show(10);
    GammeTypeTable *table = element->table();
    EXPECT_FALSE(table->isAddValid());
    table->addNewRow();
    turn();
    EXPECT_EQ(entryOf(10).value("manoeuvres").toList().size(), 2);

    GammeMetric operation;
    operation.id = 1;
    table->typeNew(operation, Value(QStringLiteral("Purger")));
    turn();
    EXPECT_TRUE(table->isAddValid());
    table->addNewRow();
    turn();
    const ValueList rows = entryOf(10).value("manoeuvres").toList();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(2)["1"].toText(), u"Purger");
    EXPECT_EQ(rows.at(2)["5"].toInt(), 3);
    EXPECT_FALSE(table->isAddValid());
}

TEST_F(GammeElementViewTest, ARoutineTypeChosenInTheSheetIsImportedWhenItCloses)
{
    GammeTypePicker *element = show(10);
    GammeAction *action = element->table()->actionMenu();
    ASSERT_TRUE(action);
    action->choose(EnumGammeAction::import);
    ASSERT_TRUE(action->sheet());
    ASSERT_EQ(action->sheet()->list(0)->count(), 1);
    action->sheet()->tap(0, 0);
    for (int i = 0; i < 10 && BottomSheet::around(element); ++i)
        QTest::qWait(50);
    turn();
    const ValueList rows = entryOf(10).value("manoeuvres").toList();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0)["1"].toText(), u"Poser le cadenas");
    EXPECT_TRUE(gammes.state().gammeImport.isEmpty());
}

TEST_F(GammeElementViewTest, TheCommentIsSentOncePerPauseToEveryPhase)
{
    GammeTypePicker *element = show(20);
    ASSERT_TRUE(element->comment()->isVisible());
    Q_EMIT element->comment()->changed(QStringLiteral("A"));
    Q_EMIT element->comment()->changed(QStringLiteral("AB"));
    QTest::qWait(GammeTypePicker::kCommentDelayMs + 100);
    turn();
    EXPECT_EQ(entryOf(10).value("gammeActive")["comment"].toText(), u"AB");
    EXPECT_EQ(entryOf(20).value("gammeActive")["comment"].toText(), u"AB");
}

TEST_F(GammeElementViewTest, WithoutColumnsItWaitsAndLooksAgain)
{
    server.route("GET", "/api/v2/gamme-modele-metrique/get/7",
                 FakeAnswer::json(QByteArray("{}"), 500));
    GammeTypePicker *element = show(20);
    EXPECT_TRUE(element->isWaitingForColumns());
    EXPECT_FALSE(element->table()->isVisible());
}

TEST_F(GammeElementViewTest, AReadOnlyConcernedEquipmentTableChangesNothing)
{
    GammeEquipmentRelatedTable table(services);
    const ValueList stored
            = js(R"([{"id": 1, "equipment_picker": 30, "etat_picker": 4}])").toList();
    table.setInputs(elementOf(20), stored, true, QStringLiteral("7"), {});
    const qsizetype before = published.size();
    Equipment pump;
    pump.id = 30;
    pump.name = QStringLiteral("Pompe");
    table.chooseItem(1, pump);
    table.add(1);
    table.reopen(0);
    table.remove(0);
    turn();
    EXPECT_TRUE(table.lines().at(0).saved);
    EXPECT_TRUE(table.lines().at(1).itemText.isEmpty());
    EXPECT_TRUE(notify.calls().isEmpty());
    EXPECT_EQ(published.size(), before);

    // Editable, the same steps reach the engine.
    table.setInputs(elementOf(20), stored, false, QStringLiteral("7"), {});
    table.remove(0);
    EXPECT_EQ(notify.callsOf(RecordingNotify::Op::ConfirmDialog).size(), 1);
    table.reopen(0);
    EXPECT_TRUE(table.lines().at(0).editing);
}

} // namespace
