// The equipment-document picker of the file element: the search of the sheet, the way from the
// equipment tree to the chosen equipment's documents and back, what a pick hands over, and the
// rows' direction in Arabic.

#include "modules/equipment/equipment_documents.h"

#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_fixture.h"
#include "blocs/equipment/equipment_lists_bloc.h"
#include "components/sheets/bottom_sheet.h"
#include "components/sheets/option_lists.h"
#include "repositories/document_repository.h"
#include "repositories/equipment_repository.h"
#include "storages/asset_boxes.h"
#include "theme/theme.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Drives the document picker with simulated clicks and key presses, over an equipment state set by
// hand and canned server answers. The fixture fills the tree with a parent and its child and
// routes the documents of equipment 1; a test then builds the picker with make, opens its sheet
// and picks the parent. The rows arrive later, so the tests wait for them before touching the
// list. A chosen file id travels through the onSelect callback into the fixture's picked list. A
// closing sheet can still be found for a while, so the tests wait for it to go before opening the
// next.
Document document(qint64 id, const char *name, std::optional<qint64> fileId,
                  const char *type = "pdf")
{
    Document d;
    d.id = id;
    d.nom = QString::fromUtf8(name);
    d.type = QString::fromLatin1(type);
    d.equipmentId = 2;
    // The file has an id of its own beside the document's: document(1, name, 11) gives id 1 and
    // file id 11. Without a file id the field stays as it was constructed.
    if (fileId)
        d.file = Asset{*fileId, d.nom, QStringLiteral("/uploads/doc.pdf"), false};
    return d;
}

// A document without a name gives an empty string instead of being skipped, so the result has one
// entry per document, in order, and a comparison also checks the order.
QStringList namesOf(const QList<Document> &documents)
{
    QStringList out;
    for (const Document &d : documents)
        out.append(d.nom.value_or(QString()));
    return out;
}

TEST(EquipmentDocumentSearch, KeepsTheDocumentsHoldingEveryWordAccentsAndCaseIgnored)
{
    // The fourth name is empty, so that document is expected for the empty search and dropped as
    // soon as a word is given.
    const QList<Document> all{document(1, "Notice constructeur — Presse hydraulique", 11),
                              document(2, "Schéma de principe — Presse hydraulique", 12),
                              document(3, "Notice du tour TC-400", 13), document(4, "", 14)};
    // "presse notice" shows that the order of the words does not matter. "notice pompe" finds
    // nothing although "notice" alone finds two, so one matching word is not enough.
    const struct
    {
        const char *search;
        QStringList expected;
    } cases[] = {
            {"", namesOf(all)},
            {"presse notice", {"Notice constructeur — Presse hydraulique"}},
            {"SCHEMA", {"Schéma de principe — Presse hydraulique"}},
            {"notice", {"Notice constructeur — Presse hydraulique", "Notice du tour TC-400"}},
            {"notice pompe", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(namesOf(documentsMatching(all, QString::fromUtf8(c.search))), c.expected)
                << c.search;
}

class EquipmentDocumentPickerTest : public EquipmentTest
{
protected:
    void SetUp() override
    {
        EquipmentTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the setup would go on after a failed base.
        ASSERT_FALSE(HasFatalFailure());
        applyTheme(window, theme());
        column = new QVBoxLayout(&window);
        window.resize(400, 700);
        EquipmentState s;
        s.status = StatusEnum::success;
        s.data = {node(1, QStringLiteral("Atelier")), node(2, QStringLiteral("Presse"), 1)};
        equipment.emitState(s);
        // The rows are used by position later: row 0 is document 7 with file 701, row 1 is
        // document 8 without a file, row 2 is document 9 with file 901.
        server.route("GET", "/api/equipement/get-documents/1/Documents",
                     FakeAnswer::json(QByteArray(R"([
                {"id": 7, "nom": "Plan de l'atelier", "type": "pdf", "equipmentId": 1,
                 "file": {"id": 701, "nom": "plan.pdf", "path": "/uploads/plan.pdf"}},
                {"id": 8, "nom": "Photo de l'atelier", "type": "png", "equipmentId": 1},
                {"id": 9, "nom": "Registre de sécurité", "type": "xlsx", "equipmentId": 1,
                 "file": {"id": 901, "nom": "registre.xlsx", "path": "/uploads/r.xlsx"}}])")));
    }

    void TearDown() override
    {
        // The picker was given pointers to both blocs, so it goes first, before the wait on the
        // documents bloc.
        picker.reset();
        // Objects handed to deleteLater wait for a DeferredDelete event, which this delivers at
        // once instead of leaving it to a later test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        runSync(documents.idle());
        // The direction belongs to the whole application. A fatal failure in the Arabic test skips
        // that test's own reset, and the next tests would then run from right to left.
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        EquipmentTest::TearDown();
    }

    DocumentEquipmentActionSheet &make(bool disabled)
    {
        picker = std::make_unique<DocumentEquipmentActionSheet>(
                DocumentEquipmentActionSheet::Params{.disabled = disabled,
                                                     .selected = std::nullopt,
                                                     .onSelect =
                                                             [this](qint64 fileId) {
                                                                 picked.append(fileId);
                                                             }},
                &equipment, &documents, nullptr, &window);
        column->addWidget(picker.get());
        column->addStretch(1);
        window.show();
        // EXPECT is used because ASSERT returns without a value, which a function returning a
        // reference cannot do.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return *picker;
    }

    // Gives nullptr when no sheet is around the picker or its content is of another type, so
    // callers assert on the result before using it.
    DocumentEquipmentSheet *openSheet()
    {
        QTest::mouseClick(picker->button(), Qt::LeftButton);
        BottomSheet *sheet = BottomSheet::around(picker.get());
        return sheet ? qobject_cast<DocumentEquipmentSheet *>(sheet->content()) : nullptr;
    }

    bool sheetOpen() const
    {
        BottomSheet *sheet = BottomSheet::around(picker.get());
        // A sheet that is closing may still be found by around, and counts as closed here.
        return sheet && !sheet->isClosing();
    }

    // The label of the tree row of an equipment id.
    static QWidget *treeLabel(DocumentEquipmentSheet *sheet, const char *key)
    {
        // Node keys are text, so equipment 1 is looked up as "1". Hidden rows are skipped, and
        // nullptr means that no visible row has the key.
        for (QWidget *row : sheet->tree()->findChildren<QWidget *>(QStringLiteral("treeRow"))) {
            if (row->property("nodeKey").toString() == QLatin1String(key) && row->isVisible())
                return row->findChild<QWidget *>(QStringLiteral("treeLabel"));
        }
        return nullptr;
    }

    // The workshop has a child, and is picked like any equipment.
    static void chooseWorkshop(DocumentEquipmentSheet *sheet)
    {
        QWidget *workshop = treeLabel(sheet, "1");
        // The assertion leaves this helper alone; the calling test goes on and fails at its next
        // check.
        ASSERT_NE(workshop, nullptr);
        QTest::mouseClick(workshop, Qt::LeftButton, {}, QPoint(5, workshop->height() / 2));
    }

    static QStringList rowNames(DocumentEquipmentSheet *sheet)
    {
        QStringList out;
        // Names are read from the rows' accessible names. The tests wait for three of them, since
        // the documents come after the choice.
        for (DocumentEquipmentListItem *row : sheet->list()->items())
            out.append(row->accessibleName());
        return out;
    }

    // Declared before the picker and so destroyed after it: the picker is a child of this window
    // but is owned by the unique_ptr.
    QWidget window;
    QVBoxLayout *column = nullptr;
    EquipmentRepository equipmentRepository{client};
    DocumentRepository documentRepository{client};
    EquipmentBloc equipment{equipmentRepository, EquipmentBox::instance(), clock};
    EquipmentDocumentBloc documents{documentRepository, DocumentBox::instance()};
    std::unique_ptr<DocumentEquipmentActionSheet> picker;
    // Collects file ids, not document ids, in the order they were handed over.
    QList<qint64> picked;
};

} // namespace

TEST_F(EquipmentDocumentPickerTest,
       TheSheetLeadsFromTheTreeToTheEquipmentsDocumentsAndHandsOverAFileId)
{
    make(false);
    DocumentEquipmentSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // A key that is no integer leaves the sheet on the tree.
    sheet->chooseKey(QStringLiteral("atelier"));
    EXPECT_FALSE(sheet->chosenEquipment());
    EXPECT_TRUE(sheet->tree()->isVisible());

    chooseWorkshop(sheet);
    ASSERT_EQ(sheet->chosenEquipment(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNames(sheet).size() == 3; }, 5000));
    EXPECT_FALSE(sheet->tree()->isVisible());
    EXPECT_EQ(server.requestsTo("/api/equipement/get-documents/1/Documents").size(), 1);

    // Typed without the accent, in another case and with the words swapped. The check follows
    // without a wait, so the filtering has to be done by the time the keys are delivered.
    QTest::keyClicks(sheet->searchField(), QStringLiteral("securite REGISTRE"));
    EXPECT_EQ(rowNames(sheet), QStringList{QStringLiteral("Registre de sécurité")});
    sheet->searchField()->selectAll();
    QTest::keyClick(sheet->searchField(), Qt::Key_Backspace);
    ASSERT_EQ(rowNames(sheet).size(), 3);

    // The back arrow returns to the tree.
    QTest::mouseClick(sheet->backButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->chosenEquipment());
    EXPECT_TRUE(sheet->tree()->isVisible());
    chooseWorkshop(sheet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNames(sheet).size() == 3; }, 5000));

    // A document without a file closes the sheet and hands over nothing.
    sheet->list()->items().at(1)->tap();
    EXPECT_TRUE(picked.isEmpty());
    EXPECT_FALSE(sheetOpen());
    // openSheet looks the sheet up through around, so the closed one must be gone first or it
    // could be taken for the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return BottomSheet::around(picker.get()) == nullptr; }, 5000));

    // Stored now: the next sheet lists them without the server, and the pick gives the file id.
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    chooseWorkshop(sheet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNames(sheet).size() == 3; }, 5000));
    EXPECT_EQ(server.requestsTo("/api/equipement/get-documents/1/Documents").size(), 1);
    QTest::mouseClick(sheet->list()->items().at(2), Qt::LeftButton);
    // Row 2 is document 9, but the callback gets the id of its file, 901.
    EXPECT_EQ(picked, QList<qint64>{901});
    EXPECT_FALSE(sheetOpen());

    // The next sheet marks the document picked last.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return BottomSheet::around(picker.get()) == nullptr; }, 5000));
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    chooseWorkshop(sheet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNames(sheet).size() == 3; }, 5000));
    const QList<DocumentEquipmentListItem *> rows = sheet->list()->items();
    EXPECT_FALSE(rows.at(0)->isMarked());
    EXPECT_TRUE(rows.at(2)->isMarked());
}

TEST_F(EquipmentDocumentPickerTest, ADisabledButtonOpensNoSheet)
{
    make(true);
    EXPECT_FALSE(picker->button()->isEnabled());
    // Calls press directly, because a mouse click on a disabled button would not reach it.
    picker->press();
    EXPECT_EQ(BottomSheet::around(picker.get()), nullptr);
}

TEST_F(EquipmentDocumentPickerTest, InArabicARowStartsFromTheRight)
{
    // Set before the picker is built, so that its widgets are laid out from right to left from the
    // start.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    make(false);
    DocumentEquipmentSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    chooseWorkshop(sheet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNames(sheet).size() == 3; }, 5000));
    QCoreApplication::processEvents();
    DocumentEquipmentListItem *row = sheet->list()->items().first();
    auto *glyph = row->findChild<QLabel *>(QStringLiteral("equipmentDocumentGlyph"));
    QLabel *name = row->nameLabel();
    ASSERT_NE(glyph, nullptr);
    // Both left edges are measured in the row's own coordinates, so the larger x lies further
    // right.
    const int glyphX = glyph->mapTo(row, QPoint(0, 0)).x();
    const int nameX = name->mapTo(row, QPoint(0, 0)).x();
    EXPECT_GT(glyphX, nameX);
    // A French name starts at the right as well, beside its glyph.
    EXPECT_TRUE(name->alignment() & Qt::AlignRight);
    // Without AlignAbsolute Qt mirrors AlignRight in a right-to-left layout, and the text would
    // end up on the left.
    EXPECT_TRUE(name->alignment() & Qt::AlignAbsolute);
    // The library's sheet rows too.
    CheckMarkRow library(QStringLiteral("11"), QStringLiteral("Consignes de sécurité"), false, {},
                         &window);
    EXPECT_TRUE(library.label()->alignment() & Qt::AlignRight);
    // The back arrow leads the search row, on the right.
    EXPECT_GT(sheet->backButton()->mapTo(sheet, QPoint(0, 0)).x(),
              sheet->searchField()->mapTo(sheet, QPoint(0, 0)).x());
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}
