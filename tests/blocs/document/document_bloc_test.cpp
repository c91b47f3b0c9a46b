// The document library: loaded once, and the stored copy without network.

#include "blocs/document/document_bloc.h"

#include "../equipment/equipment_fixture.h"
#include "repositories/document_repository.h"
#include "storages/asset_boxes.h"

using namespace tarvik;
using namespace tarvik::testing;

// The same three events test both sides of loading once: two are queued back to back, the third
// follows when the first load is finished, and one request serves them all.
TEST_F(EquipmentTest, TheDocumentLibraryLoadsOnceAndServesItsStoredCopyOffline)
{
    DocumentRepository documents{client};
    server.route("GET", "/api/v3/document/get",
                 FakeAnswer::json(QByteArray(R"([{"id": 1, "nom": "Consignes", "type": "pdf",
                     "file": {"id": 11, "nom": "consignes.pdf", "path": "/c.pdf"}},
                     {"id": 2, "nom": "Schéma", "type": "pdf"}])")));
    // An equipment's document in the same box is not the library's.
    Document equipmentDocument;
    equipmentDocument.id = 9;
    equipmentDocument.equipmentId = 7;
    // Stored before the load, so the box ends up with three documents, and the offline read has to
    // leave out 9, which belongs to equipment 7.
    DocumentBox::instance().addAll({equipmentDocument});
    {
        // The inner scope ends this bloc before the offline one is made, which therefore starts
        // with no documents in its state and can only take them from the box.
        DocumentBloc library(documents, DocumentBox::instance());
        library.add(DocumentGetEvent{});
        library.add(DocumentGetEvent{});
        runSync(library.idle());
        library.add(DocumentGetEvent{});
        runSync(library.idle());
        EXPECT_EQ(server.requestsTo("/api/v3/document/get").size(), 1);
        ASSERT_EQ(selectDocuments(library).size(), 2);
        EXPECT_EQ(selectDocuments(library).first().file->id, 11);
    }
    goOffline();
    DocumentBloc offline(documents, DocumentBox::instance());
    offline.add(DocumentGetEvent{});
    runSync(offline.idle());
    EXPECT_EQ(offline.state().status, StatusEnum::success);
    QList<qint64> ids;
    for (const Document &d : selectDocuments(offline))
        ids.append(d.id);
    // Sorted because the order of stored documents is not part of what is checked.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<qint64>{1, 2}));
}
