#pragma once

// The form input that picks one or several processes from a list of candidates: a read-only
// field with the chosen short names, and a sheet with a search field and the candidates.

#include "core/value.h"
#include "models/process/process.h"

#include <QWidget>

#include <functional>

namespace tarvik {

class ActionSheet;
class TextController;

// The field's text: the chosen short names in the candidates' order, joined with ", ".
QString processPickerText(const QList<Process> &candidates, const Value &selected, bool multiple);
// The candidates whose short name matches the search, accents and capitals aside.
QList<Process> matchingProcesses(const QList<Process> &candidates, const QString &search);

struct ProcessTap
{
    QList<qint64> selection;
    // What the change action receives: the list when multiple, else the id or null.
    Value reported;
};
ProcessTap tapProcess(const QList<qint64> &selection, qint64 id, bool multiple);

// The sheet's list: a check mark on each chosen process; a tap reports the new choice.
class ProcessList final : public QWidget
{
    Q_OBJECT

public:
    ProcessList(const QList<Process> &processes, const Value &selected, bool multiple,
                std::function<void(const Value &)> onChanged, QWidget *parent = nullptr);

    const QList<qint64> &selection() const { return m_selection; }
    QList<QWidget *> rows() const { return m_rows; }
    void tap(int row);

private:
    void refreshChecks();

    QList<Process> m_processes;
    bool m_multiple;
    std::function<void(const Value &)> m_onChanged;
    QList<qint64> m_selection;
    QList<QWidget *> m_rows;
};

class ProcessActionSheet final : public QWidget
{
    Q_OBJECT

public:
    struct Params
    {
        QString elementKey;
        QString label;
        std::function<QString(const QString &)> validator = {};
        QList<Process> processes = {};
        Value value = {};
        bool multiple = false;
        bool valid = true;
        bool readOnly = false;
        std::function<void(const Value &)> onChanged = {};
    };

    explicit ProcessActionSheet(Params params, QWidget *parent = nullptr);
    ~ProcessActionSheet() override;

    // A new value or new candidates from the form.
    void update(const Value &value, const QList<Process> &processes);
    ActionSheet *field() const { return m_field; }
    QString text() const;

private:
    Params m_params;
    std::unique_ptr<TextController> m_controller;
    ActionSheet *m_field;
};

} // namespace tarvik
