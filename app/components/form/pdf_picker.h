#pragma once

// The round button that picks a document of the company's library in a sheet (or a PDF of the
// machine), for the file elements of any form.

#include <QColor>
#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace tarvik {

inline constexpr const char *kDocumentRowName = "documentRow";
inline constexpr const char *kPdfOpenName = "pdfOpen";

class DocumentBloc;
class FileDialogs;
class RoundButton;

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

} // namespace tarvik
