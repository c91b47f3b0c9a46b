/*
 * Derives from an element's configuration and the form's values what the form shows: value, label,
 * width, edit state, and number and date texts. The functions keep no state between calls and
 * leave their arguments unchanged. Settings are read so that a missing configuration or setting
 * falls to a default instead of failing. Numbers are handled as text with a comma: filterNumber
 * cleans what is typed, normalizeNumber fits its decimals, formattedNumber converts between comma
 * and dot.
 */
#include "modules/process_form/form_element_rules.h"

#include "core/translation_service.h"
#include "core/utils/date_utils.h"
#include "core/utils/translation_utils.h"

#include <QRegularExpression>

#include <algorithm>

namespace tarvik {

namespace {

// The pointer leads into the element itself and must not outlive it; null when the element has no
// configuration.
const MetricConfig *elementConfig(const Metric &element)
{
    return element.config ? &*element.config : nullptr;
}

bool flag(const std::optional<bool> &value)
{
    return value.value_or(false);
}

QString translatedElementText(const TranslationService *translations, const QString &text,
                              const Value &byLanguage)
{
    // Without a passed service the current one is used; when there is none either, getName picks
    // the text with "fr" as the language.
    const TranslationService *service = translations ? translations : currentTranslations();
    if (!service)
        return getName(text, byLanguage, QStringLiteral("fr"));
    return getTxtTranslate(*service, text, byLanguage);
}

Value languageOf(const Metric &element)
{
    const MetricConfig *config = elementConfig(element);
    return config && config->language ? Value(*config->language) : Value();
}

} // namespace

// An entry found under the key wins even when it is null: the id is tried only if the key is
// missing from the map.
Value storedValue(const ValueMap &values, const Metric &element, const QString &key)
{
    if (const Value *v = values.find(MapKey(key)))
        return *v;
    if (const Value *v = values.find(MapKey(QString::number(element.id))))
        return *v;
    return Value();
}

bool isMandatory(const Metric &element)
{
    const MetricConfig *config = elementConfig(element);
    return config && flag(config->required);
}

bool isElementValid(const Value &value, const Metric &element, const ValueMap &validator)
{
    // Only null and empty text count as empty. A false, a zero or an empty list passes as a value,
    // so a caller must turn an empty choice into null to have it checked.
    const bool empty = value.isNull() || (value.isText() && value.toText().isEmpty());
    if (!empty)
        return true;
    if (!isMandatory(element) || validator.isEmpty())
        return true;
    if (!element.key)
        return false;
    const Value *entry = validator.find(MapKey(*element.key));
    // With key "a", an entry {a: "x"} makes the element valid although its value is empty; {a: ""}
    // or {b: "x"} does not.
    return entry && !entry->isNull() && !(entry->isText() && entry->toText().isEmpty());
}

QString elementLabel(const TranslationService *translations, const Metric &element)
{
    QString label = translatedElementText(translations, element.name, languageOf(element));
    if (isMandatory(element))
        label += QStringLiteral(" *");
    return label;
}

QList<Metric> shownElements(const QList<Metric> &elements, bool phone,
                            const std::optional<QString> &tabId)
{
    QList<Metric> out;
    for (const Metric &m : elements) {
        if (!m.idx || *m.idx == -1)
            continue;
        if (phone && m.dataType == u"void_field")
            continue;
        if (!tabId) {
            out.append(m);
            continue;
        }
        // Only the copy gets the tab's key: tab "t1" turns "a" into "t1-a" and a missing key into
        // "t1-null". The id stays, so storedValue can still fall back to it.
        Metric copy = m;
        copy.key = *tabId + u'-' + (m.key ? *m.key : QStringLiteral("null"));
        out.append(copy);
    }
    return out;
}

int landscapeSpan(const Metric &element)
{
    static const QStringList wide{QStringLiteral("radio_field"),
                                  QStringLiteral("checkbox_field"),
                                  QStringLiteral("gamme_type_picker"),
                                  QStringLiteral("signature_field"),
                                  QStringLiteral("long_text"),
                                  QStringLiteral("checkbox_with_options"),
                                  QStringLiteral("etape_gamme_releves"),
                                  QStringLiteral("tableau"),
                                  QStringLiteral("risk"),
                                  QStringLiteral("habilitation_picker"),
                                  QStringLiteral("risque_interference")};
    // The listed types take the full row whatever chooseGrid says.
    if (wide.contains(element.dataType.value_or(QString())))
        return 3;
    const MetricConfig *config = elementConfig(element);
    const qint64 grid = config ? config->chooseGrid.value_or(1) : 1;
    // Clamped while still 64 bits wide, so the conversion to int cannot overflow: 0 gives 1, 7
    // gives 3.
    return int(std::clamp<qint64>(grid, 1, 3));
}

ElementEditState elementEditState(const Metric &element, const ElementEditInputs &in)
{
    const MetricConfig *config = elementConfig(element);
    ElementEditState s;
    // Needs both the user's right and the re-opened element, and then beats the lock, the fill
    // permission and loading below.
    s.unlocked = in.mayEdit && element.enable;
    // isModify locks only when it is set to false; left out, it locks nothing.
    s.locked = in.formLock || in.detailValidated || (config && config->isModify == false);
    // Without the permission nothing is editable, whatever the step's lock says.
    const bool closed = s.locked || !in.mayFill;
    s.disabled = !s.unlocked && closed;
    // Loading makes an element busy without disabling it: on an open step that is loading,
    // disabled is false and busy is true.
    s.busy = !s.unlocked && (closed || in.loading);
    s.readOnly = s.disabled;
    return s;
}

// ---- numbers ----

std::optional<int> parsePrecision(const std::optional<QString> &precision)
{
    if (!precision)
        return std::nullopt;
    // Three digits at most keep toInt within range: " 2 " gives 2, "1000" counts as absent.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
    const QString text = precision->trimmed();
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

QString formattedNumber(const QString &text, bool reverse)
{
    QString out = text;
    if (reverse)
        out.replace(u'.', u',');
    else
        out.replace(u',', u'.');
    return out;
}

QString normalizeNumber(const QString &text, int precision)
{
    if (text.isEmpty())
        return QString();
    // The text must already use the comma, since a "." does not split it.
    const QStringList parts = text.split(u',');
    const QString whole = parts.value(0);
    if (precision < 1)
        return whole;
    QString decimals = parts.size() > 1 ? parts.at(1) : QString();
    // The last argument allows cutting, so decimals are truncated, not rounded: at precision 2,
    // "12,5" becomes "12,50" and "12,567" becomes "12,56".
    decimals = decimals.leftJustified(precision, u'0', true);
    return whole + u',' + decimals;
}

QString filterNumber(const QString &text, std::optional<int> precision)
{
    QString out;
    // Without a precision other characters are skipped and reading goes on: "1a2" gives "12". With
    // one, the first character that does not fit ends the text, so "1a2" gives "1".
    if (!precision) {
        for (const QChar c : text) {
            if (c >= u'0' && c <= u'9')
                out.append(c);
        }
        return out;
    }
    bool comma = false;
    int decimals = 0;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            // At precision 2, "12.345" stops at the "5" and gives "12,34". At precision 0 the
            // comma is kept, so "12,5" gives "12,".
            if (comma && decimals == *precision)
                break;
            if (comma)
                ++decimals;
            out.append(c);
        } else if ((c == u',' || c == u'.') && !comma) {
            // The numeric pad's "." is the user's decimal separator: dropping it would turn
            // 12.5 into 125 at the next digit.
            comma = true;
            out.append(u',');
        } else {
            break;
        }
    }
    return out;
}

QString shownNumber(const Value &value)
{
    return value.isText() ? formattedNumber(value.toText(), true) : QString();
}

// ---- dates ----

std::optional<QDate> readStoredDate(const Value &value, const QDate &today)
{
    if (!value.isText() || value.toText().isEmpty())
        return std::nullopt;
    const QString text = value.toText();
    if (const std::optional<QDateTime> iso = parseDate(text))
        return iso->toLocalTime().date();
    static const QRegularExpression shortDate(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{2})$"));
    const QRegularExpressionMatch m = shortDate.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Two-digit years fall within 80 years before and 20 after today.
    int year = today.year() / 100 * 100 + m.captured(3).toInt();
    // With today in 2025, "60" is first 2060, beyond 2045, and so becomes 1960, while "40" stays
    // 2040. Late in a century the other branch applies: in 2090, "05" is first 2005 and becomes
    // 2105.
    if (year > today.year() + 20)
        year -= 100;
    else if (year < today.year() - 80)
        year += 100;
    const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
    // A day that does not exist, such as "31/02/24", matches the pattern but gives no date.
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

QString writeStoredDate(const QDate &date)
{
    // The century is lost here, and readStoredDate restores it only near today: in 2025, the years
    // 1946 to 2045 read back unchanged.
    return date.toString(QStringLiteral("dd/MM/yy"));
}

DateLimits dateLimits(const Metric &element, const QList<Metric> &stepElements,
                      const ValueMap &values, const QDate &today)
{
    const MetricConfig *config = elementConfig(element);
    if (!config || !flag(config->dateEvent))
        return {};
    // Takes the first date element in list order with the wanted flag; its value is then looked up
    // by id, not by key.
    const auto firstWith = [&](auto pick) -> const Metric * {
        for (const Metric &m : stepElements) {
            if (m.dataType == u"date_field" && m.config && pick(*m.config))
                return &m;
        }
        return nullptr;
    };
    const auto valueOf = [&](const Metric *m) {
        const Value *v = m ? values.find(MapKey(QString::number(m->id))) : nullptr;
        return v ? *v : Value();
    };
    DateLimits limits;
    // An element flagged both debut and fin is treated as debut. With today 10/05/25 and an end of
    // "20/05/25", the limits are 10 and 20 May; without an end there are none.
    if (flag(config->debut)) {
        const Metric *end = firstWith([](const MetricConfig &c) { return flag(c.fin); });
        const Value endValue = valueOf(end);
        limits.last = readStoredDate(endValue, today);
        if (!endValue.isNull() && !(endValue.isText() && endValue.toText().isEmpty()))
            limits.first = today;
    } else if (flag(config->fin)) {
        const Metric *start = firstWith([](const MetricConfig &c) { return flag(c.debut); });
        limits.first = readStoredDate(valueOf(start), today);
    }
    return limits;
}

// ---- labels ----

int labelFontSize(const Metric &element)
{
    const MetricConfig *config = elementConfig(element);
    QString text = config ? config->textSize.value_or(QString()) : QString();
    text = text.trimmed();
    if (text.endsWith(QStringLiteral("px")))
        text.chop(2);
    bool ok = false;
    const double size = text.toDouble(&ok);
    // "16px" gives 14 and "15.5" gives 13; a missing, unreadable or smaller size such as "13"
    // gives 12.
    if (ok && size >= 14)
        return int(size - 2);
    return 12;
}

QString libelleText(const TranslationService *translations, const Metric &element)
{
    const MetricConfig *config = elementConfig(element);
    const QString text = config ? config->text.value_or(QString()) : QString();
    return translatedElementText(translations, text, languageOf(element));
}

QString processNumberText(const QString &number)
{
    return QStringLiteral("N°\u200E ") + number;
}

QString predefinedLine(const Metric &element, const std::optional<QString> &processStatus,
                       const std::optional<QString> &processNumber, bool hasProcess)
{
    const MetricConfig *config = elementConfig(element);
    if (!config || !flag(config->predefini))
        return QString();
    const QString selected = config->predefiniSelected.value_or(QString());
    // Without a process the status line is empty, whereas the number line still holds the bare
    // prefix from processNumberText.
    if (selected == u"workflowStatus")
        return hasProcess ? processStatus.value_or(QString()) : QString();
    if (selected == u"workflowNumber")
        return processNumberText(hasProcess ? processNumber.value_or(QString()) : QString());
    return QString();
}

} // namespace tarvik
