#include "modules/process_form/pdf_element_views.h"

#include "blocs/document/document_bloc.h"
#include "components/core/tarvik_icons.h"
#include "components/shared/media/media_buttons.h"
#include "components/shared/media/media_look.h"
#include "components/sheets/bottom_sheet.h"
#include "components/sheets/option_lists.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/translation_service.h"
#include "modules/process_form/file_upload_view.h"
#include "modules/process_form/process_form_look.h"
#include "modules/process_form/process_form_view.h"
#include "platform/file_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

namespace tarvik {

namespace {

constexpr int kRowHeight = 28;
constexpr int kRowPadding = 10;
constexpr int kGlyphGap = 8;

QString pdfStyle(const ThemeData &theme)
{
    return QStringLiteral("QLabel[kind=\"stepPdfGlyph\"] { color: %1; font-family: '%2'; "
                          "font-size: 20px; }\n"
                          "QLabel[kind=\"stepPdfName\"] { color: %3; }\n")
            .arg(cssColour(theme.negative), TarvikIcons::fontFamily(), cssColour(theme.textStrong));
}

QString textAt(const Value &entry, const char *key)
{
    if (!entry.isMap()) {
        qCWarning(lcUi) << "Error accessing" << key << ": the entry is no map";
        return QString();
    }
    const Value &v = entry.toMap().value(key);
    if (v.isNull())
        return QString();
    if (!v.isText()) {
        qCWarning(lcUi) << "Error accessing" << key << ": it is no text";
        return QString();
    }
    return v.toText();
}

// A row a tap anywhere opens.
class StepPdfRow final : public QWidget
{
public:
    StepPdfRow(StepPdfEntry entry, std::function<void(const StepPdfEntry &)> onOpen,
               QWidget *parent)
        : QWidget(parent), m_entry(std::move(entry)), m_onOpen(std::move(onOpen))
    {
        setObjectName(QStringLiteral("stepPdfRow"));
        setProperty("path", m_entry.path);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_entry.name);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
        row->setSpacing(kGlyphGap);
        auto *glyph
                = new QLabel(QString(TarvikIcons::getIconData(QStringLiteral("icon-pdf"))), this);
        glyph->setProperty("kind", QStringLiteral("stepPdfGlyph"));
        row->addWidget(glyph);
        auto *name = new QLabel(m_entry.name, this);
        name->setObjectName(QStringLiteral("stepPdfName"));
        name->setProperty("kind", QStringLiteral("stepPdfName"));
        // Beside the glyph at the row's start, whatever the name's own direction.
        name->setAlignment(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft)
                           | Qt::AlignAbsolute | Qt::AlignVCenter);
        row->addWidget(name, 1);
        // 28 high with 10 around it, and never below a finger's width.
        setMinimumHeight(qMax(kRowHeight + 2 * kRowPadding, processFormLook().touchTarget));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QWidget::mouseReleaseEvent(event);
        if (rect().contains(event->position().toPoint()) && m_onOpen)
            m_onOpen(m_entry);
    }

private:
    StepPdfEntry m_entry;
    std::function<void(const StepPdfEntry &)> m_onOpen;
};

} // namespace

// ---- Pdf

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
    m_button->setObjectName(QStringLiteral("pdfOpen"));
    m_button->setAccessibleName(m_params.fromDevice ? uiText(u"Choisir un PDF")
                                                    : uiText(u"Choisir un document"));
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
    title->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
    column->addWidget(title);
    auto *scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QPointer<Pdf> self(this);
    const QList<Document> documents = selectDocuments(*m_documents);
    for (const Document &d : documents) {
        const qint64 fileId = d.file ? d.file->id : d.id;
        // The row is known once made: the sheet closes around it.
        auto at = std::make_shared<QPointer<QWidget>>();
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
        row->setObjectName(QStringLiteral("documentRow"));
        rows->addWidget(row);
    }
    if (documents.isEmpty()) {
        auto *none = new QLabel(uiText(u"Aucun document"), list);
        none->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
        rows->addWidget(none);
    }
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
    const QStringList picked = co_await m_files->openFiles(options);
    if (self && !picked.isEmpty() && self->m_params.onFile)
        self->m_params.onFile(picked.first());
}

// ---- StepPdf

QList<StepPdfEntry> stepPdfEntries(const Value &value)
{
    QList<StepPdfEntry> out;
    if (!value.isList())
        return out;
    for (const Value &entry : value.toList())
        out.append({textAt(entry, "name"), textAt(entry, "path")});
    return out;
}

StepPdfView::StepPdfView(StepForm &form, QWidget *parent)
    : ElementView(kStepPdfView, form, parent), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("stepPdf"));
    setLookStyle(*this, &pdfStyle);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->setAlignment(Qt::AlignTop);
}

void StepPdfView::setInputs(const ElementInputs &inputs)
{
    const ProcessFormServices *services = formServices(inputs);
    m_files = services ? services->files.get() : nullptr;
    const QList<StepPdfEntry> entries = stepPdfEntries(inputs.value);
    if (m_shown == entries)
        return;
    m_shown = entries;
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const QPointer<StepPdfView> self(this);
    for (const StepPdfEntry &entry : entries)
        m_column->addWidget(new StepPdfRow(
                entry,
                [self](const StepPdfEntry &e) {
                    if (self)
                        self->open(e);
                },
                this));
}

QList<QWidget *> StepPdfView::rows() const
{
    QList<QWidget *> out;
    for (int i = 0; i < m_column->count(); ++i) {
        if (QWidget *w = m_column->itemAt(i)->widget())
            out.append(w);
    }
    return out;
}

void StepPdfView::open(const StepPdfEntry &entry)
{
    if (!m_files)
        return;
    m_files->navigator.pushScreen(QStringLiteral("step_pdf_viewer"),
                                  makeStepPdfPage(*m_files, entry.path));
}

QWidget *makeStepPdfPage(const FileElementServices &files, const QString &address)
{
    auto download = files.download;
    file_upload::FileViewerPage::Obtain obtain = [download, address]() -> QCoro::Task<QString> {
        if (!download)
            co_return QString();
        co_return co_await download(address);
    };
    auto *body = new file_upload::FileViewerPage(std::move(obtain), QStringLiteral(".pdf"),
                                                 files.media.pdf);
    return new file_upload::ClosablePage(files.navigator, body);
}

} // namespace tarvik
