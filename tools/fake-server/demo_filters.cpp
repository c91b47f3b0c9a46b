// The demo company's saved filter groups (demo/filters.json), each user's settings, in which the
// client keeps its chosen group per board, and the filter queries of the process lists.

#include "demo_company.h"

#include "core/json.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace tarvik::demo {

using testing::FakeAnswer;
using testing::FakeServer;
using testing::RecordedRequest;

namespace {

// The value a condition reads of a process: its status for "status", else a form value.
Value fieldOf(const Value &process, const QString &field)
{
    if (field == QLatin1String("status"))
        return process["status"]["desc"];
    return process["rawData"][MapKey(field)];
}

bool valueMatches(const Value &held, const Value &wanted)
{
    if (wanted.isList()) {
        for (const Value &w : wanted.toList())
            if (valueMatches(held, w))
                return true;
        return false;
    }
    if (held.isList()) {
        for (const Value &h : held.toList())
            if (valueMatches(h, wanted))
                return true;
        return false;
    }
    return held.textForm() == wanted.textForm();
}

// One condition key ("<workflow>-<field>", "nomWorkflow") and its value.
bool conditionHolds(const Value &process, const QString &key, const Value &value)
{
    if (key == QLatin1String("nomWorkflow"))
        return process["processModele"]["libelle"].textForm() == value.textForm();
    const qsizetype dash = key.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return true; // an order or a condition the demo does not read
    bool ok = false;
    const qint64 workflow = key.left(dash).toLongLong(&ok);
    if (!ok)
        return true;
    if (process["processModele"]["id"].toInt(-1) != workflow)
        return false;
    return valueMatches(fieldOf(process, key.mid(dash + 1)), value);
}

} // namespace

void DemoCompany::readFilters(const QString &folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("filters.json")));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("filters.json: cannot be read");
    const Value all = parseJson(file.readAll());
    if (!all.isMap() || !all["boards"].isMap())
        throw std::runtime_error("filters.json: no boards");
    m_filterGroups = all["boards"].toMap();
    // The "/filters" menu entry and the rights on it and on each group, beside the others.
    ValueList menuItems = m_company.value("menuItems").toList();
    menuItems += all["menuItems"].toList();
    m_company.insert("menuItems", Value(std::move(menuItems)));
    m_permissions += all["permissions"].toList();
}

bool DemoCompany::matchesFilterQueries(const Value &process, const RecordedRequest &request) const
{
    const Value queries = requestBody(request).value("filterQueries");
    for (const Value &query : queries.toList()) {
        for (const auto &[key, value] : query.toMap()) {
            if (!key.isText() || key.toText().startsWith(QLatin1String("tabcol-")))
                continue;
            const QStringList parts = key.toText().split(QStringLiteral("&&"));
            if (parts.size() == 1) {
                if (!conditionHolds(process, parts.first(), value))
                    return false;
                continue;
            }
            // Each part with its own item of the value list.
            const ValueList values = value.toList();
            for (qsizetype i = 0; i < parts.size(); ++i)
                if (i < values.size() && !conditionHolds(process, parts[i], values[i]))
                    return false;
        }
    }
    return true;
}

void DemoCompany::serveFilters(FakeServer &server)
{
    server.route("GET", QStringLiteral("/api/v2/filtre/get"), [this](const RecordedRequest &r) {
        const QStringList boards = r.queryValues(QStringLiteral("tableauId"));
        const Value groups
                = boards.isEmpty() ? Value() : m_filterGroups.value(MapKey(boards.first()));
        return signedIn(r, groups.isList() ? groups : Value(ValueList()));
    });
    // Each user's own settings, kept while the server runs.
    server.route("GET", QStringLiteral("/api/utilisateur/settings"),
                 [this](const RecordedRequest &r) {
                     FakeAnswer cookies;
                     const std::optional<qint64> user = session(r, cookies).user;
                     return signedIn(r, user ? Value(m_userSettings.value(*user)) : Value());
                 });
    server.route("POST", QStringLiteral("/api/utilisateur/save_setting"),
                 [this](const RecordedRequest &r) {
                     FakeAnswer cookies;
                     const std::optional<qint64> user = session(r, cookies).user;
                     const ValueMap body = requestBody(r);
                     if (user && body.value("key").isText())
                         m_userSettings[*user].insert(body.value("key").toText(),
                                                      body.value("value"));
                     return signedIn(r, ValueMap());
                 });
}

} // namespace tarvik::demo
