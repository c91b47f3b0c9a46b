/*
 * Turns the server's JSON for readings and their past values into Survey and SurveyHistory, and
 * declares which members are stored under which numbers. Survey::fromJson reads the plain fields
 * first and converts the value last, by `type`, because a choice reading looks its value up in the
 * choices already read. A malformed bound, precision or date throws and fails the whole reading,
 * while an unknown choice or an unreadable time of day just leaves no value. copyWith derives a
 * changed Survey and leaves its source as it was.
 */
#include "models/activity/survey.h"

#include "core/utils/date_utils.h"
#include "core/utils/time_of_day_format.h"
#include "core/utils/utilities.h"

#include <QTimeZone>

namespace tarvik {

using asset::get;

namespace {

// Works on the text form, so a bound sent as a number or as text is read alike. Absent or null
// means no bound, but a text such as "1,5" or an empty one throws instead of silently dropping the
// limit.
std::optional<double> bound(const ValueMap &json, const char *key)
{
    const Value &v = get(json, key);
    if (v.isNull())
        return std::nullopt;
    const auto d = asset::parseDecimalText(v.textForm());
    if (!d)
        throw ValueFormatError(std::string(key) + ": not a decimal");
    return d;
}

// Tries the text as it stands, then as JSON holding a string, so a date still wrapped in quotes is
// read too. A text that is no JSON either fails in decodeJsonText; the last throw is for a string
// that decodes but holds no date.
QDateTime dateValue(const QString &text)
{
    if (auto dt = parseDate(text))
        return *dt;
    const Value decoded = asset::decodeJsonText(text, "valeur");
    if (auto dt = parseDate(json::convert<QString>(decoded, "valeur")))
        return *dt;
    throw ValueFormatError("valeur: not an ISO 8601 date-time");
}

} // namespace

QString SurveyHistory::formatDateTime(const QString &text)
{
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid())
        return text;
    // Date-times with an offset or zone are shown in UTC: "2024-03-05T15:07:00+01:00" gives "5
    // mars 2024 • 14:07". A text without one is taken as local time and keeps its hours as
    // written.
    if (dt.timeSpec() == Qt::OffsetFromUTC || dt.timeSpec() == Qt::UTC
        || dt.timeSpec() == Qt::TimeZone)
        dt = dt.toUTC();
    static const char *const months[] = {"janv.", "févr.", "mars",  "avr.", "mai",  "juin",
                                         "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
    const QDate d = dt.date();
    const QTime t = dt.time();
    // QDate counts months from 1, hence the minus one; the validity test above keeps the index
    // within the table.
    return QStringLiteral("%1 %2 %3 \u2022 %4:%5")
            .arg(d.day())
            .arg(QString::fromUtf8(months[d.month() - 1]))
            .arg(d.year(), 4, 10, QLatin1Char('0'))
            .arg(t.hour(), 2, 10, QLatin1Char('0'))
            .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

SurveyHistory SurveyHistory::fromJson(const ValueMap &json)
{
    SurveyHistory h;
    h.id = json::required<qint64>(json, "id");
    h.ovId = json::maybe<qint64>(json, "ov_id");
    const auto stamp = json::maybe<QString>(json, "timestamp");
    // A missing timestamp becomes an empty text, not an absent one.
    h.timestamp = stamp ? formatDateTime(*stamp) : QString();
    h.par = json::optional<QString>(json, "par");
    const Value *shown = json::lookup(json, {"valeur", "value"});
    if (!shown) {
        h.value = QString();
    } else if (shown->isList()) {
        // A list is flattened for display: the entries "a" and "b" are shown as "a, b".
        QStringList parts;
        for (const Value &e : shown->toList())
            parts.append(e.textForm());
        h.value = parts.join(QStringLiteral(", "));
    } else {
        h.value = shown->textForm();
    }
    h.isReleveConform = json::optional<bool>(json, "isReleveConform", false);
    h.activiteInstanceId = json::maybe<qint64>(json, "activite_instance_id");
    // Keeps what "value" held as it came, even when the shown text was taken from "valeur".
    h.rawValue = get(json, "value");
    return h;
}

Survey Survey::fromJson(const ValueMap &json, const ReadContext &context)
{
    Survey s;
    s.id = json::required<qint64>(json, "object_propriete_id");
    s.name = json::required<QString>(json, "name");
    // Without a type, -1 matches no case of the switch below, so the value gets no conversion by
    // type.
    s.type = json::optional<qint64>(json, "type", -1);
    s.borneInferieure = bound(json, "borneInferieure");
    s.borneSuperieure = bound(json, "borneSuperieure");
    if (const auto precision = json::maybe<QString>(json, "precision")) {
        // Blanks around the digits are accepted, so " 2 " gives 2. An absent precision stays 0,
        // but an empty text throws.
        bool ok = false;
        s.precision = precision->trimmed().toLongLong(&ok);
        if (!ok)
            throw ValueFormatError("precision: not an integer");
    }
    s.tagNFC = json::maybe<QString>(json, "tagNFC");
    // Has to be set before the value is converted: type 3 dereferences this list.
    s.choices = TypedList<Option>(Option::fromChoices(json::optional<ValueList>(json, "choices")));
    s.equipmentId = json::maybe<qint64>(json, "equipement_id");
    const Value &mandatory = get(json, "obligatoire");
    // The flag is true for the text "1" alone; the number 1 or a boolean true gives false.
    s.obligatoire = mandatory.isText() && mandatory.toText() == u"1";
    if (const auto options = json::maybe<ValueList>(json, "optionReleves"))
        s.optionReleves = TypedList<Value>::fromValues(*options);

    // Spreadsheet list.
    const Value &excels = get(json, "excels");
    const Value &rows = excels["list"];
    if (excels.isNull() || rows.isNull()) {
        s.excelList = TypedList<Value>();
        s.excelName = QString();
    } else {
        // Null rows are dropped, so positions in excelList can differ from those in the JSON list.
        ValueList kept;
        for (const Value &e : json::convert<ValueList>(rows, "list"))
            if (!e.isNull())
                kept.append(e);
        s.excelList = TypedList<Value>::fromValues(kept);
        s.excelName = json::optional<QString>(excels.toMap(), "name");
    }

    s.idx = json::maybe<qint64>(json, "idx");
    s.codeBarres = json::maybe<QString>(json, "codeBarres");
    s.labelText = json::optional<QString>(json, "labelText");
    s.nombreDHeures = json::maybe<QString>(json, "nombreDHeures");
    s.counterStart = json::maybe<QString>(json, "counterStart");
    s.counterNumOfMonths = json::maybe<QString>(json, "counterNumOfMonths");
    s.counterText = json::maybe<QString>(json, "counterText");
    s.showOptions = json::optional<bool>(json, "showOptions", false);
    s.labelTextBold = json::maybe<QString>(json, "labelTextBold");
    s.labelTextRed = json::maybe<QString>(json, "labelTextRed");
    s.histories = json::optional<TypedList<SurveyHistory>>(json, "histories");
    s.equipmentType = json::maybe<qint64>(json, "equipementType");
    const Value &selections = get(json, "statusSelections");
    // Anything but a list counts as no selection. The elements are not checked here but when they
    // are used.
    s.statusSelections = selections.isList() ? TypedList<qint64>::fromValues(selections.toList())
                                             : TypedList<qint64>();

    // The value, by reading type.
    Value v = get(json, "valeur");
    if (v.isNull())
        v = get(json, "value");
    // An empty text and the word "null" count as no value, like a real null. The switch is then
    // skipped, and `value` and `imageConfig` stay null.
    const bool noValue
            = v.isNull() || (v.isText() && (v.toText().isEmpty() || v.toText() == u"null"));
    if (!noValue) {
        // Removes one pair of enclosing quotes before the conversion by type. The length test
        // keeps a single quote character from matching as both its start and its end.
        if (v.isText() && v.toText().size() >= 2 && v.toText().startsWith(u'"')
            && v.toText().endsWith(u'"'))
            v = v.toText().mid(1, v.toText().size() - 2);
        switch (s.type) {
        case 11:
        case 13: {
            const Value &file = get(json, "file");
            // The file's address replaces the value; without a file, the value read above stays.
            if (!file.isNull())
                v = context.fileUrl(file);
            break;
        }
        case 3: {
            const QString wanted = v.textForm();
            v = Value();
            // Matches on the text form, so a value sent as a number can still select a choice. A
            // value equal to no choice ends as null.
            for (const Option &o : s.choices->toList()) {
                if (o.choi == wanted) {
                    v = o.choi;
                    break;
                }
            }
            break;
        }
        case 4:
            // A text is JSON to decode, so the text [1,2] becomes a list of two numbers. A value
            // that is not text passes unchanged.
            if (v.isText())
                v = asset::decodeJsonText(v.toText(), "valeur");
            break;
        case 5:
            v = dateValue(json::convert<QString>(v, "valeur"));
            break;
        case 6:
            // Unlike a date, a text that reads as no time of day gives a null value instead of an
            // error.
            if (const auto t = stringToTimeOfDay(json::convert<QString>(v, "valeur")))
                v = Value::fromRecord(*t);
            else
                v = Value();
            break;
        case 14:
            // The two keys have separate roles here: "valeur" is the configuration and "value" the
            // reading. Both are fetched again, so the fallback and the quote removal above do not
            // affect the result.
            s.imageConfig = get(json, "valeur");
            v = get(json, "value");
            break;
        default:
            break;
        }
        s.value = v;
    }

    // The value of a value reading's first history entry when that entry was not conform.
    const Value &histories = get(json, "histories");
    // Reads the raw JSON entry because s.histories holds values already turned into display text.
    // A conformity flag that is absent or no boolean counts as not conform.
    if (s.type == 1 && !isFalsy(histories)) {
        const Value &first = histories.toList().first();
        if (!isFalsy(first)
            && !(first["isReleveConform"].isBool() && first["isReleveConform"].toBool())) {
            s.previousValue = first["valeur"].isNull() ? first["value"] : first["valeur"];
        }
    }
    return s;
}

// The id goes out as "id" while fromJson requires "object_propriete_id", so this map does not read
// back as a Survey.
ValueMap Survey::toJson() const
{
    return ValueMap{{"id", id}, {"value", value}};
}

// A null imageConfig or previousValue in the changes means "keep", so neither can be cleared this
// way. Even a copy without changes loses its value and parent and is no longer confirmed.
Survey Survey::copyWith(const Changes &c) const
{
    Survey s = *this;
    s.value = c.value;
    s.parentId = c.parentId;
    if (c.hidden)
        s.hidden = *c.hidden;
    if (c.histories)
        s.histories = c.histories;
    if (!c.imageConfig.isNull())
        s.imageConfig = c.imageConfig;
    if (c.observation)
        s.observation = c.observation;
    if (!c.previousValue.isNull())
        s.previousValue = c.previousValue;
    s.isConfirm = false;
    return s;
}

// Zero and false count as existing values; null, an empty text and an empty list do not.
bool Survey::existValue() const
{
    if (value.isList())
        return !value.toList().isEmpty();
    return !(value.isNull() || (value.isText() && value.toText().isEmpty()));
}

// Each number ties a stored field to its member, so renumbering one would make existing records
// read into the wrong member. Members declared as plain Value go through any(), the others through
// field(). The specialisation has to precede the instantiation of DeclaredAdapter that follows it.
template<>
struct stored::Declared<Survey>
{
    static constexpr Fields fields{
            field(0, &Survey::id),
            field(1, &Survey::name),
            field(2, &Survey::type),
            any(3, &Survey::value),
            field(4, &Survey::borneInferieure),
            field(5, &Survey::borneSuperieure),
            field(6, &Survey::precision),
            field(7, &Survey::tagNFC),
            field(8, &Survey::observation),
            field(9, &Survey::choices),
            field(10, &Survey::equipmentId),
            field(11, &Survey::obligatoire),
            field(12, &Survey::optionReleves),
            field(13, &Survey::excelList),
            field(14, &Survey::idx),
            field(15, &Survey::codeBarres),
            field(16, &Survey::labelText),
            any(17, &Survey::imageConfig),
            field(18, &Survey::nombreDHeures),
            field(19, &Survey::counterStart),
            field(20, &Survey::counterNumOfMonths),
            field(21, &Survey::counterText),
            field(22, &Survey::excelName),
            any(23, &Survey::previousValue),
            field(24, &Survey::labelTextBold),
            field(25, &Survey::labelTextRed),
            field(26, &Survey::histories),
            field(27, &Survey::equipmentType),
            field(28, &Survey::statusSelections),
    };
};
template class DeclaredAdapter<Survey>;

template<>
struct stored::Declared<SurveyHistory>
{
    static constexpr Fields fields{
            field(0, &SurveyHistory::id),
            field(1, &SurveyHistory::ovId),
            field(2, &SurveyHistory::timestamp),
            field(3, &SurveyHistory::par),
            any(4, &SurveyHistory::value),
            field(5, &SurveyHistory::isReleveConform),
            field(6, &SurveyHistory::activiteInstanceId),
            any(7, &SurveyHistory::rawValue),
    };
};
template class DeclaredAdapter<SurveyHistory>;

} // namespace tarvik
