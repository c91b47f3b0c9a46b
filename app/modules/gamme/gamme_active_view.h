#pragma once

// What a "phase_4" routine element shows: the active routine with its name, the equipment and
// articles it concerns with their states, its own copy of the rows, and the routine's comment.
// Every change goes to the engine, which writes the element's "gammeActive" record.

#include "core/value.h"
#include "models/process/metric.h"
#include "modules/gamme/gamme_element_rules.h"
#include "modules/gamme/gamme_form_table.h"

#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace tarvik {

class BaseInput;
class InputArea;
class TextController;
struct GammeFormServices;

// The equipment and articles a routine concerns, each with a state. Read-only, nothing changes.
class GammeEquipmentRelatedTable final : public QWidget
{
    Q_OBJECT
public:
    explicit GammeEquipmentRelatedTable(std::shared_ptr<GammeFormServices> services,
                                        QWidget *parent = nullptr);

    void setInputs(const Metric &element, const ValueList &concern, bool readOnly,
                   const QString &modelKey, QList<GammeModeleMetrique> columns);
    const QList<gamme::ConcernLine> &lines() const { return m_lines; }

    // What the user does on a line; each does nothing on a read-only table.
    void chooseItem(int line, const std::optional<Equipment> &item);
    void chooseState(int line, const std::optional<Status> &state);
    void add(int line);
    void confirm(int line);
    void reopen(int line);
    // Asks first.
    void remove(int line);
    // Opens the sheets a tap opens.
    void openItemSheet(int line);
    void openStateSheet(int line);

private:
    void rebuild();
    QWidget *lineView(int index);

    std::shared_ptr<GammeFormServices> m_services;
    Metric m_element;
    ValueList m_concern;
    bool m_readOnly = false;
    QString m_modelKey;
    QList<GammeModeleMetrique> m_columns;
    QList<gamme::ConcernLine> m_lines;
    bool m_hasInputs = false;
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
};

struct ActiveInputs
{
    Metric element;
    // This element's "gammeActive", and the first element's.
    ValueMap active;
    ValueMap firstActive;
    QString modelKey;
    qint64 phase = 1;
    bool readOnly = false;
    qint64 processId = 0;
    bool previousStepsValid = true;
    qint64 firstControlId = 0;
    bool isArticle = false;
    bool stopPoints = true;
    QList<GammeModeleMetrique> columns;
};

class GammeTypeActive final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDelayMs = 300;

    GammeTypeActive(std::shared_ptr<GammeFormServices> services, QWidget *parent = nullptr);
    ~GammeTypeActive() override;

    // `tellField` gives the routine element's form field a value; `validateField` checks it and
    // tells whether it holds.
    void setInputs(ActiveInputs inputs, std::function<void(const Value &)> tellField,
                   std::function<bool()> validateField);
    // Whether the rows check holds: the element's stored rows are not empty.
    bool rowsValid() const;

    BaseInput *name() const { return m_name; }
    InputArea *comment() const { return m_comment; }
    GammeEquipmentRelatedTable *concern() const { return m_concern; }
    GammeTypeTable *table() const { return m_table; }
    // Sends what the debounce still holds.
    void flush();

private:
    void fill();
    void onName(const QString &text);
    void onComment(const QString &text);
    void send();

    std::shared_ptr<GammeFormServices> m_services;
    ActiveInputs m_inputs;
    bool m_hasInputs = false;
    std::function<void(const Value &)> m_tellField;
    std::function<bool()> m_validateField;
    ValueMap m_value; // gammeActiveValue
    TextController *m_nameText;
    TextController *m_commentText;
    BaseInput *m_name;
    GammeEquipmentRelatedTable *m_concern;
    GammeTypeTable *m_table;
    QLabel *m_rowsRequired;
    InputArea *m_comment;
    QTimer m_debounce;
    // What the debounce holds, by key ("libelle", "comment"): a name typed just before the
    // comment is not lost.
    QMap<QString, QString> m_pending;
};

} // namespace tarvik
