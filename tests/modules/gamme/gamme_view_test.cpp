/*
 * Checks the routine table helpers and the GammeView widget built on them. The first tests call
 * the helpers directly on columns and rows made by hand. The others go through a fixture that
 * routes JSON answers, builds a bloc on local boxes and opens the view with the rights a test
 * chooses. They then find widgets by object name, act on them as a user would, and let the bloc go
 * idle before reading the result.
 */
#include "blocs/gamme/gamme_fixture.h"

#include "blocs/gamme/gamme_type_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "modules/gamme/gamme_type_table.h"
#include "modules/gamme/gamme_view.h"
#include "repositories/permission_repository.h"
#include "storages/access_boxes.h"
#include "support/recording_notify.h"
#include "support/settable.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

using GammeSettablePermission = Settable<PermissionBloc>;

// The name is decoded as UTF-8 because callers pass accented text. The library flag is always set
// here, so a test that needs a hidden column must clear it afterwards.
GammeMetric libraryColumn(qint64 id, const char *name, const char *dataType, bool mobile)
{
    GammeMetric m;
    m.id = id;
    m.nom = QString::fromUtf8(name);
    m.dataType = QString::fromLatin1(dataType);
    GammeMetricConfig c;
    c.library = true;
    c.mobile = mobile;
    m.propertyValues = c;
    return m;
}

TEST(GammeTypeTable, ColumnsFollowTheScreenAndSearchIgnoresCaseAndAccents)
{
    GammeMetric hidden = libraryColumn(9, "Interne", "short_text", true);
    // This column stays flagged for mobile, so only the cleared library flag can keep it out of
    // the counts below.
    hidden.propertyValues->library = false;
    const QList<GammeMetric> all{libraryColumn(1, "Action", "short_text", true),
                                 libraryColumn(5, "Ordre", "number_field", false), hidden};
    // Mobile keeps only "Action": "Ordre" is not flagged for mobile and "Interne" is not in the
    // library. Desktop shows both library columns whatever their mobile flag.
    EXPECT_EQ(gammeTypeTableColumns(all, GammeScreen::mobile).size(), 1);
    EXPECT_EQ(gammeTypeTableColumns(all, GammeScreen::tablet).size(), 0);
    EXPECT_EQ(gammeTypeTableColumns(all, GammeScreen::desktop).size(), 2);
    const QList<ValueMap> rows{ValueMap{{"id", qint64(1)}, {"1", "Début du cycle"}},
                               ValueMap{{"id", qint64(2)}, {"1", "Fin"}}};
    EXPECT_EQ(filterRawData(rows, all, QStringLiteral("debut")).size(), 1);
    // A search made only of spaces counts as no search, so both rows stay.
    EXPECT_EQ(filterRawData(rows, all, QStringLiteral("   ")).size(), 2);
    // The result is the column's id, 5, and not its position in the list, which is 1.
    EXPECT_EQ(gammeOrderColumn(all), 5);
}

gamme::CellLookups pumpAndStates()
{
    // The ids 5 and 4 are the ones the picker cells below refer to.
    gamme::CellLookups l;
    Equipment pump;
    pump.id = 5;
    pump.name = QStringLiteral("Pompe P1");
    l.equipment = {pump};
    Status locked;
    locked.id = 4;
    locked.libelle = QStringLiteral("Consigné");
    l.statuses = {locked};
    return l;
}

// The editor shows what an id names, never the id itself.
TEST(GammeTypeTable, PickerCellsShowTheNameTheirIdStandsFor)
{
    const gamme::CellLookups lookups = pumpAndStates();
    const struct
    {
        const char *dataType;
        Value cell;
        // An id stored as text finds the same equipment as a number. An unknown id such as 99
        // gives an empty cell, not the raw id, while a plain text "5" is left alone.
        const char *shown;
    } cases[] = {
            {"equipment_picker", Value(5), "Pompe P1"},
            {"equipment_picker", Value("5"), "Pompe P1"},
            {"etat_picker", Value(4), "Consigné"},
            {"etat_picker", Value(99), ""},
            {"short_text", Value("5"), "5"},
    };
    for (const auto &c : cases) {
        const GammeMetric column = libraryColumn(2, "Colonne", c.dataType, true);
        EXPECT_EQ(gammeCellText(column, c.cell, lookups), QString::fromUtf8(c.shown))
                << c.dataType << " " << c.cell.textForm().toStdString();
    }
    const QList<GammeMetric> columns{libraryColumn(2, "Équipement", "equipment_picker", true)};
    // The row holds only the number 5 under its column id "2", so "pompe" can match only if the
    // search reads the looked-up name.
    EXPECT_EQ(filterRawData({ValueMap{{"id", qint64(1)}, {"2", qint64(5)}}}, columns,
                            QStringLiteral("pompe"), lookups)
                      .size(),
              1);
}

class GammeViewTest : public GammeTest
{
protected:
    void SetUp() override
    {
        GammeTest::SetUp();
        boxes = std::make_unique<RoutineBoxes>(*store);
        bloc = std::make_unique<GammeTypeBloc>(
                repository, GammeTypeBoxes{boxes->types, boxes->models, boxes->columns}, clock);
        // Type 5 is still open and type 6 is already validated; the tests pick one or the other by
        // id.
        server.route("GET", "/api/gamme/get_gamme/7",
                     FakeAnswer::json("[" + typeJson(5, "Consignation pompe", false, rows()) + ","
                                      + typeJson(6, "Vanne validée", true, rows()) + "]"));
        server.route("GET", "/api/gamme/get_metrique/7", FakeAnswer::json(QByteArray(R"([
            {"id": 1, "nom": "Action", "dataType": "short_text",
             "propertyValues": {"library": true, "mobile": true}},
            {"id": 5, "nom": "Ordre", "dataType": "number_field",
             "propertyValues": {"library": true, "mobile": true}}])")));
    }
    void TearDown() override
    {
        // The view was given a reference to the bloc, so it goes first. The bloc then finishes its
        // pending work before it is destroyed, while the base fixture is still up.
        view.reset();
        runSync(bloc->idle());
        bloc.reset();
        GammeTest::TearDown();
    }
    static QJsonArray rows()
    {
        // Cells are keyed by column id: "1" holds the action and "5" the order.
        return QJsonArray{QJsonObject{{"id", 1}, {"1", "Ouvrir"}, {"5", 1}}};
    }
    void open(Rights rights, std::function<gamme::CellLookups()> lookups = {})
    {
        PermissionMap map;
        // The key ends with the page number given to the view below; the two must agree for these
        // rights to apply. They are emitted before the view exists, so it starts with them.
        map.insert(QStringLiteral("page-15"), rights);
        permissions.emitState(PermissionState{map, StatusEnum::success});
        view = std::make_unique<GammeView>(
                GammeViewServices{*bloc, permissions, notify, std::move(lookups)},
                GammeViewArguments{QStringLiteral("Pompes"), kModel, 15});
        view->resize(390, 700);
        view->show();
        runSync(bloc->idle());
        // Turns the event loop briefly so that queued signals and repaints are handled before a
        // test looks at the widgets.
        QTest::qWait(10);
    }
    template<class W>
    QList<W *> shown(const char *name) const
    {
        QList<W *> out;
        // findChildren also returns hidden widgets, hence the filter. isVisibleTo asks about
        // visibility relative to the view, so the answer does not depend on the window itself
        // being on screen.
        for (W *w : view->findChildren<W *>(QString::fromLatin1(name))) {
            if (w->isVisibleTo(view.get()))
                out.append(w);
        }
        return out;
    }

    PermissionRepository permissionRepository{client};
    // Must stay declared after the repository it is built from, since members are initialised in
    // declaration order.
    GammeSettablePermission permissions{permissionRepository, PermissionBox::instance()};
    RecordingNotify notify;
    std::unique_ptr<RoutineBoxes> boxes;
    std::unique_ptr<GammeTypeBloc> bloc;
    std::unique_ptr<GammeView> view;
};

TEST_F(GammeViewTest, TypedRowIsAddedThroughTheLine)
{
    Rights all;
    all.canCreate = all.canEdit = all.canRemove = all.canValidation = all.allowMobileAccess = true;
    open(all);
    EXPECT_EQ(shown<QPushButton>("gammeValidate").size(), 2);
    view->openGammeType(5);
    QTest::qWait(10);
    const QList<QLineEdit *> cells = shown<QLineEdit>("gammeNewCell");
    // There are two columns but one input: the order column is not typed by the user.
    ASSERT_EQ(cells.size(), 1);
    QTest::keyClicks(cells.first(), QStringLiteral("Purger"));
    runSync(bloc->idle());
    QTest::mouseClick(shown<QPushButton>("gammeAddRow").first(), Qt::LeftButton);
    runSync(bloc->idle());
    QTest::qWait(10);
    const QTableView *table = view->findChild<QTableView *>(QStringLiteral("gammeTable"));
    ASSERT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(table->model()->index(1, 0).data().toString(), QStringLiteral("Purger"));
    // Nobody typed this value: the existing row has order 1, so the added one gets 2.
    EXPECT_EQ(table->model()->index(1, 1).data().toString(), QStringLiteral("2"));
    EXPECT_TRUE(shown<QLineEdit>("gammeNewCell").first()->text().isEmpty());
}

TEST_F(GammeViewTest, AnEquipmentColumnShowsAndOffersNames)
{
    // Replaces the answers set in SetUp, which works because the view is opened only afterwards.
    server.route("GET", "/api/gamme/get_gamme/7",
                 FakeAnswer::json("["
                                  + typeJson(5, "Consignation pompe", false,
                                             QJsonArray{QJsonObject{{"id", 1}, {"2", 5}}})
                                  + "]"));
    server.route("GET", "/api/gamme/get_metrique/7", FakeAnswer::json(QByteArray(R"([
        {"id": 2, "nom": "Équipement", "dataType": "equipment_picker",
         "propertyValues": {"library": true, "mobile": true}}])")));
    Rights all;
    all.canCreate = all.canEdit = all.canRemove = all.allowMobileAccess = true;
    open(all, [] { return pumpAndStates(); });
    view->openGammeType(5);
    QTest::qWait(10);
    const QTableView *table = view->findChild<QTableView *>(QStringLiteral("gammeTable"));
    ASSERT_EQ(table->model()->rowCount(), 1);
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("Pompe P1"));
    EXPECT_TRUE(shown<QLineEdit>("gammeNewCell").isEmpty()) << "no id to type";
    const QList<QComboBox *> choices = shown<QComboBox>("gammeNewChoice");
    ASSERT_EQ(choices.size(), 1);
    // The lookups hold one pump, yet the list has two entries; the pump comes second, at index 1.
    ASSERT_EQ(choices.first()->count(), 2);
    EXPECT_EQ(choices.first()->itemText(1), QStringLiteral("Pompe P1"));
}

TEST_F(GammeViewTest, ValidRoutineTypeAndMissingRightsOpenReadOnly)
{
    Rights readOnly;
    readOnly.canRead = readOnly.allowMobileAccess = true;
    open(readOnly);
    EXPECT_TRUE(shown<QPushButton>("gammeValidate").isEmpty());
    EXPECT_TRUE(shown<QLineEdit>("gammeNewName").isEmpty());
    // Type 5 is not validated, so the missing rights alone must remove the input and the remove
    // buttons.
    view->openGammeType(5);
    QTest::qWait(10);
    EXPECT_TRUE(shown<QLineEdit>("gammeNewCell").isEmpty());
    EXPECT_TRUE(shown<QPushButton>("gammeRemove").isEmpty());
}

TEST_F(GammeViewTest, ValidRoutineTypeHasNoNewRowLineWhateverTheRights)
{
    Rights all;
    all.canCreate = all.canEdit = all.canRemove = all.allowMobileAccess = true;
    open(all);
    // Here the rights allow creation, so the validated state of type 6 is what takes the line
    // away.
    view->openGammeType(6);
    QTest::qWait(10);
    EXPECT_TRUE(shown<QLineEdit>("gammeNewCell").isEmpty());
}

TEST_F(GammeViewTest, RefusedWriteShowsAnErrorNotice)
{
    Rights all;
    all.canValidation = all.allowMobileAccess = true;
    open(all);
    // Scripted after opening, so the initial load is unaffected and the fault meets the update.
    script("/api/gamme/update_gamme", {GammeFault::status400});
    QTest::mouseClick(shown<QPushButton>("gammeValidate").first(), Qt::LeftButton);
    const QList<RecordingNotify::Call> dialogs = notify.callsOf(RecordingNotify::Op::ConfirmDialog);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs.first().text.contains(QStringLiteral("Consignation pompe")));
    // The recorder only stores the dialog, so the test plays the user's confirmation itself.
    dialogs.first().onConfirm();
    runSync(bloc->idle());
    QTest::qWait(10);
    const QList<RecordingNotify::Call> notices = notify.callsOf(RecordingNotify::Op::SnackBar);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().kind, NoticeKind::Error);
    // The apostrophe is the typographic one; a straight one would fail this exact comparison.
    EXPECT_EQ(notices.first().text, u"La validation de la gamme n’a pas pu être changée.");
}

} // namespace
