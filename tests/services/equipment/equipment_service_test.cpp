/*
 * Checks the temporary journal entry that the device shows for a process until the server's own
 * entry arrives. An entry is made from the equipment's current state and the stored process, kept
 * in the journal box next to the server's entries, and dropped once the journal read from the
 * server, or a later clean-up, finds the server's entry for the same equipment and process. The
 * fixture's general record decides which equipment an entry is for, so tests change it before the
 * call.
 */
#include "services/equipment/equipment_service.h"

#include "blocs/equipment/equipment_fixture.h"
#include "models/process/process.h"
#include "repositories/equipment_log_repository.h"
#include "storages/asset_boxes.h"
#include "storages/process_boxes.h"

using namespace tarvik;
using namespace tarvik::testing;

namespace {

class EquipmentServiceTest : public EquipmentTest
{
protected:
    // The base set-up comes first, since the boxes are built over the store it provides.
    void SetUp() override
    {
        EquipmentTest::SetUp();
        journal = std::make_unique<LogBox>(*store);
        processes = std::make_unique<ProcessBox>(*store);
        processes->put(MapKey(qint64(600)),
                       Process::fromJson(jsonObject(R"({"id": 600, "nomProcess": "1042",
                    "status": {"desc": "En cours", "language": {}},
                    "processModele": {"id": 3, "libelle": "Intervention"}})")));
        general.id = 300;
        general.equipmentId = 30;
        Status locked;
        locked.id = 4;
        locked.libelle = QStringLiteral("Consigné");
        general.currentStatus = locked;
    }

    static Log serverEntry(qint64 id, qint64 equipment, qint64 process)
    {
        Log l;
        l.id = id;
        l.equipmentId = equipment;
        l.processId = process;
        l.color = QStringLiteral("#0478B2");
        return l;
    }

    QList<Log> stored() const { return journal->getAll().values(); }
    std::optional<Log> fake(qint64 processId)
    {
        return EquipmentService::fakeDataEquipmentLog(general, processId, clock, *journal,
                                                      *processes);
    }

    General general;
    std::unique_ptr<LogBox> journal;
    std::unique_ptr<ProcessBox> processes;
};

TEST_F(EquipmentServiceTest, ATemporaryEntryShowsTheStateAndTheProcessBesideTheStoredOnes)
{
    journal->add(serverEntry(1, 30, 500));
    const std::optional<Log> made = fake(600);
    ASSERT_TRUE(made);
    // The id is the general record's id plus the clock's time, 300 + kNowMs. The number is the
    // process name, the text 1042, read as an integer.
    EXPECT_EQ(made->id, 300 + kNowMs);
    EXPECT_EQ(made->number, 1042);
    EXPECT_EQ(made->color, QStringLiteral("#0478B2")) << "the colour of the equipment's entries";
    EXPECT_EQ(made->processId, 600);
    EXPECT_EQ(made->equipmentEtat->id, 4);
    EXPECT_EQ(made->status->value("desc"), Value("En cours"));
    EXPECT_TRUE(made->isTemporary.value_or(false));
    // Only the length is compared, 26 characters, so the microsecond digits must be there whatever
    // the time.
    EXPECT_EQ(made->date->size(), QStringLiteral("2024-01-31 10:20:30.123456").size());
    EXPECT_EQ(journal->get(MapKey(QString::number(made->id))), made) << "kept under its id as text";
}

TEST_F(EquipmentServiceTest, NoEntryForAProcessNotStoredOrAnEquipmentWithoutJournal)
{
    journal->add(serverEntry(1, 30, 500));
    // Process 601 is not in the process box; equipment 31, tried next, has no entry in the
    // journal.
    EXPECT_FALSE(fake(601));
    general.equipmentId = 31;
    // Its journal would never be asked of the server again.
    EXPECT_FALSE(fake(600));
    EXPECT_EQ(stored().size(), 1);
}

TEST_F(EquipmentServiceTest, TheServersEntryOfTheProcessReplacesTheTemporaryOne)
{
    journal->add(serverEntry(1, 30, 500));
    journal->add(serverEntry(2, 31, 500));
    general.equipmentId = 30;
    ASSERT_TRUE(fake(600));
    general.equipmentId = 31;
    ASSERT_TRUE(fake(600));

    server.route("POST", "/api/log/get",
                 FakeAnswer::json(QByteArray(R"([{"id": 1, "process_id": 500},
                                                 {"id": 9, "process_id": 600}])")));
    EquipmentLogRepository logs{client};
    runSync(EquipmentService::updateEquipmentLog(logs, 30, *journal));
    QList<qint64> temporaryOf;
    for (const Log &l : stored()) {
        if (l.isTemporary.value_or(false))
            temporaryOf.append(*l.equipmentId);
    }
    EXPECT_EQ(temporaryOf, QList<qint64>{31}) << "equipment 31 waits for its own journal";

    EquipmentService::clearTempolateEquipmentLogs(*journal);
    // Entries 1, 2 and 9 and the temporary one. Entry 9 is of process 600 too but belongs to the
    // journal of equipment 30, so it does not release equipment 31's entry; entry 10, added next,
    // does.
    EXPECT_EQ(stored().size(), 4) << "nothing on the server stands for equipment 31's entry yet";
    journal->add(serverEntry(10, 31, 600));
    EquipmentService::clearTempolateEquipmentLogs(*journal);
    for (const Log &l : stored())
        EXPECT_FALSE(l.isTemporary.value_or(false)) << l.id;
}

} // namespace
