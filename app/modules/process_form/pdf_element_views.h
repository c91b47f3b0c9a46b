#pragma once

// "step_pdf", the list of a step's PDF documents, each opened in a page of its own once
// downloaded. The round button that picks a document of the library is the form kit's Pdf.

#include "components/form/element_view.h"
#include "components/form/pdf_picker.h"
#include "components/form/shown_memo.h"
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

class Navigator;
struct FileElementServices;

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
    ShownMemo<QList<StepPdfEntry>> m_shown;
};

// The page of one step PDF: downloaded, then shown with a close control.
QWidget *makeStepPdfPage(const FileElementServices &files, const QString &address);

} // namespace tarvik
