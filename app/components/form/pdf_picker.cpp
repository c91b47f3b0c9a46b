/*
 * Shows a round button that opens either a sheet of the library's documents or the file dialog, as
 * the device flag says. A tapped row closes the sheet and goes through pick, which remembers the
 * id and reports it. The device path runs as a detached coroutine and reports a file path without
 * touching the remembered selection. Both hold the picker through a QPointer, as it may be gone by
 * the time the user answers.
 */
#include "components/form/pdf_picker.h"

#include "blocs/document/document_bloc.h"
#include "components/shared/media/media_buttons.h"
#include "components/shared/media/media_look.h"
#include "components/sheets/bottom_sheet.h"
#include "components/sheets/option_lists.h"
#include "core/async.h"
#include "core/translation_service.h"
#include "platform/file_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace tarvik {

namespace {

constexpr int kSheetPadding = 10;

} // namespace

Pdf::Pdf(Params params, DocumentBloc *documents, FileDialogs *files, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_documents(documents), m_files(files)
{
    setObjectName(QStringLiteral("pdfPicker"));
    const MediaLook &look = mediaLook();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = new RoundButton(
            {.glyph = m_params.fromDevice ? MediaGlyph::folder : MediaGlyph::image,
             .diameter = look.smallButton,
             .glyphSize = look.smallGlyph,
             .fill = m_params.colour.isValid() ? m_params.colour : look.primary,
             .ink = look.onControl,
             .disabledFill = look.disabled},
            this);
    m_button->setObjectName(QString::fromLatin1(kPdfOpenName));
    m_button->setAccessibleName(m_params.fromDevice ? uiText(u"Choisir un PDF")
                                                    : uiText(u"Choisir un document"));
    // Each mode needs its own source: the file dialogs for the device, the bloc for the library.
    // Without it the button stays disabled.
    m_button->setEnabled(!m_params.disabled
                         && (m_params.fromDevice ? m_files != nullptr : m_documents != nullptr));
    row->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, [this] { press(); });
    // The library loads once, when the first picker shows.
    if (!m_params.fromDevice && m_documents)
        m_documents->add(DocumentGetEvent{});
}

void Pdf::press()
{
    // Callers can reach press without the button, so the disabled flag and the sources are checked
    // again on this path.
    if (m_params.disabled)
        return;
    if (m_params.fromDevice) {
        startDetached(pickFromDevice(), "pick a PDF");
        return;
    }
    if (!m_documents)
        return;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("documentSheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *title = new QLabel(uiText(u"Documents"), content);
    title->setProperty("kind", QStringLiteral("sheetTitle"));
    title->setContentsMargins(kSheetPadding, kSheetPadding, kSheetPadding, kSheetPadding);
    column->addWidget(title);
    auto *scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QPointer<Pdf> self(this);
    // Read once per press: the rows show the library as it is now, and documents that load later
    // appear at the next press.
    const QList<Document> documents = selectDocuments(*m_documents);
    for (const Document &d : documents) {
        // The file's id identifies the row when there is a file, else the document's own: document
        // 7 with file 42 gives 42, without a file 7.
        const qint64 fileId = d.file ? d.file->id : d.id;
        // The row is known once made: the sheet closes around it.
        auto at = std::make_shared<QPointer<QWidget>>();
        // The handler is built before its row exists, so it shares a slot that is filled right
        // after the constructor returns.
        auto *row = new CheckMarkRow(
                QString::number(fileId), d.nom.value_or(QString()), m_selected == fileId,
                [self, fileId, at] {
                    if (*at)
                        cancelActionSheet(*at);
                    if (self)
                        self->pick(fileId);
                },
                list);
        *at = row;
        row->setObjectName(QString::fromLatin1(kDocumentRowName));
        rows->addWidget(row);
    }
    if (documents.isEmpty()) {
        auto *none = new QLabel(uiText(u"Aucun document"), list);
        none->setContentsMargins(kSheetPadding, kSheetPadding, kSheetPadding, kSheetPadding);
        rows->addWidget(none);
    }
    // Takes the spare height, so that a short list stays at the top.
    rows->addStretch(1);
    scroll->setWidget(list);
    // The rows lie on the sheet's own colour, not on the scroll area's default fill.
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    BottomSheet::open(this, content);
}

void Pdf::pick(qint64 fileId)
{
    // Stored before the callback, which can then already read the new id through selected().
    m_selected = fileId;
    if (m_params.onDocument)
        m_params.onDocument(fileId);
}

QCoro::Task<void> Pdf::pickFromDevice()
{
    if (!m_files)
        co_return;
    const QPointer<Pdf> self(this);
    OpenFileOptions options;
    options.title = uiText(u"Choisir un PDF");
    options.filters = {FileFilter{QStringLiteral("PDF"), {QStringLiteral("pdf")}}};
    // The picker can be destroyed during this wait: after it, members are reached through self
    // only. An empty list reports nothing, and of several files the first counts.
    const QStringList picked = co_await m_files->openFiles(options);
    if (self && !picked.isEmpty() && self->m_params.onFile)
        self->m_params.onFile(picked.first());
}

} // namespace tarvik
