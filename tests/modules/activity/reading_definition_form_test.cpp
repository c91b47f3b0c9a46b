// The reading definition form: what it sends for a new and an edited reading, what stops it,
// the read-only form, the choice section's follow-up selector, the spreadsheet list and the
// texts the type sections start from.

#include "blocs/activity/activity_property_bloc.h"
#include "components/inputs/base_input.h"
#include "components/shared/tiles.h"
#include "core/json.h"
#include "modules/activity/choice_editors.h"
#include "modules/activity/reading_definition_form.h"
#include "modules/activity/reading_inputs.h"
#include "modules/activity/reading_type_sections.h"
#include "platform/fakes/fake_services.h"
#include "repositories/activity_repository.h"
#include "storages/activity_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/recording_notify.h"
#include "support/shell_test_setup.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::activity_setup;
using namespace tarvik::testing;

namespace {

// Both paths get the same answer in the fixture, so the tests tell a creation from an update by
// the path of the last request and not by the reply.
const QString kAddPath = QStringLiteral("/api/equipment/releves/add-new");
const QString kUpdatePath = QStringLiteral("/api/equipment/releves/update");

// The repository, box and holder live as long as the fixture, while open() makes a new form over
// them each time. A test can therefore open several forms one after another against the same
// holder.
class ReadingFormTest : public ShellTestSetup
{
public:
    ReadingFormTest()
    {
        const FakeAnswer saved = FakeAnswer::json(QByteArray(
                R"({"object_propriete_id":40,"name":"P","savedPropertie":{"object_propriete_id":40,"name":"P"}})"));
        server.route("POST", kAddPath, saved);
        server.route("POST", kUpdatePath, saved);
    }

    // Overwrites activityId, equipmentId and onClose in what the caller passes, so tests set just
    // the survey and the read-only flag. The new form is built before the previous one is
    // destroyed, and the returned pointer stays owned by the fixture.
    ActivityPropertyFormView *open(ActivityPropertyFormView::Params params)
    {
        params.activityId = 3;
        params.equipmentId = 61;
        // Counts instead of closing anything: the form stays alive after a save, so a test can
        // edit and submit it again. open() does not reset the count.
        params.onClose = [this] {
            ++closed;
        };
        form = std::make_unique<ActivityPropertyFormView>(ReadingFormServices{bloc, notify},
                                                          std::move(params));
        form->resize(420, 800);
        form->show();
        return form.get();
    }
    void typeName(const QString &text)
    {
        // Typed key by key into the inner editor, so the text takes the path of a user's input.
        // Nothing is cleared first.
        QTest::keyClicks(form->nameField()->input()->editor(), text);
    }
    // The body of the last save, once the holder is through.
    Value sent()
    {
        // A submit only hands the save to the holder. Read before the holder is idle, the last
        // request could still be an earlier one.
        runSync(bloc.idle());
        return parseJson(server.lastRequest().body);
    }

    // Order matters here: the holder is built from the two members above it, and the form from the
    // holder and the notifier. Destruction runs backwards, so the form goes first.
    ActivityRepository activities{client, ActivityBox::instance()};
    ActivityPropertyBox readingBox{*store};
    ActivityPropertyBloc bloc{activities, readingBox};
    RecordingNotify notify;
    std::unique_ptr<ActivityPropertyFormView> form;
    int closed = 0;
};

} // namespace

TEST_F(ReadingFormTest, ANewValueReadingIsSentWithItsNameOnceTheNameIsGiven)
{
    // No survey is given, so the form starts as a new reading of type 1, the type whose section
    // holds a precision list.
    open({});
    EXPECT_EQ(form->type(), 1);
    EXPECT_NE(form->section()->findChild<Precision *>(), nullptr);

    // An empty name stops the submit and leaves the panel open.
    EXPECT_FALSE(form->submitForm());
    EXPECT_EQ(form->nameField()->input()->errorText(), QStringLiteral("Champ requis"));
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(server.requestsTo(kAddPath).isEmpty());

    // Spaces count as a name.
    typeName(QStringLiteral("  "));
    // Goes through the button, where the refused attempt called submitForm() directly, so both
    // ways to submit are covered.
    form->submitButton()->click();
    EXPECT_EQ(closed, 1);
    // The name travels under the key etat and is not trimmed: two spaces typed are two spaces
    // sent.
    const ValueMap body = sent().toMap();
    EXPECT_EQ(server.lastRequest().path, kAddPath);
    EXPECT_EQ(body.value("etat"), Value("  "));
    EXPECT_EQ(body.value("activite_id"), Value(3));
    // With no spreadsheet picked the list is sent empty; it is not left null.
    EXPECT_EQ(body.value("files"), Value(ValueList{}));
    // Compared as a whole with what the two helpers build for type 1 from an empty survey. The
    // single entries checked below would still catch a change made to both sides of this
    // comparison.
    EXPECT_EQ(body.value("save_data"), Value(prepareReleveData(1, initialReadingData({}))));
    const ValueMap saveData = body.value("save_data").toMap();
    EXPECT_EQ(saveData.value("type"), Value(1));
    // A new reading carries its precision as the text "1"; the edited one in the next test sends
    // the number 2 it was loaded with.
    EXPECT_EQ(saveData.value("precision"), Value("1"));
    EXPECT_TRUE(saveData.value("borneInferieure").isNull());
}

TEST_F(ReadingFormTest, AnEditedReadingIsSentAsAnUpdateWithItsLoadedSettings)
{
    // Giving a survey turns the submit into an update. Its id 40 returns in the body as
    // object_propriete_id.
    Survey s;
    s.id = 40;
    s.name = QStringLiteral("Pression");
    s.type = 1;
    s.precision = 2;
    s.borneInferieure = 10;
    s.borneSuperieure = 20;
    open({.survey = s});
    // The first field is the lower bound and the second the upper one, as the edits further down
    // confirm. The size is asserted because both are indexed afterwards.
    auto numbers = form->section()->findChildren<Number *>();
    ASSERT_EQ(numbers.size(), 2);
    // The bound is a real number, so 10 is shown with its decimal. The field accepts digits only
    // while typing but leaves such a starting text alone.
    EXPECT_EQ(numbers[0]->input()->shownText(), QStringLiteral("10.0"));

    form->submitForm();
    const ValueMap body = sent().toMap();
    EXPECT_EQ(server.lastRequest().path, kUpdatePath);
    EXPECT_EQ(body.value("object_propriete_id"), Value(40));
    EXPECT_EQ(body.value("etat"), Value("Pression"));
    const ValueMap saveData = body.value("save_data").toMap();
    EXPECT_EQ(saveData.value("precision"), Value(2));
    // A bound nobody touched goes back as the real number it was loaded as, here 20.0.
    EXPECT_EQ(saveData.value("borneSuperieure"), Value(20.0));

    // An edited bound is an integer; an emptied one is none.
    QTest::keyClick(numbers[0]->input()->editor(), Qt::Key_A, Qt::ControlModifier);
    // The old text is selected at this point, so the first digit replaces 10.0 and the field ends
    // at 15 rather than at 10.0 with digits added.
    QTest::keyClicks(numbers[0]->input()->editor(), QStringLiteral("15"));
    // Read from the form's data without a submit: an edit reaches the data as it is typed.
    EXPECT_EQ(form->data().value("borneInferieure"), Value(15));
    QTest::keyClick(numbers[1]->input()->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(numbers[1]->input()->editor(), Qt::Key_Backspace);
    EXPECT_TRUE(form->data().value("borneSuperieure").isNull());
    // A second save on the same form, possible because onClose only counts. The emptied bound must
    // reach the server as null, not as zero or as the old 20.
    form->submitForm();
    EXPECT_TRUE(sent().toMap().value("save_data").toMap().value("borneSuperieure").isNull());
}

TEST_F(ReadingFormTest, AReadOnlyFormShowsTheReadingAndSendsNothing)
{
    Survey s;
    s.id = 40;
    s.name = QStringLiteral("Pression");
    s.type = 12;
    open({.survey = s, .readOnly = true});
    EXPECT_FALSE(form->submitButton()->isEnabled());
    EXPECT_TRUE(form->nameField()->input()->isReadOnly());
    EXPECT_EQ(form->nameField()->input()->shownText(), QStringLiteral("Pression"));
    // submitForm() can be called without the button, so a disabled button alone would not be
    // enough; the refusal is checked at the method too.
    EXPECT_FALSE(form->submitForm());
    EXPECT_EQ(closed, 0);
}

TEST_F(ReadingFormTest, TheChoiceSectionKeepsItsOptionsAndShowsFollowUpsWhileAsked)
{
    open({});
    // Named first, so that the refused submit below is due to the empty option and not to the
    // name.
    typeName(QStringLiteral("État"));
    // The type is fed in by its key instead of through the selector's sheet. The selector is then
    // expected to follow the form's data.
    form->handleChanged(QStringLiteral("type"), Value(qint64(3)));
    ASSERT_NE(form->choiceSelection(), nullptr);
    EXPECT_EQ(form->typeSelect()->selected(), 3);
    // A choice reading starts with one empty option row, not with none.
    ASSERT_EQ(form->choiceSelection()->inputs().size(), 1);
    EXPECT_EQ(form->cibleSelection(), nullptr);
    // One empty option stops the submit.
    EXPECT_FALSE(form->submitForm());
    QTest::keyClicks(form->choiceSelection()->inputs().first()->labelInput()->editor(),
                     QStringLiteral("Fuite"));

    // Back and forth keeps the options.
    form->handleChanged(QStringLiteral("type"), Value(qint64(1)));
    EXPECT_EQ(form->choiceSelection(), nullptr);
    form->handleChanged(QStringLiteral("type"), Value(qint64(3)));
    // The section has to be asked for again after each change of type, since the accessor gave
    // null while type 1 was shown.
    ASSERT_NE(form->choiceSelection(), nullptr);
    EXPECT_EQ(form->choiceSelection()->rows().first().option.choi, QStringLiteral("Fuite"));

    // The follow-up selector exists just while showOptions is true; it is taken away when the flag
    // falls, not merely emptied.
    form->handleChanged(QStringLiteral("showOptions"), Value(true));
    EXPECT_NE(form->cibleSelection(), nullptr);
    form->handleChanged(QStringLiteral("showOptions"), Value(false));
    EXPECT_EQ(form->cibleSelection(), nullptr);

    EXPECT_TRUE(form->submitForm());
    const ValueMap saveData = sent().toMap().value("save_data").toMap();
    EXPECT_EQ(saveData.value("type"), Value(3));
    // Looks for the label alone, so the test does not depend on how the list of options is
    // written.
    EXPECT_TRUE(saveData.value("choices").toText().contains(QStringLiteral("Fuite")));
}

TEST_F(ReadingFormTest, AnEditedChoiceReadingShowsItsOptionsAndFollowUps)
{
    // Type 4 uses the same choice section as type 3. With showOptions already true in the survey,
    // the follow-up selector must be there from the start, without any change.
    Survey s;
    s.id = 40;
    s.name = QStringLiteral("État");
    s.type = 4;
    s.choices = TypedList<Option>{Option{1, QStringLiteral("Fuite"), true}};
    s.optionReleves = TypedList<Value>{Value(qint64(12))};
    s.showOptions = true;
    open({.survey = s});
    ASSERT_NE(form->choiceSelection(), nullptr);
    // The option is compared whole, so its number and flag must survive loading as well as its
    // label.
    EXPECT_EQ(form->choiceSelection()->rows().first().option,
              (Option{1, QStringLiteral("Fuite"), true}));
    EXPECT_NE(form->cibleSelection(), nullptr);
    form->submitForm();
    const ValueMap saveData = sent().toMap().value("save_data").toMap();
    EXPECT_EQ(saveData.value("type"), Value(4));
    EXPECT_EQ(saveData.value("showOptions"), Value(true));
}

TEST_F(ReadingFormTest, RequiredTextsOfTheNfcAndPeriodicSectionsStopTheSubmit)
{
    // Each pass opens a fresh form, so an error or a typed text from type 9 cannot help type 17
    // through.
    for (qint64 type : {9, 17}) {
        SCOPED_TRACE(type);
        open({});
        typeName(QStringLiteral("R"));
        form->handleChanged(QStringLiteral("type"), Value(type));
        EXPECT_FALSE(form->submitForm());
        // Searched from the section down, which keeps the form's own name field out of the result.
        auto *required = form->section()->findChild<ShortText *>();
        ASSERT_NE(required, nullptr);
        EXPECT_EQ(required->input()->errorText(), QStringLiteral("Champ requis"));
        QTest::keyClicks(required->input()->editor(), QStringLiteral("x"));
        EXPECT_TRUE(form->submitForm());
        // The body is not looked at. The call lets the holder finish this save before the next
        // pass replaces the form.
        sent();
    }
}

TEST_F(ReadingFormTest, APickedSpreadsheetIsSentAfterAChangeOfTypeAndAClearedOneIsNot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("liste.xls"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();

    open({});
    typeName(QStringLiteral("R"));
    form->handleChanged(QStringLiteral("type"), Value(qint64(7)));
    auto *excel = qobject_cast<ExcelType *>(form->section());
    ASSERT_NE(excel, nullptr);
    // The result has three outcomes: no value when the file is refused, an empty list when it
    // cannot be read, and otherwise the entry to send.
    const auto files = spreadsheetFiles({path, QStringLiteral("liste.xls"), 3}, notify);
    ASSERT_TRUE(files.has_value());
    // An xls file is told as one: the server reads it by the type it is given.
    EXPECT_EQ(files->first().toMap().value("file_type"), Value("application/vnd.ms-excel"));
    EXPECT_EQ(files->first().toMap().value("type"), Value("excels"));
    // The files are put in the form's data, not in the section, which is why the change to type 1
    // on the next line does not lose them.
    form->handleChanged(QStringLiteral("files"), Value(*files));
    form->handleChanged(QStringLiteral("type"), Value(qint64(1)));
    form->submitForm();
    EXPECT_EQ(sent().toMap().value("files"), Value(*files));

    open({});
    typeName(QStringLiteral("R"));
    form->handleChanged(QStringLiteral("type"), Value(qint64(7)));
    form->handleChanged(QStringLiteral("files"), Value(*files));
    excel = qobject_cast<ExcelType *>(form->section());
    ASSERT_NE(excel, nullptr);
    // Clearing works through the section's own file field and must reach the form's data. The body
    // then holds an empty list, although files were set just before.
    excel->file()->clearFile();
    form->submitForm();
    EXPECT_EQ(sent().toMap().value("files"), Value(ValueList{}));
}

TEST_F(ReadingFormTest, ASpreadsheetAboveTheLimitIsRefusedWithTheNotice)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xlsx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The limit is 13 * 1024 * 1024 = 13631488 bytes and the file is one byte longer. Resizing
    // gives it that length without writing its content.
    ASSERT_TRUE(file.resize(13LL * 1024 * 1024 + 1));
    file.close();
    // The third value passed is 0, so the refusal has to come from the length of the file on disk.
    EXPECT_EQ(spreadsheetFiles({path, QStringLiteral("big.xlsx"), 0}, notify), std::nullopt);
    ASSERT_NE(notify.last(), nullptr);
    EXPECT_EQ(notify.last()->text,
              QStringLiteral("Le document ne peut pas être importé car sa taille est supérieure "
                             "à 13Mo"));
    // A file that cannot be read gives no file.
    EXPECT_EQ(spreadsheetFiles(
                      {dir.filePath(QStringLiteral("gone.xls")), QStringLiteral("gone.xls"), 3},
                      notify),
              std::optional<ValueList>(ValueList{}));
}

TEST_F(ReadingFormTest, TheSpreadsheetDialogOffersExcelFilesAndAFailedOneIsTold)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("liste.xlsx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();
    fakes::FakeFileDialogs dialogs;
    // Answers are taken in order: the first pick gets an empty one, as from a cancelled dialog,
    // and the second gets the path.
    dialogs.answers = {{}, {path}};
    QList<ValueList> delivered;
    // Built alone, without the form around it, so what the section delivers can be read directly
    // from the callback.
    ExcelType excel({.excelName = QStringLiteral("stockee.xlsx"),
                     .onChanged = [&](const ValueList &files) { delivered.append(files); },
                     .files = &dialogs,
                     .notify = &notify});
    EXPECT_EQ(excel.file()->field()->shownText(), QStringLiteral("stockee.xlsx"));

    // A cancelled dialog changes nothing.
    excel.file()->pickFile();
    // The answer of the dialog may arrive through the event loop, so events are run before
    // anything is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked.first().filters.first().extensions,
              (QStringList{QStringLiteral("xls"), QStringLiteral("xlsx")}));
    EXPECT_TRUE(delivered.isEmpty());

    excel.file()->pickFile();
    QCoreApplication::processEvents();
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered.first().first().toMap().value("file_name"), Value("liste.xlsx"));
    EXPECT_EQ(excel.file()->field()->shownText(), QStringLiteral("liste.xlsx"));
    EXPECT_FALSE(excel.file()->clearButton()->isHidden());

    // Clearing delivers an empty list, then falls back to the stored file's name rather than to an
    // empty field. The clear button goes away because it concerns a newly picked file.
    excel.file()->clearFile();
    EXPECT_EQ(delivered.last(), ValueList{});
    EXPECT_EQ(excel.file()->field()->shownText(), QStringLiteral("stockee.xlsx"));
    EXPECT_TRUE(excel.file()->clearButton()->isHidden());

    dialogs.fails = true;
    excel.file()->pickFile();
    QCoreApplication::processEvents();
    ASSERT_NE(notify.last(), nullptr);
    EXPECT_EQ(notify.last()->text, QStringLiteral("Le fichier n’a pas pu être choisi."));
    EXPECT_EQ(notify.last()->kind, NoticeKind::Error);
}

TEST(ReadingSectionTextTest, FieldsStartFromTheStoredTextsAndDates)
{
    // A real number keeps at least one decimal, so 10 as a real becomes "10.0", while the integer
    // 7 becomes "7". A stored text is taken as it is, and null gives an empty text.
    EXPECT_EQ(fieldText(Value(10.0)), QStringLiteral("10.0"));
    EXPECT_EQ(fieldText(Value(2.5)), QStringLiteral("2.5"));
    EXPECT_EQ(fieldText(Value(qint64(7))), QStringLiteral("7"));
    EXPECT_EQ(fieldText(Value(QStringLiteral("250"))), QStringLiteral("250"));
    EXPECT_EQ(fieldText(Value()), QString());

    // A plain day and a full timestamp give the same date. Text that is no date, an empty text and
    // null give no value instead of an invalid date.
    EXPECT_EQ(serializerDate(Value(QStringLiteral("2024-03-01"))), QDate(2024, 3, 1));
    EXPECT_EQ(serializerDate(Value(QStringLiteral("2024-03-01T10:00:00.000Z"))), QDate(2024, 3, 1));
    EXPECT_EQ(serializerDate(Value(QStringLiteral("bientôt"))), std::nullopt);
    EXPECT_EQ(serializerDate(Value(QString())), std::nullopt);
    EXPECT_EQ(serializerDate(Value()), std::nullopt);
}
