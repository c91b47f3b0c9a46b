#pragma once

// The table of the reading definitions of one equipment of an activity: id, name and type of
// each, a row opening the reading in the definition form and a plus opening it for a new one,
// both in a reading panel. It shows what its owner gives it and keeps nothing of its own.

#include "components/layout/next_screen.h"
#include "models/activity/survey.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tarvik::activity_setup {

// The share of a wide window the form's panel takes.
inline constexpr double kReadingFormWidthFactor = 0.3;

struct ReadingFormRequest
{
    std::optional<Survey> reading; // none for a new reading
    qint64 activityId = 0;
    qint64 equipmentId = 0;
    bool readOnly = false;
    bool sidePanel = false; // a panel over a wide window, not the whole screen

    friend bool operator==(const ReadingFormRequest &, const ReadingFormRequest &) = default;
};

// Builds the definition form; `close` closes its panel.
using ActivityPropertyFormBuilder
        = std::function<QWidget *(const ReadingFormRequest &, const PageCloser &close)>;
// Opens a reading panel over the table's window; `handleShowReleveModal` unless a caller needs
// another.
using ReadingPanelOpener = std::function<void(
        QWidget &window, std::function<QWidget *(bool wide, const PageCloser &close)> builder,
        double widthFactor)>;

// The type's name in the reading type table, "" for a number it lacks; never translated.
QString getReleveTypeName(qint64 type);

class ActivityPropertyList final : public QWidget
{
    Q_OBJECT
public:
    struct Inputs
    {
        QList<Survey> readings{}; // in the order shown
        bool readOnly = false; // while the activity is valid
        qint64 activityId = 0;
        qint64 equipmentId = 0; // 0 when the activity equipment has none
        bool loading = false;

        friend bool operator==(const Inputs &, const Inputs &) = default;
    };

    ActivityPropertyList(Inputs inputs, ActivityPropertyFormBuilder form,
                         ReadingPanelOpener opener = {}, QWidget *parent = nullptr);

    // The owner's inputs at each of its builds; the rows are rebuilt only when they differ.
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_inputs; }

    QToolButton *addButton() const { return m_add; }
    // The rows shown, in order; none while loading.
    QList<QWidget *> rows() const;
    // The labels of one row, id, name and type; of the header with -1.
    QList<QLabel *> cellsOf(int row) const;
    QWidget *busy() const { return m_busy; }

    void openForm(const std::optional<Survey> &reading);

private:
    QLabel *headerCell(const QString &text, QWidget *parent);
    QWidget *dataRow(const Survey &reading, QWidget *parent);
    QLabel *dataCell(const QString &text, QWidget *parent);
    void rebuild();

    Inputs m_inputs;
    ActivityPropertyFormBuilder m_form;
    ReadingPanelOpener m_opener;
    QToolButton *m_add;
    QWidget *m_header;
    QVBoxLayout *m_body;
    QWidget *m_content = nullptr;
    QWidget *m_busy = nullptr;
    QList<QWidget *> m_rows;
};

} // namespace tarvik::activity_setup
