/*
 * Turns taps on a routine's attachments and row pictures into form engine events, viewer pages and
 * drawing boards. Attaching a file, saving a drawing and confirming a removal each add an event to
 * ProcessFormulaBloc; the list watches that engine's state and replaces its items from
 * routineAttachments. A state change can therefore delete an item while its download, dialog or
 * board is still open, so the coroutines hold a QPointer and check it before touching members
 * again, and late callbacks capture copies instead of the item. The row picture input stands apart
 * from the engine and hands its file to a callback.
 */
#include "modules/gamme_files/gamme_file_views.h"

#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/process_form/process_formula_events.h"
#include "components/core/busy_indicator.h"
#include "components/core/tarvik_icons.h"
#include "components/form/pdf_picker.h"
#include "components/shared/file_viewer/file_viewer_page.h"
#include "components/shared/gallery/gallery.h"
#include "components/shared/image/image_utils.h"
#include "components/shared/image_fullscreen/image_fullscreen.h"
#include "components/shared/media/media_buttons.h"
#include "components/shared/media/zoomable_image.h"
#include "components/shared/pdf_viewer/pdf_viewer.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/gamme/gamme_log.h"
#include "platform/file_dialogs.h"
#include "theme/gamme_file_colours.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

namespace {

// Rules are chosen by the dynamic property "kind", so a widget gets its look only if its "kind" is
// spelled exactly as in a selector here. The arguments fill %1 to %6 in order; a new colour has to
// be added at the matching place in both lists.
QString gammeFilesStyle(const ThemeData &theme)
{
    const GammeFileColours &c = gammeFileColours(theme);
    return QStringLiteral(
                   "QToolButton[kind=\"gammeFileIcon\"] { color: %1; border: none; background: "
                   "transparent; }"
                   "QPushButton[kind=\"gammeFileName\"] { color: %2; border: none; background: "
                   "transparent; text-align: left; }"
                   "QWidget[kind=\"gammeFileCard\"] { background: %3; border-radius: %4px; }"
                   "QToolButton[kind=\"gammePictureRemove\"] { background: %5; color: %6; "
                   "border: none; }")
            .arg(cssColour(c.itemIcon), cssColour(c.itemText), cssColour(c.card),
                 QString::number(theme.radiusS), cssColour(c.deleteBox), cssColour(c.onDeleteBox));
}

// Icons are characters of the icon font, so a widget showing one needs this font as well as the
// text. The size is in pixels, not points.
QFont fileGlyphFont(int size)
{
    QFont font(TarvikIcons::fontFamily());
    font.setPixelSize(size);
    return font;
}

// The kind has to be one that gammeFilesStyle knows, and an ancestor has to carry that style
// sheet.
QToolButton *fileGlyphButton(const char *icon, const char *kind, QWidget *parent)
{
    const ThemeData &theme = currentTheme();
    auto *b = new QToolButton(parent);
    b->setFont(fileGlyphFont(theme.fontXl));
    b->setText(QString(TarvikIcons::getIconData(QString::fromLatin1(icon))));
    b->setProperty("kind", QString::fromLatin1(kind));
    b->setMinimumSize(theme.touchTarget, theme.touchTarget);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The page an attachment opens on: a close button over the picture or the PDF.
class GammeFileViewerPage : public QWidget
{
public:
    // Builds one of two bodies under the close bar. A file other than a PDF goes straight to
    // FileViewerPage, which fetches it through the given loader; a PDF is downloaded first, behind
    // a busy indicator, because PdfViewer takes a file on disk.
    GammeFileViewerPage(GammeFileServices services, QString address, QString extension,
                        QString title)
        : m_services(std::move(services))
    {
        setObjectName(QStringLiteral("gammeFileViewer"));
        setLookStyle(*this, &gammeFilesStyle);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        auto *bar = new QHBoxLayout;
        bar->addStretch(1);
        auto *close = fileGlyphButton("icon-fermer", "gammeFileIcon", this);
        close->setObjectName(QStringLiteral("gammeFileViewerClose"));
        close->setAccessibleName(uiText(u"Fermer"));
        connect(close, &QToolButton::clicked, this, [this] { m_services.navigator.pop(); });
        bar->addWidget(close);
        column->addLayout(bar);
        const QString folder = m_services.folder;
        // The extension arrives with its dot, and FileViewerPage gets it without: ".png" becomes
        // "png". This branch returns early, so m_body and m_error stay null for anything but a
        // PDF.
        if (extension != u".pdf") {
            viewers::FileViewerPage::Params params;
            params.path = address;
            params.extension = extension.mid(1);
            // Captures the folder by value, so the loader does not reach back into this page.
            params.download = [folder](QString url) {
                return loadNetworkFile(url, folder);
            };
            column->addWidget(new viewers::FileViewerPage(std::move(params), this), 1);
            return;
        }
        // The first widget added to a stacked layout becomes the current one, so the waiting page
        // shows until showPdf puts the viewer in front.
        m_body = new QStackedLayout;
        auto *waiting = new QWidget(this);
        auto *waitingColumn = new QVBoxLayout(waiting);
        waitingColumn->addWidget(new BusyIndicator(currentTheme().touchTarget, waiting), 0,
                                 Qt::AlignCenter);
        m_error = new QLabel(waiting);
        m_error->setObjectName(QStringLiteral("gammeFileViewerError"));
        m_error->setTextFormat(Qt::PlainText);
        m_error->setWordWrap(true);
        m_error->hide();
        waitingColumn->addWidget(m_error, 0, Qt::AlignCenter);
        m_body->addWidget(waiting);
        column->addLayout(m_body, 1);
        // Comes last because the coroutine runs at once up to its first suspension, and it uses
        // m_body and m_error.
        startDetached(showPdf(address, folder, title), "open a routine document");
    }

private:
    // Takes its strings by value: they live in the coroutine's frame, while references would
    // dangle once the constructor has returned.
    QCoro::Task<void> showPdf(QString address, QString folder, QString title)
    {
        // The user may close the page during the download; the pointer then turns null and the
        // coroutine stops before using a member.
        const QPointer<GammeFileViewerPage> self(this);
        QString file;
        QString failure;
        try {
            file = co_await loadNetworkFile(address, folder);
        } catch (const std::exception &e) {
            // Only noted here, so that the one check of self below covers both success and
            // failure.
            failure = QString::fromUtf8(e.what());
        }
        if (!self)
            co_return;
        if (!failure.isEmpty()) {
            qCWarning(lcUiGamme) << "A routine file was not loaded:" << failure;
            m_error->setText(uiText(
                    u"Le fichier n'a pas pu être affiché. Vérifiez la connexion et rouvrez-le."));
            m_error->show();
            co_return;
        }
        auto *viewer
                = new viewers::PdfViewer(title, file, m_services.pdf, m_services.navigator, this);
        // Adding to the stack does not bring the viewer forward, so it must also be made current.
        m_body->addWidget(viewer);
        m_body->setCurrentWidget(viewer);
    }

    GammeFileServices m_services;
    QStackedLayout *m_body = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace

// ---- picker ----

GammeFilePicker::GammeFilePicker(GammeFileServices services, Params params, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_params(std::move(params))
{
    setObjectName(QStringLiteral("gammeFilePicker"));
    setLookStyle(*this, &gammeFilesStyle);
    const ThemeData &theme = currentTheme();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme.spaceM);
    row->addSpacing(theme.spaceM);
    // The gallery is a child of this widget, which is why its callback can hold plain this.
    m_picture = new Gallery(m_services.files, m_services.resize,
                            {.disabled = m_params.disabled,
                             .resize = m_services.resizePictures,
                             .onPicture = [this](const QString &file) { sendPicture(file); },
                             .colour = gammeFileColours(theme).pictureButton},
                            this);
    row->addWidget(m_picture);
    // The document callback is guarded because a file dialog can answer after the picker has gone.
    const QPointer<GammeFilePicker> self(this);
    m_document = new Pdf({.disabled = m_params.disabled,
                          .fromDevice = true,
                          .onFile =
                                  [self](const QString &file) {
                                      if (self)
                                          self->sendDocument(file);
                                  },
                          .colour = gammeFileColours(theme).documentButton},
                         nullptr, m_services.files, this);
    m_document->button()->setObjectName(QStringLiteral("gammeDocumentPick"));
    row->addWidget(m_document);
    row->addStretch(1);
}

// Checks disabled again although the gallery has the flag too, because this method is public and
// can be called without the button. An empty path sends nothing.
void GammeFilePicker::sendPicture(const QString &file)
{
    if (m_params.disabled || file.isEmpty())
        return;
    m_services.engine.add(
            ProcessGammeCommentImageUploadEvent{1, file, QString::number(m_params.controlId),
                                                m_params.gammeModeleId, m_params.gammePhase});
}

// Same guards as sendPicture. The control id travels as text, so control 42 is sent as "42".
void GammeFilePicker::sendDocument(const QString &file)
{
    if (m_params.disabled || file.isEmpty())
        return;
    ProcessGammeCommentFichierUploadEvent event;
    event.uploadType = 1;
    // A freshly picked PDF has no drawing on it, so both fields name the same file; openBoard is
    // where they can differ.
    event.file = file;
    event.drawingFile = file;
    event.metricId = QString::number(m_params.controlId);
    event.data = ValueMap{{"description", QStringLiteral("drawer")}};
    event.gammeModeleId = m_params.gammeModeleId;
    event.phase = m_params.gammePhase;
    m_services.engine.add(std::move(event));
}

QAbstractButton *GammeFilePicker::documentButton() const
{
    return m_document->button();
}

// ---- list ----

GammeFileListView::GammeFileListView(GammeFileServices services, Params params, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_params(std::move(params))
{
    setObjectName(QStringLiteral("gammeFileList"));
    setProperty("kind", QStringLiteral("gammeFileCard"));
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &gammeFilesStyle);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The selector narrows the engine's state to this control's attachments in this model. The
    // callback ignores the two lists it is given, since rebuild reads the current state itself.
    m_watch = watch(
            m_services.engine, this,
            [this](const ProcessFormulaState &s) {
                return routineAttachments(s.rawData, m_params.control.id, m_params.gammeModeleId);
            },
            [this](const QList<Fichier> &, const QList<Fichier> &) { rebuild(); });
    // Draws the attachments that the state already holds when the list is created.
    rebuild();
}

// The connection has to go first: members such as m_items are destroyed before the QWidget base
// deletes the child items and QObject drops its own connections.
GammeFileListView::~GammeFileListView()
{
    // Items going away must not hear the engine through a list half destroyed.
    QObject::disconnect(m_watch);
}

// Replaces every item instead of matching old ones to new ones, so nothing kept in an item
// outlives a rebuild. Callers should not hold on to pointers from items().
void GammeFileListView::rebuild()
{
    const ProcessFormulaState &s = m_services.engine.state();
    const QList<Fichier> files
            = routineAttachments(s.rawData, m_params.control.id, m_params.gammeModeleId);
    // Later: the rebuild may come from inside an item's own button.
    for (GammeFileListItem *item : std::as_const(m_items)) {
        // Deletion waits for the event loop, so the old rows are hidden now or they would show
        // beside the new ones for a moment.
        item->hide();
        item->deleteLater();
    }
    // Cleared at once so that items() never returns a row that is waiting for deletion.
    m_items.clear();
    // A control without a config and one with an empty phase end up alike: both fall back to
    // "phase_1" below.
    const std::optional<QString> phase
            = m_params.control.config ? m_params.control.config->gammePhase : std::nullopt;
    for (const Fichier &file : files) {
        GammeFileListItem::Params p;
        p.controlId = m_params.control.id;
        p.processId = s.process ? std::optional<qint64>(s.process->id) : std::nullopt;
        p.disabled = m_params.disabled;
        // Each item gets the whole list, not just its own file, because annotate searches it for
        // the saved tracks.
        p.files = files;
        p.fichier = file;
        p.gammeModeleId = m_params.gammeModeleId;
        p.gammePhase = phase && !phase->isEmpty() ? *phase : QStringLiteral("phase_1");
        auto *item = new GammeFileListItem(m_services, std::move(p), this);
        item->setObjectName(QStringLiteral("gammeFile_%1").arg(file.id));
        m_column->addWidget(item);
        m_items.append(item);
    }
}

// ---- one attachment ----

GammeFileListItem::GammeFileListItem(GammeFileServices services, Params params, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_params(std::move(params))
{
    const ThemeData &theme = currentTheme();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(theme.spaceM, 0, 0, 0);
    m_name = new QPushButton(this);
    m_name->setFlat(true);
    m_name->setObjectName(QStringLiteral("gammeFileName"));
    m_name->setProperty("kind", QStringLiteral("gammeFileName"));
    m_name->setMinimumHeight(theme.touchTarget);
    m_name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QString name = attachmentName(m_params.fichier);
    // Cuts the shown name at five touch targets: with a target of 48 pixels, a name wider than 240
    // ends in an ellipsis. The tooltip and the accessible name keep it whole.
    m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideRight, theme.touchTarget * 5));
    m_name->setToolTip(name);
    m_name->setAccessibleName(name);
    connect(m_name, &QPushButton::clicked, this, [this] { open(); });
    row->addWidget(m_name, 1);

    m_annotate = fileGlyphButton("icon-modifier", "gammeFileIcon", this);
    m_annotate->setObjectName(QStringLiteral("gammeFileAnnotate"));
    m_annotate->setAccessibleName(uiText(u"Modifier"));
    // Only PDFs can be annotated, so a picture's row has no pen; annotate checks the same
    // condition again.
    m_annotate->setVisible(isPdfAttachment(m_params.fichier));
    connect(m_annotate, &QToolButton::clicked, this, [this] { annotate(); });
    row->addWidget(m_annotate);
    m_delete = fileGlyphButton("icon-poubelle", "gammeFileIcon", this);
    m_delete->setObjectName(QStringLiteral("gammeFileDelete"));
    m_delete->setAccessibleName(uiText(u"Supprimer"));
    connect(m_delete, &QToolButton::clicked, this, [this] { askRemove(); });
    row->addWidget(m_delete);
    if (m_params.disabled) {
        // Read-only: the places stay, with neither glyph nor action.
        for (QToolButton *b : {m_annotate, m_delete}) {
            b->setText(QString());
            b->setEnabled(false);
        }
    }
}

GammeFileListItem::~GammeFileListItem()
{
    // m_copy is set only after a successful download, so an item that was never annotated from a
    // fetched file has nothing to remove.
    if (!m_copy.isEmpty())
        QFile::remove(m_copy);
}

// Returns false without a notice when the attachment has no path, an empty one, or an extension
// that openableExtension does not accept.
bool GammeFileListItem::open()
{
    const std::optional<QString> &path = m_params.fichier.path;
    if (!path || path->isEmpty())
        return false;
    const std::optional<QString> extension = openableExtension(*path);
    if (!extension)
        return false;
    // The page receives its own copy of the services, so it does not depend on this item, which a
    // rebuild may delete while the page is open.
    m_services.navigator.pushScreen(
            QStringLiteral("gammeFileViewer"),
            new GammeFileViewerPage(m_services, attachmentAddress(m_services.apiHost, *path),
                                    *extension, attachmentName(m_params.fichier)));
    return true;
}

// Chooses between three ways. Saved tracks whose first entry has a path reopen the board on those
// tracks; tracks whose first entry has a null path open the plain viewer; no tracks at all means
// the PDF is downloaded and the board starts on that file.
void GammeFileListItem::annotate()
{
    if (m_params.disabled || !isPdfAttachment(m_params.fichier))
        return;
    for (const Fichier &known : m_params.files) {
        // Looks for this attachment's own entry by id and passes over it when it has no tracks, so
        // the loop then runs out and the download below starts.
        if (known.id != m_params.fichier.id || known.tracks.isEmpty())
            continue;
        if (known.tracks.first().value("path").isNull()) {
            open();
            return;
        }
        ValueList tracks;
        for (const ValueMap &t : known.tracks)
            tracks.append(Value(t));
        // No file is given here: the board works from the tracks alone.
        openBoard({.tracks = tracks, .type = QStringLiteral("pdf"), .name = known.nom});
        return;
    }
    startDetached(annotateFetched(), "annotate a routine document");
}

// Returns the path of the PDF on disk, downloading it at most once as long as the copy remains. A
// failed download throws to the caller and leaves m_copy empty or as it was.
QCoro::Task<QString> GammeFileListItem::localCopy()
{
    // The path alone is not enough, since the file may have been deleted from the folder in the
    // meantime; it is then fetched again.
    if (!m_copy.isEmpty() && QFileInfo::exists(m_copy))
        co_return m_copy;
    const QPointer<GammeFileListItem> self(this);
    const QString address
            = attachmentAddress(m_services.apiHost, m_params.fichier.path.value_or(QString()));
    // A copy of its own, removed with the item; the viewer's copies stay in the folder.
    const QString folder = m_services.folder + QStringLiteral("/annotate");
    const QString file = co_await loadNetworkFile(address, folder);
    // The item may have been deleted during the download. The local string is returned either way,
    // because m_copy can no longer be read then.
    if (self)
        m_copy = file;
    co_return file;
}

// Downloads, then opens the board. If the item went away meanwhile, both outcomes end quietly:
// neither a notice nor a board appears for a row that no longer exists.
QCoro::Task<void> GammeFileListItem::annotateFetched()
{
    const QPointer<GammeFileListItem> self(this);
    QString file;
    try {
        file = co_await localCopy();
    } catch (const std::exception &e) {
        qCWarning(lcUiGamme) << "A routine file was not fetched for its board:" << e.what();
        if (self)
            m_services.notify.showSnackBar(
                    uiText(u"Le fichier n'a pas pu être téléchargé : le dessin ne peut pas "
                           u"s'ouvrir. Vérifiez la connexion et réessayez."),
                    NoticeKind::Error);
        co_return;
    }
    if (!self)
        co_return;
    openBoard({.file = file, .type = QStringLiteral("pdf"), .name = m_params.fichier.nom});
}

// Completes the inputs with the save action and opens the board. Both ways of annotating come
// through here, so a drawing is sent the same way whether it began from tracks or from a file.
void GammeFileListItem::openBoard(DrawingBoardInputs inputs)
{
    // Everything the save needs is copied out of the item, because a state change can delete the
    // item while the user is drawing. The engine is held as a plain pointer and has to outlive the
    // board.
    ProcessFormulaBloc *engine = &m_services.engine;
    const QString controlId = QString::number(m_params.controlId);
    const QString model = m_params.gammeModeleId;
    const QString phase = m_params.gammePhase;
    const std::optional<QString> title = m_params.fichier.nom;
    // The captures live in the closure, not in the coroutine's frame. The body reads them without
    // suspending first; a co_await placed before their last use could leave them dangling if the
    // closure is gone on resumption.
    inputs.onSaveWithFile
            = [engine, controlId, model, phase, title](DrawingSaved saved) -> QCoro::Task<void> {
        ProcessGammeCommentFichierUploadEvent event;
        event.uploadType = 1;
        event.file = saved.workingFile;
        // Without a merged file the working file stands in, so drawingFile is filled in either
        // case.
        event.drawingFile = saved.mergedFile.value_or(saved.workingFile);
        event.metricId = controlId;
        event.data = saved.document;
        event.gammeModeleId = model;
        event.phase = phase;
        event.title = title;
        engine->add(std::move(event));
        co_return;
    };
    openDrawingBoard(m_services.navigator, m_services.notify, std::move(inputs),
                     m_services.apiHost);
}

void GammeFileListItem::askRemove()
{
    if (m_params.disabled)
        return;
    // The engine pointer and a finished event are captured by value, so confirming still works if
    // a rebuild has deleted this item while the dialog was open. Nothing is sent until the user
    // confirms.
    ProcessFormulaBloc *engine = &m_services.engine;
    ProcessGammeCommentFileDeleteEvent event{
            QString::number(m_params.controlId), m_params.gammeModeleId, m_params.gammePhase,
            isPdfAttachment(m_params.fichier) ? QStringLiteral("fichier")
                                              : QStringLiteral("image")};
    m_services.notify.showConfirmDialog(QString(),
                                        uiKey(u"Voulez-vous vraiment supprimer ?").toString(),
                                        [engine, event] { engine->add(event); });
}

// ---- row picture input ----

ImagePickerGamme::ImagePickerGamme(FileDialogs *files, Notify &notify, PictureResize resize,
                                   bool isImageSizeLimitEnabled, std::optional<QString> file,
                                   OnChanged onChanged, QWidget *parent)
    : QWidget(parent), m_files(files), m_notify(notify), m_resize(std::move(resize)),
      m_resizeEnabled(isImageSizeLimitEnabled), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("gammeImagePicker"));
    setLookStyle(*this, &gammeFilesStyle);
    const ThemeData &theme = currentTheme();
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    m_pick = fileGlyphButton("icon-trombone", "gammeFileIcon", this);
    m_pick->setObjectName(QStringLiteral("gammeImagePick"));
    m_pick->setAccessibleName(uiText(u"Images"));
    connect(m_pick, &QToolButton::clicked, this,
            [this] { startDetached(pickImage(), "pick a routine picture"); });
    stack->addWidget(m_pick, 0, Qt::AlignLeft);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("gammeImagePicked"));
    m_picture->setFixedHeight(100);
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    stack->addWidget(m_picture);
    // A child of the picture label and not of the layout, so it is placed by hand and appears and
    // disappears together with the picture.
    m_remove = fileGlyphButton("icon-poubelle", "gammePictureRemove", m_picture);
    m_remove->setObjectName(QStringLiteral("gammeImageRemove"));
    m_remove->setAccessibleName(uiText(u"Supprimer"));
    // The label is 100 pixels high, so this puts the box at its lower left: a touch target of 48
    // gives y = 52, and the box ends at 100.
    m_remove->move(0, 100 - theme.touchTarget);
    connect(m_remove, &QToolButton::clicked, this, [this] {
        // The display changes before the callback runs, so the owner is told about an input that
        // is already empty. The owner receives nullopt, not an empty string.
        show(std::nullopt);
        if (m_onChanged)
            m_onChanged(std::nullopt);
    });
    // Shows the starting file without calling m_onChanged, since the owner supplied it.
    show(file);
}

// Switches between the paper clip and the picture; no file and an empty path count the same. The
// name hides QWidget::show() for code that uses this type.
void ImagePickerGamme::show(const std::optional<QString> &file)
{
    const bool has = file && !file->isEmpty();
    m_pick->setVisible(!has);
    m_picture->setVisible(has);
    if (has) {
        // Scales to 100 pixels high, keeping proportions: 400 by 200 becomes 200 by 100. A 30 by
        // 300 picture would be 10 wide, and an unreadable one has width 0, so the label's width
        // never drops below a touch target and the delete box still fits.
        const QPixmap pixmap = QPixmap(*file).scaledToHeight(100, Qt::SmoothTransformation);
        m_picture->setPixmap(pixmap);
        // As wide as the picture, so that the delete box sits on its corner.
        m_picture->setFixedWidth(std::max(pixmap.width(), currentTheme().touchTarget));
    }
}

// Runs in a fixed order: choose, check the size, scale if the setting asks for it, show, then tell
// the owner. Leaving at any earlier step keeps the previous picture and calls nobody.
QCoro::Task<void> ImagePickerGamme::pickImage()
{
    const QPointer<ImagePickerGamme> self(this);
    QString file;
    try {
        // Thrown inside the try so that a missing dialog service ends in the same notice as a
        // dialog that fails.
        if (!m_files)
            throw std::runtime_error("no file dialogs on this machine");
        OpenFileOptions options;
        options.title = uiText(u"Images");
        options.filters
                = {{uiText(u"Images"),
                    {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                     QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("gif")}}};
        const QStringList chosen = co_await m_files->openFiles(options);
        // An empty list means the user cancelled, which is no error and gets no notice.
        if (!self || chosen.isEmpty())
            co_return;
        file = chosen.first();
    } catch (const std::exception &e) {
        qCWarning(lcUiGamme) << "Failed to pick image:" << e.what();
        // A failure is no success: red, not the picker's green.
        if (self)
            m_notify.showSnackBar(uiText(u"La photo n’a pas pu être choisie."), NoticeKind::Error);
        co_return;
    }
    // Set by the callback and read right after the call, so this relies on checkLimitSize calling
    // back before it returns. Nothing suspends between the check of self above and here, so the
    // members can still be used.
    bool refused = false;
    try {
        checkLimitSize(
                m_notify, file, [&refused] { refused = true; }, [] {});
    } catch (const std::exception &e) {
        qCWarning(lcUiGamme) << "A picked picture cannot be read:" << e.what();
        m_notify.showSnackBar(uiText(u"La photo choisie ne peut pas être lue."), NoticeKind::Error);
        co_return;
    }
    if (refused)
        co_return;
    if (m_resizeEnabled && m_resize) {
        // A local copy keeps the function alive while its coroutine runs, even if this widget and
        // its m_resize are destroyed meanwhile.
        const PictureResize resize = m_resize;
        file = co_await resize(file);
        if (!self)
            co_return;
    }
    show(file);
    if (m_onChanged)
        m_onChanged(file);
}

// ---- row picture ----

ImageView::ImageView(Navigator &navigator, QString apiHost, qint64 imageId, ValueMap image,
                     QString folder, QWidget *parent)
    : QWidget(parent), m_navigator(navigator)
{
    setObjectName(QStringLiteral("gammeImage_%1").arg(imageId));
    const ThemeData &theme = currentTheme();
    // routinePicture decides both where the picture is and whether that is an address on the
    // server or a local file; m_path holds either, and m_network tells them apart.
    const RoutinePicture picture = routinePicture(apiHost, image);
    m_path = picture.where;
    m_network = picture.source == PictureSource::server;
    auto *column = new QVBoxLayout(this);
    const int gap = theme.space2xs;
    column->setContentsMargins(gap, gap, gap, gap);
    m_busy = new BusyIndicator(theme.touchTarget / 2, this);
    column->addWidget(m_busy, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_picture = new QLabel(this);
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_picture->setMinimumHeight(50);
    m_picture->setMaximumHeight(150);
    m_picture->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_picture);
    // The label and the busy indicator must exist by now, since both ways use them: load after its
    // download, showFile at once for a local file.
    if (m_network) {
        m_picture->hide();
        startDetached(load(m_path, folder), "show a routine picture");
    } else {
        m_busy->hide();
        showFile(m_path);
    }
}

// A failed download is only logged and leaves the file name empty. showFile then finds no picture
// and switches to the failed look, so there is one path for both outcomes.
QCoro::Task<void> ImageView::load(QString address, QString folder)
{
    const QPointer<ImageView> self(this);
    QString file;
    try {
        file = co_await loadNetworkFile(address, folder);
    } catch (const std::exception &e) {
        qCWarning(lcUiGamme) << "A routine picture was not downloaded:" << e.what();
    }
    if (!self)
        co_return;
    m_busy->hide();
    showFile(file);
}

void ImageView::showFile(const QString &file)
{
    const QPixmap pixmap(file);
    m_picture->show();
    // Covers a failed download, a missing local file and an unreadable format alike. The label
    // shows an icon character, so it needs the icon font first; m_file stays empty.
    if (pixmap.isNull()) {
        m_phase = Phase::failed;
        m_picture->setFont(fileGlyphFont(currentTheme().fontXl));
        m_picture->setText(QString(TarvikIcons::getIconData(QStringLiteral("icon-fermer"))));
        return;
    }
    m_phase = Phase::shown;
    m_file = file;
    // Keeps the height between 50 and 150 pixels with proportions unchanged: 400 high shrinks to
    // 150, 30 grows to 50, and 100 stays as it is.
    m_picture->setPixmap(
            pixmap.scaledToHeight(std::clamp(pixmap.height(), 50, 150), Qt::SmoothTransformation));
}

// Works from m_path and not from m_file, so a server picture can be opened while its small version
// is still loading or after that has failed; the full screen page gets its own loader.
void ImageView::openFullScreen()
{
    if (m_path.isEmpty())
        return;
    if (m_network)
        m_navigator.pushScreen(
                QStringLiteral("imageFullScreen"),
                new ImageFullScreenWithUrl(m_path, m_navigator, networkImageLoader()));
    else
        m_navigator.pushScreen(QStringLiteral("imageFullScreen"),
                               new ImageFullScreenWithLocalUrl(m_path, m_navigator));
}

// Only the left button opens the picture, on release, and a release anywhere in the widget counts,
// not just over the label.
void ImageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        openFullScreen();
    QWidget::mouseReleaseEvent(event);
}

} // namespace tarvik
