// A table element filled as a user fills it against the demo company: on the measurement board,
// a row typed into the grid's input row and added, which the form's own save sends to the
// server with the key it was given. Screenshots go to the build's e2e-shots folder, per
// language.

#include "e2e_driver.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QToolButton>

using namespace tarvik::e2e;

namespace {

const QString kTableOwner = QStringLiteral("h.vasseur@forgerand.fr");
const QString kTableProcess = QStringLiteral("TB-2026-0001");
constexpr qint64 kTableProcessId = 46001;
const QString kTableElement = QStringLiteral("46101");

// The shown child of that layout ("tableGrid" or "tableCards") of the table element.
QWidget *tableLayout(const char *name)
{
    QWidget *table = shownWith("elementKey", kTableElement);
    if (!table)
        return nullptr;
    for (QWidget *w : table->findChildren<QWidget *>(QString::fromLatin1(name)))
        if (w->isVisible())
            return w;
    return nullptr;
}

QList<QWidget *> shownEditors(QWidget *in)
{
    QList<QWidget *> out;
    for (QWidget *e : shownEditorsIn(in))
        if (!isEditorReadOnly(e))
            out.append(e);
    return out;
}

void typeInEditor(QWidget *editor, const QString &text)
{
    editor->setFocus(Qt::OtherFocusReason);
    selectAllIn(editor);
    typeText(editor, text);
}

// The rows of the last save of the process the demo server logged.
QJsonArray savedTableRows()
{
    QFile log(run().demoLog);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QByteArray marker = "process " + QByteArray::number(kTableProcessId) + " saved: ";
    QJsonArray rows;
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (line.startsWith(marker))
            rows = QJsonDocument::fromJson(line.mid(marker.size()))
                           .object()
                           .value(kTableElement)
                           .toObject()
                           .value("tableau")
                           .toArray();
    }
    return rows;
}

std::string savedTableText()
{
    return QJsonDocument(savedTableRows()).toJson(QJsonDocument::Compact).toStdString();
}

void addARowInTheGrid(QString &uuid)
{
    ASSERT_TRUE(
            QTest::qWaitFor([] { return tableLayout("tableGrid") != nullptr; }, kScreenTimeoutMs))
            << "the table shows no grid in a wide window";
    QWidget *grid = tableLayout("tableGrid");
    screenshot(QStringLiteral("table-grid-before"));
    const QList<QWidget *> editors = shownEditors(grid);
    ASSERT_GE(editors.size(), 2) << "the input row has no text cells";
    typeInEditor(editors.at(0), QStringLiteral("Vanne V2"));
    typeInEditor(editors.at(1), QStringLiteral("4,1"));
    auto *add = grid->findChild<QToolButton *>(QStringLiteral("tableAdd"));
    ASSERT_NE(add, nullptr) << "the input row has no add control";
    clickWidget(add);
    screenshot(QStringLiteral("table-grid-added"));

    const bool saved = QTest::qWaitFor(
            [] {
                const QJsonArray rows = savedTableRows();
                return rows.size() == 2
                        && rows.at(1).toObject().value("46201").toString() == u"Vanne V2";
            },
            kScreenTimeoutMs);
    ASSERT_TRUE(saved) << "the added row never reached the server; last save: " << savedTableText();
    const QJsonObject added = savedTableRows().at(1).toObject();
    EXPECT_EQ(added.value("46202").toString(), QStringLiteral("4,1"));
    EXPECT_EQ(savedTableRows().at(0).toObject().value("46201").toString(), u"Vanne V1")
            << "the stored row stays first";
    uuid = added.value("_uuid").toString();
    EXPECT_EQ(uuid.size(), 36) << "the added row carries no key: " << savedTableText();
}

void tableScenario()
{
    ASSERT_TRUE(QTest::qWaitFor([] { return hostWindow() != nullptr; }, kScreenTimeoutMs));
    ASSERT_TRUE(waitShown("loginEmail")) << "the sign-in screen never showed";
    ASSERT_TRUE(attachRoutes());
    signInWith(kTableOwner, kPassword);
    ASSERT_TRUE(menuOpened()) << "no menu; routes: " << routesSoFar();
    openDrawer();
    if (language() != u"fr") {
        switchLanguageInTheDrawer(language());
        static_cast<void>(QTest::qWaitFor(
                [] { return processBoardList() && processBoardList()->model()->rowCount() > 0; },
                30000));
    }
    openBoardProcess("page-46000", kTableProcess);
    if (::testing::Test::HasFatalFailure())
        return;
    QString uuid;
    addARowInTheGrid(uuid);
}

} // namespace

TEST(TableRowsFlow, ARowAddedInTheGridReachesTheServerWithItsKey)
{
    EXPECT_EQ(runScenario(tableScenario), 0);
}
