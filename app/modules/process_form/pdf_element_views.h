#pragma once

// The PDF views of the process forms: the round button that picks a document of the library
// (or a PDF of the machine), and "step_pdf", the list of a step's PDF documents, each opened in
// a page of its own once downloaded.

#include "components/form/element_view.h"
#include "core/value.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tarvik {

class DocumentBloc;
class FileDialogs;
class Navigator;
class RoundButton;
struct FileElementServices;

// The picker of a document. Library mode: the document library in a sheet, the picked
// document's file id handed over; device mode: the file dialog limited to PDFs.
class Pdf final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        bool disabled = false;
        bool fromDevice = false;
        std::function<void(qint64 fileId)> onDocument{};
        std::function<void(const QString &file)> onFile{};
        // The button's fill; none: the theme's primary colour.
        QColor colour{};
    };

    Pdf(Params params, DocumentBloc *documents, FileDialogs *files, QWidget *parent = nullptr);

    RoundButton *button() const { return m_button; }
    std::optional<qint64> selected() const { return m_selected; }
    void press();
    // What a pick in the sheet does.
    void pick(qint64 fileId);

private:
    QCoro::Task<void> pickFromDevice();

    Params m_params;
    DocumentBloc *m_documents;
    FileDialogs *m_files;
    RoundButton *m_button;
    std::optional<qint64> m_selected;
};

// One entry of a step PDF value: its "name" and "path" as texts, empty when unreadable.
struct StepPdfEntry
{
    QString name;
    QString path;
    friend bool operator==(const StepPdfEntry &, const StepPdfEntry &) = default;
};
// The entries of a value; a value that is no list has none.
QList<StepPdfEntry> stepPdfEntries(const Value &value);

// "step_pdf": shows only, it writes no value and has no field.
class StepPdfView final : public ElementView
{
    Q_OBJECT
public:
    explicit StepPdfView(StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;

    QList<QWidget *> rows() const;
    // The page of an entry.
    void open(const StepPdfEntry &entry);

private:
    QVBoxLayout *m_column;
    const FileElementServices *m_files = nullptr;
    std::optional<QList<StepPdfEntry>> m_shown;
};

// The page of one step PDF: downloaded, then shown with a close control.
QWidget *makeStepPdfPage(const FileElementServices &files, const QString &address);

} // namespace tarvik
