/*
 * Checks that a company's people come from the server when it answers and from the local store
 * when it cannot be reached. Each test loads through one bloc, points the client at an unreachable
 * address and then asks a second bloc built on the same box, so what that one shows must have been
 * stored. An error status, unlike a missing network, ends in an error and not in stored data.
 */
#include "blocs/user/user_bloc.h"

#include "core/async.h"
#include "repositories/user_repository.h"
#include "storages/access_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/shell_test_setup.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

class UserBlocTest : public StoreAndServerSetup
{
public:
    // Keeps the order of the list, so the comparisons check order as well as membership.
    QList<qint64> userIds(const QList<User> &users) const
    {
        QList<qint64> out;
        for (const User &u : users)
            out.append(u.id);
        return out;
    }

    UserRepository repository{client};
};

} // namespace

TEST_F(UserBlocTest, ACompanyIsLoadedOnceAndServedFromTheStoreOffline)
{
    server.route("POST", "/api/utilisateur/entreprise",
                 FakeAnswer::json(QByteArray(R"([{"id": 41, "nom": "Roy", "prenom": "Anne"},
                                                 {"id": 42, "nom": "Dumas", "prenom": "Léa"}])")));
    UserBox userBox{*store};
    UserBloc bloc(repository, userBox);
    // A second ask while the first is under way, and one after it, send nothing more.
    bloc.add(UserGetByCompanyEvent{12});
    bloc.add(UserGetByCompanyEvent{12});
    runSync(bloc.idle());
    bloc.add(UserGetByCompanyEvent{12});
    runSync(bloc.idle());
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/utilisateur/entreprise")).size(), 1);
    EXPECT_EQ(bloc.state().status, StatusEnum::success);
    EXPECT_TRUE(loadedUserByCompanyId(bloc.state(), 12));
    // Being loaded is noted per company: 12 was asked for, 13 was not.
    EXPECT_FALSE(loadedUserByCompanyId(bloc.state(), 13));
    EXPECT_EQ(userIds(readAllUsers(bloc.state())), (QList<qint64>{41, 42}));
    // The server's JSON holds no company id, so the 12 was filled in from the request.
    EXPECT_EQ(readAllUsers(bloc.state()).first().companyId, 12);

    // Without network the people kept on the device come back; a refusal is an error.
    client.setBaseUrl(unreachableBaseUrl());
    // A new bloc has none of the first one's state; the box is all they share besides the
    // repository.
    UserBloc offline(repository, userBox);
    offline.add(UserGetByCompanyEvent{12});
    runSync(offline.idle());
    EXPECT_EQ(offline.state().status, StatusEnum::success);
    EXPECT_EQ(userIds(offline.state().companyUsers.value(12)), (QList<qint64>{41, 42}));

    pointClientAt(client, server.baseUrl());
    server.route("POST", "/api/utilisateur/entreprise", FakeAnswer::json(QByteArray("{}"), 500));
    UserBloc refused(repository, userBox);
    // Asks for 13, which no earlier step stored, and the failed answer must not mark it as loaded.
    refused.add(UserGetByCompanyEvent{13});
    runSync(refused.idle());
    EXPECT_EQ(refused.state().status, StatusEnum::error);
    EXPECT_FALSE(loadedUserByCompanyId(refused.state(), 13));
}

TEST_F(UserBlocTest, ThePersonnelListHoldsTheEnabledOnlineAndEveryoneKeptOffline)
{
    server.route("GET", "/api/getCompanyPersonnel/12",
                 FakeAnswer::json(QByteArray(R"([{"id": 41, "nom": "Roy", "prenom": "Anne",
                                                  "enable": true},
                                                 {"id": 43, "nom": "Petit", "prenom": "Marc"}])")));
    UserBox userBox{*store};
    UserBloc bloc(repository, userBox);
    bloc.add(UserGetEvent{12});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::success);
    EXPECT_EQ(bloc.state().companyId, 12);
    // Person 43 comes without an enable field and is left out here, yet is still written to the
    // store, which is why the offline list below has both 41 and 43.
    EXPECT_EQ(userIds(bloc.state().data), (QList<qint64>{41}));
    EXPECT_EQ(userIds(bloc.state().companyUsers.value(12)), (QList<qint64>{41}));

    client.setBaseUrl(unreachableBaseUrl());
    UserBloc offline(repository, userBox);
    offline.add(UserGetEvent{12});
    runSync(offline.idle());
    EXPECT_EQ(offline.state().status, StatusEnum::success);
    EXPECT_EQ(userIds(offline.state().data), (QList<qint64>{41, 43}));
    // People read from the store do not mark the company as loaded.
    EXPECT_FALSE(loadedUserByCompanyId(offline.state(), 12));

    pointClientAt(client, server.baseUrl());
    server.route("GET", "/api/getCompanyPersonnel/12", FakeAnswer::json(QByteArray("{}"), 500));
    bloc.add(UserGetEvent{12});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::error);
    // This bloc still held person 41 from its first load; the 500 empties the list instead of
    // leaving old people on view.
    EXPECT_TRUE(bloc.state().data.isEmpty());
}
