/*
 * Builds an equipment's general tab: its picture, its two statuses, its linked article and a
 * column of read-only texts. EquipmentGeneralView draws what the general bloc's state holds and
 * rebuilds the whole column when the status or the equipment there changes. The picture and status
 * fields keep no result of their own: they send the bloc an event, and a change in its state
 * brings new widgets. Since a rebuild can replace a field while a download or a dialog is still
 * running, that work holds either a shared alive flag or just the bloc and the equipment id.
 */
#include "modules/equipment/equipment_general_view.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_general_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/status/status_cubit.h"
#include "components/core/busy_indicator.h"
#include "components/core/tarvik_icons.h"
#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/shared/camera/camera_window.h"
#include "components/shared/custom_paint/drawing_board.h"
#include "components/shared/image/image_utils.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/bottom_sheet.h"
#include "components/sheets/option_lists.h"
#include "components/tree/tree_fields.h"
#include "config/environment.h"
#include "core/async.h"
#include "core/log.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/equipment/equipment_article_fields.h"
#include "modules/equipment/equipment_look.h"
#include "modules/equipment/equipment_tab_views.h"
#include "modules/equipment/equipment_view_log.h"
#include "platform/file_dialogs.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

// Joins the parts with slashes and a leading one: site "north", code "k1" and id 7 give
// "/north/installations/k1/7". An empty site or code is not dropped but leaves an empty segment.
QString equipmentTopic(const QString &site, const QString &secretCode, qint64 equipmentId)
{
    return u'/' + site + QStringLiteral("/installations/") + secretCode + u'/'
            + QString::number(equipmentId);
}

namespace {

QToolButton *glyphButton(const char *name, const char16_t *tip, QWidget *parent)
{
    return equipmentGlyphButton(QString::fromLatin1(name), uiText(tip), parent);
}

} // namespace

// ---- EquipmentImageField

EquipmentImageField::EquipmentImageField(const EquipmentScreenServices &services,
                                         qint64 equipmentId, std::optional<QString> imageUrl,
                                         bool canEdit, QWidget *parent)
    : QWidget(parent), m_services(services), m_id(equipmentId), m_canEdit(canEdit),
      m_alive(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("equipmentImage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The field shows either the picture or the empty input, never both. The camera and gallery
    // buttons belong to the empty input alone, so a picture has to be deleted before another can
    // be chosen here.
    if (imageUrl && !imageUrl->isEmpty()) {
        auto *box = new QWidget(this);
        box->setFixedHeight(300);
        // Picture and delete button share cell 0,0, which lays the button over the picture's top
        // right corner instead of taking room beside it.
        auto *grid = new QGridLayout(box);
        grid->setContentsMargins(0, 0, 0, 0);
        m_picture = new QLabel(box);
        m_picture->setObjectName(QStringLiteral("equipmentPicture"));
        m_picture->setAlignment(Qt::AlignCenter);
        m_picture->setText(uiText(u"Photo"));
        grid->addWidget(m_picture, 0, 0);
        if (canEdit) {
            m_delete = glyphButton("icon-poubelle", u"Supprimer", box);
            connect(m_delete, &QToolButton::clicked, this, [this] { askDelete(); });
            grid->addWidget(m_delete, 0, 0, Qt::AlignTop | Qt::AlignRight);
        }
        column->addWidget(box);
        // Starts once the label exists, because the coroutine writes its pixmap or its error text
        // there. Until then the label reads "Photo".
        startDetached(loadPicture(*imageUrl), "equipment picture");
        return;
    }
    m_empty = new BaseInput(nullptr, this);
    m_empty->setHint(uiText(u"Photo"));
    column->addWidget(m_empty);
    // Read-only only where the user may not change it: an editable one takes taps instead.
    if (!canEdit) {
        m_empty->setReadOnly(true);
        return;
    }
    auto *buttons = new QWidget(m_empty);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    m_camera = new CameraCus(CameraCus::Services{.camera = m_services.media.camera,
                                                 .navigator = m_services.navigator},
                             CameraCus::Params{.onPicture =
                                                       [this](const QString &file) {
                                                           annotate(file);
                                                       }},
                             buttons);
    row->addWidget(m_camera);
    m_gallery = glyphButton("icon-image", u"Galerie", buttons);
    connect(m_gallery, &QToolButton::clicked, this,
            [this] { startDetached(pickFromGallery(), "equipment picture pick"); });
    row->addWidget(m_gallery);
    m_empty->setSuffix(buttons);
    // A tap on the field itself does the same as the gallery button; the camera is reached only
    // through its own button.
    m_empty->setTapOnly(true);
    connect(m_empty, &BaseInput::tapped, this,
            [this] { startDetached(pickFromGallery(), "equipment picture pick"); });
}

// Running coroutines hold their own share of the flag, so they can still read it after the field
// is gone and learn that they must not touch its members.
EquipmentImageField::~EquipmentImageField()
{
    *m_alive = false;
}

// The address is taken by value because the coroutine goes on after the constructor, and the text
// it was given, have gone. Without a fetch function the label keeps its first text.
QCoro::Task<void> EquipmentImageField::loadPicture(QString url)
{
    if (!m_services.fetch)
        co_return;
    // Copied before the first wait: afterwards m_alive itself could already be destroyed.
    const std::shared_ptr<bool> alive = m_alive;
    QPixmap picture;
    try {
        QCoro::Task<QByteArray> fetch = m_services.fetch(url);
        // Bytes that are no readable image leave the pixmap null, just as a failed download does,
        // so both end in the same message below.
        picture.loadFromData(co_await fetch);
    } catch (const std::exception &error) {
        qCInfo(lcUiEquipment) << "equipment picture:" << error.what();
    }
    if (!*alive)
        co_return;
    if (picture.isNull()) {
        m_picture->setText(uiText(u"La photo n'a pas pu être chargée."));
        co_return;
    }
    // Fits the picture into the field's width at this moment by 300 high, keeping its proportions:
    // 1200 by 600 in a field 400 wide becomes 400 by 200. The lower bound of 1 keeps the target
    // from being empty before the field has a width. A later resize does not scale it again.
    m_picture->setPixmap(picture.scaled(QSize(std::max(width(), 1), 300), Qt::KeepAspectRatio,
                                        Qt::SmoothTransformation));
}

void EquipmentImageField::askDelete()
{
    if (!m_canEdit)
        return;
    // The confirmation captures the bloc and the id rather than the field, which a rebuild may
    // have deleted by the time the user answers. The bloc must outlive the dialog.
    EquipmentGeneralBloc &general = m_services.general;
    const qint64 id = m_id;
    m_services.notify.showConfirmDialog(
            QString(), uiText(u"Voulez-vous vraiment supprimer cette image ?"), [&general, id] {
                // Deletion is the ordinary image update with its file and its document both left
                // empty.
                general.add(EquipmentGeneralUpdateImageEvent{id, {}, {}});
            });
}

// Lets the user choose an image and passes it on to annotate once the size check lets it through.
// Closing the dialog without a choice gives an empty list and ends silently; an exception from the
// dialog or from the check leads to the one notice at the end.
QCoro::Task<void> EquipmentImageField::pickFromGallery()
{
    FileDialogs *files = m_services.media.files;
    if (!m_canEdit || !files)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    OpenFileOptions options;
    options.title = uiText(u"Photo");
    options.filters.append(FileFilter{uiText(u"Images"),
                                      QStringList{QStringLiteral("png"), QStringLiteral("jpg"),
                                                  QStringLiteral("jpeg"), QStringLiteral("webp"),
                                                  QStringLiteral("bmp"), QStringLiteral("gif")}});
    QStringList picked;
    bool failed = false;
    try {
        picked = co_await files->openFiles(options);
    } catch (const std::exception &error) {
        qCInfo(lcUiEquipment) << "Failed to pick image:" << error.what();
        failed = true;
    }
    if (!*alive)
        co_return;
    if (!failed && !picked.isEmpty()) {
        // Just the first file counts, even if the dialog returns several.
        const QString file = picked.first();
        try {
            checkLimitSize(
                    m_services.notify, file, [] {}, [this, file] { annotate(file); });
        } catch (const std::exception &error) {
            qCInfo(lcUiEquipment) << "Failed to pick image:" << error.what();
            failed = true;
        }
    }
    if (failed)
        m_services.notify.showSnackBar(uiText(u"L'image n'a pas pu être choisie."),
                                       NoticeKind::Error);
}

// Opens the chosen or photographed file in the drawing board; nothing is sent to the bloc until
// the user saves there.
void EquipmentImageField::annotate(const QString &file)
{
    EquipmentGeneralBloc &general = m_services.general;
    const qint64 id = m_id;
    DrawingBoardInputs inputs;
    inputs.file = file;
    inputs.type = QStringLiteral("image");
    inputs.name = QFileInfo(file).fileName();
    // Captures no field, as the board can stay open across a rebuild. The body never suspends, so
    // its captures are read while the closure still exists; a wait added before them would lose
    // that guarantee.
    inputs.onSaveWithFile = [&general, id](DrawingSaved saved) -> QCoro::Task<void> {
        // Sends the merged file when the board made one, otherwise the working file, together with
        // the drawing's document.
        general.add(EquipmentGeneralUpdateImageEvent{
                id, saved.mergedFile.value_or(saved.workingFile), saved.document});
        co_return;
    };
    openDrawingBoard(m_services.navigator, m_services.notify, std::move(inputs),
                     m_services.apiHost);
}

// ---- EquipmentStatusField

EquipmentStatusField::EquipmentStatusField(EquipmentGeneralBloc &general,
                                           const StatusCubit &statuses, const QString &label,
                                           bool initial, qint64 equipmentId,
                                           std::optional<qint64> statusId, QString shownText,
                                           bool readOnly, std::optional<QString> colour,
                                           QWidget *parent)
    : QWidget(parent), m_general(general), m_statuses(statuses), m_initial(initial),
      m_equipmentId(equipmentId), m_statusId(statusId),
      m_sheet(new ActionSheet(new TextController(std::move(shownText), this), this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_sheet);
    m_sheet->setLabel(label);
    // The view passes -1 when there is no equipment with a positive id; a status could not be
    // saved for it, so the field is locked whatever the rights say.
    m_sheet->setReadOnly(readOnly || equipmentId < 0);
    if (colour && !colour->isEmpty()) {
        // A colour text that cannot be parsed is ignored and the field keeps its usual text
        // colour.
        const QColor c = QColor::fromString(*colour);
        if (c.isValid())
            m_sheet->setTextColor(c);
    }
    m_sheet->setContent([this](QWidget *parent) -> QWidget * {
        // Marks the last pick made here in preference to the status given at construction: with
        // status 3 and a pick of 5, a list built afterwards marks 5.
        auto *list = new DropdownList(
                getStatus(m_statuses), m_picked ? m_picked : m_statusId,
                [this](qint64 id) { pick(id); }, parent);
        m_list = list;
        return list;
    });
    // What was picked here goes out each time the sheet closes.
    connect(m_sheet, &ActionSheet::closed, this, [this] {
        if (m_picked)
            m_general.add(EquipmentGeneralUpdateEvent{m_equipmentId, m_initial, *m_picked});
    });
}

// The list pointer alone does not tell whether the sheet is open, so the sheet is asked first;
// null when it is closed.
DropdownList *EquipmentStatusField::openList() const
{
    return m_sheet->sheet() ? m_list.data() : nullptr;
}

QString EquipmentStatusField::text() const
{
    return m_sheet->controller()->text();
}

// Sends nothing itself: it records the pick and closes the sheet, whose closed signal sends the
// event. The pick must be stored before the closing, since that handler reads it.
void EquipmentStatusField::pick(qint64 id)
{
    m_picked = id;
    if (m_list)
        cancelActionSheet(m_list);
}

// ---- EquipmentGeneralView

EquipmentGeneralView::EquipmentGeneralView(const EquipmentScreenServices &services,
                                           const Equipment &equipment, QWidget *parent)
    : QWidget(parent), m_services(services), m_equipmentId(equipment.id),
      m_rights(generalFieldRights(selectMenuItems(services.authentication),
                                  getPermission(services.permissions)))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Page 0 is the progress indicator and page 1 the scrolled fields. isLoading and rebuild rely
    // on these positions, so the order of the two addWidget calls matters.
    m_stack = new QStackedWidget(this);
    auto *progress = new QWidget(m_stack);
    auto *progressColumn = new QVBoxLayout(progress);
    progressColumn->addStretch(1);
    progressColumn->addWidget(new BusyIndicator(equipmentLook().progressSize, progress), 0,
                              Qt::AlignCenter);
    progressColumn->addStretch(1);
    m_stack->addWidget(progress);
    auto *scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setProperty("kind", QStringLiteral("equipmentScroll"));
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("equipmentGeneralBody"));
    m_column = new QVBoxLayout(body);
    const EquipmentLook &look = equipmentLook();
    m_column->setContentsMargins(look.sideInset, look.sectionGap, look.sideInset, look.sectionGap);
    m_column->setSpacing(look.rowGap);
    // The stretch stays last and keeps the rows at the top; rebuild inserts its rows ahead of it.
    m_column->addStretch(1);
    scroll->setWidget(body);
    m_stack->addWidget(scroll);
    outer->addWidget(m_stack);
    // Both watches are in place before the load event below is added, so a state change it causes
    // is not missed.
    watch(
            m_services.general, this, [](const EquipmentGeneralState &s) { return s.status; },
            [this](StatusEnum, StatusEnum) { rebuild(); });
    watch(
            m_services.general, this, [](const EquipmentGeneralState &s) { return s.equipment; },
            [this](const std::optional<Equipment> &, const std::optional<Equipment> &) {
                rebuild();
            });
    m_services.general.add(EquipmentGeneralGetEvent{equipment.id});
    followHub();
    // Draws the present state at once instead of waiting for the first change.
    rebuild();
}

bool EquipmentGeneralView::isLoading() const
{
    return m_stack->currentIndex() == 0;
}

// The bloc's follow may concern another equipment, so its id is compared before its own answer
// counts.
bool EquipmentGeneralView::followsHub() const
{
    const std::optional<EquipmentGeneralFollow> &follow = m_services.general.state().follow;
    return follow && follow->equipmentId == m_equipmentId && follow->following();
}

void EquipmentGeneralView::followHub()
{
    const QString topic = equipmentTopic(
            getSiteFromBaseUrl(m_services.apiHost).value_or(QString()),
            readSecretCode(m_services.authentication).value_or(QString()), m_equipmentId);
    m_services.general.add(EquipmentGeneralFollowEvent{m_equipmentId, topic,
                                                       ReadContext{m_services.apiHost}, this});
}

// Throws away the rows and makes them anew from the bloc's state, so widget pointers obtained
// earlier must not be kept across a call.
void EquipmentGeneralView::rebuild()
{
    const EquipmentGeneralState &s = m_services.general.state();
    m_stack->setCurrentIndex(s.status == StatusEnum::loading ? 0 : 1);
    // A rebuild can be set off from within one of these widgets, for instance by a closing status
    // sheet, so they are deleted later, not on the spot. Hiding them first keeps the old rows from
    // showing beside the new ones.
    for (const QPointer<QWidget> &w : std::as_const(m_shown)) {
        if (w) {
            w->hide();
            w->deleteLater();
        }
    }
    m_shown.clear();
    m_fields.clear();
    m_initial = nullptr;
    m_current = nullptr;
    m_image = nullptr;
    m_articleTree = nullptr;
    // Without the general entry, or without any field entry under it, the tab is empty.
    if (m_rights.isEmpty())
        return;
    QWidget *body = m_column->parentWidget();
    // No equipment, or one whose id is 0 or below, becomes -1, which locks the status fields and
    // makes the image read-only.
    const qint64 id = s.equipment && s.equipment->id > 0 ? s.equipment->id : -1;
    // An equipment linked to an article shows the article's values where its links say so.
    std::optional<Equipment> shown = s.equipment;
    QString articleName;
    if (shown && shown->general && shown->general->articleId) {
        if (const std::optional<Equipment> article
            = m_services.equipment.storedArticle(*shown->general->articleId)) {
            articleName = article->name;
            if (article->general)
                shown->general = articleRuled(*shown->general, article->general);
        }
    }
    // Counting from 0 places the new rows in order, ahead of the stretch and of old rows still
    // waiting for deletion.
    int at = 0;
    const FieldRights image = m_rights.value(QStringLiteral("/mm_equipement/general/image"));
    if (image.canRead) {
        // The conditional yields a temporary copy, which the const reference keeps alive to the
        // end of this block.
        const std::optional<General> &g = shown ? shown->general : std::nullopt;
        m_image = new EquipmentImageField(m_services, id, g ? g->imageUrl : std::nullopt,
                                          image.canEdit && id > 0, body);
        m_column->insertWidget(at++, m_image);
        m_shown.append(m_image.data());
    }
    for (const GeneralField &field : generalFields(shown, m_rights, articleName)) {
        // By the rights' slug: the labels change with their spelling.
        const bool initial = field.slug == u"/mm_equipement/general/etat-initial";
        if (initial || field.slug == u"/mm_equipement/general/etat-current") {
            auto *status = new EquipmentStatusField(
                    m_services.general, m_services.statuses, uiText(field.label), initial, id,
                    field.statusId, field.text, !m_rights.value(field.slug).canEdit, field.colour,
                    body);
            (initial ? m_initial : m_current) = status;
            m_column->insertWidget(at++, status);
            m_shown.append(status);
            continue;
        }
        if (field.slug == u"/mm_equipement/general/code-article") {
            // The tree's callback may run when the view is already gone, hence the guarded
            // pointer. The rebuild is put off to the next turn of the event loop, so the tree is
            // not replaced in the middle of its own callback.
            const QPointer<EquipmentGeneralView> self(this);
            Tree *tree = makeArticleTree(
                    m_services.equipment.storedArticles(),
                    shown && shown->general ? shown->general->articleId : std::nullopt,
                    !m_rights.value(field.slug).canEdit,
                    [self] {
                        // Nothing chosen here is saved: the field names the linked article again.
                        if (self)
                            QTimer::singleShot(0, self.data(), [self] {
                                if (self)
                                    self->rebuild();
                            });
                    },
                    body);
            m_articleTree = tree;
            m_column->insertWidget(at++, tree);
            m_shown.append(tree);
            continue;
        }
        auto *input = new BaseInput(nullptr, body);
        input->setLabel(uiText(field.label));
        input->setInitialValue(field.text);
        // These rows are read-only even where the rights allow editing; of the generated fields,
        // only the statuses and the article tree look at canEdit.
        input->setReadOnly(true);
        if (field.slug == u"/mm_equipement/general/comment") {
            input->setMaxLines(std::nullopt);
        }
        m_column->insertWidget(at++, input);
        // Keyed by the untranslated label. Were two fields to share one, both would be shown but
        // the map would keep the later.
        m_fields.insert(field.label, input);
        m_shown.append(input);
    }
}

} // namespace tarvik
