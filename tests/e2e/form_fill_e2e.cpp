// A process form filled as a user fills it against the demo company: on the control visits'
// board, one element of each simple kind of the visit (texts, number, date, time, check box)
// reaching the server by the form's own save; on the boiler-room board, a single and a multiple
// choice, a group option with its nested field, a supplier picked in its sheet, the values
// stored as the server expects them, and the button that asks for a repair under the
// intervention. Screenshots go to the build's e2e-shots folder, per language.

#include "e2e_driver.h"
#include "pages/dialog_pages.h"
#include "pages/process_pages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeEdit>

using namespace tarvik::e2e;

namespace {

const QString kOwner = QStringLiteral("h.vasseur@forgerand.fr");

// The form's view of that element.
QWidget *element(const QString &key)
{
    return shownWith("elementKey", key);
}

QWidget *waitElement(const QString &key)
{
    QWidget *found = nullptr;
    static_cast<void>(
            QTest::qWaitFor([&] { return (found = element(key)) != nullptr; }, kScreenTimeoutMs));
    return found;
}

template<class W>
W *shownChild(QWidget *in, const std::function<bool(W *)> &also = {})
{
    for (W *w : in->findChildren<W *>()) {
        if (w->isVisible() && (!also || also(w)))
            return w;
    }
    return nullptr;
}

// The typing replaces what the element's text field held.
void typeInElement(const QString &key, const QString &text)
{
    QWidget *view = waitElement(key);
    ASSERT_NE(view, nullptr) << "no element " << key.toStdString();
    const QList<QWidget *> editors = shownEditorsIn(view);
    ASSERT_FALSE(editors.isEmpty()) << "element " << key.toStdString() << " has no text field";
    QWidget *editor = editors.first();
    editor->setFocus(Qt::OtherFocusReason);
    selectAllIn(editor);
    typeText(editor, text);
    // Leaving the field hands its value to the form.
    editor->clearFocus();
}

// The option of a choice or group whose key is `key`.
QWidget *optionIn(QWidget *view, const QString &key)
{
    for (QWidget *w : view->findChildren<QWidget *>()) {
        if (w->isVisible() && w->property("key").toString() == key)
            return w;
    }
    return nullptr;
}

// Leaves the open process by its back button, for the board it was opened from.
void closeProcess()
{
    ASSERT_TRUE(ProcessFormPage{}.waitBack(10000));
    ProcessFormPage{}.back();
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"process"; }, kScreenTimeoutMs))
            << "the process did not close; routes: " << routesSoFar();
}

// A shown widget of a class of the application (its types are not linked here) inside `in`.
QWidget *shownOfClass(QWidget *in, const char *className)
{
    for (QWidget *w : in->findChildren<QWidget *>()) {
        if (w->isVisible() && qstrcmp(w->metaObject()->className(), className) == 0)
            return w;
    }
    return nullptr;
}

// Taps the element's field, which opens its picker, and confirms the picker once `set` has
// chosen in it.
template<class Picker>
void pickInElement(const QString &key, const char *pickerName,
                   const std::function<void(Picker *)> &set)
{
    QWidget *view = waitElement(key);
    ASSERT_NE(view, nullptr) << "no element " << key.toStdString();
    const QList<QWidget *> fields = shownEditorsIn(view);
    ASSERT_FALSE(fields.isEmpty()) << "element " << key.toStdString() << " has no field";
    tapEditor(fields.first());
    ASSERT_TRUE(waitShown(pickerName, 10000)) << "no picker for " << key.toStdString();
    set(shown<Picker>(pickerName));
    DialogPage::validate.click();
    ASSERT_TRUE(QTest::qWaitFor([pickerName] { return shown(pickerName) == nullptr; }, 10000));
}

bool savedWith(qint64 processId, const std::function<bool(const QJsonObject &)> &holds)
{
    return QTest::qWaitFor([&] { return holds(lastSavedValues(processId)); }, kScreenTimeoutMs);
}

std::string savedText(qint64 processId)
{
    return QJsonDocument(lastSavedValues(processId)).toJson(QJsonDocument::Compact).toStdString();
}

void fillTheSimpleElements()
{
    openBoardProcess("page-13", QStringLiteral("VC-2026-0007"));
    ASSERT_NE(waitElement(QStringLiteral("9101")), nullptr) << "the visit's form did not show";
    screenshot(QStringLiteral("form-simple-before"));

    typeInElement(QStringLiteral("9101"), QStringLiteral("Chaudière gaz CH-1"));
    typeInElement(QStringLiteral("9102"), QStringLiteral("Brûleur nettoyé, joints changés."));
    // Decimals after a comma, as the field takes them.
    typeInElement(QStringLiteral("9103"), QStringLiteral("12,5"));
    QDate picked;
    pickInElement<QCalendarWidget>(
            QStringLiteral("9104"), PickerPage::dateCalendar.name,
            [&picked](QCalendarWidget *calendar) { picked = calendar->selectedDate(); });
    pickInElement<QTimeEdit>(QStringLiteral("9106"), PickerPage::timeEdit.name,
                             [](QTimeEdit *edit) { edit->setTime(QTime(9, 30)); });
    QWidget *coche = waitElement(QStringLiteral("9107"));
    ASSERT_NE(coche, nullptr);
    QWidget *tile = shownOfClass(coche, "tarvik::CheckboxTile");
    ASSERT_NE(tile, nullptr) << "the check box element shows no box";
    clickWidget(tile);
    screenshot(QStringLiteral("form-simple-filled"));

    // The form's own save sends them all as the server stores them.
    const bool saved = savedWith(9001, [&picked](const QJsonObject &v) {
        return v.value("9101").toString() == u"Chaudière gaz CH-1"
                && v.value("9102").toString() == u"Brûleur nettoyé, joints changés."
                && v.value("9103").toString().replace(u',', u'.').toDouble() == 12.5
                && v.value("9104").toString() == picked.toString(QStringLiteral("dd/MM/yy"))
                && v.value("9106").toString() == u"09:30" && v.value("9107").toBool();
    });
    ASSERT_TRUE(saved) << "the values never reached the server as typed; last save: "
                       << savedText(9001)
                       << "; date picked: " << picked.toString(Qt::ISODate).toStdString();
    screenshot(QStringLiteral("form-simple-saved"));
    closeProcess();
}

void chooseOnTheBoilerRoomBoard()
{
    openBoardProcess("page-12", QStringLiteral("IC-2026-0200"));
    QWidget *state = waitElement(QStringLiteral("920101"));
    ASSERT_NE(state, nullptr) << "the intervention's form did not show";

    // Choices store their untranslated option, whatever the language shown.
    QWidget *outOfOrder = optionIn(state, QStringLiteral("Hors service"));
    ASSERT_NE(outOfOrder, nullptr) << "the single choice has no option \"Hors service\"";
    clickWidget(outOfOrder);
    QWidget *checks = waitElement(QStringLiteral("920102"));
    ASSERT_NE(checks, nullptr);
    QWidget *joints = optionIn(checks, QStringLiteral("Joints"));
    ASSERT_NE(joints, nullptr) << "the multiple choice has no option \"Joints\"";
    clickWidget(joints);

    // A group option opens its nested field.
    QWidget *access = waitElement(QStringLiteral("920105"));
    ASSERT_NE(access, nullptr);
    QWidget *badge = optionIn(access, QStringLiteral("920106"));
    ASSERT_NE(badge, nullptr) << "the group has no option \"Badge\"";
    clickWidget(badge);
    QWidget *number = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QList<QWidget *> editors = shownEditorsIn(access);
                number = editors.isEmpty() ? nullptr : editors.first();
                return number != nullptr;
            },
            10000))
            << "the badge's nested field did not show";
    number->setFocus(Qt::OtherFocusReason);
    typeText(number, QStringLiteral("B-0042"));
    number->clearFocus();

    // A supplier, from the picker's sheet.
    QWidget *supplier = waitElement(QStringLiteral("920117"));
    ASSERT_NE(supplier, nullptr);
    const QList<QWidget *> fields = shownEditorsIn(supplier);
    ASSERT_FALSE(fields.isEmpty()) << "the supplier picker has no field";
    tapEditor(fields.first());
    QWidget *row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (row = shownOfClass(hostWindow(), "tarvik::CheckMarkRow")) != nullptr; },
            10000))
            << "the supplier sheet lists nobody";
    ASSERT_TRUE(waitUntilStill(row)) << "the supplier sheet never settled";
    clickWidget(row);
    screenshot(QStringLiteral("form-choices-filled"));

    const bool saved = savedWith(9200, [](const QJsonObject &v) {
        const QJsonObject group = v.value("920105").toObject();
        return v.value("920101").toString() == u"Hors service"
                && v.value("920102").toVariant().toStringList().contains(QStringLiteral("Joints"))
                && !group.isEmpty() && !v.value("920117").isNull()
                && !v.value("920117").isUndefined();
    });
    ASSERT_TRUE(saved) << "the choices never reached the server; last save: " << savedText(9200);
    EXPECT_TRUE(QJsonDocument(lastSavedValues(9200)).toJson().contains("B-0042"))
            << "the nested field's value was not stored: " << savedText(9200);

    // The workflow button asks the server for a repair under the intervention.
    const QByteArray create = "POST /api/process/create";
    const int before = demoLogLines(create);
    QWidget *button = waitElement(QStringLiteral("920119"));
    ASSERT_NE(button, nullptr);
    auto *press = shownChild<QAbstractButton>(button);
    ASSERT_NE(press, nullptr) << "the creation element shows no button";
    clickWidget(press);
    ASSERT_TRUE(QTest::qWaitFor([&] { return demoLogLines(create) > before; }, kScreenTimeoutMs))
            << "the repair was never asked for";
    screenshot(QStringLiteral("form-repair-asked"));
}

void scenario()
{
    signInInTheRunsLanguage(kOwner);
    if (::testing::Test::HasFatalFailure())
        return;
    fillTheSimpleElements();
    if (::testing::Test::HasFatalFailure())
        return;
    chooseOnTheBoilerRoomBoard();
}

} // namespace

TEST(FormFillFlow, SimpleElementsChoicesGroupPickerAndWorkflowButtonReachTheServer)
{
    EXPECT_EQ(runScenario(scenario), 0);
}
