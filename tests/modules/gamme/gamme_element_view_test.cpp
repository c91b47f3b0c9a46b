// The routine element over the real form engine and routine holder: a phase-2 table points
// its rows with a confirmation and refuses a stop point, a phase-1 table adds a typed row and
// imports a routine type from its sheet, the comment goes out once per pause, an element
// whose columns fail to load says so, looks again and offers to try again, and a read-only
// concerned-equipment table changes nothing.

#include "modules/gamme/gamme_element_view.h"

#include "../../blocs/process_form/process_form_fixture.h"
#include "blocs/authentication/authentication_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/gamme/gamme_article_bloc.h"
#include "blocs/gamme/gamme_bloc.h"
#include "components/inputs/text_controller.h"
#include "components/inputs/text_fields.h"
#include "components/sheets/bottom_sheet.h"
#include "core/quiet_notify.h"
#include "models/routine/gamme_value.h"
#include "models/routine/routine_fixtures.h"
#include "modules/equipment/equipment_services.h"
#include "modules/gamme/gamme_form_services.h"
#include "modules/gamme/gamme_import.h"
#include "modules/gamme/gamme_names.h"
#include "modules/gamme/gamme_picture_cells.h"
#include "modules/gamme_files/gamme_file_views.h"
#include "platform/fakes/fake_services.h"
#include "repositories/gamme_repository.h"
#include "storages/asset_boxes.h"
#include "storages/process_boxes.h"
#include "storages/routine_boxes.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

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
      {"id": 1, "1": "Ouvrir la vanne", "5": 1, "2": 30},
      {"id": 2, "1": "Fermer", "5": 2, "pointArret": true}]}}}})";

// All three columns are shown on mobile and tablet alike, so the view's size cannot change the
// expectations. The opening bracket and its line break matter: a later test inserts a fourth
// column by replacing exactly that pair.
const char *kGammeElementColumns = R"([
  {"id": 1, "gammeModele": {"id": 7}, "metrique": {"id": 1, "nom": "Opération",
   "dataType": "short_text", "propertyValues": {"mobile": true, "tablette": true, "taille": 20}}},
  {"id": 4, "gammeModele": {"id": 7}, "metrique": {"id": 4, "nom": "Pointé le",
   "dataType": "date_time_field", "propertyValues": {"mobile": true, "tablette": true}}},
  {"id": 5, "gammeModele": {"id": 7}, "metrique": {"id": 5, "nom": "Ordre",
   "dataType": "number_field", "propertyValues": {"mobile": true, "tablette": true}}}])";

// A single type with a single row, so an import is recognised by the two stored rows giving way to
// one.
const char *kGammeElementTypes
        = R"([{"id": 55, "libelle": "Consignation P1", "gammeModele": {"id": 7},
  "isValid": true, "rawData": [{"id": 9, "1": "Poser le cadenas", "5": 1}]}])";

class GammeElementViewTest : public ProcessFormTest
{
protected:
    // The base fixture comes first because the server, store and engine used below are its own.
    // Routes are in place before load(700), and the article holder and the services are built
    // last, on top of the parts they name.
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
        // The present state is copied and changed before it is emitted, so its other fields are
        // kept. User 12 is the signer expected on a pointed row.
        AuthenticationState a = auth.state();
        Authentication user;
        user.idUser = 12;
        user.fullName = QStringLiteral("Benali Karim");
        a.authentication = user;
        auth.emitState(a);
        load(700);
        ASSERT_TRUE(state().process);
        equipmentBox = std::make_unique<EquipmentBox>(*store);
        equipmentHolder = std::make_unique<EquipmentBloc>(equipment, *equipmentBox, clock);
        articles = std::make_unique<GammeArticleBloc>(
                GammeArticleParts{*bloc, *equipmentHolder, *equipmentBox, auth,
                                  ArticleRepositories{gammeRepository, equipment}});
        services = std::make_shared<GammeFormServices>(
                GammeFormServices{*bloc, gammes, associated, auth, *articles, notify});
    }
    // Takes things apart from the top down: first the view, then whatever work it had started,
    // then the services, the holders and the box they were built on. Resetting a holder before it
    // is idle could leave running work with nothing beneath it.
    void TearDown() override
    {
        view.reset();
        turn();
        runSync(gammes.idle());
        runSync(articles->idle());
        runSync(equipmentHolder->idle());
        services.reset();
        articles.reset();
        equipmentHolder.reset();
        equipmentBox.reset();
        ProcessFormTest::TearDown();
    }
    // Each round handles Qt events, waits for both holders and lets the engine settle. It is
    // repeated because what one of them finishes can give another new work.
    void turn()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            runSync(gammes.idle());
            runSync(articles->idle());
            settle();
        }
    }
    // Dereferences the lookup without a test, so the id has to belong to the process now loaded.
    const Metric &elementOf(qint64 id) const { return *state().groupMetrics.find(id); }
    ElementInputs inputsOf(qint64 id, bool readOnly = false)
    {
        ElementInputs in;
        in.metric = elementOf(id);
        in.key = QString::number(id);
        in.label = QStringLiteral("Gamme");
        // A snapshot taken at the call. A change in the engine reaches the view when inputs are
        // built and set again.
        in.value = state().rawData.value(MapKey(in.key));
        in.readOnly = readOnly;
        // Closes the loop: what the view changes goes to the engine as a value event, and the
        // tests then read it from the engine's state and not from the widget.
        in.onChanged = [this, id](const Value &v) {
            bloc->add(ProcessValueChangeEvent{id, v, std::nullopt,
                                              QStringLiteral("gamme_type_picker")});
        };
        return in;
    }
    // Replaces any view shown before and returns a pointer that the fixture still owns. It stays
    // valid until the next show() or view.reset().
    GammeTypePicker *show(qint64 id, bool readOnly = false)
    {
        view = std::make_unique<GammeTypePicker>(form, services);
        view->resize(900, 900);
        view->setInputs(inputsOf(id, readOnly));
        view->show();
        turn();
        // The columns and the engine's value may have changed while the loop ran, so the view is
        // given fresh inputs before the test looks at it.
        view->setInputs(inputsOf(id, readOnly));
        return view.get();
    }
    // Looks into the engine's raw data under model 7, so it shows what was really stored and not
    // what a widget displays.
    ValueMap entryOf(qint64 id) const
    {
        return gamme::routineEntry(state().rawData, id, QStringLiteral("7"));
    }

    GammeRepository gammeRepository{client};
    GammeBloc gammes{gammeRepository, {GammeMetricBox::instance(), GammeModeleBox::instance()}};
    AssocieeGammeBloc associated;
    StateHolder<AuthenticationState> auth;
    std::unique_ptr<EquipmentBox> equipmentBox;
    std::unique_ptr<EquipmentBloc> equipmentHolder;
    std::unique_ptr<GammeArticleBloc> articles;
    StepForm form;
    std::shared_ptr<GammeFormServices> services;
    // Declared last among the members, so it is destroyed first, ahead of the services and holders
    // it works with.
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
    // Plays the user's acceptance of the open dialog. The pointing is carried out from there and
    // needs turn() before it can be read.
    ASSERT_TRUE(notify.confirm());
    turn();
    EXPECT_FALSE(gamme::pointedTimes(entryOf(20)).value("1").toText().isEmpty());
    // The signer is the idUser signed in by SetUp, stored under the row's id in a map separate
    // from the times.
    EXPECT_EQ(gamme::pointedSigners(entryOf(20)).value("1").toInt(), 12);
}

TEST_F(GammeElementViewTest, TheElementAsksTheArticleHolderToFollowItsPointedArticles)
{
    // Showing the element is enough to start the follow; no row is pointed here.
    show(20);
    const PointedArticlesFollow &follow = articles->state().follow;
    EXPECT_EQ(follow.elementId, 20);
    EXPECT_EQ(follow.status, PointedArticlesStatus::withoutHub) << "the fixture has no hub";
}

TEST_F(GammeElementViewTest, AStopPointAfterAnUnpointedRowIsRefusedWithItsNumber)
{
    GammeTypePicker *element = show(20);
    element->table()->point(element->table()->rows().lines.at(1).row);
    ASSERT_EQ(notify.callsOf(RecordingNotify::Op::MessageDialog).size(), 1);
    EXPECT_EQ(notify.last()->title, u"Point d’arrêt : pointez d’abord les opérations précédentes");
    EXPECT_EQ(notify.last()->text, u"Manque opération 1");
    EXPECT_TRUE(gamme::pointedTimes(entryOf(20)).isEmpty());
}

TEST_F(GammeElementViewTest, PhaseOneAddsTheTypedRowWithTheNextNumberAndEmptiesTheLine)
{
    GammeTypePicker *element = show(10);
    GammeTypeTable *table = element->table();
    EXPECT_FALSE(table->isAddValid());
    // The new row's text cell starts empty.
    QWidget *newRow = table->findChild<QWidget *>(QStringLiteral("gammeNewRow"));
    ASSERT_NE(newRow, nullptr);
    auto *typed = newRow->findChild<QLineEdit *>();
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->text(), QString());
    // Called on purpose while the line is empty: the call itself has to refuse, whatever the
    // button's state, and the two stored rows stay two.
    table->addNewRow();
    turn();
    EXPECT_EQ(entryOf(10).value("manoeuvres").toList().size(), 2);

    // An id is all this column needs here, since the typed value is stored by column id.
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
    // The stored rows have 1 and 2 in the order column, so the new row gets 3 without anything
    // being typed there.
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
    // The import is applied when the sheet has closed, so the test waits for it to go, for at most
    // ten times 50 ms, before reading the rows.
    for (int i = 0; i < 10 && BottomSheet::around(element); ++i)
        QTest::qWait(50);
    turn();
    const ValueList rows = entryOf(10).value("manoeuvres").toList();
    // The imported row replaces the two stored ones and is not added to them.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0)["1"].toText(), u"Poser le cadenas");
    // The pending choice is cleared once applied, so closing the sheet another time has nothing
    // left to import.
    EXPECT_TRUE(gammes.state().gammeImport.isEmpty());
}

TEST_F(GammeElementViewTest, TheCommentIsSentOncePerPauseToEveryPhase)
{
    GammeTypePicker *element = show(20);
    ASSERT_TRUE(element->comment()->isVisible());
    // Both changes are emitted with no event handled in between, so the second falls within the
    // delay of the first and takes its place.
    Q_EMIT element->comment()->changed(QStringLiteral("A"));
    Q_EMIT element->comment()->changed(QStringLiteral("AB"));
    QTest::qWait(GammeTypePicker::kCommentDelayMs + 100);
    turn();
    // Element 10 is not on screen, yet it gets the comment too: both elements belong to model 7
    // and share it across phases.
    EXPECT_EQ(entryOf(10).value("gammeActive")["comment"].toText(), u"AB");
    EXPECT_EQ(entryOf(20).value("gammeActive")["comment"].toText(), u"AB");
}

TEST_F(GammeElementViewTest, AFailedColumnLoadSaysSoAndLooksAgain)
{
    // Replaces the answer set in SetUp. This must come before show(), which is when the columns
    // are asked for.
    server.route("GET", "/api/v2/gamme-modele-metrique/get/7",
                 FakeAnswer::json(QByteArray("{}"), 500));
    GammeTypePicker *element = show(20);
    EXPECT_TRUE(element->isWaitingForColumns());
    EXPECT_FALSE(element->table()->isVisible());
    EXPECT_EQ(element->columnsNotice(), u"La gamme n’a pas pu être chargée (erreur 500).");
    EXPECT_TRUE(element->retryButton()->isVisible());
    const QString columns = QStringLiteral("/api/v2/gamme-modele-metrique/get/7");
    // Counted before the server recovers, so that the later comparison covers nothing but the
    // recheck.
    const qsizetype asked = server.requestsTo(columns).size();

    // The server answers again: the recheck asks for the columns and the table shows.
    server.route("GET", columns, FakeAnswer::json(QByteArray(kGammeElementColumns)));
    ASSERT_TRUE(QTest::qWaitFor([element] { return !element->isWaitingForColumns(); },
                                GammeTypePicker::kRecheckMs + 3000));
    // Exactly one further request: the recheck stops as soon as it has its columns.
    EXPECT_EQ(server.requestsTo(columns).size(), asked + 1);
    EXPECT_TRUE(element->table()->isVisible());
    EXPECT_TRUE(element->columnsNotice().isEmpty());
}

TEST_F(GammeElementViewTest, TryingAgainAfterARefusedLoadShowsTheTable)
{
    const QString columns = QStringLiteral("/api/v2/gamme-modele-metrique/get/7");
    server.route("GET", columns, FakeAnswer::json(QByteArray(R"({"message": "absent"})"), 404));
    GammeTypePicker *element = show(20);
    EXPECT_EQ(element->columnsNotice(), u"La gamme n’a pas pu être chargée (erreur 404).");

    server.route("GET", columns, FakeAnswer::json(QByteArray(kGammeElementColumns)));
    // The button asks at once. A plain turn() is enough, with no wait for the recheck interval.
    element->retryButton()->click();
    turn();
    EXPECT_FALSE(element->isWaitingForColumns());
    EXPECT_TRUE(element->table()->isVisible());
}

TEST_F(GammeElementViewTest, ARoutineWithoutColumnsSaysSoInsteadOfWaiting)
{
    const QString columns = QStringLiteral("/api/v2/gamme-modele-metrique/get/7");
    // A successful but empty answer is a different case from a failure: there is a notice, but
    // neither a retry button nor a recheck.
    server.route("GET", columns, FakeAnswer::json(QByteArray("[]")));
    GammeTypePicker *element = show(20);
    EXPECT_EQ(element->columnsNotice(), u"Cette gamme n’a aucune colonne à afficher.");
    EXPECT_FALSE(element->retryButton()->isVisible());
    EXPECT_FALSE(element->isRechecking()) << "nothing comes by asking again";
}

TEST_F(GammeElementViewTest, AReadOnlyConcernedEquipmentTableChangesNothing)
{
    // The table is built alone, outside the routine element, so its inputs are set by hand. The
    // third argument of setInputs() is the read-only flag.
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
    // Neither a dialog nor a published change: the read-only table stops each action at its start.
    EXPECT_EQ(published.size(), before);

    // Editable, the same steps reach the engine.
    table.setInputs(elementOf(20), stored, false, QStringLiteral("7"), {});
    table.remove(0);
    EXPECT_EQ(notify.callsOf(RecordingNotify::Op::ConfirmDialog).size(), 1);
    table.reopen(0);
    EXPECT_TRUE(table.lines().at(0).editing);
}

TEST_F(GammeElementViewTest, AConcernedEquipmentBeingChangedOpensItsDetail)
{
    Equipment pump;
    pump.id = 30;
    pump.name = QStringLiteral("Pompe");
    // Captures the equipment by value, so the function can be called at any later time. Without an
    // entry for id 30 the table would have no equipment to name.
    services->lookups = [pump] {
        gamme::CellLookups l;
        l.equipment = {pump};
        return l;
    };
    services->navigator = &navigator;
    GammeEquipmentRelatedTable table(services);
    table.setInputs(elementOf(20), js(R"([{"id": 1, "equipment_picker": 30}])").toList(), false,
                    QStringLiteral("7"), {});
    // Looks the button up anew on each call, because the line's widgets differ between its saved
    // and its edited form.
    const auto detailButton = [&table]() -> QToolButton * {
        for (QToolButton *b : table.findChildren<QToolButton *>())
            if (b->accessibleName() == u"Détail")
                return b;
        return nullptr;
    };
    EXPECT_EQ(detailButton(), nullptr) << "a saved line shows plain texts";
    table.reopen(0);
    ASSERT_NE(detailButton(), nullptr);
    const qsizetype before = navigator.calls().size();
    detailButton()->click();
    ASSERT_EQ(navigator.calls().size(), before + 1);
    const RecordingNavigator::Call &opened = navigator.calls().last();
    EXPECT_EQ(opened.route, QString::fromLatin1(kEquipmentDetailRoute));
    EXPECT_EQ(opened.value["equipmentId"], js("30"));
}

// A Latin operation in an Arabic table starts beside the row number, not at the far side of its
// column, which at phone width lies off screen.
TEST_F(GammeElementViewTest, InRightToLeftCellTextsStartAtTheRight)
{
    // The direction is global to the application. It is set while the cells are built and restored
    // right after, before any assertion, so that a failure here cannot turn the layout of later
    // tests.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    GammeTypePicker *element = show(20);
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    QLabel *operation = nullptr;
    for (QLabel *l : element->table()->findChildren<QLabel *>())
        if (l->text() == u"Ouvrir la vanne")
            operation = l;
    ASSERT_NE(operation, nullptr);
    // Qt mirrors a plain AlignRight in a right-to-left layout. AlignAbsolute switches that off, so
    // the pair means the physical right side.
    EXPECT_EQ(operation->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute),
              Qt::AlignRight | Qt::AlignAbsolute);
    EXPECT_TRUE(element->title()->alignment() & Qt::AlignRight);
}

TEST_F(GammeElementViewTest, ARowsEquipmentOpensItsDetailFromTheTable)
{
    QByteArray columns(kGammeElementColumns);
    // The equipment column is put in front of the other three by rewriting the opening of the
    // list. Row 1 already holds "2": 30, a value that no column shows in the other tests.
    columns.replace("[\n", R"([
  {"id": 2, "gammeModele": {"id": 7}, "metrique": {"id": 2, "nom": "Équipement",
   "dataType": "equipment_picker", "propertyValues": {"mobile": true, "tablette": true}}},
)");
    // The route has to be replaced before show(), or the element would load the three-column
    // answer.
    server.route("GET", "/api/v2/gamme-modele-metrique/get/7", FakeAnswer::json(columns));
    Equipment pump;
    pump.id = 30;
    pump.name = QStringLiteral("Pompe");
    services->lookups = [pump] {
        gamme::CellLookups l;
        l.equipment = {pump};
        return l;
    };
    services->navigator = &navigator;
    GammeTypePicker *element = show(20);
    ASSERT_FALSE(element->isWaitingForColumns());
    const QList<QToolButton *> details
            = element->table()->findChildren<QToolButton *>(QStringLiteral("gammeEquipmentDetail"));
    ASSERT_EQ(details.size(), 1) << "only the row that names an equipment";
    EXPECT_EQ(details.first()->accessibleName(), u"Détail");
    details.first()->click();
    ASSERT_FALSE(navigator.calls().isEmpty());
    EXPECT_EQ(navigator.calls().last().route, QString::fromLatin1(kEquipmentDetailRoute));
    EXPECT_EQ(navigator.calls().last().value["equipmentId"], js("30"));
}

// An article routine (model 8) whose one element moves the stock of its rows when pointed.
const char *kArticleProcess = R"({"id": 800, "nomCourt": "Sortie de stock",
  "processModele": {"id": 3, "libelle": "Intervention"},
  "etapes": [
    {"id": 50, "nom": "Sortie", "ordre": 1, "metriques": [
      {"id": 30, "nom": "Articles", "dataType": "gamme_type_picker", "idx": 0,
       "config": {"gammeModeleId": 8, "gammePhase": "phase_1", "checkAll": true,
                  "metriqueSelection": [1, 5]}}]}],
  "rawData": {"30": {"8": {"manoeuvres": [
      {"id": 1, "1": 3, "5": null},
      {"id": 2, "1": 4, "5": "04/03/24 09:00"},
      {"id": 3, "1": 6, "5": null}]}}}})";

// The link ids 81 and 85 differ from the metric ids 1 and 5 on purpose: the row keys and the
// element's metriqueSelection use the metric ids. Column 5 holds the time of the pointing in the
// row itself, not in a separate map.
const char *kArticleColumns = R"([
  {"id": 81, "gammeModele": {"id": 8, "isArticle": true}, "metrique": {"id": 1, "nom": "Article",
   "dataType": "article", "propertyValues": {"mobile": true, "tablette": true}}},
  {"id": 85, "gammeModele": {"id": 8, "isArticle": true}, "metrique": {"id": 5, "nom": "Sortie",
   "dataType": "out_of_stock", "propertyValues": {"mobile": true, "tablette": true}}}])";

const QString kStockMovement = QStringLiteral("/api/v2/article_quantity/update");

class ArticleGammeElementTest : public GammeElementViewTest
{
protected:
    void SetUp() override
    {
        GammeElementViewTest::SetUp();
        server.route("GET", "/api/v3/process/get/800",
                     FakeAnswer::json(QByteArray(kArticleProcess)));
        server.route("GET", "/api/etape/get_log/800/50", FakeAnswer::json(QByteArray("[]")));
        server.route("GET", "/api/v2/gamme-modele-metrique/get/8",
                     FakeAnswer::json(QByteArray(kArticleColumns)));
        server.route("GET", "/api/gamme/get_gamme/8", FakeAnswer::json(QByteArray("[]")));
        server.route("GET", "/api/gamme-modele/8/gamme-realisees",
                     FakeAnswer::json(QByteArray("[]")));
        // The base SetUp has already loaded process 700. This second load makes 800 the current
        // one, so its routes must be in place before it.
        load(800);
        ASSERT_TRUE(state().process);
    }
    ValueList articleRows() const
    {
        return gamme::routineEntry(state().rawData, 30, QStringLiteral("8"))
                .value("manoeuvres")
                .toList();
    }
    // Counts the requests received, refused ones included, so a refused movement still counts as
    // one.
    qsizetype stockMovements() const { return server.requestsTo(kStockMovement).size(); }
};

// Model 8 with a quantity column (the element shows columns 1 and 5), whose typing waits for the
// user's pause.
const char *kQuantityColumns = R"([
  {"id": 81, "gammeModele": {"id": 8, "isArticle": true}, "metrique": {"id": 1, "nom": "Article",
   "dataType": "article", "propertyValues": {"mobile": true, "tablette": true}}},
  {"id": 85, "gammeModele": {"id": 8, "isArticle": true}, "metrique": {"id": 5, "nom": "Quantité",
   "dataType": "quantity", "propertyValues": {"mobile": true, "tablette": true}}}])";

class QuantityCellTest : public ArticleGammeElementTest
{
protected:
    void SetUp() override
    {
        ArticleGammeElementTest::SetUp();
        // Column 5 becomes a quantity in place of the stock movement. No element has been shown
        // yet, so nothing has read the earlier answer.
        server.route("GET", "/api/v2/gamme-modele-metrique/get/8",
                     FakeAnswer::json(QByteArray(kQuantityColumns)));
        // Every quantity the new-row line hands the routine holder, in order.
        QObject::connect(&gammes, &StateHolderBase::changed, &gammes, [this] {
            const Value now = typedQuantity();
            // The holder also signals changes that do not touch the quantity, so a value is noted
            // when it differs from the last one. The null left when the line is emptied is
            // skipped.
            if (!now.isNull() && (handed.isEmpty() || handed.last() != now))
                handed.append(now);
        });
    }
    Value typedQuantity() const { return gammes.state().gammeRowMetric.value("30")["5"]; }
    // The quantity field is recognised by its validator, within the new-row line. Callers fetch it
    // again after the table has changed, since its cells may have been rebuilt.
    QLineEdit *newQuantity(GammeTypePicker *element) const
    {
        auto *line = element->table()->findChild<QWidget *>(QString::fromLatin1(kGammeNewRowName));
        if (!line)
            return nullptr;
        for (QLineEdit *edit : line->findChildren<QLineEdit *>())
            if (edit->validator())
                return edit;
        return nullptr;
    }
    ValueList handed;
};

TEST_F(QuantityCellTest, ATypedQuantityIsHandedOnOncePerPause)
{
    GammeTypePicker *element = show(30);
    QLineEdit *quantity = newQuantity(element);
    ASSERT_TRUE(quantity);
    QTest::keyClicks(quantity, QStringLiteral("12"));
    turn();
    EXPECT_TRUE(handed.isEmpty()) << "nothing before the pause";
    // The typed value is still with the table and not yet with the routine holder.
    EXPECT_TRUE(element->table()->isHolding());
    ASSERT_TRUE(
            QTest::qWaitFor([this] { return !handed.isEmpty(); }, gamme::kQuantityDelayMs + 3000));
    // One value for two keys: 12 alone, with no 1 before it.
    EXPECT_EQ(handed, ValueList{Value(12)});

    // Leaving the field hands it on at once.
    quantity = newQuantity(element);
    ASSERT_TRUE(quantity);
    quantity->setFocus();
    QTest::keyClicks(quantity, QStringLiteral("5"));
    // Emitted by hand to stand for leaving the field. The next checks follow without running the
    // loop, so the value must go out during the signal itself.
    Q_EMIT quantity->editingFinished();
    EXPECT_FALSE(element->table()->isHolding());
    // The 5 is typed after the 12 already in the field, which makes 125.
    EXPECT_EQ(handed.last(), Value(125));
}

// A tap on "+" leaves the focus in the field: the quantity just typed is in the row added.
TEST_F(QuantityCellTest, ARowAddedRightAfterTypingKeepsItsQuantity)
{
    GammeTypePicker *element = show(30);
    QLineEdit *quantity = newQuantity(element);
    ASSERT_TRUE(quantity);
    quantity->setFocus();
    QTest::keyClicks(quantity, QStringLiteral("4"));
    ASSERT_TRUE(element->table()->isHolding());
    // click() does not move the keyboard focus, so the field never reports that editing has
    // finished. The table must hand on the held quantity itself before it builds the row.
    element->table()->addButton()->click();
    turn();
    const ValueList rows = articleRows();
    // Three stored rows and the new one.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.last()["5"], Value(4));
}

// The table hands on what it holds before its cells go, so the value never reaches a table
// taken halfway down (the sanitizers see it otherwise).
TEST_F(QuantityCellTest, AQuantityHeldBackWhenTheElementGoesStillReachesTheHolder)
{
    GammeTypePicker *element = show(30);
    QLineEdit *quantity = newQuantity(element);
    ASSERT_TRUE(quantity);
    quantity->setFocus();
    QTest::keyClicks(quantity, QStringLiteral("7"));
    ASSERT_TRUE(element->table()->isHolding());
    // Destroys the element while it still holds the 7, well before the pause is over.
    view.reset();
    turn();
    // The list belongs to the fixture and outlives the view, so it can show that the value was
    // handed on during the destruction.
    EXPECT_EQ(handed, ValueList{Value(7)});
}

TEST_F(ArticleGammeElementTest, PointAllMovesTheStockOfTheUnpointedRowsThenMarksThem)
{
    server.route("PUT", kStockMovement, FakeAnswer::json(QByteArray(R"({"content": []})")));
    GammeTypePicker *element = show(30);
    ASSERT_TRUE(element->pointAllButton()->isVisible());
    ASSERT_TRUE(element->pointAllButton()->isEnabled());
    element->pointAll();
    ASSERT_TRUE(notify.confirm());
    // The request and the marking are awaited one after the other, because the rows are marked
    // once the server has accepted the movement.
    ASSERT_TRUE(QTest::qWaitFor([this] { return stockMovements() == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !articleRows().at(0)["5"].isNull(); }, 5000));
    turn();
    const Value body = js(server.requestsTo(kStockMovement).last().body.constData());
    // Rows 1 and 3 carry articles 3 and 6. Row 2, with article 4, already has a time and is left
    // out, or its stock would move twice.
    EXPECT_EQ(body["articleIds"], js("[3, 6]")) << "only the rows not yet pointed move";
    EXPECT_EQ(body["isPoint"], js("true"));
    // This is the element's id, 30, and not the id of the column that records the time.
    EXPECT_EQ(body["metriqueId"], js("30"));
    const ValueList rows = articleRows();
    EXPECT_EQ(rows.at(1)["5"], Value("04/03/24 09:00")) << "a pointed row keeps its time";
    EXPECT_FALSE(rows.at(2)["5"].isNull());
}

TEST_F(ArticleGammeElementTest, ARowWhoseStockIsRefusedStaysUnpointedWithTheNotice)
{
    server.route("PUT", kStockMovement,
                 FakeAnswer::json(QByteArray(R"({"message": "stock"})"), 400));
    GammeTypePicker *element = show(30);
    element->table()->point(element->table()->rows().lines.at(0).row);
    ASSERT_EQ(notify.callsOf(RecordingNotify::Op::ConfirmDialog).size(), 1);
    EXPECT_EQ(notify.last()->text, u"Voulez-vous vraiment pointer cette ligne ?");
    ASSERT_TRUE(notify.confirm());
    // The refusal comes back from the server after the confirmation, so the message has to be
    // waited for.
    ASSERT_TRUE(QTest::qWaitFor(
            [this] { return notify.callsOf(RecordingNotify::Op::MessageDialog).size() == 1; },
            5000));
    EXPECT_EQ(notify.last()->text, u"Plus assez d’article en stock");
    turn();
    EXPECT_EQ(stockMovements(), 1);
    // The time is written after a successful movement, so a refusal leaves the row as it was and
    // it can be tried again.
    EXPECT_TRUE(articleRows().at(0)["5"].isNull());

    // An already pointed row is not offered again.
    element->table()->point(element->table()->rows().lines.at(1).row);
    // Still one confirmation in all, the one from the first attempt.
    EXPECT_EQ(notify.callsOf(RecordingNotify::Op::ConfirmDialog).size(), 1);
}

TEST_F(ArticleGammeElementTest, ARefusedRowIsToldEvenWhenTheElementWentMeanwhile)
{
    server.route("PUT", kStockMovement,
                 FakeAnswer::json(QByteArray(R"({"message": "stock"})"), 400));
    GammeTypePicker *element = show(30);
    element->table()->point(element->table()->rows().lines.at(0).row);
    ASSERT_TRUE(notify.confirm());
    // The element goes right after the confirmation, before the loop has run, so the answer
    // arrives with no view left to report it.
    view.reset();
    ASSERT_TRUE(QTest::qWaitFor(
            [this] { return notify.callsOf(RecordingNotify::Op::MessageDialog).size() == 1; },
            5000));
    EXPECT_EQ(notify.last()->text, u"Plus assez d’article en stock");
    turn();
    // The outcome is settled outside the view: the message is given and the row stays unpointed
    // even though the element is gone.
    EXPECT_TRUE(articleRows().at(0)["5"].isNull());
}

TEST_F(ArticleGammeElementTest, WithoutNoticesNoStockMovesForWantOfAConfirmation)
{
    server.route("PUT", kStockMovement, FakeAnswer::json(QByteArray(R"({"content": []})")));
    // The services are replaced before show(), since the view is given them when it is built.
    services = std::make_shared<GammeFormServices>(GammeFormServices{
            *bloc, gammes, associated, auth, *articles, absentPart<QuietNotify>()});
    GammeTypePicker *element = show(30);
    element->table()->point(element->table()->rows().lines.at(0).row);
    element->pointAll();
    // Gives a request the chance to go out, so that the zero below means that none was made.
    turn();
    EXPECT_EQ(stockMovements(), 0);
    EXPECT_TRUE(articleRows().at(0)["5"].isNull());
}

// Model 9 has a picture column; row 1's picture is stored, row 2's names no picture.
const char *kPictureColumns = R"([
  {"id": 91, "gammeModele": {"id": 9}, "metrique": {"id": 1, "nom": "Opération",
   "dataType": "short_text", "propertyValues": {"mobile": true, "tablette": true,
                                                "obligatoire": true}}},
  {"id": 92, "gammeModele": {"id": 9}, "metrique": {"id": 2, "nom": "Photo",
   "dataType": "file_uploader", "propertyValues": {"mobile": true, "tablette": true}}}])";

class PictureGammeElementTest : public GammeElementViewTest
{
protected:
    void SetUp() override
    {
        GammeElementViewTest::SetUp();
        // Real image files are needed because the cells decode what they load. The same picture
        // serves as the server's copy and as the one the user chooses.
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        stored = pictures.filePath(QStringLiteral("stored.png"));
        chosen = pictures.filePath(QStringLiteral("chosen.png"));
        ASSERT_TRUE(picture.save(stored));
        ASSERT_TRUE(picture.save(chosen));
        // The list of pictures names 501 alone. Row 1 refers to it, while row 2 refers to 777,
        // which has no picture behind it.
        const QByteArray process = QStringLiteral(R"({"id": 900, "nomCourt": "Photos",
          "processModele": {"id": 3, "libelle": "Intervention"},
          "gammeImages": [{"id": 501, "path": "/gamme/501.png"}],
          "etapes": [{"id": 60, "nom": "Relevé", "ordre": 1, "metriques": [
            {"id": 40, "nom": "Gamme", "dataType": "gamme_type_picker", "idx": 0,
             "config": {"gammeModeleId": 9, "gammePhase": "phase_1",
                        "gammeRowEditable": true}}]}],
          "rawData": {"40": {"9": {"manoeuvres": [
            {"id": 1, "1": "Relever le compteur", "2": 501},
            {"id": 2, "1": "Photographier la plaque", "2": 777}]}}}})")
                                           .toUtf8();
        server.route("GET", "/api/v3/process/get/900", FakeAnswer::json(process));
        QFile png(stored);
        ASSERT_TRUE(png.open(QIODevice::ReadOnly));
        server.route("GET", "/gamme/501.png",
                     FakeAnswer::text(png.readAll()).withHeader("Content-Type", "image/png"));
        server.route("GET", "/api/etape/get_log/900/60", FakeAnswer::json(QByteArray("[]")));
        server.route("GET", "/api/v2/gamme-modele-metrique/get/9",
                     FakeAnswer::json(QByteArray(kPictureColumns)));
        server.route("GET", "/api/gamme/get_gamme/9", FakeAnswer::json(QByteArray("[]")));
        server.route("GET", "/api/gamme-modele/9/gamme-realisees",
                     FakeAnswer::json(QByteArray("[]")));
        // Every upload is answered with picture 502, the id the new row is expected to keep.
        server.route("POST", "/api/fichier/upload_gamme_image",
                     FakeAnswer::json(QByteArray(R"({"id": 502, "path": "/gamme/502.png"})")));
        load(900);
        ASSERT_TRUE(state().process);
        // Set after the base SetUp has created the services, and before any view is shown. The
        // base address is passed along because the process gives pictures by a path without a
        // host.
        services->files
                = std::make_shared<GammeFileServices>(GammeFileServices{*bloc,
                                                                        navigator,
                                                                        notify,
                                                                        &dialogs,
                                                                        nullptr,
                                                                        {},
                                                                        false,
                                                                        server.baseUrl().toString(),
                                                                        pictures.path()});
    }
    ValueList rows() const
    {
        return gamme::routineEntry(state().rawData, 40, QStringLiteral("9"))
                .value("manoeuvres")
                .toList();
    }

    // The directory and the pictures in it are removed when the fixture is destroyed.
    QTemporaryDir pictures;
    QString stored;
    QString chosen;
    fakes::FakeFileDialogs dialogs;
};

TEST_F(PictureGammeElementTest, ACellShowsItsRoutinePictureAndNothingForAnUnknownOne)
{
    GammeTypePicker *element = show(40);
    GammeTypeTable *table = element->table();
    QWidget *first = table->findChild<QWidget *>(QStringLiteral("gammeLine_1"));
    QWidget *second = table->findChild<QWidget *>(QStringLiteral("gammeLine_2"));
    ASSERT_TRUE(first && second);
    auto *picture = first->findChild<ImageView *>(QStringLiteral("gammeImage_501"));
    ASSERT_NE(picture, nullptr);
    // Waits for loading to end either way. The phase is then compared apart, so a failed picture
    // shows up as a wrong phase and not as a timeout.
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return picture->phase() != ImageView::Phase::loading; }, 5000));
    EXPECT_EQ(picture->phase(), ImageView::Phase::shown);
    EXPECT_TRUE(second->findChildren<ImageView *>().isEmpty());
    // No cell of a shown line shows a picture's path or id as text.
    for (QLabel *l : table->findChildren<QLabel *>())
        EXPECT_FALSE(l->text().contains(stored) || l->text() == u"777") << l->text().toStdString();
}

TEST_F(PictureGammeElementTest, APictureChosenForANewRowIsSentAndTheRowKeepsItsId)
{
    GammeTypePicker *element = show(40);
    GammeTypeTable *table = element->table();
    auto *cell = table->findChild<GammePictureCell *>(QStringLiteral("gammePictureCell"));
    ASSERT_NE(cell, nullptr) << "the new row has no picture picker";
    GammeMetric operation;
    operation.id = 1;
    // The text column is obligatoire in this model, so the row needs its text as well as the
    // picture.
    table->typeNew(operation, Value(QStringLiteral("Photographier le joint")));
    // The fake dialog answers from this list, so it must be filled before the click that opens it.
    // The entry is one answer holding one file.
    dialogs.answers = {{chosen}};
    cell->picker()->pickButton()->click();
    // Until the row is added, the new line holds the path of the file on the device and no picture
    // id.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return gammes.state().gammeRowMetric.value("40")["2"] == Value(chosen); }, 5000));
    table->addNewRow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return rows().size() == 3; }, 5000));
    turn();
    // The uploaded picture's id has taken the place of the local path, so the stored row does not
    // depend on a file of this device.
    EXPECT_EQ(rows().at(2)["2"], js("502"));
    EXPECT_EQ(rows().at(2)["1"].toText(), u"Photographier le joint");
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/fichier/upload_gamme_image")).size(), 1);
}

TEST_F(PictureGammeElementTest, EditingARowWhosePictureCannotBeFetchedShowsAnErrorMark)
{
    // A stored picture that the server does not give.
    ValueList images{
            Value(ValueMap{{"id", qint64(501)}, {"path", QStringLiteral("/gamme/gone.png")}})};
    GammePictureCell cell(*services->files, false, images, js("501"), true, false, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell.failed(); }, 5000));
    // A picture that cannot be fetched leaves the cell without a picker, so its failure is not
    // mistaken for an empty cell ready to be filled.
    EXPECT_EQ(cell.picker(), nullptr);
    // A picture kept on the device until it is sent (a local key) is shown in the picker at once.
    images = {Value(ValueMap{{"id", QStringLiteral("900-40-1")}, {"path", stored}})};
    GammePictureCell local(*services->files, false, images, Value(QStringLiteral("900-40-1")), true,
                           false, {});
    // Checked without waiting: the key is text and the file is on the device, so there is nothing
    // to fetch.
    ASSERT_NE(local.picker(), nullptr);
    // The cell is never shown, so isVisible() would be false whatever happened. isVisibleTo()
    // tells whether the button would appear if the cell were shown.
    EXPECT_FALSE(local.picker()->pickButton()->isVisibleTo(&local));
    // The server's picture naming a file of this device: never read from it.
    images = {Value(ValueMap{{"id", qint64(501)}, {"path", stored}})};
    GammePictureCell named(*services->files, false, images, js("501"), true, false, {});
    // The file does exist on this device, so the failure comes from the numeric id: it marks the
    // picture as the server's, and its path is asked of the server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return named.failed(); }, 5000));
    EXPECT_EQ(named.picker(), nullptr);
    // An id naming no picture: an empty picker.
    GammePictureCell unknown(*services->files, false, images, js("777"), true, false, {});
    ASSERT_NE(unknown.picker(), nullptr);
    // Unlike the local picture above, the pick button is offered here, so a row whose id leads
    // nowhere can be given a new picture.
    EXPECT_TRUE(unknown.picker()->pickButton()->isVisibleTo(&unknown));
}

} // namespace
