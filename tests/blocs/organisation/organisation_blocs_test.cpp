// The contractor and department lists: loaded from the server and kept for offline use, and the
// enabled people of one contractor.

#include "blocs/organisation/provider_bloc.h"
#include "blocs/organisation/service_bloc.h"

#include "core/async.h"
#include "repositories/organisation_repositories.h"
#include "storages/organisation_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/shell_test_setup.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Both repositories share the fixture's client, so one change of its base URL takes the contractor
// and the department list offline or online together.
class OrganisationBlocsTest : public StoreAndServerSetup
{
public:
    ProviderRepository providers{client};
    ServiceRepository services{client};
};

// Keeps the order of the records, so a comparison checks the sorting as well as the content. It
// accepts a list of either record type, as both have a libelle.
QStringList organisationLabels(const auto &records)
{
    QStringList out;
    for (const auto &r : records)
        out.append(r.libelle);
    return out;
}

} // namespace

TEST_F(OrganisationBlocsTest, ListsAreKeptForOfflineAndAnEmptyAnswerLeavesTheKeptOnes)
{
    const QString providerPath = QStringLiteral("/api/prestataire/get_prestataires");
    const QString servicePath = QStringLiteral("/api/v2/service_modele/client/get");
    // The answer puts 31 before 30 on purpose: the online list keeps this order, and the offline
    // list, sorted by id, can then be told from it.
    server.route("GET", providerPath,
                 FakeAnswer::json(QByteArray(R"([{"id": 31, "libelle": "Élec Sud"},
                                                 {"id": 30, "libelle": "Acier Nord"}])")));
    server.route("GET", servicePath,
                 FakeAnswer::json(QByteArray(R"([{"id": 70, "libelle": "Maintenance"}])")));
    // The boxes outlive the three loads below, and so do the blocs; what one load keeps is there
    // for the next.
    ProviderBox providerBox{*store};
    ServiceBox serviceBox{*store};
    ProviderBloc providerBloc(providers, providerBox);
    ServiceBloc serviceBloc(services, serviceBox);
    providerBloc.add(ProviderGetEvent{});
    serviceBloc.add(ServiceGetEvent{});
    // Each bloc has its own queue of events, so both must be idle before either state is compared.
    runSync(providerBloc.idle());
    runSync(serviceBloc.idle());
    EXPECT_EQ(providerBloc.state().status, StatusEnum::success);
    EXPECT_EQ(organisationLabels(providerBloc.state().data),
              (QStringList{"Élec Sud", "Acier Nord"}));
    EXPECT_EQ(selectProviderById(providerBloc.state(), 30)->libelle, u"Acier Nord");
    // An id that no record has gives an empty result, not a record with default values.
    EXPECT_FALSE(selectProviderById(providerBloc.state(), 99));
    EXPECT_EQ(getServiceById(serviceBloc.state(), 70)->libelle, u"Maintenance");

    // Online but empty: the list is empty, the kept records stay for the next time offline.
    server.route("GET", providerPath, FakeAnswer::json(QByteArray("[]")));
    // The same path routed again replaces the earlier answer.
    server.route("GET", servicePath, FakeAnswer::json(QByteArray("[]")));
    providerBloc.add(ProviderGetEvent{});
    serviceBloc.add(ServiceGetEvent{});
    runSync(providerBloc.idle());
    runSync(serviceBloc.idle());
    EXPECT_TRUE(providerBloc.state().data.isEmpty());
    EXPECT_TRUE(serviceBloc.state().data.isEmpty());

    // The lists held were just emptied, so the records seen after this load can only come from the
    // boxes.
    client.setBaseUrl(unreachableBaseUrl());
    providerBloc.add(ProviderGetEvent{});
    serviceBloc.add(ServiceGetEvent{});
    runSync(providerBloc.idle());
    runSync(serviceBloc.idle());
    // Being offline with kept records counts as a success, unlike a refusal by the server.
    EXPECT_EQ(providerBloc.state().status, StatusEnum::success);
    // Offline they come in id order.
    EXPECT_EQ(organisationLabels(providerBloc.state().data),
              (QStringList{"Acier Nord", "Élec Sud"}));
    EXPECT_EQ(organisationLabels(serviceBloc.state().data), QStringList{"Maintenance"});

    // A refusal or a malformed answer is an error and keeps the list held.
    pointClientAt(client, server.baseUrl());
    // Two different failures: contractors get a 500, departments a normal answer that is an object
    // with a text id where a list of records is expected.
    server.route("GET", providerPath, FakeAnswer::json(QByteArray("{}"), 500));
    server.route("GET", servicePath, FakeAnswer::json(QByteArray(R"({"id": "x"})")));
    providerBloc.add(ProviderGetEvent{});
    serviceBloc.add(ServiceGetEvent{});
    runSync(providerBloc.idle());
    runSync(serviceBloc.idle());
    EXPECT_EQ(providerBloc.state().status, StatusEnum::error);
    // The two contractors and the one department are those of the offline load; the failed loads
    // neither clear nor replace them.
    EXPECT_EQ(providerBloc.state().data.size(), 2);
    EXPECT_EQ(serviceBloc.state().status, StatusEnum::error);
    EXPECT_EQ(serviceBloc.state().data.size(), 1);
}

TEST_F(OrganisationBlocsTest, AContractorsPeopleAreItsEnabledOnes)
{
    // The people come as an object keyed "0", "1", "2" instead of a list. Of 41, 42 and 43, the
    // second is not enabled, so 41 and 43 remain in that order.
    server.route("GET", "/api/utilisateur/get_utilisateurs_prestataire/30",
                 FakeAnswer::json(QByteArray(
                         R"({"0": {"id": 41, "nom": "Roy", "prenom": "Anne", "enable": true},
                             "1": {"id": 42, "nom": "Dumas", "prenom": "Léa", "enable": false},
                             "2": {"id": 43, "nom": "Bon", "prenom": "Hugo", "enable": true}})")));
    ProviderBox providerBox{*store};
    ProviderBloc bloc(providers, providerBox);
    bloc.add(ProviderGetUsersEvent{30});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::success);
    QList<qint64> ids;
    for (const User &u : bloc.state().users)
        ids.append(u.id);
    EXPECT_EQ(ids, (QList<qint64>{41, 43}));

    // Contractor 31 has no route here, so the request fails. The people of 30 must then be gone,
    // or they would be shown as those of 31.
    bloc.add(ProviderGetUsersEvent{31});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::error);
    EXPECT_TRUE(bloc.state().users.isEmpty());
}
