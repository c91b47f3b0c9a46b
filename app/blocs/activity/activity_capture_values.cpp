/*
 * Converts reading values between the loose forms they arrive in and the forms the server takes,
 * and decides which of them conform and which readings and conditions show. The helpers at the top
 * read dates, times, labels and ids out of numbers, texts or records, and the public functions
 * build on them. mergeUpdateAnswer and mapObjectValues take in an update answer;
 * createObjectValues builds similar entries on the device when there is none. Nothing is kept
 * between calls: each function works on what it is given and returns its result.
 */
#include "blocs/activity/activity_capture_values.h"

#include "core/json.h"
#include "core/time_of_day.h"
#include "models/activity/survey_utils.h"

#include <QDate>

#include <QTime>
#include <algorithm>

namespace tarvik {

namespace {

// Lists and maps as JSON, date-times in ISO form, scalars as their usual text.
QString capturePlainText(const Value &v)
{
    if (v.isList() || v.isMap())
        return QString::fromUtf8(toJson(v));
    if (v.isDateTime())
        return v.toDateTime().toString(Qt::ISODate);
    // Neither part is padded, so five past eight becomes "8:5", which captureTimeOf reads back as
    // the same time.
    if (const TimeOfDay *t = v.record<TimeOfDay>())
        return QStringLiteral("%1:%2").arg(t->hour).arg(t->minute);
    return v.textForm();
}

Value captureJsonText(const Value &v)
{
    // A text gains its JSON quotes here: OK comes out as "OK", quotes included.
    return QString::fromUtf8(toJson(v));
}

std::optional<QDate> captureDateOf(const Value &v)
{
    if (v.isDateTime())
        return v.toDateTime().date();
    if (v.isText()) {
        // Only the first ten characters count, so a date followed by a time is read as its date. A
        // text that is no real date, such as 2031-02-30, gives nothing.
        const QDate d = QDate::fromString(v.toText().left(10), Qt::ISODate);
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

std::optional<TimeOfDay> captureTimeOf(const Value &v)
{
    if (const TimeOfDay *t = v.record<TimeOfDay>())
        return *t;
    if (v.isDateTime())
        return TimeOfDay{v.toDateTime().time().hour(), v.toDateTime().time().minute()};
    if (v.isText()) {
        const QStringList parts = v.toText().trimmed().split(u':');
        bool hourRead = false;
        bool minuteRead = false;
        // Hour and minute are enough and further parts are ignored: "8:05:30" gives 8:05, while
        // "8" and "24:00" give nothing.
        if (parts.size() >= 2) {
            const int hour = parts[0].toInt(&hourRead);
            const int minute = parts[1].toInt(&minuteRead);
            if (hourRead && minuteRead && hour >= 0 && hour < 24 && minute >= 0 && minute < 60)
                return TimeOfDay{hour, minute};
        }
    }
    return std::nullopt;
}

// The labels a multiple-choice value holds.
QStringList captureLabelsOf(const Value &v)
{
    QStringList out;
    if (v.isList()) {
        for (const Value &item : v.toList())
            out.append(item.textForm());
    } else if (!v.isNull()) {
        out.append(v.textForm());
    }
    return out;
}

bool captureContainsId(const std::optional<TypedList<Value>> &ids, qint64 id)
{
    if (!ids)
        return false;
    for (const Value &v : ids->values()) {
        // Ids may come as numbers or as text: 12, 12.0 and "12" all match id 12.
        if (v.isNumber() ? v.toInt() == id || v.toDouble() == double(id)
                         : v.textForm() == QString::number(id))
            return true;
    }
    return false;
}

std::optional<qint64> captureIdOf(const Value &v)
{
    if (v.isInt())
        return v.toInt();
    // A double is an id only when it is whole: 12.0 gives 12, 12.5 gives nothing. A text must be a
    // number throughout, so "12a" gives nothing either.
    if (v.isDouble() && v.toDouble() == double(qint64(v.toDouble())))
        return qint64(v.toDouble());
    if (v.isText()) {
        bool read = false;
        const qint64 id = v.toText().toLongLong(&read);
        if (read)
            return id;
    }
    return std::nullopt;
}

} // namespace

Value encodeSurveyValue(const Survey &reading)
{
    const Value &v = reading.value;
    // An unfilled reading stays null for every type; the JSON branches below would otherwise send
    // it as the text null.
    if (v.isNull())
        return Value();
    // The type chooses the form: JSON text for 2, 4 to 8 and signatures, plain text for 9 and the
    // default, and for 3 the value untouched unless it is a list or a map. The text OK therefore
    // keeps added quotes for type 2 and has none for type 9.
    switch (reading.type) {
    case 2:
        return captureJsonText(Value(capturePlainText(v)));
    case 3:
        return v.isList() || v.isMap() ? Value(capturePlainText(v)) : v;
    case 4: {
        if (v.isList())
            return captureJsonText(v);
        // The result is a JSON array even for one label: A becomes ["A"].
        ValueList labels;
        for (const QString &label : captureLabelsOf(v))
            labels.append(label);
        return captureJsonText(Value(std::move(labels)));
    }
    case 5:
        if (const std::optional<QDate> d = captureDateOf(v))
            return captureJsonText(Value(d->toString(QStringLiteral("yyyy-MM-dd"))));
        // A value that cannot be read as a date is sent as its text rather than dropped; times
        // below follow the same rule.
        return captureJsonText(Value(capturePlainText(v)));
    case 6:
        if (const std::optional<TimeOfDay> t = captureTimeOf(v))
            return captureJsonText(Value(QStringLiteral("%1:%2").arg(t->hour).arg(t->minute)));
        return captureJsonText(Value(capturePlainText(v)));
    case 7:
    case 8:
    case kSignatureReading:
        return captureJsonText(v);
    case 9:
        return v.isText() ? v : Value(capturePlainText(v));
    default:
        return Value(capturePlainText(v));
    }
}

QList<Option> chosenOptions(const Survey &reading, const Value &value)
{
    QList<Option> out;
    if (!reading.choices || value.isNull())
        return out;
    // Type 4 can match several options, returned in the order of the choices and not of the value:
    // choices A, B, C with the value [C, A] give A, C. Other types stop at the first option with
    // the label.
    if (reading.type == 4) {
        const QStringList labels = captureLabelsOf(value);
        for (const Option &o : reading.choices->toList())
            if (labels.contains(o.choi))
                out.append(o);
        return out;
    }
    const QString label = value.textForm();
    for (const Option &o : reading.choices->toList()) {
        if (o.choi == label) {
            out.append(o);
            break;
        }
    }
    return out;
}

bool isSurveyConform(const Survey &reading)
{
    const Value &v = reading.value;
    // An empty reading is conform, so clearing a value raises nothing.
    if (v.isNull() || (v.isText() && v.toText().isEmpty()))
        return true;
    switch (reading.type) {
    case 1:
    case 12: {
        // One bound is enough to judge: with only an upper bound of 20, the value 25 is not
        // conform.
        if (!reading.borneInferieure && !reading.borneSuperieure)
            return true;
        // Nothing to judge in a value that is no number; the server has the last word.
        const std::optional<double> number = surveyNumber(v);
        return !number || !outsideBounds(*number, reading.borneInferieure, reading.borneSuperieure);
    }
    case 3:
    case 4:
        for (const Option &o : chosenOptions(reading, v))
            if (o.nc)
                return false;
        return true;
    default:
        return true;
    }
}

QString conditionText(const Value &value)
{
    // An unfilled reading has the text null, so a condition that asks for null holds until a value
    // is entered.
    if (value.isNull())
        return QStringLiteral("null");
    return capturePlainText(value);
}

QList<Survey> showSurveys(QList<Survey> readings, qint64 surveyId, const Value &value)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < readings.size(); ++i) {
        if (readings[i].id == surveyId) {
            at = i;
            break;
        }
    }
    if (at < 0 || !readings[at].optionReleves || readings[at].optionReleves->isEmpty())
        return readings;
    // A copy, because the loop below replaces elements of the list it came from.
    const Survey chooser = readings[at];
    const QList<Option> chosen = chosenOptions(chooser, value);
    // Only the first chosen option counts, in the order chosenOptions returns them.
    const bool nonConform = !chosen.isEmpty() && chosen.first().nc;

    // The follow-ups are all hidden first, whatever was chosen, so going back from a non-conform
    // option to a conform one hides them again in their places.
    for (Survey &r : readings)
        if (captureContainsId(chooser.optionReleves, r.id))
            r = r.copyWith({.hidden = true});
    if (!nonConform)
        return readings;

    QList<Survey> followUps;
    for (const Value &id : chooser.optionReleves->values()) {
        const std::optional<qint64> wanted = captureIdOf(id);
        if (!wanted)
            continue;
        for (const Survey &r : readings) {
            if (r.id == *wanted) {
                followUps.append(r.copyWith({.hidden = false, .parentId = chooser.id}));
                break;
            }
        }
    }
    // The shown follow-ups move to just after their chooser, in the order it names them. With
    // readings 1, 2, 3, 4 and chooser 1 naming 4 then 3, the result is 1, 4, 3, 2.
    QList<Survey> out;
    out.reserve(readings.size());
    for (const Survey &r : readings) {
        if (captureContainsId(chooser.optionReleves, r.id))
            continue;
        out.append(r);
        if (r.id == chooser.id)
            out.append(followUps);
    }
    return out;
}

TypedList<ActivityCondition> judgeConditions(const TypedList<ActivityCondition> &conditions,
                                             const QList<Survey> &readings)
{
    QMap<qint64, QString> texts;
    for (const Survey &r : readings)
        texts.insert(r.id, conditionText(r.value));
    QList<ActivityCondition> out;
    for (const ActivityCondition &c : conditions.toList()) {
        // The comparison is on text and exact: a condition with the text 12 on reading 7 shows
        // when that reading holds 12, as a number or as text. A condition without a source,
        // without a text, or whose source is not among the readings is hidden.
        const bool shown = c.survey && texts.contains(*c.survey) && c.condition
                && texts.value(*c.survey) == *c.condition;
        out.append(c.copyWith(!shown));
    }
    return TypedList<ActivityCondition>(out);
}

QMap<qint64, TypedList<SurveyHistory>> historiesOfAnswer(const ValueMap &answer)
{
    QMap<qint64, TypedList<SurveyHistory>> out;
    const Value &values = answer.value("objectActiviteValues");
    if (!values.isList())
        return out;
    for (const Value &item : values.toList()) {
        if (!item.isMap())
            continue;
        const std::optional<qint64> id = captureIdOf(item["object_propriete_id"]);
        if (!id)
            continue;
        QList<SurveyHistory> histories;
        for (const Value &h : item["histories"].toList())
            if (h.isMap())
                histories.append(SurveyHistory::fromJson(h.toMap()));
        // An empty history list is entered too, so that mergeUpdateAnswer clears the old entries;
        // a reading absent from the map keeps its own.
        out.insert(*id, TypedList<SurveyHistory>(histories));
    }
    return out;
}

QList<Survey> mergeUpdateAnswer(QList<Survey> readings, const ValueMap &answer)
{
    const QMap<qint64, TypedList<SurveyHistory>> histories = historiesOfAnswer(answer);
    for (const Value &entry : answer.value("surveys").toList()) {
        const std::optional<qint64> id = captureIdOf(entry["id"]);
        if (!id)
            continue;
        for (Survey &r : readings) {
            if (r.id != *id)
                continue;
            // The value is taken from the reading, not from the answer, so what the user entered
            // during the sending stays. From the answer come only the histories and the
            // observation's id.
            Survey::Changes changes{.value = r.value, .parentId = r.parentId};
            changes.histories = histories.contains(*id) ? histories.value(*id) : r.histories;
            const Value &observation = entry["observation"];
            if (observation.isMap() && r.observation) {
                const std::optional<qint64> observationId = captureIdOf(observation["id"]);
                Observation o = *r.observation;
                // An observation written on the device has no id until the server gives one;
                // keeping it lets the next body name that same observation.
                if (observationId)
                    o.id = observationId;
                changes.observation = o;
            }
            r = r.copyWith(changes);
            break;
        }
    }
    return readings;
}

QList<ValueMap> mapObjectValues(const Value &answerValues, const QList<Survey> &sent)
{
    QList<ValueMap> out;
    if (!answerValues.isList())
        return out;
    for (const Value &item : answerValues.toList()) {
        if (!item.isMap())
            continue;
        const Value &conform = item["isReleveConform"];
        const Value &value = item["value"];
        // Only an explicit false in isReleveConform lets a value through; a missing flag, or an
        // empty value, is skipped.
        if (!(conform.isBool() && !conform.toBool()) || value.isNull()
            || (value.isText() && value.toText().isEmpty()))
            continue;
        const std::optional<qint64> reading = captureIdOf(item["object_propriete_id"]);
        // Values of readings that were not part of this update are left out, even when the server
        // marks them non-conform.
        const bool wasSent = reading
                && std::any_of(sent.cbegin(), sent.cend(),
                               [&](const Survey &s) { return s.id == *reading; });
        if (!wasSent)
            continue;
        const Value &valeur = item["valeur"];
        out.append(ValueMap{{"id", item["objectValueId"]},
                            {"name", item["name"]},
                            {"releve", item["name"]},
                            {"value", value},
                            {"valeur", valeur.isNull() ? value : valeur},
                            {"objectValueId", item["objectValueId"]},
                            {"refer_equipement_id", item["equipement_id"]},
                            {"isReleveConform", conform}});
    }
    return out;
}

QList<ValueMap> createObjectValues(const QList<Survey> &sent, std::optional<qint64> equipmentId,
                                   qint64 nowMicros)
{
    QList<ValueMap> out;
    // Ids count up from the given time: at 5000, two non-conform readings get 5000 and 5001, and
    // conform ones use up no id.
    qint64 id = nowMicros;
    for (const Survey &r : sent) {
        if (isSurveyConform(r))
            continue;
        out.append(ValueMap{{"id", id},
                            {"name", r.name},
                            {"releve", r.name},
                            {"value", r.value},
                            {"valeur", r.value},
                            {"objectValueId", id},
                            {"refer_equipement_id", orNull(equipmentId)},
                            {"isReleveConform", false}});
        ++id;
    }
    return out;
}

} // namespace tarvik
