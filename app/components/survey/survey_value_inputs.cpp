/*
 * Implements the typed and picked reading inputs and registers a maker for each in the factory's
 * table. A maker copies the request into a view's Params; the view builds its field, hands it to
 * setContent for framing, and only then connects the signals, so the starting value is not
 * reported as an edit. Entries travel back through onChanged, numbers first being brought to the
 * reading's precision. Later values from the caller arrive through showSurveyValue and showValue.
 * The number and text views also remember what they last reported, so that their destructors can
 * send an entry still pending.
 */
#include "components/survey/survey_value_inputs.h"

#include "components/inputs/base_input.h"
#include "components/inputs/pickers.h"
#include "components/inputs/text_controller.h"
#include "components/survey/survey_input_factory.h"
#include "components/survey/survey_look.h"
#include "core/translation_service.h"
#include "core/utils/time_of_day_format.h"
#include "core/utils/utilities.h"
#include "models/activity/survey_utils.h"
#include "theme/survey_colours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace tarvik {

namespace {

QString surveyLabelStyle(const QColor &colour, int size, int weight = 400)
{
    return QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
            .arg(cssColour(colour))
            .arg(size)
            .arg(weight);
}

// The text form of a caller's value; none for none.
QString shownValueText(const Value &value)
{
    return value.isNull() ? QString() : value.textForm();
}

// Uses the same limits as fixedSurveyNumber, so the bounds line and the reported number show the
// same count of decimals. The clamp comes before the narrowing to int: a precision of -1 gives 0,
// and 20 gives 15.
int boundDecimals(const Survey &survey)
{
    return int(std::clamp<qint64>(survey.precision, 0, 15));
}

BaseInput *titledSurveyInput(const Survey &survey, TextController *controller, QWidget *history)
{
    auto *input = new BaseInput(BaseInput::Lines::One, controller);
    input->setLabel(surveyTitle(survey.name, survey.obligatoire.value_or(false)));
    // Without a history control the trailing place of the label is left untouched.
    if (history)
        input->setLabelTrailing(history);
    return input;
}

} // namespace

namespace {

// Rounds to the clamped precision. With a precision of 1, -0.04 first becomes "-0.0" and then
// "0.0", while -0.06 stays "-0.1".
QString fixedSurveyNumber(double number, qint64 precision)
{
    const int decimals = int(std::clamp<qint64>(precision, 0, 15));
    QString fixed = QString::number(number, 'f', decimals);
    // A negative number that rounds to zero reads as zero.
    if (fixed.startsWith(u'-') && fixed.mid(1).toDouble() == 0.0)
        fixed.remove(0, 1);
    return fixed;
}

} // namespace

std::optional<QString> surveyNumberText(const QString &text, qint64 precision)
{
    QString u = text;
    u.replace(u',', u'.');
    if (!isNumeric(u))
        return std::nullopt;
    bool ok = false;
    const double number = u.trimmed().toDouble(&ok);
    // An unfinished entry such as "-" and a number too large for a double both end as none here at
    // the latest, so no caller reports them.
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return fixedSurveyNumber(number, precision);
}

std::optional<QDateTime> surveyDateOf(const Value &value)
{
    if (value.isDateTime())
        return value.toDateTime();
    return std::nullopt;
}

// Accepts two forms: a TimeOfDay record, which is what the time input reports through the table,
// and a text, which is parsed. Anything else gives none.
std::optional<TimeOfDay> surveyTimeOf(const Value &value)
{
    if (const TimeOfDay *time = value.record<TimeOfDay>())
        return *time;
    if (value.isText())
        return stringToTimeOfDay(value.toText());
    return std::nullopt;
}

// ---- SurveyInput

SurveyInput::SurveyInput(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

// The default ignores the caller's value. The counter and the fixed label keep it, so a rebuild
// does not change what they show.
void SurveyInput::showValue(const Value &, const Value &) { }

// Meant to be called once, from the constructor of the derived view: frame() is null before it,
// and a second call would add another frame below the first.
void SurveyInput::setContent(QWidget *content, const QColor &tone)
{
    m_frame = new CapTureBox(content, tone, this);
    layout()->addWidget(m_frame);
}

void showSurveyValue(QWidget *view, const Value &value, const Value &previousValue)
{
    // A null pointer, the placeholder or any other widget that is not a SurveyInput fails the cast
    // and is left alone.
    if (auto *input = dynamic_cast<SurveyInput *>(view))
        input->showValue(value, previousValue);
}

// ---- ValueView

ValueView::ValueView(Params params, QWidget *parent)
    : SurveyInput(parent), m_params(std::move(params)), m_controller(new TextController(this))
{
    const Survey &s = m_params.survey;
    const SurveyLook &look = surveyLook();
    // The reading's own value comes first. Without one, the previous value is filled in only when
    // it lies outside the bounds: with bounds 0 and 10, a previous 12 appears in the field, while
    // a previous 5 leaves it empty.
    if (!m_params.value.isNull()) {
        m_controller->setText(m_params.value.textForm());
    } else if (const auto previous = surveyNumber(m_params.previousValue);
               previous && outsideBounds(*previous, s.borneInferieure, s.borneSuperieure)) {
        m_controller->setText(m_params.previousValue.textForm());
    }
    // The baseline for the destructor: a text that was only filled in here does not count as
    // typed.
    m_started = m_controller->text();

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(look.columnGap);
    m_input = titledSurveyInput(s, m_controller, m_params.history);
    m_input->setKeyboard(BaseInput::Keyboard::SignedDecimal);
    m_input->setReadOnly(m_params.readOnly);
    // Checked against the whole text after each edit, so it has to let through unfinished entries
    // such as "-" or "12,". An edit leading to "1.2.3" or "1e5" is undone by returning the text
    // before it.
    static const QRegularExpression allowed(QStringLiteral("^-?\\d*[.,]?\\d*$"));
    m_input->setFormatters({[](const QString &before, const QString &after) {
        return allowed.match(after).hasMatch() ? after : before;
    }});
    layout->addWidget(m_input);

    // Either bound may be missing; its label pointer then stays null, and with neither bound there
    // is no line at all.
    if (s.borneInferieure || s.borneSuperieure) {
        auto *bounds = new QHBoxLayout;
        bounds->setContentsMargins(0, 0, 0, 0);
        const int decimals = boundDecimals(s);
        const QString style = surveyLabelStyle(look.bounds, look.noteSize);
        if (s.borneInferieure) {
            m_min = new QLabel(uiText(u"min") + QStringLiteral(": ")
                               + QString::number(*s.borneInferieure, 'f', decimals));
            m_min->setObjectName(QStringLiteral("surveyMin"));
            m_min->setStyleSheet(style);
            bounds->addWidget(m_min);
        }
        // The stretch keeps the maximum at the right edge, also when there is no minimum before
        // it.
        bounds->addStretch(1);
        if (s.borneSuperieure) {
            m_max = new QLabel(uiText(u"max") + QStringLiteral(": ")
                               + QString::number(*s.borneSuperieure, 'f', decimals));
            m_max->setObjectName(QStringLiteral("surveyMax"));
            m_max->setStyleSheet(style);
            bounds->addWidget(m_max);
        }
        layout->addLayout(bounds);
    }
    // Creates the frame that applyTone colours next, so the two calls cannot change places.
    setContent(column, tone());
    applyTone();

    connect(m_input, &BaseInput::changed, this, [this](const QString &t) { onEdited(t); });
    connect(m_input, &BaseInput::focusChanged, this, [this](bool focused) {
        if (!focused)
            onLeft();
    });
}

// The body runs before the base class deletes the child objects, so the controller can still be
// read. The comparison is with the last reported text, or with the starting text when nothing was
// reported yet.
ValueView::~ValueView()
{
    // The focus leaves a widget being deleted without its handlers: what was typed would be lost.
    if (!m_params.readOnly && m_controller->text() != m_reported.value_or(m_started))
        onLeft();
}

// Judges the values held in the parameters, not the text in the field, so the colour does not move
// while someone types; it changes when showValue brings new values.
QColor ValueView::tone() const
{
    const Survey &s = m_params.survey;
    return valueBoxColor(m_params.value, m_params.previousValue, s.borneInferieure,
                         s.borneSuperieure);
}

// The frame receives the tone as it is and the field the fill derived from it; on a dark theme the
// two colours differ.
void ValueView::applyTone()
{
    const QColor t = tone();
    frame()->setColor(t);
    m_input->setFillColor(surveyFillFor(t));
}

// Leaves the text alone because the caller's value may be the rounded form of an entry still being
// typed: "1,5" is reported as "1.50" at a precision of 2, and writing that back would disturb the
// next keystroke.
void ValueView::showValue(const Value &value, const Value &previousValue)
{
    m_params.value = value;
    m_params.previousValue = previousValue;
    applyTone();
}

void ValueView::report(const QString &typed, const QString &text)
{
    if (m_params.readOnly)
        return;
    // Keeps the text as typed, not the form sent out, because the destructor compares it with the
    // field. After "12,5" went out as "12.50", a comparison with the sent form would report the
    // same entry again.
    m_reported = typed;
    if (m_params.onChanged)
        m_params.onChanged(text);
}

// Reports while typing only if the caller asked for it; otherwise the entry waits for onLeft. A
// text that is not yet a number is skipped without a report, and an emptied field reports an empty
// text.
void ValueView::onEdited(const QString &text)
{
    if (!m_params.reportOnChange)
        return;
    if (text.isEmpty()) {
        report(text, QString());
        return;
    }
    if (const auto fixed = surveyNumberText(text, m_params.survey.precision))
        report(text, *fixed);
}

// Runs whenever the field loses the focus, whether or not the text changed, and from the
// destructor for a pending entry. A text that is no number is not reported and stays in the field
// as it is.
void ValueView::onLeft()
{
    const QString text = m_controller->text();
    if (text.isEmpty()) {
        report(text, QString());
        return;
    }
    if (const auto fixed = surveyNumberText(text, m_params.survey.precision))
        report(text, *fixed);
}

// ---- TextView

TextView::TextView(Params params, QWidget *parent)
    : SurveyInput(parent), m_params(std::move(params)),
      m_controller(new TextController(shownValueText(m_params.value), this))
{
    // The starting text counts as reported, so a view that is closed untouched sends nothing from
    // its destructor.
    m_reported = m_controller->text();
    m_input = titledSurveyInput(m_params.survey, m_controller, m_params.history);
    m_input->setReadOnly(m_params.readOnly);
    setContent(m_input, surveyPlainTone());
    m_input->setFillColor(surveyFillFor(surveyPlainTone()));
    connect(m_input, &BaseInput::changed, this, [this](const QString &) {
        if (m_params.reportOnChange)
            report();
    });
    // Leaving the field reports its text even if nothing changed since the last report.
    connect(m_input, &BaseInput::focusChanged, this, [this](bool focused) {
        if (!focused)
            report();
    });
}

TextView::~TextView()
{
    if (!m_params.readOnly && m_controller->text() != m_reported)
        report();
}

void TextView::showValue(const Value &value, const Value &)
{
    // A null value does not clear the field, so a text typed but not yet reported survives a
    // rebuild.
    if (value.isNull())
        return;
    const QString text = value.textForm();
    if (text != m_controller->text())
        m_controller->setText(text);
    // Set even when the field already showed this text: the caller holds it, so the destructor has
    // nothing left to send.
    m_reported = text;
}

void TextView::report()
{
    if (m_params.readOnly)
        return;
    // Recorded before the callback runs, so the text already counts as reported if the callback
    // leads back into this view.
    m_reported = m_controller->text();
    if (m_params.onChanged)
        m_params.onChanged(m_reported);
}

// ---- CounterInput

namespace {

// The counter's number: a numeric text as it reads, else 0.
double counterValueOf(const QString &text)
{
    if (!isNumeric(text))
        return 0;
    const double n = text.trimmed().toDouble();
    return std::isfinite(n) ? n : 0;
}

// Drops the decimals of a whole number, so 5.0 shows as "5"; the limit of 1e15 keeps the cast to
// qint64 in range. Other numbers show up to 15 significant digits, which hides binary rounding
// residue: 3.5 stays "3.5".
QString counterShownText(double n)
{
    if (n == std::trunc(n) && std::abs(n) < 1e15)
        return QString::number(qint64(n));
    return QString::number(n, 'g', 15);
}

} // namespace

CounterInput::CounterInput(Params params, QWidget *parent)
    : SurveyInput(parent), m_params(std::move(params)),
      m_controller(new TextController(shownValueText(m_params.value), this))
{
    const SurveyLook &look = surveyLook();
    const Survey &s = m_params.survey;
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(look.counterGap);

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(look.historyGap);
    // The title is a label of its own above the field, because the field's sides are taken by the
    // two buttons and the history control has to stand on the title's line.
    auto *title = new LeadingLabel(surveyTitle(s.name, s.obligatoire.value_or(false)));
    title->setObjectName(QStringLiteral("surveyTitle"));
    title->setWordWrap(true);
    title->setStyleSheet(surveyLabelStyle(look.title, look.titleSize, 600));
    titleRow->addWidget(title, 1);
    if (m_params.history)
        titleRow->addWidget(m_params.history, 0, Qt::AlignTop);
    layout->addLayout(titleRow);

    const auto makeButton = [&](const QString &text, const char *name) {
        auto *button = new QPushButton(text);
        button->setObjectName(QString::fromLatin1(name));
        button->setFixedSize(look.counterButtonSize, look.counterButtonSize);
        button->setEnabled(!m_params.readOnly);
        button->setCursor(Qt::PointingHandCursor);
        // The first arg call fills %1 and %2 together, and each later one fills the lowest marker
        // left. The calls must therefore stay in the order font size, radius, disabled colour.
        button->setStyleSheet(
                QStringLiteral("QPushButton { background: %1; color: %2; "
                               "font-size: %3px; border: none; border-radius: %4px; }"
                               "QPushButton:disabled { color: %5; }")
                        .arg(cssColour(look.counterButtonFill), cssColour(look.counterButtonText))
                        .arg(look.counterButtonFont)
                        .arg(look.counterRadius)
                        .arg(cssColour(look.note)));
        return button;
    };
    m_minus = makeButton(QStringLiteral("-"), "counterMinus");
    m_plus = makeButton(QStringLiteral("+"), "counterPlus");
    m_input = new BaseInput(BaseInput::Lines::One, m_controller);
    m_input->setKeyboard(BaseInput::Keyboard::Number);
    m_input->setReadOnly(m_params.readOnly);
    m_input->setPrefix(m_minus);
    m_input->setSuffix(m_plus);
    // The alignment is skipped when the field has no line editor.
    if (auto *line = m_input->lineEditor())
        line->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_input);
    setContent(column, surveyPlainTone());
    applyFill();

    connect(m_minus, &QPushButton::clicked, this, [this] { step(-1); });
    connect(m_plus, &QPushButton::clicked, this, [this] { step(1); });
    // Typed numbers and an emptied field are reported at once, so unlike the number and text views
    // this one needs no report on focus loss or in a destructor.
    connect(m_input, &BaseInput::changed, this, [this](const QString &t) { onEdited(t); });
}

// The bounds themselves are allowed: with 0 and 10, the value 10 is inside and 11 is out. An empty
// field is not out of bounds, although the buttons count from 0 there.
bool CounterInput::outOfBounds() const
{
    const QString text = m_controller->text();
    if (text.isEmpty())
        return false;
    const double n = counterValueOf(text);
    const Survey &s = m_params.survey;
    return (s.borneInferieure && *s.borneInferieure > n)
            || (s.borneSuperieure && *s.borneSuperieure < n);
}

// Judges the text now in the field, so it has to be called after the text has been set, as step
// does.
void CounterInput::applyFill()
{
    m_input->setFillColor(outOfBounds() ? surveyFillFor(surveyLook().counterOutOfBounds)
                                        : surveyFillFor(surveyPlainTone()));
}

// Does not stop at a bound: with a maximum of 10, plus turns 10 into 11, which is shown in the
// out-of-bounds fill and still reported. An empty field counts as 0, so minus gives -1.
void CounterInput::step(int by)
{
    if (m_params.readOnly)
        return;
    // A text with decimals (a counter of some precision reads its value back as 4.00) steps by
    // whole units from where it stands.
    const double n = counterValueOf(m_controller->text()) + by;
    m_controller->setText(counterShownText(n));
    applyFill();
    // The field and the report differ in form: from "4.00" at a precision of 2, plus shows "5" and
    // reports "5.00".
    if (m_params.onChanged)
        m_params.onChanged(fixedSurveyNumber(n, m_params.survey.precision));
}

void CounterInput::onEdited(const QString &text)
{
    if (m_params.readOnly)
        return;
    // An emptied field is reported as an empty text, not as 0.
    if (text.isEmpty()) {
        applyFill();
        if (m_params.onChanged)
            m_params.onChanged(QString());
        return;
    }
    if (isNumeric(text)) {
        applyFill();
        // Only the report is brought to the precision; the field keeps what was typed. At a
        // precision of 2, "7" is reported as "7.00".
        if (const auto fixed = surveyNumberText(text, m_params.survey.precision);
            fixed && m_params.onChanged)
            m_params.onChanged(*fixed);
        return;
    }
    m_controller->setText(shownValueText(m_params.value));
    applyFill();
}

// ---- SurveyLabelView

SurveyLabelView::SurveyLabelView(Survey survey, QWidget *parent) : SurveyInput(parent)
{
    const SurveyLook &look = surveyLook();
    // A reading without a label text gives an empty label inside its frame.
    m_label = new LeadingLabel(survey.labelText.value_or(QString()));
    m_label->setObjectName(QStringLiteral("surveyLabel"));
    m_label->setWordWrap(true);
    // Only whether the marks are there counts, not what they say.
    m_label->setStyleSheet(surveyLabelStyle(survey.labelTextRed ? look.labelRed : look.labelText,
                                            look.titleSize, survey.labelTextBold ? 700 : 400));
    setContent(m_label, surveyPlainTone());
}

// ---- DateView

DateView::DateView(Params params, QWidget *parent)
    : SurveyInput(parent), m_params(std::move(params)),
      m_picker(new BaseDatePicker(m_params.controller))
{
    const Survey &s = m_params.survey;
    m_picker->setLabel(surveyTitle(s.name, s.obligatoire.value_or(false)));
    if (m_params.history)
        m_picker->setLabelTrailing(m_params.history);
    m_picker->setFollowValue(m_params.followValue);
    m_picker->setValid(true);
    m_picker->setDisabled(m_params.readOnly);
    m_picker->setValue(m_params.value);
    setContent(m_picker, surveyPlainTone());
    // Connected after setValue, so the starting date is not sent back to the caller. The read-only
    // flag is tested here as well as being handed to the picker.
    connect(m_picker, &BaseDatePicker::changed, this, [this](const QDateTime &date) {
        if (!m_params.readOnly && m_params.onChanged)
            m_params.onChanged(date);
    });
}

void DateView::showValue(const Value &value, const Value &)
{
    // Unlike the text input, this one passes a missing value on: a null value, or one that is not
    // a date, reaches the picker as none.
    m_picker->setValue(surveyDateOf(value));
}

// ---- TimeView

TimeView::TimeView(Params params, QWidget *parent)
    : SurveyInput(parent), m_params(std::move(params)),
      m_picker(new BaseTimePicker(m_params.controller))
{
    const Survey &s = m_params.survey;
    m_picker->setLabel(surveyTitle(s.name, s.obligatoire.value_or(false)));
    if (m_params.history)
        m_picker->setLabelTrailing(m_params.history);
    m_picker->setFollowValue(m_params.followValue);
    m_picker->setValid(true);
    m_picker->setDisabled(m_params.readOnly);
    m_picker->setValue(m_params.value);
    setContent(m_picker, surveyPlainTone());
    // As with the date, the connection comes after the starting value has been set, so only later
    // changes reach the caller.
    connect(m_picker, &BaseTimePicker::changed, this, [this](const TimeOfDay &time) {
        if (!m_params.readOnly && m_params.onChanged)
            m_params.onChanged(time);
    });
}

void TimeView::showValue(const Value &value, const Value &)
{
    // A time stored as text is parsed on the way, and a value that holds no time reaches the
    // picker as none.
    m_picker->setValue(surveyTimeOf(value));
}

// ---- the table

void addValueInputs(SurveyInputTable &table)
{
    // The control is made without a parent, and the view that receives it takes it into its own
    // layout. It must be called once per view, since each call asks for a new widget.
    const auto history = [](const SurveyInputRequest &r) -> QWidget * {
        return r.history ? r.history(nullptr) : nullptr;
    };
    const auto textReport = [](const SurveyInputRequest &r) {
        // Copies the callback out of the request, because the view reports long after the request
        // reference has gone. The wrapper itself is never empty, so the test for a missing
        // callback has to be made inside it.
        return [report = r.onChanged](const QString &text) {
            if (report)
                report(Value(text));
        };
    };
    // Captures the two helpers by value: the maker lives on in the table after this function
    // returns, and references to its locals would dangle.
    const SurveyInputMaker value = [=](const SurveyInputRequest &r) -> QWidget * {
        // Designated initializers must follow the order in which Params declares its members. That
        // order differs between the views: here history comes before onChanged, in the text, date
        // and time views after it.
        return new ValueView({.survey = r.survey,
                              .value = r.value,
                              .previousValue = r.previousValue,
                              .readOnly = r.readOnly,
                              .reportOnChange = r.reportOnChange,
                              .history = history(r),
                              .onChanged = textReport(r)},
                             r.parent);
    };
    table.insert(1, value);
    table.insert(16, value);
    table.insert(2, [=](const SurveyInputRequest &r) -> QWidget * {
        return new TextView({.survey = r.survey,
                             .value = r.value,
                             .readOnly = r.readOnly,
                             .reportOnChange = r.reportOnChange,
                             .onChanged = textReport(r),
                             .history = history(r)},
                            r.parent);
    });
    // The counter takes neither reportOnChange nor the previous value: it reports as it changes
    // and starts from the reading's own value alone.
    table.insert(12, [=](const SurveyInputRequest &r) -> QWidget * {
        return new CounterInput({.survey = r.survey,
                                 .value = r.value,
                                 .readOnly = r.readOnly,
                                 .history = history(r),
                                 .onChanged = textReport(r)},
                                r.parent);
    });
    table.insert(15, [](const SurveyInputRequest &r) -> QWidget * {
        return new SurveyLabelView(r.survey, r.parent);
    });
    table.insert(5, [=](const SurveyInputRequest &r) -> QWidget * {
        // A value that is no date becomes none here, so the picker starts without one.
        return new DateView({.survey = r.survey,
                             .value = surveyDateOf(r.value),
                             .readOnly = r.readOnly,
                             .followValue = r.followValue,
                             .onChanged =
                                     [report = r.onChanged](const QDateTime &date) {
                                         if (report)
                                             report(Value(date));
                                     },
                             .history = history(r)},
                            r.parent);
    });
    table.insert(6, [=](const SurveyInputRequest &r) -> QWidget * {
        return new TimeView({.survey = r.survey,
                             .value = surveyTimeOf(r.value),
                             .readOnly = r.readOnly,
                             .followValue = r.followValue,
                             .onChanged =
                                     [report = r.onChanged](const TimeOfDay &time) {
                                         // Wraps the time as a record, the form surveyTimeOf looks
                                         // for first when the value comes back.
                                         if (report)
                                             report(Value::fromRecord(time));
                                     },
                             .history = history(r)},
                            r.parent);
    });
}

} // namespace tarvik
