#pragma once

// The form of one reading definition of an equipment of an activity: name, type and the
// settings of the type. Everything entered is kept in one data map keyed by the reading data
// keys, so a type chosen again shows what was entered under it; the reading definitions'
// holder saves what is submitted.

#include "core/value.h"
#include "core/watch.h"
#include "models/activity/survey.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tarvik {
class ActivityPropertyBloc;
class FileDialogs;
class Notify;
class TextController;
} // namespace tarvik

namespace tarvik::activity_setup {

class ChoiceSelection;
class CibleSelection;
class ShortText;
class ShowOptions;
class TypeSelect;

struct ReadingFormServices
{
    ActivityPropertyBloc &readings;
    Notify &notify;
    // None: the spreadsheet button does nothing.
    FileDialogs *files = nullptr;
};

// The data map the form starts with: type 1 and precision "1" for a new reading, the stored
// settings of an edited one.
ValueMap initialReadingData(const std::optional<Survey> &survey);

class ActivityPropertyFormView final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        std::optional<Survey> survey{}; // none for a new reading
        qint64 activityId = 0;
        qint64 equipmentId = 0;
        bool readOnly = false;
        bool sidePanel = false;
        // Closes the panel once the form is sent.
        std::function<void()> onClose{};
    };
    ActivityPropertyFormView(ReadingFormServices services, Params params,
                             QWidget *parent = nullptr);
    ~ActivityPropertyFormView() override;

    const ValueMap &data() const { return m_data; }
    qint64 type() const;
    void handleChanged(const QString &key, const Value &value);
    // False when a field failed its check: nothing is sent and the panel stays.
    bool submitForm();

    ShortText *nameField() const { return m_name; }
    TypeSelect *typeSelect() const { return m_typeSelect; }
    QWidget *section() const { return m_section; }
    QPushButton *submitButton() const { return m_submit; }
    // Out of line: the editors' classes are only declared here.
    ChoiceSelection *choiceSelection() const;
    ShowOptions *showOptions() const;
    CibleSelection *cibleSelection() const;

private:
    void rebuild();
    void showType();
    QWidget *buildForm(qint64 type);
    QWidget *buildChoiceSection();
    void updateChoiceSection();
    bool validateSection();

    ReadingFormServices m_services;
    Params m_params;
    ValueMap m_data;
    qint64 m_surveyId = 0;
    QHash<QString, std::function<QWidget *(QWidget *)>> m_releveTypeBuilders;
    TextController *m_nameText;
    ShortText *m_name;
    QVBoxLayout *m_typeSlot;
    QPointer<TypeSelect> m_typeSelect;
    QVBoxLayout *m_sectionSlot;
    QPointer<QWidget> m_section;
    qint64 m_sectionType = -1;
    QPointer<ChoiceSelection> m_choices;
    QPointer<ShowOptions> m_showOptions;
    QPointer<CibleSelection> m_cible;
    QPointer<QVBoxLayout> m_choiceColumn;
    QPushButton *m_submit;
    WatchScope m_watches{this};
};

} // namespace tarvik::activity_setup
