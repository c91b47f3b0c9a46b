/*
 * Draws the routine element of a process form and sends the user's changes to the holders.
 * setInputs() stores the inputs, registers the form field, starts the loads once and renders;
 * later changes in the watched holders render again. renderOnce() derives the phase, first
 * element, columns and validity from the engine and routine states, then picks one page: progress,
 * notice, table or phase-4 view. The members it fills, such as m_first, m_phase and m_columns, are
 * what pointAll(), sendComment() and the article pointing read afterwards. Callbacks that may
 * outlive the widget hold a QPointer to it.
 */
#include "modules/gamme/gamme_element_view.h"

#include "blocs/gamme/gamme_article_bloc.h"
#include "blocs/gamme/gamme_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/process_form/process_formula_selector.h"
#include "components/core/busy_indicator.h"
#include "components/core/tarvik_icons.h"
#include "components/inputs/text_controller.h"
#include "components/inputs/text_fields.h"
#include "components/layout/responsive.h"
#include "components/shared/buttons.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "models/routine/gamme_pointing.h"
#include "models/routine/gamme_value.h"
#include "modules/gamme/gamme_form_look.h"
#include "modules/gamme/gamme_form_services.h"
#include "modules/gamme/gamme_glyphs.h"
#include "modules/gamme/gamme_log.h"
#include "modules/gamme_files/gamme_file_views.h"
#include "services/process/pointer/control_box_utils.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

namespace tarvik {

namespace {

// Only a real boolean true switches the flag on; a text "true" or the number 1 leaves it off.
bool configFlagOn(const Value &v)
{
    return v.isBool() && v.toBool();
}

// Looks at the steps before the current one: with stepIndex 2, steps 0 and 1. A step with no
// verdict yet counts as invalid, and the first step always passes.
bool previousStepsValid(const ProcessFormulaState &state)
{
    for (qint64 i = 0; i < state.stepIndex && i < state.steps.size(); ++i) {
        if (!state.steps.at(i).isValid.value_or(false))
            return false;
    }
    return true;
}

} // namespace

// The services pointer is moved into m_services, so the child views must be built from the member,
// not from the emptied parameter. The pages made without a parent get theirs when they are added
// to the stack or the scroll area, which then own them.
GammeTypePicker::GammeTypePicker(StepForm &form, std::shared_ptr<GammeFormServices> services,
                                 QWidget *parent)
    : ElementView(kGammeTypePickerView, form, parent), m_services(std::move(services)),
      m_title(new QLabel(this)),
      m_pointAll(gamme::actionButton(uiText(u"Tout pointer"), QStringLiteral("icon-gamme-valide"),
                                     [this] { pointAll(); })),
      m_content(new QStackedWidget(this)), m_progress(new QWidget), m_notice(new QWidget),
      m_noticeText(new QLabel), m_retry(nullptr), m_tableScroll(new QScrollArea),
      m_table(new GammeTypeTable(m_services)), m_active(new GammeTypeActive(m_services)),
      m_commentText(new TextController(this)), m_comment(new InputArea(m_commentText, this)),
      m_commentBlock(new QWidget(this)), m_required(new RequiredMessage(this))
{
    setObjectName(QStringLiteral("gammeElement"));
    setLookStyle(*this, &gammeFormStyle);
    const GammeFormLook &look = gammeFormLook();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.gap);

    auto *titleRow = new QHBoxLayout;
    m_title->setProperty("kind", QStringLiteral("gammeTitle"));
    m_title->setWordWrap(true);
    titleRow->addWidget(m_title, 1);
    m_pointAll->setObjectName(QStringLiteral("gammePointAll"));
    titleRow->addWidget(m_pointAll);
    column->addLayout(titleRow);

    auto *progressColumn = new QVBoxLayout(m_progress);
    progressColumn->addWidget(new BusyIndicator(look.touchTarget), 0, Qt::AlignCenter);
    m_progress->setFixedHeight(look.progressHeight);
    m_tableScroll->setWidgetResizable(true);
    m_tableScroll->setFrameShape(QFrame::NoFrame);
    m_tableScroll->setWidget(m_table);
    m_tableScroll->setMinimumHeight(look.rowHeight * 3);
    auto *noticeColumn = new QVBoxLayout(m_notice);
    noticeColumn->setContentsMargins(look.margin, look.margin, look.margin, look.margin);
    noticeColumn->setSpacing(look.gap);
    m_noticeText->setObjectName(QStringLiteral("gammeColumnsNotice"));
    m_noticeText->setProperty("kind", QStringLiteral("gammeNotice"));
    m_noticeText->setWordWrap(true);
    m_noticeText->setAlignment(Qt::AlignCenter);
    noticeColumn->addStretch(1);
    noticeColumn->addWidget(m_noticeText);
    // Created here rather than in the initialiser list, where m_retry is null; showColumnsNotice()
    // relies on it being set.
    m_retry = new OutlineButton(uiText(u"Réessayer"),
                                TarvikIcons::getIconData(QStringLiteral("icon-rotation-droite")),
                                currentTheme().primary, [this] { retry(); });
    m_retry->setObjectName(QStringLiteral("gammeRetry"));
    noticeColumn->addWidget(m_retry, 0, Qt::AlignCenter);
    noticeColumn->addStretch(1);
    m_notice->setMinimumHeight(look.rowHeight * 2);
    m_content->addWidget(m_progress);
    m_content->addWidget(m_notice);
    m_content->addWidget(m_tableScroll);
    m_content->addWidget(m_active);
    column->addWidget(m_content);

    m_comment->setObjectName(QStringLiteral("gammeComment"));
    m_comment->setLabel(uiText(u"Commentaire"));
    m_comment->setMinLines(4);
    m_comment->setMaxLines(4);
    m_commentBlock->setObjectName(QStringLiteral("gammeCommentBlock"));
    auto *commentColumn = new QVBoxLayout(m_commentBlock);
    commentColumn->setContentsMargins(0, 0, 0, 0);
    commentColumn->setSpacing(look.gap);
    commentColumn->addWidget(m_comment);
    m_commentBlock->hide();
    column->addWidget(m_commentBlock);
    m_required->hide();
    column->addWidget(m_required);

    // One shot per render: renderOnce() starts the timer again while there are no columns to draw,
    // so the element keeps asking at a steady pace and stops once an answer has come.
    m_recheck.setSingleShot(true);
    m_recheck.setInterval(kRecheckMs);
    connect(&m_recheck, &QTimer::timeout, this, [this] {
        if (!m_fieldName)
            return;
        // Columns that never came (offline with nothing stored, a failed load) are asked again.
        const std::optional<QMap<QString, QList<GammeModeleMetrique>>> &data
                = m_services->gammes.state().data;
        // The test is on the presence of the key, not on the list being filled: an empty list is
        // an answer and is not asked for again.
        if (!data || !data->contains(QString::number(m_inputs.metric.id)))
            m_services->gammes.add(
                    GammeGetGammeMetricEvent{modelId(), m_inputs.metric.id, /*quiet=*/true});
        render();
    });
    // The timer restarts at each change, so a run of keystrokes ends in one event carrying the
    // last text.
    m_commentDebounce.setSingleShot(true);
    m_commentDebounce.setInterval(kCommentDelayMs);
    connect(&m_commentDebounce, &QTimer::timeout, this, &GammeTypePicker::sendComment);
    connect(m_comment, &InputArea::changed, this, &GammeTypePicker::onComment);

    // The three watches on the routine holder cover the columns and types, the state of the column
    // loads and the documents flag. They do nothing until setInputs() has set the field name,
    // because before that there is no metric to render.
    m_watches.watch(
            m_services->gammes, [](const GammeState &s) { return s.data; },
            [this](const auto &, const auto &) {
                if (m_fieldName)
                    render();
            });
    m_watches.watch(
            m_services->gammes, [](const GammeState &s) { return s.columnLoads; },
            [this](const auto &, const auto &) {
                if (m_fieldName)
                    render();
            });
    m_watches.watch(
            m_services->gammes, [](const GammeState &s) { return s.documents; },
            [this](bool, bool) {
                if (m_fieldName)
                    render();
            });
    m_watches.watch(
            m_services->associated, [](const AssocieeGammeState &s) { return s; },
            [this](const AssocieeGammeState &before, const AssocieeGammeState &now) {
                onAssociatedChange(before, now);
            });
}

GammeTypePicker::~GammeTypePicker()
{
    // A comment still waiting is not sent from here; flush() is the call that sends it.
    m_recheck.stop();
    m_commentDebounce.stop();
}

QString GammeTypePicker::modelKey() const
{
    return QString::number(modelId());
}

qint64 GammeTypePicker::modelId() const
{
    // 0 stands for "no model", so modelKey() is then "0" rather than an empty text.
    return m_inputs.metric.config ? m_inputs.metric.config->gammeModeleId.value_or(0) : 0;
}

bool GammeTypePicker::associatedMode() const
{
    return m_inputs.metric.config && configFlagOn(m_inputs.metric.config->gammeAssociee);
}

std::optional<Metric> GammeTypePicker::globalPicker() const
{
    // Which control is returned depends on m_article, and that is set by a render that had
    // columns; before the first such render the equipment control is used.
    const std::optional<Process> &process = m_services->engine.state().process;
    if (!process)
        return std::nullopt;
    return m_article ? ControlBoxUtils::getGlobalArticleControl(*process)
                     : ControlBoxUtils::getGlobalEquipmentControl(*process);
}

void GammeTypePicker::start()
{
    // Set before the events go out, so that a setInputs() reached while they are handled does not
    // start the loads twice. m_inputs must be filled by now, since the model and metric ids come
    // from it.
    m_started = true;
    const qint64 id = m_inputs.metric.id;
    m_services->gammes.add(GammeGetGammeMetricEvent{modelId(), id});
    m_services->gammes.add(GammeGetGammeTypeEvent{modelId()});
    m_services->gammes.add(GammeGetGammeReleaseEvent{modelId()});
    m_services->engine.add(ProcessSyncGammeActiveEvent{QString::number(id), modelKey()});
    // The articles pointed elsewhere in this element reach the equipment holder while it shows.
    m_services->articles.add(GammeFollowPointedArticlesEvent{nextGammeArticleRequest(), id,
                                                             QPointer<const QObject>(this)});
    // The fill is posted to the event loop, so it runs after setInputs() has finished its own
    // render instead of in the middle of it.
    if (associatedMode()) {
        QPointer<GammeTypePicker> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->autoFill();
        });
    }
}

void GammeTypePicker::retry()
{
    // Nothing is drawn here: the watches on the routine holder render whatever the new loads
    // bring.
    m_services->gammes.add(GammeGetGammeMetricEvent{modelId(), m_inputs.metric.id});
    m_services->gammes.add(GammeGetGammeTypeEvent{modelId()});
}

QString GammeTypePicker::columnsNotice() const
{
    // The label keeps its last text when another page is shown, so the current page is checked
    // first.
    return m_content->currentWidget() == m_notice ? m_noticeText->text() : QString();
}

void GammeTypePicker::showColumnsNotice(const QString &text, bool retry)
{
    m_noticeText->setText(text);
    // A changed dynamic property does not restyle a widget by itself; unpolish and polish make the
    // style sheet look at "error" again.
    m_noticeText->setProperty("error", retry);
    m_noticeText->style()->unpolish(m_noticeText);
    m_noticeText->style()->polish(m_noticeText);
    m_retry->setVisible(retry);
    m_content->setCurrentWidget(m_notice);
}

void GammeTypePicker::setInputs(const ElementInputs &inputs)
{
    m_inputs.metric = inputs.metric;
    m_inputs.key = inputs.key;
    m_inputs.label = inputs.label;
    m_inputs.value = inputs.value;
    m_inputs.valid = inputs.valid;
    // A disabled element is treated as read-only from here on, so the code below tests a single
    // flag.
    m_inputs.readOnly = inputs.readOnly || inputs.disabled;
    m_inputs.loading = inputs.loading;
    m_inputs.onChanged = inputs.onChanged;
    // When the key changes, the field registered under the old one is removed first; otherwise the
    // form would keep validating a field this element no longer feeds.
    if (m_fieldName != inputs.key) {
        if (m_fieldName)
            m_form.unregisterField(*m_fieldName);
        m_fieldName = inputs.key;
    }
    // A phase-4 element is required even when its configuration does not say so.
    const bool required = gamme::isPhase4Element(inputs.metric)
            || (inputs.metric.config && inputs.metric.config->required.value_or(false));
    // The field starts from the routine entry of this model, not from the whole element value,
    // which can hold several model keys.
    const Value initial = !gamme::isEmptyRoutineValue(inputs.value)
            ? inputs.value[MapKey(modelKey())]
            : Value();
    m_form.registerField(inputs.key, initial, requiredValidator(required));
    // Comes after the registration and before the render, so that holders answering at once find
    // the field in place.
    if (!m_started)
        start();
    render();
}

void GammeTypePicker::render()
{
    // The holders publish at once and their watchers render again: one render at a time.
    if (m_rendering) {
        // A nested call only leaves a mark and returns; the running loop then renders once more
        // with the newest state. Three nested calls during one pass therefore cost one extra pass,
        // not three.
        m_renderAgain = true;
        return;
    }
    m_rendering = true;
    do {
        m_renderAgain = false;
        renderOnce();
    } while (m_renderAgain);
    m_rendering = false;
    // The flags of the routine's phase-1 elements, told once this render is done.
    const QList<Metric> routine = m_routine;
    for (const Metric &m : routine) {
        if (gamme::elementPhase(m) == u"phase_1" && m.config)
            m_services->gammes.add(
                    GammeUpdateConfigEvent{m.config->documents.value_or(false),
                                           m.config->gammeRowEditable.value_or(false)});
    }
}

void GammeTypePicker::renderOnce()
{
    const ProcessFormulaState &engine = m_services->engine.state();
    const GammeState &gammes = m_services->gammes.state();
    const Metric &element = m_inputs.metric;
    const QString key = modelKey();

    // The elements of all phases that share this model. The first of them holds the rows and the
    // comment the other phases read, hence m_firstValue and firstId throughout this method.
    m_routine = gamme::routineElements(selectGroupMetrics(engine).values(), key);
    m_first = m_routine.isEmpty() ? std::nullopt : std::optional<Metric>(m_routine.first());
    const qint64 firstId = m_first ? m_first->id : 0;
    m_firstValue = m_first ? engine.rawData.value(MapKey(QString::number(firstId))) : Value();
    // The phase is found by the element's key, or by its id as text when it has no key.
    m_phase = gamme::phaseNumber(m_routine,
                                 element.key ? *element.key : QString::number(element.id));
    m_phase2 = gamme::phase2Pointing(m_routine, engine.rawData, key, m_phase);
    m_previousStepsValid = previousStepsValid(engine);
    const bool phase4 = gamme::isPhase4Element(element);
    const bool stopPoints = gamme::stopPointsEnforced(m_routine);
    const bool unlocking = gamme::importedTypeUnlocks(gammes, key, m_firstValue);
    const qint64 processId = engine.process ? engine.process->id : 0;

    // The comment is shared by every phase.
    if (!m_pendingComment)
        m_commentText->setText(gamme::routineComment(m_firstValue, key));
    m_comment->setReadOnly(m_inputs.readOnly);

    const bool mobile = Responsive::isMobile(Responsive::metricsOf(*this));
    // Tells "no answer yet" from "answered, but nothing to show". Both leave m_columns empty, yet
    // the first is asked again and the second is not.
    const bool loaded = gammes.data && gammes.data->contains(QString::number(element.id));
    m_columns = loaded
            ? gamme::shownColumns(getGammeModeleByMetric(gammes, element.id), element, mobile)
            : QList<GammeModeleMetrique>();
    m_title->setText(m_inputs.label);
    m_title->setAlignment(gammeTextStart());
    if (m_columns.isEmpty()) {
        m_waiting = true;
        m_pointAll->hide();
        m_commentBlock->hide();
        m_required->hide();
        // From here to the return, the three cases are: loaded without a visible column, a failed
        // load with a retry button, and a load still under way. Everything that depends on columns
        // stays hidden, and m_article keeps its earlier value.
        const GammeColumnsLoad load = columnsLoadOf(gammes, element.id);
        if (loaded) {
            // The model has no column this screen shows: nothing will come by asking again.
            m_recheck.stop();
            showColumnsNotice(uiText(u"Cette gamme n’a aucune colonne à afficher."), false);
            return;
        }
        if (load.status == StatusEnum::error) {
            QString text;
            // An unreachable server is told apart from an answer with an error code; the code
            // appears only when it is above 0.
            if (load.unreachable)
                text = uiText(u"Pas de connexion : la gamme n’a pas pu être chargée.");
            else if (load.httpStatus > 0)
                text = uiText(u"La gamme n’a pas pu être chargée (erreur {code}).")
                               .replace(QStringLiteral("{code}"), QString::number(load.httpStatus));
            else
                text = uiText(u"La gamme n’a pas pu être chargée.");
            showColumnsNotice(text, true);
        } else {
            m_content->setCurrentWidget(m_progress);
        }
        // Offline with nothing stored, or a failed load: look again in a while.
        m_recheck.start();
        return;
    }
    m_waiting = false;
    m_recheck.stop();
    m_article = gamme::isArticleRoutine(m_columns);

    const ValueList firstRows
            = gamme::routineEntry(engine.rawData, firstId, key).value("manoeuvres").toList();
    const std::optional<Authentication> &user = m_services->authentication.state().authentication;
    const bool mayPoint = gamme::mayPointEveryRow(firstRows, user);
    const ValueMap ownEntry = gamme::routineEntry(engine.rawData, element.id, key);
    // The rows come from the first element and the times from this element's own entry, because
    // each phase keeps its own pointing over the shared rows.
    const bool valid
            = gamme::isGammeValid(element, m_article, m_phase, firstRows,
                                  gamme::pointedTimes(ownEntry), engine.validator, m_inputs.valid);
    // The title has to be polished again for the style sheet to pick up the new "invalid" value.
    m_title->setProperty("invalid", !valid);
    m_title->style()->unpolish(m_title);
    m_title->style()->polish(m_title);

    const bool checkAll = element.config && element.config->checkAll.value_or(false);
    // In phase 1 the button shows only for an article routine; in the other phases checkAll alone
    // decides.
    m_pointAll->setVisible(checkAll && !(m_phase == 1 && !m_article));
    // Visible but disabled when the user may not point every row, when the routine holds nothing,
    // when an earlier step is not valid, or when the element is read-only.
    m_pointAll->setEnabled(mayPoint && !gamme::isEmptyRoutineValue(m_firstValue)
                           && m_previousStepsValid && !m_inputs.readOnly);

    QPointer<GammeTypePicker> self(this);
    // The child views keep this callback, so it holds a guarded pointer and does nothing once the
    // element is gone.
    const auto tellField = [self](const Value &v) {
        if (self)
            self->tellField(v);
    };
    const ValueMap elementValue = m_inputs.value.toMap();
    if (phase4) {
        ActiveInputs in;
        in.element = element;
        in.active = elementValue.value(MapKey(key))["gammeActive"].toMap();
        // The phase-4 view gets two active routines: its own and the first element's, read under
        // the same model key.
        in.firstActive = m_firstValue[MapKey(key)]["gammeActive"].toMap();
        in.modelKey = key;
        in.phase = m_phase;
        in.readOnly = m_inputs.readOnly;
        in.processId = processId;
        in.previousStepsValid = m_previousStepsValid;
        in.firstControlId = firstId;
        in.isArticle = m_article;
        in.stopPoints = stopPoints;
        in.columns = m_columns;
        const QString field = m_inputs.key;
        // Validates the whole form but reports only on this field: errors elsewhere do not block
        // the phase-4 view. The field name is captured by value, as it stood at this render. If
        // the element is gone, the answer is true.
        m_active->setInputs(in, tellField, [self, field] {
            if (!self)
                return true;
            const StepForm::Result r = self->m_form.validate();
            return !r.errors.contains(field);
        });
        m_content->setCurrentWidget(m_active);
    } else {
        gamme::TableInputs in;
        in.columns = m_columns;
        in.modelKey = key;
        in.element = element;
        in.elementValue = elementValue;
        in.rowSource = m_firstValue;
        in.phase2 = m_phase2;
        in.phase = m_phase;
        in.readOnly = m_inputs.readOnly;
        in.isArticle = m_article;
        in.stopPoints = stopPoints;
        // Here the rows come from the first element's value passed as rowSource, not from an
        // active routine's own list.
        in.activeRoutine = false;
        in.isDeconsignation = unlocking;
        m_table->setInputs(
                in, GammeTypeTable::Context{processId, m_previousStepsValid, firstId, tellField});
        m_content->setCurrentWidget(m_tableScroll);
    }
    // The comment block needs the documents flag of the routine holder and never shows in phase 4.
    // Its files are built only once it is shown.
    const bool commentShown = !phase4 && gammes.documents;
    m_commentBlock->setVisible(commentShown);
    if (commentShown)
        showCommentFiles(firstId, key);
    m_required->setVisible(!valid);
}

void GammeTypePicker::showCommentFiles(qint64 firstId, const QString &key)
{
    if (!m_services->files)
        return;
    // Rendering happens often, so the picker and the list are rebuilt only when the read-only
    // state, the first element or the model key changes; otherwise the existing widgets stay.
    const CommentFiles wanted{m_inputs.readOnly, firstId, key};
    if (m_commentFiles == wanted && m_filePicker)
        return;
    m_commentFiles = wanted;
    delete m_fileList;
    // A copy, because resizePictures is filled in for this build alone; an unset resizePictures
    // callback leaves it false. The picker receives the copy first, as the list then takes it over
    // with std::move.
    GammeFileServices files = *m_services->files;
    files.resizePictures = m_services->resizePictures && m_services->resizePictures();
    m_filePicker = new GammeFilePicker(
            files,
            GammeFilePicker::Params{m_inputs.readOnly, firstId, key, QStringLiteral("phase_1")},
            m_commentBlock);
    // Beside the comment's label; the one shown before goes with it.
    m_comment->setLabelTrailing(m_filePicker);
    GammeFileListView::Params list;
    list.disabled = m_inputs.readOnly;
    // The list is tied to the first element, where the shared comment lives, and falls back on
    // this element when the routine has none.
    list.control = m_first ? *m_first : m_inputs.metric;
    list.gammeModeleId = key;
    m_fileList = new GammeFileListView(std::move(files), std::move(list), m_commentBlock);
    m_commentBlock->layout()->addWidget(m_fileList);
}

void GammeTypePicker::onComment(const QString &text)
{
    if (m_inputs.readOnly)
        return;
    // Kept apart from the text field, so that a render can see that a change is still waiting.
    m_pendingComment = text;
    m_commentDebounce.start();
}

void GammeTypePicker::sendComment()
{
    // Takes the text and clears the pending mark in one step, before the event goes out. A render
    // triggered by the event then reads the stored comment, and a second call finds nothing to
    // send.
    const std::optional<QString> text = std::exchange(m_pendingComment, std::nullopt);
    if (!text)
        return;
    const qint64 firstId = m_first ? m_first->id : m_inputs.metric.id;
    // Sent for the first element and as "phase_1" even when typed in a later phase, since that is
    // where renderOnce() reads it back.
    m_services->engine.add(ProcessChangeGammeActiveEvent{QString::number(firstId), modelKey(),
                                                         *text, QStringLiteral("comment"),
                                                         m_columns, QStringLiteral("phase_1")});
}

void GammeTypePicker::flush()
{
    // Sends the waiting comment now rather than at the end of the delay, then lets both child
    // views do the same, whichever of them is showing.
    if (m_commentDebounce.isActive()) {
        m_commentDebounce.stop();
        sendComment();
    }
    m_table->flush();
    m_active->flush();
}

void GammeTypePicker::pointAll()
{
    // Checks the button rather than repeating its conditions, so the rules for showing and
    // enabling it stay in renderOnce().
    if (!m_pointAll->isVisible() || !m_pointAll->isEnabled())
        return;
    const ProcessFormulaState &engine = m_services->engine.state();
    const QString key = modelKey();
    const qint64 firstId = m_first ? m_first->id : 0;
    const ValueMap ownEntry = gamme::routineEntry(engine.rawData, m_inputs.metric.id, key);
    const ValueMap times = gamme::pointedTimes(ownEntry);
    const ValueMap signers = gamme::pointedSigners(ownEntry);
    // The rows are the first element's, while times and signers are this element's own, as in the
    // validity check.
    const ValueList rows
            = gamme::routineEntry(engine.rawData, firstId, key).value("manoeuvres").toList();
    Notify &notify = m_services->notify;
    // Checked before asking the user: with nothing to point the method ends silently, and a
    // missing mandatory cell is reported instead of the question.
    switch (gamme::checkPointAll(m_columns, rows, times, m_phase2)) {
    case gamme::PointAllCheck::nothing:
        return;
    case gamme::PointAllCheck::refuseMissingCell:
        notify.showMessageDialog(QString(),
                                 uiText(u"Un item est manquant dans une colonne obligatoire"));
        return;
    case gamme::PointAllCheck::confirm:
        break;
    }
    // Copied, because the confirmation can come long after this method has returned.
    const std::optional<Authentication> user = m_services->authentication.state().authentication;
    if (!user)
        return;
    QPointer<GammeTypePicker> self(this);
    notify.showConfirmDialog(
            QString(), uiText(u"Voulez-vous vraiment pointer toutes les manœuvres ?"),
            [self, rows, times, signers, user] {
                if (!self)
                    return;
                // Article rows depend on stock or reservations, so they go through the article
                // holder and nothing is marked as pointed here.
                if (self->m_article) {
                    self->pointAllArticles(rows);
                    return;
                }
                gamme::PointAllRequest request;
                request.rows = rows;
                request.times = times;
                request.signers = signers;
                request.phase2 = self->m_phase2;
                request.phase = self->m_phase;
                request.pointerOrdre = self->m_inputs.metric.config
                        && self->m_inputs.metric.config->pointerOrdre.value_or(false);
                request.time
                        = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy HH:mm"));
                request.userId = user->idUser;
                // No maps means there is nothing to store, so neither the form nor the engine is
                // told.
                const std::optional<gamme::PointingMaps> maps = gamme::pointAll(request);
                if (!maps)
                    return;
                ProcessFormulaBloc &engine = self->m_services->engine;
                // The user is announced first, then the new pointing is stored, and the status
                // update comes last, once the rows it concerns are pointed.
                engine.add(ProcessUserPointedGammeEvent{*user});
                // The form field receives the times alone, whereas onChanged receives the complete
                // element value with both maps.
                self->tellField(Value(maps->times));
                if (self->m_inputs.onChanged)
                    self->m_inputs.onChanged(Value(
                            gamme::withPointingMaps(self->m_inputs.value.toMap(), self->modelKey(),
                                                    maps->times, maps->signers)));
                const std::optional<Process> &process = engine.state().process;
                engine.add(ProcessPointAllUpdateStatus{self.data(), rows, self->m_columns,
                                                       process ? process->id : 0, self->m_phase});
            });
}

void GammeTypePicker::pointAllArticles(const ValueList &rows)
{
    // Stock routines store every row at once, once the stock moved; reservation routines store
    // each row the server reserved. Nothing goes into a process that is no longer shown.
    const std::optional<Process> &process = m_services->engine.state().process;
    const qint64 firstId = m_first ? m_first->id : m_inputs.metric.id;
    GammeArticlePointAllEvent event;
    // The number links the notice to the event, so both must use the same one.
    event.request = nextGammeArticleRequest();
    event.pointing
            = articlePointing(*m_services, m_columns, m_inputs.metric.id, modelKey(), m_phase);
    event.rows = rows;
    event.processId = process ? process->id : 0;
    event.firstControlId = QString::number(firstId);
    event.context = this;
    qCDebug(lcUiGamme) << "Element" << m_inputs.metric.id << "points every article row, request"
                       << event.request;
    // Shown before the event is added, because the holder can publish at once; it also has to read
    // event.request before the event is moved away.
    showPointingNotice(*m_services, event.request);
    m_services->articles.add(std::move(event));
}

void GammeTypePicker::autoFill()
{
    const GammeState &gammes = m_services->gammes.state();
    const std::optional<Process> &process = m_services->engine.state().process;
    // Uses the full column list of the metric, not m_columns, which is cut down to this screen. An
    // import made on a phone thus still covers the columns only a tablet shows, and the article
    // test does not depend on a render having taken place.
    const QList<GammeModeleMetrique> model = getGammeModeleByMetric(gammes, m_inputs.metric.id);
    const bool article = gamme::isArticleRoutine(model);
    const QList<GammeType> associated = process
            ? gamme::associatedTypes(getListGammeType(gammes, modelId()), *process, article)
            : QList<GammeType>();
    ValueList rows;
    // Imports only when the choice is unambiguous. With one associated type its rows go to the
    // engine; with none, or with two or more, nothing is imported and the field is told an empty
    // list.
    if (associated.size() == 1) {
        for (const ValueMap &row : associated.first().rawData)
            rows.append(row);
        ProcessImportGammeEvent event;
        event.context = this;
        event.metricId = m_inputs.metric.id;
        event.gammeModeleId = modelId();
        event.rows = rows;
        event.numberColumnId = gamme::orderColumnId(model);
        event.columns = model;
        event.modelColumns = model;
        event.sourceId = QString::number(associated.first().id);
        event.isGammeType = true;
        m_services->engine.add(event);
    }
    tellField(Value(rows));
}

void GammeTypePicker::onAssociatedChange(const AssocieeGammeState &before,
                                         const AssocieeGammeState &now)
{
    // The holder can publish before the first setInputs(), and elements without the associated
    // mode do not follow the chosen equipment or article.
    if (!m_fieldName || !associatedMode())
        return;
    const std::optional<Metric> picker = globalPicker();
    // A picker that accepts several items names no single one to match a routine with, so it never
    // triggers a refill.
    if (!picker || (picker->config && picker->config->multiple.value_or(false)))
        return;
    // The holder covers many controls; only a change in the entry of this process's own picker
    // counts.
    if (before.metriqueChanged.value(picker->id) == now.metriqueChanged.value(picker->id))
        return;
    const Value rows = m_services->engine.state().rawData.value(
            MapKey(QString::number(m_inputs.metric.id)))[MapKey(modelKey())]["manoeuvres"];
    // An empty routine is filled at once. One that has rows is cleared first and refilled after a
    // delay, so the rows of the earlier choice do not stay when the new choice has no single
    // associated type.
    if (gamme::isEmptyRoutineValue(rows)) {
        autoFill();
        return;
    }
    const QList<GammeModeleMetrique> model
            = getGammeModeleByMetric(m_services->gammes.state(), m_inputs.metric.id);
    m_services->engine.add(ProcessClearGammeEvent{this, m_inputs.metric.id, modelId(), model});
    // The engine has handled the clear before the new routine comes.
    QPointer<GammeTypePicker> self(this);
    QTimer::singleShot(kRefillDelayMs, this, [self] {
        if (self)
            self->autoFill();
    });
}

} // namespace tarvik
