#pragma once

// The labelled inputs the reading definition form and its type sections are built from. They
// are the form's own, apart from the process form's elements of the same names. Labels come
// translated from the caller; every input has a read-only flag that stops all changes (the
// sheets still open).

#include "components/inputs/pickers.h"
#include "models/activity/releve_type.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tarvik {
class ActionSheet;
class BaseInput;
class CheckMarkRow;
class InputArea;
class InputLabel;
class TextController;
} // namespace tarvik

// Their names are the process form's too.
namespace tarvik::activity_setup {

class ShortText final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        QString label{};
        TextController *controller = nullptr; // stays the caller's
        std::function<QString(const QString &)> validator{};
        std::function<void(const QString &)> onChanged{};
        std::function<void()> onTapOutside{};
        std::function<void()> onEditingComplete{};
        bool readOnly = false;
    };
    explicit ShortText(Params params, QWidget *parent = nullptr);

    // Runs the validator, as the form does when it is submitted.
    bool validate();
    BaseInput *input() const { return m_input; }

private:
    BaseInput *m_input;
};

class LongText final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        QString label{};
        TextController *controller = nullptr;
        std::function<void(const QString &)> onChanged{};
        bool readOnly = false;
    };
    explicit LongText(Params params, QWidget *parent = nullptr);

    InputArea *area() const { return m_area; }

private:
    InputArea *m_area;
};

// Digits only; the text the controller starts with is shown as it is until the first edit.
class Number final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        QString label{};
        TextController *controller = nullptr;
        // None for an empty text.
        std::function<void(std::optional<qint64>)> onChanged{};
        bool readOnly = false;
    };
    explicit Number(Params params, QWidget *parent = nullptr);

    // What an edit that turned `before` into `after` keeps.
    static QString keptText(const QString &before, const QString &after);
    BaseInput *input() const { return m_input; }

private:
    BaseInput *m_input;
};

class Date final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        QString label{}; // empty: no label
        std::optional<QDate> date{};
        TextController *controller = nullptr;
        // None when the picker was dismissed.
        std::function<void(std::optional<QDate>)> onChanged{};
        bool readOnly = false;
        // The window's calendar unless a test answers in its place.
        DatePresenter presenter{};
    };
    explicit Date(Params params, QWidget *parent = nullptr);

    // The caller's date at a rebuild; a date that differs from the previous one is shown.
    void setDate(const std::optional<QDate> &date);
    // The day the picker opens on.
    QDate selectedDate() const { return m_selected; }
    BaseInput *input() const { return m_input; }
    void openPicker();

private:
    void updateState();
    void onPicked(const std::optional<QDate> &date);

    Params m_params;
    BaseInput *m_input;
    QDate m_selected;
};

// The number of decimal places of a value.
class Precision final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        std::optional<QString> precision{}; // "0" to "3"
        std::function<void(const QString &)> onChanged{};
        bool readOnly = false;
    };
    explicit Precision(Params params, QWidget *parent = nullptr);

    // Key and shown label, in the order listed.
    static const QList<std::pair<QString, QString>> &options();
    QString selected() const { return m_selected; }
    ActionSheet *field() const { return m_field; }
    // The rows of the open sheet, none when closed.
    QList<CheckMarkRow *> openRows() const;

private:
    void choose(const QString &key);
    void showSelected();

    Params m_params;
    TextController *m_text;
    ActionSheet *m_field;
    QString m_selected;
};

class TypeSelect final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        qint64 type = 0;
        // With the selected number each time the sheet closes, changed or not.
        std::function<void(qint64)> onChanged{};
        bool readOnly = false;
    };
    explicit TypeSelect(Params params, QWidget *parent = nullptr);

    qint64 selected() const { return m_selected; }
    // The names of the types of the selected number: empty for a number not listed.
    QString shownText() const;
    ActionSheet *field() const { return m_field; }
    QList<CheckMarkRow *> openRows() const;

private:
    QWidget *buildList(const QString &search, QWidget *parent);
    void choose(qint64 type);

    Params m_params;
    QList<SurveyType> m_types;
    TextController *m_text;
    ActionSheet *m_field;
    QPointer<QWidget> m_list;
    qint64 m_selected = 0;
};

// Rows of a selection sheet whose name, lower-cased, contains the search, lower-cased.
bool nameMatches(const QString &name, const QString &search);

} // namespace tarvik::activity_setup
