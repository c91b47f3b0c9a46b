/*
 * Builds the survey inputs for photos, signatures and choices from a list, and registers them in
 * the input table under types 14, 11 and 7. A view keeps its own copy of the reading and reports
 * the user's action through a callback. The photo view changes its layout when its owner passes a
 * new reading to setSurvey, while the signature and list views also update what they show
 * themselves. Picture callbacks, the save of a drawing and the loading of a stored signature can
 * finish late, so they check through a QPointer that the view still exists.
 */
#include "components/survey/media_inputs.h"

#include "components/core/tarvik_icons.h"
#include "components/inputs/text_controller.h"
#include "components/layout/responsive.h"
#include "components/shared/custom_paint/drawing_board.h"
#include "components/shared/gallery/gallery.h"
#include "components/shared/image/image_utils.h"
#include "components/shared/media/media_buttons.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/bottom_sheet.h"
#include "components/sheets/option_lists.h"
#include "components/signature/signature_dialog.h"
#include "components/signature/signature_pad.h"
#include "components/survey/capture_box.h"
#include "components/survey/media_inputs_look.h"
#include "components/survey/survey_input_factory.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "theme/survey_colours.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

QFont mediaGlyphFont(int size)
{
    QFont font(TarvikIcons::fontFamily());
    font.setPixelSize(size);
    return font;
}

// The face shows just a character of the icon font, so the words go to the accessible name and the
// tooltip. A caller may replace the font afterwards, as the viewer's close cross does to get a
// larger glyph.
QToolButton *mediaGlyphButton(const char *icon, const QString &name, QWidget *parent)
{
    const MediaInputLook &look = mediaInputLook();
    auto *button = new QToolButton(parent);
    button->setFont(mediaGlyphFont(look.actionGlyph));
    button->setText(QString(TarvikIcons::getIconData(QString::fromLatin1(icon))));
    button->setProperty("kind", QStringLiteral("surveyMediaAction"));
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A finger's target, whatever the glyph's size.
    button->setMinimumSize(currentTheme().touchTarget, currentTheme().touchTarget);
    return button;
}

QLabel *mediaTitle(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    // The text comes from the reading: without this, QLabel would guess the format and could
    // render a name holding tags as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setProperty("kind", QStringLiteral("surveyMediaTitle"));
    return title;
}

// Gives an empty string for anything that is not text, so callers test isEmpty() instead of
// checking the type of each entry.
QString imageText(const Value &config, const char *key)
{
    const Value &v = config[key];
    return v.isText() ? v.toText() : QString();
}

// A picture's name on one line, with an ellipsis when the width it gets is too short.
class ElidedButton final : public QPushButton
{
public:
    ElidedButton(QString text, QWidget *parent) : QPushButton(parent), m_full(std::move(text))
    {
        // Reads m_full because the parameter was moved from in the initialiser list.
        setText(m_full);
    }
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPushButton::resizeEvent(event);
        // Leaves the style's margin on both sides: a contents width of 200 with a margin of 4
        // gives 192 for the text. The cut starts from m_full and not from the text shown, so a
        // button that grows again gets its letters back. A very narrow button would make the room
        // negative, hence the floor at 0.
        const int room = contentsRect().width() - 2 * style()->pixelMetric(QStyle::PM_ButtonMargin);
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, qMax(0, room)));
    }

private:
    QString m_full;
};

// The full page a photo opens on: a bar with a close cross over the viewer.
class PhotoViewerPage final : public QWidget
{
public:
    // Created without a parent and handed to the navigator by openPicture. The close button keeps
    // a plain pointer to the navigator, which must therefore outlive the page.
    PhotoViewerPage(Navigator &navigator, viewers::FileViewerPage::Params params)
    {
        setObjectName(QStringLiteral("surveyPhotoViewer"));
        setLookStyle(*this, &mediaInputStyle);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *bar = new QFrame(this);
        bar->setObjectName(QStringLiteral("surveyPhotoViewerBar"));
        // A child widget does not paint its Window colour by itself; without this the palette set
        // below would have no visible effect.
        bar->setAutoFillBackground(true);
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, mediaInputLook().viewerBar);
        bar->setPalette(palette);
        auto *row = new QHBoxLayout(bar);
        row->addStretch(1);
        auto *close = mediaGlyphButton("icon-fermer", uiText(u"Fermer"), bar);
        close->setObjectName(QStringLiteral("surveyPhotoViewerClose"));
        close->setFont(mediaGlyphFont(currentTheme().font3xl));
        Navigator *nav = &navigator;
        connect(close, &QToolButton::clicked, this, [nav] { nav->pop(); });
        row->addWidget(close);
        column->addWidget(bar);
        column->addWidget(new viewers::FileViewerPage(std::move(params), this), 1);
    }
};

} // namespace

// ---- PhotoView

PhotoView::PhotoView(SurveyMediaServices services, Params params, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_params(std::move(params))
{
    setObjectName(QStringLiteral("surveyPhoto"));
    setLookStyle(*this, &mediaInputStyle);
    // The history control becomes a child of the view at once, so it is destroyed with the view
    // even if no content takes it. The pointer in the params is cleared, which leaves m_history as
    // the one place to reach it.
    m_history = m_params.history;
    if (m_history)
        m_history->setParent(this);
    m_params.history = nullptr;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, mediaInputLook().boxBelow);
    auto *body = new QWidget(this);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_box = new CapTureBox(body, surveyPlainTone(), this);
    outer->addWidget(m_box);
    // Must come last: the content is created inside the child of m_box and added to m_column, so
    // both have to exist.
    rebuild();
}

// Decided by the value alone. A reading that has a value but no usable imageConfig still gets the
// photo layout, with an empty name on its button.
bool PhotoView::hasPhoto() const
{
    return !m_params.survey.value.isNull();
}

void PhotoView::setSurvey(const Survey &survey)
{
    // Compares just what the two layouts draw from the reading, so a change to another field
    // leaves the buttons in place.
    const bool same = survey.value == m_params.survey.value
            && survey.imageConfig == m_params.survey.imageConfig
            && survey.name == m_params.survey.name;
    // Stored even when nothing visible changed, because onSaved and onDelete pass this copy on. It
    // also has to precede the rebuild, which draws from it.
    m_params.survey = survey;
    if (!same)
        rebuild();
}

// Moves the history control into the given parent and returns it for a layout, or null when there
// is none. Qt hides a widget whose parent changes, so the show() is needed each time it moves.
QWidget *PhotoView::takeHistory(QWidget *parent)
{
    if (!m_history)
        return nullptr;
    m_history->setParent(parent);
    m_history->show();
    return m_history;
}

// Replaces the whole content in three steps: rescue the history control, retire the old content,
// build the layout that fits the reading. Without the first step the control would be deleted
// along with the old content.
void PhotoView::rebuild()
{
    // The history control outlives the content it sits in.
    if (m_history)
        m_history->setParent(this);
    // Queued: the press that changed the reading may still be running in the old content.
    if (m_content) {
        // The deletion waits for the event loop, so without hiding it the old content would stay
        // visible in the column together with the new one.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = hasPhoto() ? photoContent(m_box->child()) : emptyContent(m_box->child());
    m_column->addWidget(m_content);
}

// Lays out the camera and the gallery side by side, centred by a stretch at each end, with the
// history control above them at the end of the line. Both ways of getting a picture lead to
// annotate, the gallery by way of pickedPicture.
QWidget *PhotoView::emptyContent(QWidget *parent)
{
    const MediaInputLook &look = mediaInputLook();
    auto *content = new QWidget(parent);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (QWidget *history = takeHistory(content)) {
        auto *top = new QHBoxLayout;
        top->addStretch(1);
        top->addWidget(history);
        column->addLayout(top);
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(look.buttonGap);
    row->addStretch(1);
    const bool readOnly = m_params.readOnly;
    // A picture may arrive after the view has gone, so the callbacks hold this guarded pointer
    // instead of `this`.
    const QPointer<PhotoView> self(this);
    // Never below a finger's target.
    auto *circle
            = new RoundButton({.glyph = MediaGlyph::camera,
                               .diameter = qMax(look.cameraDiameter, currentTheme().touchTarget),
                               .glyphSize = look.cameraGlyph,
                               .fill = look.cameraFill,
                               .ink = look.onCamera,
                               .disabledFill = currentTheme().buttonDisabled},
                              nullptr);
    circle->setEnabled(!readOnly);
    // Also disabled when the services bring no camera, even if the reading can be edited. The
    // round button made above has no parent of its own and is passed in as the icon.
    auto *camera = new CameraCus({m_services.camera, m_services.navigator, {}},
                                 {.iconView = circle,
                                  .disabled = readOnly || !m_services.camera,
                                  .resize = false,
                                  .onPicture =
                                          [self](const QString &file) {
                                              if (self)
                                                  self->annotate(file);
                                          }},
                                 content);
    camera->setObjectName(QStringLiteral("surveyPhotoCamera"));
    camera->setAccessibleName(uiText(u"Prendre une photo"));
    camera->setEnabled(!readOnly);
    m_camera = camera;
    row->addWidget(camera);
    // The setting is asked for each time this content is built, and counts as off when no function
    // was supplied. It applies to the gallery; the camera is given resize = false.
    const bool resize = m_services.resizePictures && m_services.resizePictures();
    // Failures are reported through this pointer and not through the view, so the message does not
    // depend on the view being alive. The notifier itself must outlive the gallery.
    Notify *notify = &m_services.notify;
    auto *gallery = new Gallery(
            m_services.files, m_services.resize,
            {.disabled = readOnly,
             .resize = resize,
             .onPicture =
                     [self](const QString &file) {
                         if (self)
                             self->pickedPicture(file);
                     },
             .onFailure
             = [notify](const QString &text) { notify->showSnackBar(text, NoticeKind::Error); },
             .colour = look.cameraFill},
            content);
    gallery->setObjectName(QStringLiteral("surveyPhotoGallery"));
    gallery->setEnabled(!readOnly);
    m_gallery = gallery;
    row->addWidget(gallery);
    row->addStretch(1);
    column->addLayout(row);
    if (m_history)
        column->addSpacing(look.historyRoom);
    return content;
}

// Puts the title and the history control on one line, then the picture's name with the edit and
// delete buttons on the next. In read-only mode those two are disabled and hidden, while the name
// still opens the picture.
QWidget *PhotoView::photoContent(QWidget *parent)
{
    const MediaInputLook &look = mediaInputLook();
    auto *content = new QWidget(parent);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.nameGap);
    auto *top = new QHBoxLayout;
    top->addWidget(mediaTitle(m_params.survey.name, content), 1);
    if (QWidget *history = takeHistory(content))
        top->addWidget(history);
    column->addLayout(top);

    auto *row = new QHBoxLayout;
    const QString name = imageText(m_params.survey.imageConfig, "nom");
    auto *nameButton = new ElidedButton(name, content);
    nameButton->setObjectName(QStringLiteral("surveyPhotoName"));
    nameButton->setProperty("kind", QStringLiteral("surveyPhotoName"));
    nameButton->setFlat(true);
    nameButton->setCursor(Qt::PointingHandCursor);
    // With the Ignored policy and a minimum width of 0, a long name cannot widen the form: the
    // button takes the room left over and shortens its text when resized. A Preferred width would
    // ask for the full name.
    nameButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nameButton->setMinimumWidth(0);
    nameButton->setToolTip(name);
    // A picture without a name would leave the button with nothing to announce, so a general word
    // stands in.
    nameButton->setAccessibleName(name.isEmpty() ? uiText(u"Photo") : name);
    connect(nameButton, &QPushButton::clicked, this, &PhotoView::openPicture);
    m_name = nameButton;
    row->addWidget(nameButton, 1);

    auto *edit = mediaGlyphButton("icon-modifier", uiText(u"Modifier"), content);
    edit->setObjectName(QStringLiteral("surveyPhotoEdit"));
    edit->setEnabled(!m_params.readOnly);
    edit->setVisible(!m_params.readOnly);
    connect(edit, &QToolButton::clicked, this, &PhotoView::editDrawing);
    m_edit = edit;
    row->addWidget(edit);
    auto *remove = mediaGlyphButton("icon-poubelle", uiText(u"Supprimer"), content);
    remove->setObjectName(QStringLiteral("surveyPhotoDelete"));
    remove->setEnabled(!m_params.readOnly);
    remove->setVisible(!m_params.readOnly);
    connect(remove, &QToolButton::clicked, this, &PhotoView::remove);
    m_delete = remove;
    row->addWidget(remove);
    column->addLayout(row);
    return content;
}

// The common way to the drawing board for new and existing pictures. An absent part is passed as
// nullopt, not as an empty value: annotate gives a file alone, editDrawing gives tracks, a file or
// both.
void PhotoView::openBoard(std::optional<ValueList> tracks, std::optional<QString> file,
                          std::optional<QString> name)
{
    if (m_params.readOnly)
        return;
    const QPointer<PhotoView> self(this);
    // The document carries the merged picture inline: the caller uploads it with the tracks.
    DrawingSaveCallback onSave = [self](DrawingSaved saved) -> QCoro::Task<void> {
        // The board can outlast the view. Throwing here keeps the save from ending as if the
        // drawing had been handed over.
        if (!self)
            throw DrawingSaveRefused(uiText(u"Le relevé n'est plus affiché"));
        // The reading is taken at the moment of saving, so one received through setSurvey while
        // the board was open is the one reported.
        if (self->m_params.onSaved)
            self->m_params.onSaved(saved.workingFile, saved.document, self->m_params.survey);
        // Nothing is awaited here, so this statement is what makes the lambda a coroutine that can
        // return a Task.
        co_return;
    };
    DrawingBoardInputs inputs{.tracks = std::move(tracks),
                              .file = std::move(file),
                              .type = QStringLiteral("image"),
                              .name = std::move(name),
                              .onSave = std::move(onSave)};
    openDrawingBoard(m_services.navigator, m_services.notify, std::move(inputs),
                     m_services.apiHost);
}

// Opens the board on a new picture, without tracks or a name. An empty path is ignored.
void PhotoView::annotate(const QString &file)
{
    if (m_params.readOnly || file.isEmpty())
        return;
    openBoard(std::nullopt, file, std::nullopt);
}

// Gallery pictures pass through checkLimitSize before annotation, unlike those from the camera. Of
// the two callbacks, the first does nothing and the second opens the board.
void PhotoView::pickedPicture(const QString &file)
{
    if (m_params.readOnly || file.isEmpty())
        return;
    const QPointer<PhotoView> self(this);
    // Keeps an exception from escaping into the gallery's callback; it becomes a log entry and a
    // message to the user.
    try {
        checkLimitSize(
                m_services.notify, file, [] {},
                [self, file] {
                    if (self)
                        self->annotate(file);
                });
    } catch (const std::exception &e) {
        qCWarning(lcUi) << "A picked picture could not be read:" << e.what();
        m_services.notify.showSnackBar(uiText(u"Le fichier n'a pas pu être lu"), NoticeKind::Error);
    }
}

// Has no read-only check, since viewing changes nothing. The extension is always given as png, and
// mergedFile is set just when the configuration has a non-empty text for it.
void PhotoView::openPicture()
{
    const Value &config = m_params.survey.imageConfig;
    viewers::FileViewerPage::Params params;
    params.path = imageText(config, "path");
    params.extension = QStringLiteral("png");
    const QString merged = imageText(config, "mergedFile");
    if (!merged.isEmpty())
        params.mergedFile = merged;
    params.download = m_services.download;
    m_services.navigator.pushScreen(QStringLiteral("survey_photo"),
                                    new PhotoViewerPage(m_services.navigator, std::move(params)));
}

void PhotoView::editDrawing()
{
    if (m_params.readOnly)
        return;
    const Value &config = m_params.survey.imageConfig;
    const Value &stored = config["imageDrawingTrack"];
    ValueList tracks;
    // Keeps the entries that are maps and drops the others: a list of a map, a null and a text
    // yields one track. Anything other than a list yields no tracks, and the file alone may then
    // still open the board.
    if (stored.isList()) {
        for (const Value &track : stored.toList()) {
            if (track.isMap())
                tracks.append(track);
        }
    }
    const QString file = imageText(config, "file");
    // Nothing to draw on: the board would open empty with no way to save.
    if (tracks.isEmpty() && file.isEmpty()) {
        m_services.notify.showSnackBar(uiText(u"Le dessin de la photo ne peut pas être lu"),
                                       NoticeKind::Error);
        return;
    }
    const QString name = imageText(config, "nom");
    // Empty values become nullopt here. The test on tracks is evaluated before the move within the
    // same expression, and tracks must not be used after this call.
    openBoard(tracks.isEmpty() ? std::nullopt : std::optional<ValueList>(std::move(tracks)),
              file.isEmpty() ? std::nullopt : std::optional<QString>(file),
              name.isEmpty() ? std::nullopt : std::optional<QString>(name));
}

// Asks the owner to delete and leaves the view as it is. The empty layout returns when setSurvey
// brings a reading with a null value.
void PhotoView::remove()
{
    if (m_params.readOnly || !m_params.onDelete)
        return;
    m_params.onDelete(m_params.survey);
}

// ---- SignatureView

ValueMap signatureReport(const QByteArray &png)
{
    // The report carries both keys each time: the drawing goes under "signature" as a data URL,
    // and "photo" is filled with an empty text.
    ValueMap report;
    report.insert(MapKey(QStringLiteral("photo")), Value(QString()));
    report.insert(MapKey(QStringLiteral("signature")), Value(pngDataUrl(png)));
    return report;
}

namespace {

// Tells the view when a stroke ends, after the pad has taken the release.
class StrokeEndFilter final : public QObject
{
public:
    StrokeEndFilter(SignatureView *view, QObject *parent) : QObject(parent), m_view(view) { }

protected:
    // The filter sees the release before the pad does, so calling the view directly would export
    // the drawing without the end of the stroke. A zero timer delays the call until the pad has
    // handled the event, and returning false lets the event through.
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonRelease || type == QEvent::TouchEnd
            || type == QEvent::TabletRelease) {
            const QPointer<SignatureView> view(m_view);
            // Having the view as context cancels the call if the view is destroyed before the
            // timer fires.
            QTimer::singleShot(0, view, [view] {
                if (view)
                    view->strokeEnded();
            });
        }
        return false;
    }

private:
    // A plain pointer is enough: the filter is a child of the pad, and the view deletes the pad in
    // its destructor.
    SignatureView *m_view;
};

} // namespace

// Builds the title, the paper area and the clear button, then picks the starting state. A
// non-empty text value is treated as the address of a stored signature and loaded; any other value
// starts with a pad ready for drawing.
SignatureView::SignatureView(Params params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params))
{
    setObjectName(QStringLiteral("surveySignature"));
    setLookStyle(*this, &mediaInputStyle);
    const MediaInputLook &look = mediaInputLook();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.titleGap);
    column->addWidget(mediaTitle(
            surveyTitle(m_params.survey.name, m_params.survey.obligatoire.value_or(false)), body));

    auto *frame = new QFrame(body);
    frame->setProperty("kind", QStringLiteral("surveySignatureBox"));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(look.signaturePadding, look.signaturePadding,
                                    look.signaturePadding, look.signaturePadding);
    auto *over = new QGridLayout;
    over->setContentsMargins(0, 0, 0, 0);
    auto *areaHolder = new QWidget(frame);
    areaHolder->setAutoFillBackground(true);
    QPalette paper = areaHolder->palette();
    paper.setColor(QPalette::Window, look.paper);
    areaHolder->setPalette(paper);
    m_area = new QStackedLayout(areaHolder);
    // StackAll leaves all pages visible and merely raises the current one, so the pages that must
    // not show are hidden explicitly here and in showPad and loadStored.
    m_area->setStackingMode(QStackedLayout::StackAll);
    over->addWidget(areaHolder, 0, 0);
    frameLayout->addLayout(over);

    m_stored = new QLabel(areaHolder);
    m_stored->setObjectName(QStringLiteral("surveySignatureStored"));
    m_stored->setAlignment(Qt::AlignCenter);
    m_error = new QLabel(uiText(u"Failed to load image"), areaHolder);
    m_error->setObjectName(QString::fromLatin1(kSurveyImageErrorName));
    m_error->setProperty("kind", QStringLiteral("surveyImageError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->hide();
    m_area->addWidget(m_stored);
    m_area->addWidget(m_error);

    // Over the box's bottom corner, at the end of the line.
    m_clear = mediaGlyphButton("icon-poubelle", uiText(u"Effacer"), frame);
    m_clear->setObjectName(QStringLiteral("surveySignatureClear"));
    m_clear->setProperty("kind", QStringLiteral("surveySignatureClear"));
    m_clear->setEnabled(!m_params.readOnly);
    m_clear->setVisible(!m_params.readOnly);
    m_clear->setContentsMargins(0, 0, look.clearInset, look.clearInset);
    connect(m_clear, &QToolButton::clicked, this, &SignatureView::clear);
    // Shares grid cell 0,0 with the drawing area, which is what lays the button over the paper
    // instead of beside it.
    over->addWidget(m_clear, 0, 0, Qt::AlignBottom | Qt::AlignTrailing);
    column->addWidget(frame);

    m_box = new CapTureBox(body, surveyPlainTone(), this);
    outer->addWidget(m_box);

    // Measured once, at construction: this height does not follow a later change of the window.
    areaHolder->setFixedHeight(areaHeight());
    if (m_params.value.isText() && !m_params.value.toText().isEmpty()) {
        m_area->setCurrentWidget(m_stored);
        // A constructor cannot await, so the load runs on its own and the label stays blank until
        // it ends.
        startDetached(loadStored(m_params.value.toText()), "show a stored signature");
    } else {
        showPad();
    }
}

// Members are destroyed before the QWidget base deletes the children, so without this line
// m_controller would be gone while the pad still referred to it. Deleting a null pad does nothing.
SignatureView::~SignatureView()
{
    // The pad draws from the controller: it goes first.
    delete m_pad;
}

int SignatureView::areaHeight() const
{
    const MediaInputLook &look = mediaInputLook();
    const WindowMetrics metrics = Responsive::metricsOf(*this);
    return Responsive::isTablet(metrics) ? look.signatureHeightTablet : look.signatureHeight;
}

// Also true while the picture is loading and after a failed load. It turns false for good once a
// pad has been made.
bool SignatureView::showsStored() const
{
    return m_showStored && !m_pad;
}

bool SignatureView::showsLoadError() const
{
    return showsStored() && m_loadFailed;
}

// Null as long as a stored signature is shown; the first showPad creates the controller.
SignaturePadController *SignatureView::controller() const
{
    return m_controller.get();
}

// The address is taken by value because the coroutine goes on after its caller has returned. An
// exception and a null image end the same way, with the error label in place of the picture.
QCoro::Task<void> SignatureView::loadStored(QString address)
{
    const QPointer<SignatureView> self(this);
    const ImageLoader loader = m_params.loader ? m_params.loader : networkImageLoader();
    QImage image;
    try {
        // The loader and its task are named locals, so they live in the coroutine's frame for the
        // whole wait.
        QCoro::Task<QImage> load = loader(address);
        image = co_await load;
    } catch (const std::exception &e) {
        qCWarning(lcUi) << "A stored signature did not load:" << e.what();
    }
    // During the wait the view may have been destroyed, or the user may have pressed clear and got
    // a pad. In both cases the result is dropped, so that a late picture or error cannot cover the
    // pad.
    if (!self || !self->showsStored())
        co_return;
    if (image.isNull()) {
        self->m_loadFailed = true;
        self->m_stored->hide();
        self->m_error->show();
        self->m_area->setCurrentWidget(self->m_error);
        co_return;
    }
    const int height = self->areaHeight();
    // Fits the picture into the label's width and the area's height, keeping its proportions. A
    // 600 by 200 picture in a space of 300 by 150 is scaled by 0.5 to 300 by 100. The minimum of 1
    // covers a label that has no width yet, since scaling to a width of 0 gives a null image.
    self->m_stored->setPixmap(
            QPixmap::fromImage(image.scaled(QSize(qMax(1, self->m_stored->width()), height),
                                            Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Switches from the stored picture to the pad, with no way back. Further calls return early and
// keep the existing pad with its drawing.
void SignatureView::showPad()
{
    m_showStored = false;
    if (m_pad)
        return;
    // Has to exist before the pad, which is constructed with a reference to it.
    if (!m_controller)
        m_controller = std::make_unique<SignaturePadController>();
    m_stored->hide();
    m_error->hide();
    m_pad = new SignaturePad(*m_controller, m_stored->parentWidget());
    m_pad->setObjectName(QString::fromLatin1(kSurveySignatureName));
    // Read-only: the pad shows, nothing can be drawn on it.
    m_pad->setAttribute(Qt::WA_TransparentForMouseEvents, m_params.readOnly);
    m_pad->setEnabled(!m_params.readOnly);
    // The filter belongs to the pad and disappears with it.
    m_pad->installEventFilter(new StrokeEndFilter(this, m_pad));
    m_area->addWidget(m_pad);
    m_area->setCurrentWidget(m_pad);
}

// Runs after each stroke and sends the whole drawing so far, so each report replaces the one
// before. Nothing is sent when the pad is empty, for example if it was cleared between the release
// and the timer.
void SignatureView::strokeEnded()
{
    if (m_params.readOnly || !m_controller || m_controller->isEmpty())
        return;
    const QByteArray png = m_controller->toPngBytes();
    if (png.isEmpty() || !m_params.onChanged)
        return;
    m_params.onChanged(signatureReport(png));
}

void SignatureView::clear()
{
    if (m_params.readOnly)
        return;
    // Comes first because the controller does not exist while a stored signature is shown. It also
    // makes a load still under way discard its result.
    showPad();
    m_controller->clear();
    // An empty optional means that the signature was removed; addMediaInputs passes it on as a
    // null value.
    if (m_params.onChanged)
        m_params.onChanged(std::nullopt);
}

// ---- ExcelView

ValueList excelItems(const Survey &survey)
{
    // Nulls are dropped, while order and duplicates are kept: A, null, B, A gives A, B, A. A
    // reading without a list gives an empty result.
    ValueList out;
    if (!survey.excelList)
        return out;
    for (const Value &item : survey.excelList->toList()) {
        if (!item.isNull())
            out.append(item);
    }
    return out;
}

// m_chosen is read from m_params because the argument has already been moved from, so m_params
// must be declared before it. The field shows the text form of the choice, and buildList makes the
// rows when the field asks for its content.
ExcelView::ExcelView(Params params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_chosen(m_params.value)
{
    setObjectName(QStringLiteral("surveyExcel"));
    setLookStyle(*this, &mediaInputStyle);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    m_text = new TextController(m_chosen.isNull() ? QString() : m_chosen.textForm(), this);
    m_field = new ActionSheet(m_text, body);
    m_field->setObjectName(QStringLiteral("surveyExcelField"));
    m_field->setLabel(
            surveyTitle(m_params.survey.name, m_params.survey.obligatoire.value_or(false)));
    m_field->setValid(true);
    m_field->setMultiple(false);
    m_field->setContent([this](QWidget *parent) { return buildList(parent); });
    if (QWidget *history = m_params.history) {
        m_params.history = nullptr;
        history->setParent(this);
        history->hide();
        // The field builds its label's trailing widget through a function, so the control waits
        // hidden under the view until then. The guarded pointer gives null if the control has been
        // deleted meanwhile, and show() is needed because the change of parent hides it.
        const QPointer<QWidget> kept(history);
        // Set last: the field is made only once after this.
        m_field->setLabelTrailing([kept](QWidget *parent) -> QWidget * {
            if (!kept)
                return nullptr;
            kept->setParent(parent);
            kept->show();
            return kept.data();
        });
    }
    // Read-only: the field looks so and opens no sheet.
    m_field->setReadOnly(m_params.readOnly);
    if (m_params.readOnly && m_field->input())
        m_field->input()->setReadOnly(true);
    column->addWidget(m_field);
    m_box = new CapTureBox(body, surveyPlainTone(), this);
    outer->addWidget(m_box);
}

QWidget *ExcelView::buildList(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("surveyExcelList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list takes half the height of the window, so 800 gives 400. A window without a height
    // falls back to the screen's available height, and without a screen the result is 0.
    const QScreen *screen = window() ? window()->screen() : QGuiApplication::primaryScreen();
    const int pageHeight = window() && window()->height() > 0
            ? window()->height()
            : (screen ? screen->availableGeometry().height() : 0);
    scroll->setFixedHeight(pageHeight / 2);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setSpacing(mediaInputLook().sheetRowGap);
    for (const Value &item : excelItems(m_params.survey)) {
        const QString text = item.textForm();
        // A null choice marks no row, even though null items have already been filtered out of the
        // list.
        const bool chosen = !m_chosen.isNull() && item == m_chosen;
        // Each row's callback holds its own copy of the item, because the list returned by
        // excelItems lasts no longer than this loop.
        rows->addWidget(new CheckMarkRow(
                text, text, chosen, [this, item] { choose(item); }, list));
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading over the
    // sheet.
    rows->addStretch(1);
    scroll->setWidget(list);
    m_list = list;
    return scroll;
}

// Empty unless the sheet is open and its list exists, so choose can loop over the result without
// further checks.
QList<CheckMarkRow *> ExcelView::openRows() const
{
    return m_field->sheet() && m_list ? m_list->findChildren<CheckMarkRow *>()
                                      : QList<CheckMarkRow *>();
}

// Reports the item first, then updates the stored choice, the field's text and the ticks, and
// closes the sheet at the end. The item refers to the copy held by the tapped row's callback,
// which may go with the sheet, so nothing may use it after the closing call.
void ExcelView::choose(const Value &item)
{
    if (m_params.readOnly)
        return;
    if (m_params.onChanged)
        m_params.onChanged(item);
    m_chosen = item;
    m_text->setText(item.textForm());
    for (CheckMarkRow *row : openRows())
        row->setChecked(row->key() == item.textForm());
    if (m_list)
        cancelActionSheet(m_list);
}

// ---- the table of reading types

void addMediaInputs(SurveyInputTable &table)
{
    table.insert(7, [](const SurveyInputRequest &r) -> QWidget * {
        // The callback is copied because the request is just a reference, whereas the widget
        // reports long after this function has returned. The same holds for the signature below.
        const SurveyReport report = r.onChanged;
        return new ExcelView({.value = r.value,
                              .survey = r.survey,
                              .history = r.history ? r.history(nullptr) : nullptr,
                              .readOnly = r.readOnly,
                              .onChanged =
                                      [report](const Value &item) {
                                          if (report)
                                              report(item);
                                      }},
                             r.parent);
    });
    table.insert(11, [](const SurveyInputRequest &r) -> QWidget * {
        const SurveyReport report = r.onChanged;
        // Unlike the two other types, this one passes no history control on.
        return new SignatureView({.survey = r.survey,
                                  .value = r.value,
                                  .readOnly = r.readOnly,
                                  .onChanged =
                                          [report](const std::optional<ValueMap> &signature) {
                                              // An empty optional becomes a null value, so
                                              // clearing a signature reaches the owner as a
                                              // reading without a value.
                                              if (report)
                                                  report(signature ? Value(*signature) : Value());
                                          }},
                                 r.parent);
    });
    table.insert(14, [](const SurveyInputRequest &r) -> QWidget * {
        // Without the media services no photo input can be made, and the caller has to cope with a
        // null widget.
        if (!r.media)
            return nullptr;
        // The history control is made without a parent, and PhotoView adopts it in its
        // constructor.
        return new PhotoView(*r.media,
                             {.survey = r.survey,
                              .history = r.history ? r.history(nullptr) : nullptr,
                              .readOnly = r.readOnly,
                              .onSaved = r.onPhotoSaved,
                              .onDelete = r.onPhotoDeleted},
                             r.parent);
    });
}

} // namespace tarvik
