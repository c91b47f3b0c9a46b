// What the readings of a process form depend on: the equipment link, the capture progress of a
// step and the activities offered to a routine-of-readings element.

#include "blocs/activity/activity_capture_selector.h"
#include "blocs/activity/survey_form_rules.h"

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

// Each id serves twice: as the metric's id and, written as text, as its key in rawData, so 7 is
// stored under "7".
constexpr qint64 kRulesPicker = 7;
constexpr qint64 kRulesRoutine = 8;

// Builds a form with the asked controls and their answers. A control given a null value is still
// in groupMetrics but has no rawData key, which is how an unanswered control looks here; an answer
// passed for a control that is left out is dropped.
ProcessFormulaState routineForm(bool picker, bool routine, Value equipment = Value(),
                                Value readings = Value())
{
    ProcessFormulaState form;
    const auto add = [&](qint64 id, const char *type, Value value) {
        Metric m;
        m.id = id;
        m.dataType = QString::fromLatin1(type);
        form.groupMetrics.insert(m);
        if (!value.isNull())
            form.rawData.insert(QString::number(id), std::move(value));
    };
    if (picker)
        add(kRulesPicker, "equipment_picker", std::move(equipment));
    if (routine)
        add(kRulesRoutine, "gamme_de_releves", std::move(readings));
    return form;
}

// The ids go in as one list Value under "equipement", so an activity can name several equipment,
// one or none.
Activity offeredActivity(qint64 id, bool valid, ValueList equipmentIds)
{
    Activity a;
    a.id = id;
    a.isValid = valid;
    a.property.insert(QStringLiteral("equipement"), Value(std::move(equipmentIds)));
    return a;
}

Equipment routineEquipment(qint64 id, QList<GeneralGamme> routines)
{
    Equipment e;
    e.id = id;
    General g;
    g.gamme = routines;
    e.general = g;
    return e;
}

QList<qint64> activityIdsOf(const QList<Activity> &activities)
{
    QList<qint64> ids;
    for (const Activity &a : activities)
        ids.append(a.id);
    return ids;
}

} // namespace

TEST(SurveyFormRulesTest, ShowRelevesAndLink)
{
    struct Row
    {
        const char *what;
        ProcessFormulaState form;
        bool link;
        // Expected result when the caller asks for the readings; when it does not, the answer is
        // no in each row.
        bool shownWhenAsked;
    };
    // The link depends on which controls exist, not on their answers: the last four rows have both
    // and are linked. Linked readings then need one picked equipment and a readings value.
    // Equipment 3 with "r" shows them, while the list of 3 and 4 hides them although "r" is there.
    // Unlinked forms show them on request.
    const QList<Row> rows{
            {"no controls", routineForm(false, false), false, true},
            {"no routine control", routineForm(true, false, Value(qint64(3))), false, true},
            {"both, both filled", routineForm(true, true, Value(qint64(3)), Value("r")), true,
             true},
            {"both, no equipment", routineForm(true, true, Value(), Value("r")), true, false},
            {"both, no readings", routineForm(true, true, Value(qint64(3))), true, false},
            {"several equipment",
             routineForm(true, true, Value(ValueList{Value(qint64(3)), Value(qint64(4))}),
                         Value("r")),
             true, false},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(isLinkEquipment(row.form), row.link) << row.what;
        EXPECT_EQ(isShowReleves(row.form, true), row.shownWhenAsked) << row.what;
        EXPECT_FALSE(isShowReleves(row.form, false)) << row.what;
    }
}

// With equipment 50 picked, six activities shrink to 1 and 2: 3 is not valid, 4 names only 51, 5
// names none, and 6 matches a routine of type gamme_maintenance instead of gamme_releves.
TEST(SurveyFormRulesTest, ActivitiesOfThePickedEquipment)
{
    const QList<Activity> activities{
            offeredActivity(1, true, {Value(qint64(50))}),
            offeredActivity(2, true, {Value(qint64(50)), Value(qint64(51))}),
            offeredActivity(3, false, {Value(qint64(50))}), // not valid
            offeredActivity(4, true, {Value(qint64(51))}), // another equipment
            offeredActivity(5, true, {}), // names no equipment
            offeredActivity(6, true, {Value(qint64(50))}), // not among the routines
    };
    Equipment bare; // no general record
    bare.id = 60;
    const QList<Equipment> equipments{
            bare,
            routineEquipment(
                    50,
                    {GeneralGamme{1, QStringLiteral("a"), QStringLiteral("gamme_releves")},
                     GeneralGamme{2, QStringLiteral("b"), QStringLiteral("gamme_releves")},
                     GeneralGamme{3, QStringLiteral("c"), QStringLiteral("gamme_releves")},
                     GeneralGamme{4, QStringLiteral("d"), QStringLiteral("gamme_releves")},
                     GeneralGamme{5, QStringLiteral("e"), QStringLiteral("gamme_releves")},
                     GeneralGamme{6, QStringLiteral("f"), QStringLiteral("gamme_maintenance")}})};
    // Collects the ids handed to the callback and is not cleared between calls, so the last check
    // also covers the calls before it.
    QList<qint64> single;
    const auto onSingle = [&](qint64 id) {
        single.append(id);
    };

    EXPECT_EQ(activityIdsOf(getActivities(routineForm(true, true, Value(qint64(50))), equipments,
                                          activities, onSingle)),
              (QList<qint64>{1, 2}));
    EXPECT_TRUE(single.isEmpty()) << "two activities left: none is chosen for the user";

    // Without a picker: every valid activity, and no choice is made.
    EXPECT_EQ(activityIdsOf(
                      getActivities(routineForm(false, true), equipments, activities, onSingle)),
              (QList<qint64>{1, 2, 4, 5, 6}));
    EXPECT_TRUE(single.isEmpty());

    // A text of digits names no equipment; nor does a list, none or an unknown id.
    for (const Value &picked : {Value("50"), Value(ValueList{Value(qint64(50))}), Value(),
                                Value(qint64(99)), Value(qint64(60))}) {
        // The text "50" and the list holding 50 both fail on their type, since a single integer is
        // expected; 99 matches no equipment, and 60 is found but has no general record to take
        // routines from.
        EXPECT_TRUE(getActivities(routineForm(true, true, picked), equipments, activities, onSingle)
                            .isEmpty())
                << picked.textForm().toStdString();
    }

    // One activity left: it is chosen.
    const QList<Activity> one{activities.at(0), activities.at(3)};
    // Items 0 and 3 are activities 1 and 4. Activity 4 names only equipment 51, so 1 is left alone
    // and the callback gets its id, once.
    EXPECT_EQ(activityIdsOf(getActivities(routineForm(true, true, Value(qint64(50))), equipments,
                                          one, onSingle)),
              (QList<qint64>{1}));
    EXPECT_EQ(single, (QList<qint64>{1}));
}
