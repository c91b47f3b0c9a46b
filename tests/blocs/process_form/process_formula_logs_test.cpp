/*
 * Sends events to a form with one loaded process and checks what they do to table rows, to the
 * document of the shown step and to the change log. The fixture loads the process and empties
 * published, so the statuses compared are those caused by the event under test. Adding an event
 * does not wait for its effect, so settle() comes before the checks. A log entry first goes into
 * the "logging" box, is then posted, and leaves the box once the server has accepted it; what was
 * not accepted is sent again before newer entries.
 */
#include "process_form_fixture.h"

#include "support/api_test_helpers.h"

#include <QObject>
#include <QPointer>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

const QString kLogPath = QStringLiteral("/api/logging/bulk_create");

// One step (id 10, order 2) without a record, so it is shown; element 5 is a table with two rows,
// element 6 a table value without rows beside another key.
const char *const kProcess = R"({
  "id": 1, "processModele": {"id": 3, "libelle": "W"},
  "etapes": [
    {"id": 10, "nom": "Checks", "ordre": 2, "config": {"language": {"fr": "Contrôles"}},
     "metriques": [{"id": 5, "nom": "Table", "dataType": "tableau"},
                   {"id": 6, "nom": "Empty", "dataType": "tableau"}]}],
  "rawData": {"5": {"tableau": [{"a": 1}, {"a": 2}], "note": "kept"},
              "6": {"tableau": [], "note": "dropped"}}
})";

class ProcessLogsTest : public ProcessFormTest
{
protected:
    // The base fixture must be set up first, since the server and the bloc are used right after
    // it. If the load does not succeed, the fatal assertion keeps the test body from running on a
    // form without a process.
    void SetUp() override
    {
        ProcessFormTest::SetUp();
        server.route("GET", "/api/v3/process/get/1", FakeAnswer::json(QByteArray(kProcess)));
        load(1);
        ASSERT_EQ(state().status, StatusEnum::success);
        published.clear();
    }

    std::vector<StatusEnum> statuses() const
    {
        std::vector<StatusEnum> out;
        for (const ProcessFormulaState &s : published)
            out.push_back(s.status);
        return out;
    }

    // The waiting entries are a list under key 1. Once all have been sent the value is null, not
    // an empty list, so tests check for the end with isNull().
    Value stored() { return boxStore().box("logging", BoxKind::untyped()).get(MapKey(qint64(1))); }

    void logChanges(QStringList changes)
    {
        bloc->add(ProcessCreateLogEvent{&screen, std::move(changes)});
    }

    // The first change text of each entry the server received, in order.
    QStringList sentChanges() const
    {
        // Counts requests, not accepted entries: one that the server refused with 500 is listed
        // too, and appears again when it is resent.
        QStringList out;
        for (const RecordedRequest &r : server.requestsTo(kLogPath))
            out.append(r.json()[QStringLiteral("content")][QStringLiteral("actionDetail")][0]
                               .toString());
        return out;
    }

    // Passed as the context of the log event. It lives as long as the test, so the entry is made;
    // a test that needs a closed screen creates and deletes its own object.
    QObject screen;
};

// The first change text of an entry, as stored.
QString changeOf(const Value &entry)
{
    return entry["content"]["actionDetail"].toList().value(0).toText();
}

} // namespace

TEST_F(ProcessLogsTest, TableRowsAreAddedReplacedAndRemoved)
{
    struct Case
    {
        const char *name;
        // The lambdas capture the local row by reference, which holds because they are called in
        // this same function.
        std::function<void(ProcessFormulaBloc &)> send;
        StatusEnum status;
        const char *element; // its value afterwards
        const char *expected;
    };
    const ValueMap row = jsonObject(R"({"a": 9})");
    const Case cases[] = {
            {"add to an element without value",
             [&](ProcessFormulaBloc &b) {
                 // Element 7 has no value in the loaded process, so the table is created with this
                 // row as its first.
                 b.add(ProcessAddRowToTableauEvent{"7", row});
             },
             StatusEnum::changed, "7", R"({"tableau": [{"a": 9}]})"},
            {"add after the rows",
             [&](ProcessFormulaBloc &b) {
                 b.add(ProcessAddRowToTableauEvent{"5", row});
             },
             StatusEnum::changed, "5",
             R"({"tableau": [{"a": 1}, {"a": 2}, {"a": 9}], "note": "kept"})"},
            {"add to a table without rows",
             [&](ProcessFormulaBloc &b) {
                 // A table without rows is replaced as a whole, so the note beside it is lost.
                 // Element 5 already has rows and keeps its note in the case above.
                 b.add(ProcessAddRowToTableauEvent{"6", row});
             },
             StatusEnum::changed, "6", R"({"tableau": [{"a": 9}]})"},
            {"replace the second row",
             [&](ProcessFormulaBloc &b) {
                 b.add(ProcessUpdateRowToTableauEvent{"5", 1, row});
             },
             StatusEnum::changed, "5", R"({"tableau": [{"a": 1}, {"a": 9}], "note": "kept"})"},
            {"replace past the end",
             [&](ProcessFormulaBloc &b) {
                 // Rows count from 0 and element 5 has two, so 1 is the last valid index.
                 // Replacing at 2 does not append a row; it is refused.
                 b.add(ProcessUpdateRowToTableauEvent{"5", 2, row});
             },
             StatusEnum::error, "5", R"({"tableau": [{"a": 1}, {"a": 2}], "note": "kept"})"},
            {"replace in a table without rows",
             [&](ProcessFormulaBloc &b) {
                 b.add(ProcessUpdateRowToTableauEvent{"6", 0, row});
             },
             StatusEnum::error, "6", R"({"tableau": [], "note": "dropped"})"},
            {"remove the first row",
             [&](ProcessFormulaBloc &b) {
                 b.add(ProcessRemoveRowFromTableauEvent{"5", 0});
             },
             StatusEnum::changed, "5", R"({"tableau": [{"a": 2}], "note": "kept"})"},
            {"remove past the end",
             [&](ProcessFormulaBloc &b) {
                 b.add(ProcessRemoveRowFromTableauEvent{"5", 2});
             },
             StatusEnum::error, "5", R"({"tableau": [{"a": 1}, {"a": 2}], "note": "kept"})"},
            {"remove before the start",
             [&](ProcessFormulaBloc &b) {
                 b.add(ProcessRemoveRowFromTableauEvent{"5", -1});
             },
             StatusEnum::error, "5", R"({"tableau": [{"a": 1}, {"a": 2}], "note": "kept"})"},
    };
    // Taken from the load in SetUp. Each case loads the same answer again, so this is also the
    // right value to compare with after a refused change.
    const ValueMap before = state().rawData;
    for (const Case &c : cases) {
        // Without a new load, the rows changed by one case would be the starting point of the
        // next. published is cleared after it, so that the states of the load are not counted.
        bloc->add(ProcessResetEvent{});
        load(1);
        published.clear();
        c.send(*bloc);
        settle();
        EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::syncing, c.status})) << c.name;
        EXPECT_EQ(state().rawData.value(MapKey(QString::fromLatin1(c.element))),
                  Value(jsonObject(c.expected)))
                << c.name;
        // A refused change must leave the values of all elements alone, not just the one it was
        // aimed at.
        if (c.status == StatusEnum::error) {
            EXPECT_EQ(state().rawData, before) << c.name;
        }
    }
}

TEST_F(ProcessLogsTest, RemovingTheLastRowLeavesAnEmptyTable)
{
    // The second event works on the result of the first: removing row 1 leaves one row, and
    // removing row 0 leaves none. In the reverse order index 1 would be past the end.
    bloc->add(ProcessRemoveRowFromTableauEvent{"5", 1});
    bloc->add(ProcessRemoveRowFromTableauEvent{"5", 0});
    settle();
    EXPECT_EQ(state().rawData.value(MapKey("5")), Value(jsonObject(R"({"tableau": [],
              "note": "kept"})")));
}

TEST_F(ProcessLogsTest, AModelPdfIsAttachedToTheShownStep)
{
    // The four numbers of the event appear in the path in the order they are given, the -1
    // included.
    server.route("GET", "/api/process/generate-pdf-wopi/1/-1/3/8",
                 FakeAnswer::json(QByteArray(R"({"id": 44, "nom": "permis.pdf"})")));
    bloc->add(ProcessGeneratePdfEvent{1, -1, 3, 8});
    settle();
    EXPECT_EQ(statuses(), std::vector<StatusEnum>{StatusEnum::notified});
    ASSERT_TRUE(state().asset);
    EXPECT_EQ(state().asset->id, 44);
    ASSERT_EQ(state().steps.size(), 1);
    EXPECT_EQ(state().steps[0].asset, state().asset);

    published.clear();
    server.route("GET", "/api/process/generate-pdf-wopi/1/2/3/8",
                 FakeAnswer::json(QByteArray("{}"), 500));
    bloc->add(ProcessGeneratePdfEvent{1, 2, 3, 8});
    settle();
    // A failed generation publishes no state at all, so the document attached before stays in
    // place.
    EXPECT_TRUE(published.empty());
}

TEST_F(ProcessLogsTest, AChangeLogIsStoredThenSentAndForgotten)
{
    server.route("POST", kLogPath, FakeAnswer::json(QByteArray("null")));
    logChanges({"Pompe: P1 -> P2", "Statut: ouvert"});
    settle();
    EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::success}));
    ASSERT_EQ(server.requestsTo(kLogPath).size(), 1);
    // Compares the exact bytes, so the order of the keys counts as well. The actionPath joins the
    // step's order, 2, with its French name from the config, not with the nom "Checks".
    EXPECT_EQ(server.requestsTo(kLogPath)[0].body,
              QByteArray(R"({"content":{"action":"update","actionDetail":["Pompe: P1 -> P2",)"
                         R"("Statut: ouvert"],"actionPath":"2 - Contrôles",)"
                         R"("targetObject":"workflow","processId":1,"stepId":10,)"
                         R"("platform":"mobile"}})"));
    EXPECT_TRUE(stored().isNull());
}

TEST_F(ProcessLogsTest, NoEntryWhenTheScreenIsGoneOrNoProcessIsOpen)
{
    auto *gone = new QObject;
    // QPointer becomes null when its object is deleted, so the event can be given a screen that no
    // longer exists without holding a dangling pointer.
    const QPointer<QObject> context(gone);
    delete gone;
    bloc->add(ProcessCreateLogEvent{context, {"x"}});
    settle();
    EXPECT_EQ(statuses(), std::vector<StatusEnum>{StatusEnum::loading});
    EXPECT_TRUE(stored().isNull());

    bloc->add(ProcessResetEvent{});
    published.clear();
    logChanges({"x"});
    settle();
    // Nothing to log the change of: the form says so rather than stay loading.
    EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::error}));
    EXPECT_TRUE(server.requestsTo(kLogPath).isEmpty());
    EXPECT_TRUE(stored().isNull());
}

TEST_F(ProcessLogsTest, AnEntryNotSentStaysForTheNextSending)
{
    client.setBaseUrl(unreachableBaseUrl());
    logChanges({"first"});
    settle();
    // The status tells that the entry was kept, not that it was sent: it is success although the
    // server could not be reached.
    EXPECT_EQ(state().status, StatusEnum::success);
    ASSERT_EQ(stored().toList().size(), 1);

    client.setBaseUrl(server.baseUrl());
    server.route("POST", kLogPath, FakeAnswer::json(QByteArray("null")));
    logChanges({"second"});
    settle();
    // The new event sends what was waiting as well, oldest first, and the box is empty afterwards.
    EXPECT_EQ(sentChanges(), (QStringList{"first", "second"}));
    EXPECT_TRUE(stored().isNull());
}

TEST_F(ProcessLogsTest, OverlappingSendingsSendEachEntryOnceAndDropNone)
{
    // The first request is slow; the entry "second" is refused by the server.
    int answered = 0;
    server.route("POST", kLogPath, [&](const RecordedRequest &r) {
        FakeAnswer answer = FakeAnswer::json(QByteArray("null"));
        // The counter is increased with each request, so only the first answer is held back for a
        // second. That leaves time for the next event to arrive while "first" is still unanswered.
        if (answered++ == 0)
            answer.delayMs = 1000;
        // The quotes are part of the search, so only an entry whose text is exactly "second" is
        // refused.
        if (r.body.contains("\"second\""))
            answer.status = 500;
        return answer;
    });
    logChanges({"first"});
    // Asked while "first" is on its way.
    logChanges({"second"});
    settle();
    EXPECT_EQ(sentChanges(), (QStringList{"first", "second"}));
    // "second" was added while "first" was being sent. Finishing "first" must take only that entry
    // out of the box; clearing the whole list would lose the newer one.
    ASSERT_EQ(stored().toList().size(), 1);
    EXPECT_EQ(changeOf(stored().toList()[0]), QStringLiteral("second"));

    // The next sending takes the kept one first.
    server.route("POST", kLogPath, FakeAnswer::json(QByteArray("null")));
    logChanges({"third"});
    settle();
    // "second" appears twice because its first attempt was refused and it stayed in the box. It
    // goes out again before "third", and this time both are accepted.
    EXPECT_EQ(sentChanges(), (QStringList{"first", "second", "second", "third"}));
    EXPECT_TRUE(stored().isNull());
}
