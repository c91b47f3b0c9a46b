#pragma once

// The inputs of the readings that are typed or picked: a number with bounds, a free text, a
// counter with minus and plus buttons, a fixed label, a date and a time of day. Each draws in a
// CapTureBox and reports what was entered through its callback; none stores or sends anything.
// A read-only input reports nothing.

#include "components/survey/capture_box.h"
#include "core/time_of_day.h"
#include "models/activity/survey.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace tarvik {

class BaseDatePicker;
class BaseInput;
class BaseTimePicker;
class TextController;

// A number as a reading reports it: fixed notation with exactly `precision` decimals ("." as
// the point); none for a text that is no number. A comma is read as the point.
std::optional<QString> surveyNumberText(const QString &text, qint64 precision);

// What every reading input is: a frame and its content. `showValue` hands it the caller's value
// at a rebuild; each input says what it takes of it.
class SurveyInput : public QWidget
{
public:
    explicit SurveyInput(QWidget *parent = nullptr);
    CapTureBox *frame() const { return m_frame; }
    virtual void showValue(const Value &value, const Value &previousValue);

protected:
    // Takes `content` into the frame, drawn in `tone`.
    void setContent(QWidget *content, const QColor &tone);

private:
    CapTureBox *m_frame = nullptr;
};

// Reading types 1 and 16.
class ValueView final : public SurveyInput
{
public:
    struct Params
    {
        Survey survey;
        Value value{};
        Value previousValue{};
        bool readOnly = false;
        bool reportOnChange = false;
        QWidget *history = nullptr; // taken
        std::function<void(const QString &)> onChanged{};
    };

    explicit ValueView(Params params, QWidget *parent = nullptr);
    // A typed number not yet reported is reported as the view goes: `onChanged` may run from
    // the destructor, so what it reaches must outlive the view.
    ~ValueView() override;

    // The tone follows the caller's value; the typed text stays.
    void showValue(const Value &value, const Value &previousValue) override;
    QColor tone() const;
    BaseInput *input() const { return m_input; }
    QLabel *minLabel() const { return m_min; }
    QLabel *maxLabel() const { return m_max; }

private:
    void onEdited(const QString &text);
    void onLeft();
    void report(const QString &typed, const QString &text);
    void applyTone();

    Params m_params;
    TextController *m_controller;
    BaseInput *m_input;
    QLabel *m_min = nullptr;
    QLabel *m_max = nullptr;
    std::optional<QString> m_reported; // the typed text last reported
    QString m_started; // the text the view started with
};

// Reading type 2.
class TextView final : public SurveyInput
{
public:
    struct Params
    {
        Survey survey;
        Value value{};
        bool readOnly = false;
        bool reportOnChange = false;
        std::function<void(const QString &)> onChanged{};
        QWidget *history = nullptr; // taken
    };

    explicit TextView(Params params, QWidget *parent = nullptr);
    // A typed text not yet reported is reported as the view goes.
    ~TextView() override;

    // A present value whose text differs replaces the shown text.
    void showValue(const Value &value, const Value &previousValue) override;
    BaseInput *input() const { return m_input; }

private:
    void report();

    Params m_params;
    TextController *m_controller;
    BaseInput *m_input;
    QString m_reported;
};

// Reading type 12.
class CounterInput final : public SurveyInput
{
public:
    struct Params
    {
        Survey survey;
        Value value{};
        bool readOnly = false;
        QWidget *history = nullptr; // taken
        std::function<void(const QString &)> onChanged{};
    };

    explicit CounterInput(Params params, QWidget *parent = nullptr);

    BaseInput *input() const { return m_input; }
    QPushButton *minusButton() const { return m_minus; }
    QPushButton *plusButton() const { return m_plus; }
    // The field's fill as the rule gives it now: red out of the bounds, else none (plain).
    bool outOfBounds() const;

private:
    void step(int by);
    void onEdited(const QString &text);
    void applyFill();

    Params m_params;
    TextController *m_controller;
    BaseInput *m_input;
    QPushButton *m_minus;
    QPushButton *m_plus;
};

// Reading type 15: a fixed text, red when the reading has a red mark, bold with a bold one.
class SurveyLabelView final : public SurveyInput
{
public:
    explicit SurveyLabelView(Survey survey, QWidget *parent = nullptr);
    QLabel *label() const { return m_label; }

private:
    QLabel *m_label;
};

// Reading type 5. Reports a picked date that differs from the shown one, at local midnight.
class DateView final : public SurveyInput
{
public:
    struct Params
    {
        Survey survey;
        std::optional<QDateTime> value{};
        bool readOnly = false;
        bool followValue = true;
        TextController *controller = nullptr; // the caller's; the field makes one without
        std::function<void(const QDateTime &)> onChanged{};
        QWidget *history = nullptr; // taken
    };

    explicit DateView(Params params, QWidget *parent = nullptr);
    void showValue(const Value &value, const Value &previousValue) override;
    BaseDatePicker *picker() const { return m_picker; }

private:
    Params m_params;
    BaseDatePicker *m_picker;
};

// Reading type 6. Reports every picked time, also the one shown.
class TimeView final : public SurveyInput
{
public:
    struct Params
    {
        Survey survey;
        std::optional<TimeOfDay> value{};
        bool readOnly = false;
        bool followValue = true;
        TextController *controller = nullptr;
        std::function<void(const TimeOfDay &)> onChanged{};
        QWidget *history = nullptr; // taken
    };

    explicit TimeView(Params params, QWidget *parent = nullptr);
    void showValue(const Value &value, const Value &previousValue) override;
    BaseTimePicker *picker() const { return m_picker; }

private:
    Params m_params;
    BaseTimePicker *m_picker;
};

// The date and the time a reading's value holds, as the capture holder keeps them.
std::optional<QDateTime> surveyDateOf(const Value &value);
std::optional<TimeOfDay> surveyTimeOf(const Value &value);

} // namespace tarvik
