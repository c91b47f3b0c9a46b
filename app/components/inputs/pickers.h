#pragma once

// Read-only fields that open a date or a time-of-day picker. The caller owns the value and the
// text controller; the pickers write the chosen value's text into the controller and report it.

#include "components/inputs/base_input.h"
#include "core/time_of_day.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tarvik {

inline constexpr const char *kDatePickerCalendarName = "datePickerCalendar";
inline constexpr const char *kTimePickerEditName = "timePickerEdit";
inline constexpr const char *kTextEntryFieldName = "textEntryField";
inline constexpr const char *kTimePickerHourUpName = "timePickerHourUp";
inline constexpr const char *kTimePickerHourDownName = "timePickerHourDown";
inline constexpr const char *kTimePickerMinuteUpName = "timePickerMinuteUp";
inline constexpr const char *kTimePickerMinuteDownName = "timePickerMinuteDown";

class TextController;

// What the date picker is opened with.
struct DatePickRequest
{
    QDate first; // earliest selectable day
    QDate initial; // the day it opens on, within first and last
    QDate last; // latest selectable day
    QString language; // of its texts and of the names of days and months

    friend bool operator==(const DatePickRequest &, const DatePickRequest &) = default;
};

// What the text dialog is opened with: its title and the text it starts with.
struct TextEntryRequest
{
    QString title;
    QString initial;
};

struct TimePickRequest
{
    TimeOfDay initial;
    QString language;
};

// The picker's bounds when the field gives none.
QDate defaultFirstPickableDate();
QDate defaultLastPickableDate();
// The request for a field with these bounds and this selected date.
DatePickRequest datePickRequest(const std::optional<QDate> &first, const std::optional<QDate> &last,
                                const QDateTime &selected, const QString &language);
// The date the field compares a choice with: the value, else the first date, else `now`.
QDateTime selectedDateFor(const std::optional<QDateTime> &value, const std::optional<QDate> &first,
                          const QDateTime &now);

// Shows a picker and calls `done` once: with the choice, or none when it was cancelled.
using DatePresenter = std::function<void(QWidget *anchor, const DatePickRequest &,
                                         std::function<void(std::optional<QDate>)> done)>;
using TimePresenter = std::function<void(QWidget *anchor, const TimePickRequest &,
                                         std::function<void(std::optional<TimeOfDay>)> done)>;

// The field is the input itself, not a wrapper around one: a form shows many of them.
class BaseDatePicker final : public BaseInput
{
    Q_OBJECT
public:
    // `controller` stays the caller's; without one the picker makes its own.
    explicit BaseDatePicker(TextController *controller = nullptr, QWidget *parent = nullptr);

    // The caller's value, as at a rebuild: taken at the first call, and later only when it
    // differs from the previous one and the field follows its value.
    void setValue(const std::optional<QDateTime> &value);
    void setFirstDate(const std::optional<QDate> &date);
    void setLastDate(const std::optional<QDate> &date);
    void setDisabled(bool disabled);
    // Also the field's look.
    void setValid(bool valid);
    void setFollowValue(bool follow);
    // Replaces the window's own calendar dialog (tests answer in its place).
    void setPresenter(DatePresenter presenter);

    QDateTime selectedDate() const { return m_selected; }
    // The field, which the picker is.
    BaseInput *input() { return this; }
    // The calendar glyph's colour as the box paints it.
    QColor iconColor() const { return box()->glyphColor(); }

    // The tap handler: opens the picker unless disabled.
    void openPicker();

Q_SIGNALS:
    void changed(const QDateTime &date);

private:
    void updateState();
    void onPicked(const QDate &date);
    void refreshLook();

    DatePresenter m_presenter;
    std::optional<QDateTime> m_value;
    std::optional<QDate> m_first;
    std::optional<QDate> m_last;
    QDateTime m_selected;
    bool m_hasValue = false; // setValue was called once
    bool m_disabled = false;
    bool m_valid = true;
    bool m_follow = false;
};

class BaseTimePicker final : public BaseInput
{
    Q_OBJECT
public:
    explicit BaseTimePicker(TextController *controller = nullptr, QWidget *parent = nullptr);

    // As for the date picker.
    void setValue(const std::optional<TimeOfDay> &value);
    void setDisabled(bool disabled);
    void setValid(bool valid);
    void setFollowValue(bool follow);
    void setPresenter(TimePresenter presenter);

    TimeOfDay selectedTime() const { return m_selected; }
    BaseInput *input() { return this; }

    void openPicker();

Q_SIGNALS:
    void changed(const TimeOfDay &time);

private:
    void updateState();
    void onPicked(const TimeOfDay &time);
    void refreshLook();

    TimePresenter m_presenter;
    std::optional<TimeOfDay> m_value;
    TimeOfDay m_selected;
    bool m_hasValue = false;
    bool m_disabled = false;
    bool m_valid = true;
    bool m_follow = false;
};

// The window's own picker dialogs, over a dimmed layer; a tap outside or Escape cancels.
void showDatePickerDialog(QWidget *anchor, const DatePickRequest &request,
                          std::function<void(std::optional<QDate>)> done);
void showTimePickerDialog(QWidget *anchor, const TimePickRequest &request,
                          std::function<void(std::optional<TimeOfDay>)> done);
// The window's text dialog: its OK, the Enter key and a tap beside the card give the text;
// Cancel and Escape give none.
void showTextEntryDialog(QWidget *anchor, const TextEntryRequest &request,
                         std::function<void(std::optional<QString>)> done);

} // namespace tarvik
