#pragma once

// The inputs that pick among options: one option of a single-choice reading, several of a
// multiple-choice reading, and the state of the equipment itself. A choice is held by its
// option's label. Each draws in a reading frame, light red while a chosen option is a
// non-conformity, and takes its value only when made: later choices are the view's own.

#include "blocs/status/status_cubit.h"
#include "core/watch.h"
#include "models/activity/survey.h"
#include "models/equipment/equipment.h"
#include "models/process/status.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tarvik {

class CapTureBox;

// The title line of a reading input: the title, and the history control at the end of the line.
QWidget *surveyTitleLine(const QString &title, QWidget *history, QWidget *parent);

// The frame's tone for a chosen option; none chosen is conform.
QColor choiceTone(const Survey &survey, const QStringList &chosen);

class SurveySingleChoiceView final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        Survey survey{};
        std::optional<QString> value{};
        bool readOnly = false;
        QWidget *history = nullptr; // taken over
        std::function<void(const QString &)> onChanged{};
    };
    explicit SurveySingleChoiceView(Params params, QWidget *parent = nullptr);

    const std::optional<QString> &chosen() const { return m_chosen; }
    CapTureBox *frame() const { return m_frame; }
    // One row per option, in the reading's order.
    QList<QWidget *> rows() const;

private:
    void choose(const QString &label);
    void rebuildRows();

    Survey m_survey;
    bool m_readOnly;
    std::function<void(const QString &)> m_onChanged;
    std::optional<QString> m_chosen;
    CapTureBox *m_frame;
    QVBoxLayout *m_rows;
};

class SurveyMultipleChoiceView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kReportDelayMs = 3000;

    struct Params
    {
        Survey survey{};
        std::optional<QStringList> value{};
        bool readOnly = false;
        QWidget *history = nullptr; // taken over
        std::function<void(const QStringList &)> onChanged{};
        int reportDelayMs = kReportDelayMs;
    };
    explicit SurveyMultipleChoiceView(Params params, QWidget *parent = nullptr);
    // A change still waiting is reported now: leaving quickly loses nothing.
    ~SurveyMultipleChoiceView() override;

    const std::optional<QStringList> &chosen() const { return m_chosen; }
    CapTureBox *frame() const { return m_frame; }
    QList<QWidget *> rows() const;
    bool isReportPending() const { return m_pending; }
    // Reports a waiting change now.
    void flush();

private:
    void tick(const QString &label, bool ticked);
    void rebuildRows();

    Survey m_survey;
    bool m_readOnly;
    std::function<void(const QStringList &)> m_onChanged;
    std::optional<QStringList> m_chosen;
    bool m_pending = false;
    QTimer m_report;
    CapTureBox *m_frame;
    QVBoxLayout *m_rows;
};

// The states a reading offers, in the order of the status list.
QList<Status> offeredStates(const QList<Status> &statuses, const Survey &survey);
// The status id a value holds: an integer, or a text of one.
std::optional<qint64> statusIdOf(const Value &value);

// The full-width box that shows the current state and opens the sheet of the others.
class StateBox final : public QWidget
{
    Q_OBJECT
public:
    explicit StateBox(QWidget *parent = nullptr);
    void setState(const std::optional<Status> &state);
    const std::optional<Status> &state() const { return m_state; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::optional<Status> m_state;
};

class EtatEquipmentView final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        Survey survey{};
        Value value{};
        std::optional<Equipment> equipment{};
        bool readOnly = false;
        QWidget *history = nullptr; // taken over
        std::function<void(qint64)> onChanged{};
    };
    // `statuses` (the company's status list) must outlive the view; the states follow it.
    EtatEquipmentView(const StateHolder<StatusState> &statuses, Params params,
                      QWidget *parent = nullptr);
    // Closes the sheet it opened.
    ~EtatEquipmentView() override;

    const std::optional<qint64> &chosen() const { return m_chosen; }
    // A node of the activity kind: its state is set on its equipment, not here.
    bool isActivity() const { return m_activity; }
    CapTureBox *frame() const { return m_frame; }
    StateBox *stateBox() const { return m_box; }
    QLabel *activityHint() const { return m_hint; }
    // Opens the sheet of the offered states, as a tap on the state box does; null when the box
    // takes no tap.
    QWidget *openSheet();

private:
    void redraw();
    void pick(qint64 id);

    const StateHolder<StatusState> &m_statuses;
    Survey m_survey;
    bool m_readOnly;
    std::function<void(qint64)> m_onChanged;
    std::optional<qint64> m_chosen;
    bool m_activity = true;
    CapTureBox *m_frame;
    QLabel *m_hint;
    StateBox *m_box;
    QPointer<QWidget> m_sheet;
    WatchScope m_watches{this}; // last
};

} // namespace tarvik
