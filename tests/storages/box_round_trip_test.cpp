// Every box class writes into a fresh store folder and reads the same back, in the same run and
// after the folder is opened again.

#include "core/async.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/box_classes_fixture.h"
#include "storages/equipment_general_tab_repository.h"
#include "storages/messaging_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/personnel_boxes.h"
#include "storages/process_boxes.h"
#include "storages/routine_boxes.h"
#include "storages/setting_box.h"

#include <functional>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Writing and checking are kept apart so that the check can run a second time after the restart
// with nothing written in between. The box name only labels failures.
struct Case
{
    const char *box;
    std::function<void()> write;
    std::function<void()> check;
};

// A class that stores records under their id and gives them back through getAll().
template<class B>
Case byIdCase(const char *box)
{
    using T = typename B::ValueType;
    return {box,
            [] {
                // Written with id 2 first, while the check expects 1 before 2: the order read back
                // must come from the keys and not from the order of writing.
                B::instance().addAll({withId<T>(2), withId<T>(1)});
            },
            [] {
                const QList<T> expected{withId<T>(1), withId<T>(2)};
                EXPECT_EQ(B::instance().getAll().values(), expected);
                EXPECT_EQ(B::instance().getAll().keys(), (QList<MapKey>{1, 2}));
            }};
}

// Reduces records to their ids, for types whose equality cannot match a record with its copy read
// back from the file.
template<class T>
QList<qint64> idsOf(const QList<T> &records)
{
    QList<qint64> out;
    for (const T &r : records)
        out.append(r.id);
    return out;
}

// The same for a record type that compares by identity only.
template<class B>
Case byIdOnlyCase(const char *box)
{
    using T = typename B::ValueType;
    return {box,
            [] {
                B::instance().addAll({withId<T>(2), withId<T>(1)});
            },
            [] {
                EXPECT_EQ(idsOf(B::instance().getAll().values()), (QList<qint64>{1, 2}));
            }};
}

// A process as it reads back: the lists that are never stored come back empty, not absent.
Process storedProcess(qint64 id)
{
    // The process that is written has these three fields set to empty as well, so the same value
    // can be expected both before and after the restart. Left absent, they would differ from what
    // the file gives back.
    Process p = withId<Process>(id);
    p.signatures = SignatureGroups();
    p.gammeImages = ValueList();
    p.usersPointedGamme = ValueList();
    return p;
}

// A per-key list box.
template<class B>
Case listCase(const char *box, typename B::ValueType list)
{
    // The list is captured by value because the lambdas outlive this call. Key 43 is never written
    // and must give nullopt, which keeps a missing list apart from an empty one.
    return {box, [list] { B::instance().put(42, list); },
            [list] {
                EXPECT_EQ(B::instance().get(42), list);
                EXPECT_EQ(B::instance().get(43), std::nullopt);
            }};
}

// Builds a record in one expression, so that it can stand inside the braces of a case. T is named
// by the caller and the type of the fill function is deduced, which is why the lambdas below can
// take auto &.
template<class T, class F>
T made(F fill)
{
    T t;
    fill(t);
    return t;
}

// Builds the cases without touching the store; nothing is written until a case's write is called.
// The samples below are locals, so the lambdas capture them by value to keep them after this
// function returns.
QList<Case> allCases()
{
    // Both fields differ from the default setting, where the QR code is off and the search code is
    // "aucun". A box that lost the stored setting and fell back to the default would therefore
    // fail the check.
    const Setting setting = made<Setting>([](Setting &s) {
        s.isShowQrCode = true;
        s.searchArticleCode = QStringLiteral("code");
    });
    // The model id 3 is also the key this column is stored under in the "gammeMetric" case, as the
    // box groups columns by model.
    const GammeModeleMetrique column = made<GammeModeleMetrique>([](GammeModeleMetrique &c) {
        c.id = 5;
        c.gammeModeleId = 3;
    });
    const GammeType gammeType = made<GammeType>([](GammeType &t) {
        t.id = 6;
        t.libelle = QStringLiteral("type");
    });
    // The width has a fraction, so storing it as a whole number would show as a difference.
    const LocationPathInfo image = made<LocationPathInfo>([](LocationPathInfo &i) {
        i.pngPath = QStringLiteral("/tmp/plan.png");
        i.pngWidth = 640.5;
    });
    // A map inside a list, to check that nested values survive the file.
    const DataQuery query = made<DataQuery>([](DataQuery &q) {
        q.items = {ValueMap{{"colonne", 1}}};
    });
    // This message has an id and is stored through addAll, which works out the key itself. The
    // queued one below has only a track id and is put under a key given by the caller.
    MessageCollation message = withId<MessageCollation>(9);
    message.trackId = 9;
    MessageCollation queued;
    // Too large for 32 bits, so a track id cut short on its way through the file would not compare
    // equal.
    queued.trackId = 1700000000123;
    queued.message = QStringLiteral("hors ligne");

    return {
            byIdCase<ArticleFamilyBox>("articleFamily"),
            byIdOnlyCase<AssociatedBox>("associated"),
            byIdCase<CategoryBox>("category"),
            byIdCase<DataBox>("data"),
            byIdCase<DocumentBox>("document"),
            byIdCase<LocationBox>("location"),
            byIdCase<ModeOperatoireBox>("modeOperatoire"),
            byIdCase<PageBox>("page"),
            byIdCase<PermissionBox>("permission"),
            byIdCase<ProfilBox>("profil"),
            byIdCase<ProviderBox>("provider"),
            byIdCase<RiskBox>("risk"),
            byIdCase<RiskProcessBox>("riskProcess"),
            byIdCase<SaisieBox>("saisie"),
            byIdCase<ServiceBox>("service"),
            byIdCase<StatusBox>("status"),
            byIdCase<StockBox>("stock"),
            byIdCase<SupplierBox>("supplier"),
            byIdCase<SurveyBox>("survey"),
            byIdCase<WorkflowBox>("workflow"),
            byIdCase<ActivityInstanceBox>("activityInstance"),
            listCase<ActivityEquipmentBox>(
                    "activityEquipment",
                    {made<ActivityEquipment>([](auto &e) { e.name = QStringLiteral("pompe"); }),
                     ActivityEquipment{}}),
            listCase<ActivityPropertyBox>("activityProperty",
                                          {withId<Survey>(7), withId<Survey>(8)}),
            listCase<FormationsBox>("formations", {made<Formations>([](auto &f) {
                                        f.libelle = QStringLiteral("CACES");
                                    })}),
            listCase<HabilitationPersonalBox>("habilitationPersonal",
                                              {made<HabilitationPersonal>([](auto &h) {
                                                  h.libelle = QStringLiteral("B1V");
                                              })}),
            listCase<PersonnelEvaluationBox>("personnelEvaluation",
                                             {made<PersonnelEvaluation>([](auto &p) {
                                                 p.date = QStringLiteral("2024-03-01");
                                             })}),
            listCase<QcmPersonalBox>("qcmPersonal", {made<QcmPersonal>([](auto &q) {
                                         // The accented letters check that text outside ASCII
                                         // comes back unchanged.
                                         q.qcmName = QStringLiteral("sécurité");
                                     })}),
            listCase<VisiteMedicaleBox>(
                    "visiteMedicale",
                    {made<VisiteMedicale>([](auto &v) { v.libelle = QStringLiteral("annuelle"); }),
                     VisiteMedicale{}}),
            {"activity", [] { ActivityBox::instance().put(4, withId<Activity>(4)); },
             [] {
                 EXPECT_EQ(ActivityBox::instance().get(4), withId<Activity>(4));
                 EXPECT_EQ(ActivityBox::instance().getAll().size(), 1);
             }},
            {"activityCapture", [] { ActivityCaptureBox::instance().put(ActivityCapture{}); },
             [] {
                 EXPECT_EQ(ActivityCaptureBox::instance().get(), ActivityCapture{});
             }},
            {"authentication",
             [] {
                 AuthenticationBox::instance().put(made<Authentication>(
                         [](auto &a) { a.fullName = QStringLiteral("Durand Anne"); }));
             },
             [] {
                 // The assertion guards the dereference on the next line. When it fails it leaves
                 // only this lambda, so the remaining cases are still run.
                 ASSERT_TRUE(AuthenticationBox::instance().get());
                 EXPECT_EQ(AuthenticationBox::instance().get()->fullName, u"Durand Anne");
             }},
            {"authorizationSchema",
             [] {
                 // This record is keyed by its own key text and not by a number, so the check
                 // looks it up under "equipement".
                 AuthorizationSchemaBox::instance().addAll({made<AuthorizationSchema>(
                         [](auto &s) { s.key = QStringLiteral("equipement"); })});
             },
             [] {
                 ASSERT_TRUE(AuthorizationSchemaBox::instance().get("equipement"));
                 EXPECT_EQ(AuthorizationSchemaBox::instance().getAll().keys(),
                           QList<MapKey>{"equipement"});
             }},
            {"chat", [] { ChatBox::instance().add(withId<Chat>(3)); },
             [] {
                 // Both chat boxes hold the Chat type. The ids 3 here and 4 in the next case would
                 // reveal a mix-up between the two.
                 EXPECT_EQ(ChatBox::instance().getAll().values(), QList<Chat>{withId<Chat>(3)});
             }},
            {"chatMessage", [] { ChatMessageBox::instance().add(withId<Chat>(4)); },
             [] {
                 EXPECT_EQ(ChatMessageBox::instance().getAll().values(),
                           QList<Chat>{withId<Chat>(4)});
             }},
            {"dataQuery", [query] { DataQueryBox::instance().put(12, query); },
             [query] {
                 EXPECT_EQ(DataQueryBox::instance().get(12), query);
             }},
            {"emailSuggestions", [] { EmailSuggestionBox::instance().add("anne@example.org"); },
             [] {
                 EXPECT_EQ(EmailSuggestionBox::instance().getAll().values(),
                           QStringList{"anne@example.org"});
             }},
            {"equipment",
             [] {
                 // add takes the key from the record's id, while put is given it. Both records
                 // must end up side by side in the same box.
                 EquipmentBox::instance().add(withId<Equipment>(1));
                 EquipmentBox::instance().put(2, withId<Equipment>(2));
             },
             [] {
                 EXPECT_EQ(EquipmentBox::instance().get(2), withId<Equipment>(2));
                 EXPECT_EQ(EquipmentBox::instance().getAll().size(), 2);
             }},
            {"gammeMetric", [column] { GammeMetricBox::instance().put(3, {column}); },
             [column] {
                 EXPECT_EQ(GammeMetricBox::instance().get(3), QList<GammeModeleMetrique>{column});
             }},
            {"gammeModele", [] { GammeModeleBox::instance().addAll({withId<GammeModele>(8)}); },
             [] {
                 EXPECT_EQ(GammeModeleBox::instance().get(8), withId<GammeModele>(8));
             }},
            {"gammeTypeData", [gammeType] { GammeTypeBox::instance().put("3_6", gammeType); },
             [gammeType] {
                 // The key "3_6" is a free text chosen by the caller. getValues returns the
                 // records without their keys, so only the record is compared.
                 EXPECT_EQ(GammeTypeBox::instance().getValues(), QList<GammeType>{gammeType});
             }},
            {"habilitation", [] { HabilitationBox::instance().addAll({withId<Habilitation>(1)}); },
             [] {
                 EXPECT_EQ(HabilitationBox::instance().allDataList(),
                           QList<Habilitation>{withId<Habilitation>(1)});
             }},
            {"habilitationDomain",
             [] { HabilitationDomainBox::instance().addAll({withId<HabilitationDomain>(1)}); },
             [] {
                 EXPECT_EQ(HabilitationDomainBox::instance().allDataList(),
                           QList<HabilitationDomain>{withId<HabilitationDomain>(1)});
             }},
            {"imageConvertCache",
             [image] { runSync(ImageBox::instance().put(QStringLiteral("/plans/a.svg"), image)); },
             [image] {
                 EXPECT_EQ(ImageBox::instance().get(QStringLiteral("/plans/a.svg")), image);
             }},
            {"log",
             [] {
                 // One box holds a number key and a text key together. The second record has id 0
                 // but sits under "local_1", so put does not derive the key from the id. On
                 // reading, number keys come before text keys.
                 LogBox::instance().add(withId<Log>(1));
                 LogBox::instance().put("local_1", withId<Log>(0));
             },
             [] {
                 EXPECT_EQ(LogBox::instance().getAll().keys(), (QList<MapKey>{1, "local_1"}));
                 EXPECT_EQ(LogBox::instance().getAll().values(),
                           (QList<Log>{withId<Log>(1), withId<Log>(0)}));
             }},
            {"medicalExamination",
             [] {
                 MedicalExaminationBox::instance().add({made<MedicalExamination>(
                         [](auto &m) { m.name = QStringLiteral("audiogramme"); })});
             },
             [] {
                 ASSERT_TRUE(MedicalExaminationBox::instance().get());
                 // value(0) gives a default record when the list is empty, so an empty list fails
                 // the comparison and does not read out of range.
                 EXPECT_EQ(MedicalExaminationBox::instance().get()->value(0).name, u"audiogramme");
             }},
            {"messageCollation",
             [message] { runSync(MessageCollationBox::instance().addAll({message})); },
             [message] {
                 EXPECT_EQ(MessageCollationBox::instance().getValues(),
                           QList<MessageCollation>{message});
             }},
            {"messageCollationData",
             [queued] { MessageCollationDataBox::instance().put("1700000000123", queued); },
             [queued] {
                 EXPECT_EQ(MessageCollationDataBox::instance().getValues(),
                           QList<MessageCollation>{queued});
             }},
            {"messageProfil",
             [] { MessageProfilBox::instance().addAll({withId<MessageProfil>(2)}); },
             [] {
                 EXPECT_EQ(MessageProfilBox::instance().getValues(),
                           QList<MessageProfil>{withId<MessageProfil>(2)});
             }},
            {"process",
             [] {
                 // One process goes in through the unwaited add and one through the awaited
                 // addAll. Both are expected afterwards: unlike the collated messages, addAll here
                 // adds to what the box holds and does not replace it.
                 ProcessBox::instance().add(storedProcess(1));
                 runSync(ProcessBox::instance().addAll({storedProcess(2)}));
             },
             [] {
                 EXPECT_EQ(ProcessBox::instance().get(1), storedProcess(1));
                 EXPECT_EQ(ProcessBox::instance().getProcessList(),
                           (QList<Process>{storedProcess(1), storedProcess(2)}));
             }},
            {"setting", [setting] { SettingBox::instance().put(setting); },
             [setting] {
                 EXPECT_EQ(SettingBox::instance().get(), setting);
             }},
            {"user",
             [] {
                 // addAll keeps the user stored by add before it, hence the size of 2.
                 UserBox::instance().add(withId<User>(5));
                 UserBox::instance().addAll({withId<User>(6)});
             },
             [] {
                 EXPECT_EQ(UserBox::instance().get(6), withId<User>(6));
                 EXPECT_EQ(UserBox::instance().getAll().size(), 2);
             }},
            {"equipmentGeneralTab",
             [] { runSync(EquipmentGeneralTabRepository().save(EquipmentGeneralTab{2})); },
             [] {
                 // The repository is a new object in both lambdas, so the tab can only come from
                 // the store.
                 EXPECT_EQ(EquipmentGeneralTabRepository().get(), EquipmentGeneralTab{2});
             }},
    };
}

using BoxRoundTrip = BoxClassesFixture;

// Each case writes and checks in turn, and all boxes share one folder. After the restart the
// checks run again without any write, so they prove what the files hold. The second pass also
// shows that no later case disturbed the box of an earlier one.
TEST_F(BoxRoundTrip, EveryBoxClassReadsBackWhatItWroteAfterARestart)
{
    const QList<Case> cases = allCases();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        c.write();
        c.check();
    }
    restart();
    for (const Case &c : cases) {
        // The trace names the box in any failure of this pass, since the same check lambdas serve
        // both passes.
        SCOPED_TRACE(c.box);
        c.check();
    }
}

} // namespace
