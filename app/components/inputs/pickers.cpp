/*
 * Date and time fields that open a picker on a tap and take its answer back. The presenter that
 * shows the picker can be replaced, and gets a callback that may be answered later. The shown text
 * lives in the TextController, while m_selected is where the next picker opens; updateState
 * derives both from m_value, and onPicked sets both from the answer and emits changed. A pick
 * leaves m_value alone: it stays what the owner last passed to setValue.
 */
#include "components/inputs/pickers.h"

#include "components/inputs/base_input.h"
#include "components/inputs/input_style.h"
#include "components/inputs/text_controller.h"
#include "core/translation_service.h"
#include "core/utils/date_utils.h"
#include "core/utils/time_of_day_format.h"

namespace tarvik {

namespace {

// Read at each opening of a picker, so a change of language counts from the next one. Without a
// translation service the fallback locale serves.
QString currentLanguage()
{
    const TranslationService *translations = currentTranslations();
    return translations ? translations->language() : TranslationService::fallbackLocale();
}

TimeOfDay nowOfDay()
{
    const QTime now = QTime::currentTime();
    return {now.hour(), now.minute()};
}

// A field that opens a picker on a tap, its glyph at the end.
void makePickerField(BaseInput &input, KitGlyph::Shape glyph, const char *kind)
{
    input.setTapOnly(true);
    input.setSuffixGlyph(glyph, kind);
    input.labelView()->setProperty("weight", QStringLiteral("bold"));
}

} // namespace

QDate defaultFirstPickableDate()
{
    // Stands in when the field has no first date of its own.
    return {2000, 1, 1};
}

QDate defaultLastPickableDate()
{
    return {2050, 1, 1};
}

DatePickRequest datePickRequest(const std::optional<QDate> &first, const std::optional<QDate> &last,
                                const QDateTime &selected, const QString &language)
{
    DatePickRequest request;
    request.first = first.value_or(defaultFirstPickableDate());
    request.last = last.value_or(defaultLastPickableDate());
    // Keeps the range in order, which qBound below requires. A first date in 2060 with no last
    // date would otherwise end at the default of 2050; the range becomes that single day.
    if (request.last < request.first)
        request.last = request.first;
    // On the field's own day, so that confirming the dialog keeps it.
    request.initial = selected.date();
    // A value outside the bounds would leave the calendar on a day it cannot show.
    request.initial = qBound(request.first, request.initial, request.last);
    request.language = language;
    return request;
}

QDateTime selectedDateFor(const std::optional<QDateTime> &value, const std::optional<QDate> &first,
                          const QDateTime &now)
{
    // The field's value wins, even outside the bounds; then midnight of the first pickable day;
    // then the current moment.
    if (value)
        return *value;
    if (first)
        return first->startOfDay();
    return now;
}

// ---- BaseDatePicker

BaseDatePicker::BaseDatePicker(TextController *controller, QWidget *parent)
    : BaseInput(Lines::One, controller, parent), m_presenter(&showDatePickerDialog)
{
    setObjectName(QStringLiteral("baseDatePicker"));
    makePickerField(*this, KitGlyph::Shape::Calendar, "accent");
    connect(this, &BaseInput::tapped, this, &BaseDatePicker::openPicker);
    // Fills the text and the opening day even if setValue is never called.
    updateState();
    refreshLook();
}

void BaseDatePicker::setValue(const std::optional<QDateTime> &value)
{
    // m_hasValue records that setValue has been called, even with nullopt, so the first call is
    // taken over whatever m_follow says.
    const bool first = !m_hasValue;
    const bool differs = value != m_value;
    m_hasValue = true;
    m_value = value;
    // Later values are stored but shown only when following, and only if they differ from the last
    // one passed in, not from the pick. If the owner passed 3 May and the user picked 5 May,
    // passing 3 May again leaves 5 May in the field.
    if (first || (differs && m_follow))
        updateState();
}

void BaseDatePicker::setFirstDate(const std::optional<QDate> &date)
{
    m_first = date;
    // The first bound sets the opening day only until setValue has been called.
    if (!m_value && !m_hasValue)
        updateState();
}

void BaseDatePicker::setLastDate(const std::optional<QDate> &date)
{
    // Read when the picker opens, so nothing on the field needs refreshing.
    m_last = date;
}

void BaseDatePicker::setDisabled(bool disabled)
{
    m_disabled = disabled;
    refreshLook();
}

void BaseDatePicker::setValid(bool valid)
{
    m_valid = valid;
    BaseInput::setValid(valid);
    refreshLook();
}

void BaseDatePicker::setFollowValue(bool follow)
{
    m_follow = follow;
}

void BaseDatePicker::setPresenter(DatePresenter presenter)
{
    m_presenter = std::move(presenter);
}

void BaseDatePicker::updateState()
{
    controller()->setText(m_value ? formatDate(m_value).value_or(QString()) : QString());
    m_selected = selectedDateFor(m_value, m_first, QDateTime::currentDateTime());
}

void BaseDatePicker::refreshLook()
{
    // Invalid wins over disabled, as the label's colour does.
    setLabelState(!m_valid ? "invalid" : m_disabled ? "disabled" : "valid");
    // A field both disabled and invalid keeps the normal box under its invalid label, while its
    // text and glyph still show it as disabled.
    box()->setLook(m_disabled && m_valid ? InputBox::Look::Disabled : InputBox::Look::Field);
    setStyleState(editor(), "state",
                  m_disabled ? QStringLiteral("disabled") : QStringLiteral("enabled"));
    box()->setGlyphKind(m_disabled ? "muted" : "accent");
}

void BaseDatePicker::openPicker()
{
    // An empty presenter leaves the field without a picker.
    if (m_disabled || !m_presenter)
        return;
    // The answer can come after the field is gone; the guarded pointer is then null and the answer
    // is dropped. A cancel arrives as nullopt and changes nothing.
    QPointer<BaseDatePicker> self(this);
    m_presenter(this, datePickRequest(m_first, m_last, m_selected, currentLanguage()),
                [self](std::optional<QDate> date) {
                    if (self && date)
                        self->onPicked(*date);
                });
}

void BaseDatePicker::onPicked(const QDate &date)
{
    // A pick counts as midnight of its day, so the same day picked twice in a row is reported
    // once.
    const QDateTime picked = date.startOfDay();
    if (picked == m_selected)
        return;
    controller()->setText(formatDate(picked).value_or(QString()));
    // Text and opening day are updated before the signal, so a slot that reads the field finds the
    // new date.
    m_selected = picked;
    Q_EMIT changed(picked);
}

// ---- BaseTimePicker

BaseTimePicker::BaseTimePicker(TextController *controller, QWidget *parent)
    : BaseInput(Lines::One, controller, parent), m_presenter(&showTimePickerDialog)
{
    setObjectName(QStringLiteral("baseTimePicker"));
    makePickerField(*this, KitGlyph::Shape::Clock, "text");
    // The label row stands even without a label.
    keepLabelLine();
    connect(this, &BaseInput::tapped, this, &BaseTimePicker::openPicker);
    updateState();
}

void BaseTimePicker::setValue(const std::optional<TimeOfDay> &value)
{
    const bool first = !m_hasValue;
    const bool differs = value != m_value;
    m_hasValue = true;
    m_value = value;
    // As in the date field: the first call counts, later ones only when following and different
    // from the last value passed in.
    if (first || (differs && m_follow))
        updateState();
}

void BaseTimePicker::setDisabled(bool disabled)
{
    m_disabled = disabled;
    refreshLook();
}

void BaseTimePicker::setValid(bool valid)
{
    m_valid = valid;
    BaseInput::setValid(valid);
    refreshLook();
}

// Greyed out when disabled, as the date field is.
void BaseTimePicker::refreshLook()
{
    setLabelState(!m_valid ? "invalid" : m_disabled ? "disabled" : "valid");
    box()->setLook(m_disabled && m_valid ? InputBox::Look::Disabled : InputBox::Look::Field);
    setStyleState(editor(), "state",
                  m_disabled ? QStringLiteral("disabled") : QStringLiteral("enabled"));
}

void BaseTimePicker::setFollowValue(bool follow)
{
    m_follow = follow;
}

void BaseTimePicker::setPresenter(TimePresenter presenter)
{
    m_presenter = std::move(presenter);
}

void BaseTimePicker::updateState()
{
    // Without a value the picker opens on the time of this call, to the minute, while the text
    // stays empty.
    m_selected = m_value.value_or(nowOfDay());
    controller()->setText(timeOfDayToString(m_value).value_or(QString()));
}

void BaseTimePicker::openPicker()
{
    if (m_disabled || !m_presenter)
        return;
    // Guards against an answer that arrives after the field is destroyed, as in the date field.
    QPointer<BaseTimePicker> self(this);
    m_presenter(this, TimePickRequest{m_selected, currentLanguage()},
                [self](std::optional<TimeOfDay> time) {
                    if (self && time)
                        self->onPicked(*time);
                });
}

void BaseTimePicker::onPicked(const TimeOfDay &time)
{
    // Unlike the date, the same time again is reported again.
    controller()->setText(timeOfDayToString(time).value_or(QString()));
    Q_EMIT changed(time);
    m_selected = time;
}

} // namespace tarvik
