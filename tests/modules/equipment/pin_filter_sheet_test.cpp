// The pin filter sheet of a location: each tick saves the whole working filter at once under the
// location, custom texts keep each other's entries, and the reset saves the empty filter.

#include "modules/equipment/pin_filter_sheet.h"

#include "blocs/process_filter/filter_bloc.h"
#include "blocs/status/status_cubit.h"
#include "components/shared/tiles.h"
#include "core/async.h"
#include "core/json.h"
#include "core/registry.h"
#include "models/location/pin_filter.h"
#include "modules/app/root_providers.h"
#include "repositories/status_repository.h"
#include "storages/process_boxes.h"
#include "support/settable.h"
#include "support/shell_test_setup.h"

#include <QCoreApplication>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Opens the sheet for location 12 on the real settings bloc, with a status cubit whose state the
// test sets. Each toggle goes through the bloc to the fake server, and lastSaved() reads the
// filter back from the newest request.
class PinFilterSheetTest : public ShellTestSetup
{
protected:
    void SetUp() override
    {
        ShellTestSetup::SetUp();
        // A fatal failure in the base's SetUp() returns only from there; without this check the
        // lines below would run on a setup that is half done.
        ASSERT_FALSE(HasFatalFailure());
        // Must come before the cubit is replaced, because the new one is built from the repository
        // and the box registered here.
        provideRootServices(registry, client);
        statuses = &registry.set<StatusCubit>(std::make_unique<Settable<StatusCubit>>(
                registry.get<StatusRepository>(), registry.get<StatusBox>()));
        StatusState s;
        s.data = {Status{3, QStringLiteral("En service"), QStringLiteral("#2E7D32"), {}, {}, {}},
                  Status{4, QStringLiteral("Arrêt"), QStringLiteral("#C62828"), {}, {}, {}}};
        s.status = StatusEnum::success;
        statuses->emitState(s);
        server.route("POST", "/api/utilisateur/save_setting", FakeAnswer::json(QByteArray("{}")));
        // The four custom texts cover the four kinds of field. customField() counts from 0, so
        // text1 is customField(0) and is saved as customText1.
        setting.text1 = QStringLiteral("Famille");
        // A select carries its options in its own configuration, so it needs nothing from the
        // choices callback in open().
        setting.typeText1 = TypeTextConfig{
                QStringLiteral("select"),
                Value(ValueMap{{"options", Value(ValueList{Value("Pompe"), Value("Vanne")})}})};
        setting.text2 = QStringLiteral("Repère");
        setting.typeText2 = TypeTextConfig{QStringLiteral("text"), Value()};
        setting.text3 = QStringLiteral("Fournisseur");
        setting.typeText3 = TypeTextConfig{QStringLiteral("supplier"), Value()};
        setting.text4 = QStringLiteral("Service");
        setting.typeText4 = TypeTextConfig{QStringLiteral("service"), Value()};
    }
    void TearDown() override
    {
        // The sheet goes before the bloc it uses is taken down, and waiting for idle lets the last
        // save finish while the server is still there.
        sheet.reset();
        runSync(registry.get<UserSettingBloc>().idle());
        ShellTestSetup::TearDown();
    }
    FilterSheetContent &open(ValueMap filter = emptyMapFilter())
    {
        // Stands in for the lookup of suppliers and departments; any other type gets an empty
        // list.
        MapFilterChoices choices = [](const QString &type, const TypeTextConfig &) {
            QList<MapFilterChoice> out;
            if (type == u"supplier")
                out = {{Value(7), QStringLiteral("Hydro SA")},
                       {Value(8), QStringLiteral("Vallée")}};
            if (type == u"service")
                out = {{Value(9), QStringLiteral("Maintenance")}};
            return out;
        };
        sheet = std::make_unique<FilterSheetContent>(registry.get<UserSettingBloc>(), *statuses,
                                                     setting, choices, 12, filter);
        return *sheet;
    }
    // The filter the server got last under the location.
    Value lastSaved()
    {
        // A toggle returns before its save has been sent, so the bloc must be idle before the
        // requests are read.
        runSync(registry.get<UserSettingBloc>().idle());
        const QList<RecordedRequest> sent
                = server.requestsTo(QStringLiteral("/api/utilisateur/save_setting"));
        // Gives a null value when nothing has been saved yet.
        if (sent.isEmpty())
            return {};
        const Value body = parseJson(sent.last().body);
        // The location id is a text key in the saved map: 12 becomes "12".
        return body["value"]["filterMap"]["12"];
    }

    // Not owned: the registry holds the cubit.
    Settable<StatusCubit> *statuses = nullptr;
    EquipmentCustomNameSetting setting;
    std::unique_ptr<FilterSheetContent> sheet;
};

} // namespace

TEST_F(PinFilterSheetTest, EachChangeSavesTheWholeWorkingFilter)
{
    FilterSheetContent &content = open();
    content.customField(0)->toggle(Value("Vanne"));
    content.customField(2)->toggle(Value(7));
    content.toggleState(4);
    // Only the last request is read, yet it holds all three changes, which shows that each save
    // sends the whole filter and not just the latest tick.
    const Value saved = lastSaved();
    EXPECT_EQ(saved["selectedStates"], Value(ValueList{Value(qint64(4))}));
    EXPECT_EQ(saved["customText1"]["value"], Value(ValueList{Value("Vanne")}));
    EXPECT_EQ(saved["customText1"]["type"], Value("select"));
    EXPECT_EQ(saved["customText3"]["value"], Value(ValueList{Value(7)}));
    // Three changes give three requests: there is no delay that merges them.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/utilisateur/save_setting")).size(), 3);
    EXPECT_TRUE(isFiltering(*selectFilterMap(registry.get<UserSettingBloc>(), 12)));

    // A second toggle of the same state takes it out and leaves an empty list, not a null.
    content.toggleState(4);
    EXPECT_EQ(lastSaved()["selectedStates"], Value(ValueList{}));
}

TEST_F(PinFilterSheetTest, ADepartmentEntryAndTheReset)
{
    FilterSheetContent &content = open();
    EXPECT_TRUE(content.customField(1)->tiles().isEmpty()) << "a text is not filtered here";
    // A department is not saved as a plain list like the supplier's: 9 becomes {"id": 9} under
    // "serviceId", next to an empty "companyId" list.
    content.customField(3)->toggle(Value(9));
    EXPECT_EQ(lastSaved()["customText4"]["value"],
              Value(ValueMap{{"companyId", Value(ValueList{})},
                             {"serviceId", Value(ValueList{Value(ValueMap{{"id", Value(9)}})})}}));
    content.customField(3)->toggle(Value(9));
    // Once the only department is unticked, "serviceId" reads as null, unlike selectedStates,
    // which stays an empty list.
    EXPECT_TRUE(lastSaved()["customText4"]["value"]["serviceId"].isNull());

    content.resetFilters();
    // The reset is itself saved, as the full empty filter.
    EXPECT_EQ(lastSaved().toMap(), emptyMapFilter());
}

TEST_F(PinFilterSheetTest, StartsFromTheSavedFilter)
{
    FilterSheetContent &content = open(
            parseJson(
                    R"({"selectedStates":["3"],"customText1":{"name":"Famille","type":"select","value":["Pompe"]}})")
                    .toMap());
    // The saved "3" is text, while the working filter holds the number 3, the form in which the
    // ids of the statuses are given.
    EXPECT_EQ(content.workingFilter().value("selectedStates"), Value(ValueList{Value(qint64(3))}))
            << "saved ids are taken as integers";
    ASSERT_EQ(content.customField(0)->tiles().size(), 2);
    // The tiles follow the order of the options, Pompe and then Vanne, so only the first is
    // ticked.
    EXPECT_TRUE(content.customField(0)->tiles()[0]->box()->on());
    EXPECT_FALSE(content.customField(0)->tiles()[1]->box()->on());
}
