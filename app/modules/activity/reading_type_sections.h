#pragma once

// The type sections of the reading definition form: each fills its fields from the form's data
// map once, when it is made, and reports every change with the key the form stores it under.

#include "core/value.h"
#include "modules/activity/choice_editors.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;

namespace tarvik {
class BaseInput;
class FileDialogs;
class Notify;
class TextController;
} // namespace tarvik

namespace tarvik::activity_setup {

class Date;
class ShortText;

// What every section takes from the form.
struct SectionParams
{
    FieldChanged handleChanged{};
    ValueMap data{};
    bool readOnly = false;
};

// The text a field starts with: a stored decimal keeps its decimal form ("10.0").
QString fieldText(const Value &value);
// The start date of a periodic counter: an ISO date or date-time text, else none.
std::optional<QDate> serializerDate(const Value &value);

class ValueType final : public QWidget
{
    Q_OBJECT
public:
    ValueType(const SectionParams &params, bool sidePanel, QWidget *parent = nullptr);
};

class CompteurType final : public QWidget
{
    Q_OBJECT
public:
    explicit CompteurType(const SectionParams &params, QWidget *parent = nullptr);
};

class CompteurHoraireType final : public QWidget
{
    Q_OBJECT
public:
    explicit CompteurHoraireType(const SectionParams &params, QWidget *parent = nullptr);
};

class CompteurPeriodType final : public QWidget
{
    Q_OBJECT
public:
    explicit CompteurPeriodType(const SectionParams &params, QWidget *parent = nullptr);

    // The form's map at a rebuild: the start date follows it.
    void setData(const ValueMap &data);
    bool validate();
    ShortText *text() const { return m_text; }
    Date *start() const { return m_start; }

private:
    ShortText *m_text;
    Date *m_start;
};

// Without the check mode (inside the choice section) it shows nothing.
class ControlNfcType final : public QWidget
{
    Q_OBJECT
public:
    ControlNfcType(const SectionParams &params, bool checkMode, QWidget *parent = nullptr);

    // True without the check mode.
    bool validate();
    ShortText *reference() const { return m_reference; }

private:
    ShortText *m_reference = nullptr;
};

class ControlCodeBarresType final : public QWidget
{
    Q_OBJECT
public:
    explicit ControlCodeBarresType(const SectionParams &params, QWidget *parent = nullptr);
};

class LibelleType final : public QWidget
{
    Q_OBJECT
public:
    explicit LibelleType(const SectionParams &params, QWidget *parent = nullptr);
};

struct PickedFile
{
    QString path;
    QString name;
    qint64 size = 0;
};

class ExcelFile final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        QString excelName{}; // of the edited reading
        std::function<void(const std::optional<PickedFile> &)> onChanged{};
        FileDialogs *files = nullptr; // none: the button does nothing
        Notify *notify = nullptr; // tells a dialog that could not open
    };
    explicit ExcelFile(Params params, QWidget *parent = nullptr);

    void pickFile();
    void clearFile();
    BaseInput *field() const { return m_field; }
    QToolButton *clearButton() const { return m_clear; }

private:
    void choose(const QString &path);
    void showFile();

    Params m_params;
    std::optional<PickedFile> m_picked;
    TextController *m_text;
    BaseInput *m_field;
    QToolButton *m_clear;
};

// The "files" of a picked spreadsheet: none when it is above the import limit (the notice is
// shown), an empty list when it cannot be read.
std::optional<ValueList> spreadsheetFiles(const PickedFile &file, Notify &notify);

class ExcelType final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        QString excelName{};
        std::function<void(const ValueList &)> onChanged{};
        FileDialogs *files = nullptr;
        Notify *notify = nullptr;
    };
    explicit ExcelType(Params params, QWidget *parent = nullptr);

    ExcelFile *file() const { return m_file; }

private:
    Params m_params;
    ExcelFile *m_file;
};

} // namespace tarvik::activity_setup
