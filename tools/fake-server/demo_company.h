#pragma once

// The demo company, "Forgerand Industrie": its people, rights, boards, workflows, processes and
// equipment, read from the JSON files of one folder and served as the company server would,
// with a session per client held by a cookie. The data files hold the server's answers as they
// are sent, with two exceptions:
//   - users.json: each user's "signIn" (login, demo password, badge, second factor) is never
//     sent; it is what the sign-in checks against;
//   - processes.json: each process is sent with "etapes", the steps of its workflow in
//     workflows.json, unless it carries its own.
// The connected-user answer is built from company.json and the signed-in user, with the
// language the user last chose.

#include "core/value.h"
#include "support/fake_server/fake_server.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace tarvik::demo {

class DemoCompany
{
public:
    // Reads every file of `folder`; throws std::runtime_error naming the file and the fault.
    explicit DemoCompany(const QString &folder);

    // Installs the company's routes. The routes refer to this object: it must outlive the
    // server's listening.
    void serve(testing::FakeServer &server);

    // The folder of the demo files in the source tree.
    static QString defaultFolder();

private:
    struct Session
    {
        std::optional<qint64> pendingUser; // passed the password, owes the second factor
        // Gave their code on this device during this run, so that "stay signed in" holds
        // until the server stops.
        QSet<qint64> verified;
        std::optional<qint64> user; // signed in
    };

    Session &session(const testing::RecordedRequest &request, testing::FakeAnswer &answer);
    const ValueMap *userByLogin(const QString &login) const;
    const ValueMap *userByBadge(const QString &badge) const;
    const ValueMap *userById(qint64 id) const;
    ValueMap connectedUser(const ValueMap &user) const;
    ValueList processesFor(const testing::RecordedRequest &request) const;
    ValueMap withSteps(ValueMap process) const;

    testing::FakeAnswer validateUser(const testing::RecordedRequest &request);
    testing::FakeAnswer login(const testing::RecordedRequest &request);
    testing::FakeAnswer checkCode(const testing::RecordedRequest &request);
    // Answers `value` to a signed-in session, 401 to any other.
    testing::FakeAnswer signedIn(const testing::RecordedRequest &request, const Value &value);

    ValueMap m_company;
    ValueList m_users;
    ValueList m_permissions;
    ValueList m_pages;
    ValueList m_workflows;
    ValueList m_processes;
    ValueList m_equipment;
    ValueList m_statuses;
    Value m_settings;
    Value m_language;
    qint64 m_trustedVersion = 0;
    QHash<QByteArray, Session> m_sessions;
    // The interface language each user chose, kept until the server stops.
    QHash<qint64, QString> m_languages;
};

} // namespace tarvik::demo
