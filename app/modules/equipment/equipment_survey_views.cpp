/*
 * Shows the readings of an equipment as editable inputs and saves edits after a pause. An input
 * reports its value to `EquipmentSurveyContentView`, which passes it to the survey holder and then
 * calls its owner's callback. The owner, either `EquipmentSurveyView` or `EquipmentSurveyRecord`,
 * restarts its `SurveySaveTimer` there, and the timer finally sends the update event. In the other
 * direction, a change of the holder's data makes the content view reconcile its rows, keeping
 * inputs where it can. On destruction the inputs must go before the timer is flushed, so that a
 * last edit is still saved.
 */
#include "modules/equipment/equipment_survey_views.h"

#include "components/survey/device_inputs.h"

#include "blocs/equipment/equipment_survey_bloc.h"
#include "blocs/setting/setting_bloc.h"
#include "components/core/busy_indicator.h"
#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/shared/image/image_utils.h"
#include "components/shared/placeholders.h"
#include "components/survey/media_inputs.h"
#include "components/survey/survey_input_factory.h"
#include "core/notify.h"
#include "core/timers.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/equipment/equipment_look.h"
#include "modules/equipment/equipment_names.h"
#include "modules/equipment/equipment_services.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

// ---- SurveySaveTimer

SurveySaveTimer::SurveySaveTimer(Timers &timers, std::function<void()> save, int delayMs)
    : m_timers(timers), m_delayMs(delayMs), m_shared(std::make_shared<Shared>())
{
    m_shared->save = std::move(save);
}

SurveySaveTimer::~SurveySaveTimer()
{
    // An edit still waiting is saved now rather than lost, so whatever `save` uses must still be
    // alive at this point.
    flush();
}

// Puts the save off again at each edit, so a burst of edits gives one save. Shots are never
// cancelled; they are told apart by generation. Two restarts make generations 1 and 2: the first
// shot finds 1 against 2 and does nothing, the second one saves.
void SurveySaveTimer::restart()
{
    const quint64 generation = ++m_shared->generation;
    m_shared->pending = true;
    // The shot may fire after the timer object is gone. A weak pointer lets it notice that and not
    // keep the state alive.
    std::weak_ptr<Shared> weak = m_shared;
    m_timers.singleShot(m_delayMs, [weak, generation] {
        const std::shared_ptr<Shared> shared = weak.lock();
        if (!shared || shared->generation != generation || !shared->pending)
            return;
        // Cleared before the call, so that a restart made from within `save` stays pending.
        shared->pending = false;
        shared->save();
    });
}

void SurveySaveTimer::flush()
{
    if (!m_shared->pending)
        return;
    m_shared->pending = false;
    // A shot still queued now carries an old generation, so it cannot save a second time, even if
    // `restart` follows at once.
    ++m_shared->generation;
    m_shared->save();
}

bool SurveySaveTimer::isPending() const
{
    return m_shared->pending;
}

std::shared_ptr<const SurveyDeviceServices> surveyDevicesOf(const EquipmentScreenServices &services)
{
    // A device without a tag reader gets the `noNfcReader` substitute, since a reference is needed
    // here.
    return std::make_shared<SurveyDeviceServices>(
            SurveyDeviceServices{services.navigator, services.notify, services.geolocation,
                                 services.nfc ? *services.nfc : noNfcReader(), services.statuses});
}

std::shared_ptr<const SurveyMediaServices> surveyMediaOf(const EquipmentScreenServices &services)
{
    auto media = std::make_shared<SurveyMediaServices>(
            SurveyMediaServices{services.navigator, services.notify});
    // These may be null on a device without a camera or file access.
    media->camera = services.media.camera;
    media->files = services.media.files;
    media->resize = [](QString path) -> QCoro::Task<QString> {
        co_return resizeImage(path);
    };
    // The settings holder is captured by its address and asked at each call, so a changed setting
    // takes effect. `services` itself is not captured, as it may be gone by then.
    const SettingBloc *settings = &services.settings;
    media->resizePictures = [settings] {
        return selectCheckImageSizeLimitEnabled(*settings);
    };
    media->apiHost = services.apiHost;
    const QString apiHost = services.apiHost;
    // A stored picture's path is below the server unless it is a whole address.
    media->download = [apiHost](QString path) -> QCoro::Task<QString> {
        // With a host H, both "img/a.png" and "/img/a.png" become "H/img/a.png". A path beginning
        // with "http" stays as it is, and so does any path when no host is known.
        const QString address = path.startsWith(u"http") || apiHost.isEmpty()
                ? path
                : apiHost + (path.startsWith(u'/') ? QString() : QStringLiteral("/")) + path;
        co_return co_await fileFromImageUrl(address);
    };
    return media;
}

bool hasSurveyInput(qint64 type)
{
    // Lets through 1 to 9, 11 to 15, and 18; so 10, 16 and 17 never get a row.
    return (type >= 1 && type <= 15 && type != 10) || type == 18;
}

// Null gives an empty text, and a list is joined, so the values 1 and 2 read "1, 2".
QString surveyValueText(const Value &value)
{
    if (value.isNull())
        return {};
    if (value.isList()) {
        QStringList parts;
        for (const Value &v : value.toList())
            parts.append(v.textForm());
        return parts.join(QStringLiteral(", "));
    }
    return value.textForm();
}

// ---- EquipmentSurveyContentView

namespace {

// A photo reading follows its holder in place: the upload and the removal change it there.
constexpr qint64 kPhotoType = 14;

// Of these, 1 and 12 also ask for the signed decimal keyboard in `makeText`.
bool isTypedInPlainField(qint64 type)
{
    return type == 1 || type == 2 || type == 12;
}

// The focus usually sits on an editor inside the row, so descendants count as well as the row
// itself.
bool holdsFocus(const QWidget *row)
{
    const QWidget *focused = QApplication::focusWidget();
    return focused && (focused == row || row->isAncestorOf(focused));
}

} // namespace

EquipmentSurveyContentView::EquipmentSurveyContentView(
        EquipmentSurveyBloc &surveys, QList<qint64> types, bool allTypes, bool readOnly,
        std::function<void()> onChange, std::shared_ptr<const SurveyMediaServices> media,
        std::shared_ptr<const SurveyDeviceServices> devices, QWidget *parent)
    : QWidget(parent), m_surveys(surveys), m_types(std::move(types)), m_allTypes(allTypes),
      m_readOnly(readOnly), m_onChange(std::move(onChange)), m_media(std::move(media)),
      m_devices(std::move(devices))
{
    const EquipmentLook &look = equipmentLook();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setProperty("kind", QStringLiteral("equipmentScroll"));
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("equipmentSurveyBody"));
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(look.sideInset, look.sectionGap, look.sideInset, 0);
    m_column->setSpacing(look.rowGap);
    // The empty text stays at index 0 and the stretch stays last. `rebuild` counts on this when it
    // inserts rows from index 1.
    m_empty = new NoneItemText(body);
    m_column->addWidget(m_empty);
    m_column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    // Only the readings are watched here; the load status is the owner's concern.
    watch(
            m_surveys, this, [](const EquipmentSurveyState &s) { return s.data; },
            [this](const QList<Survey> &, const QList<Survey> &) { rebuild(); });
    rebuild();
}

EquipmentSurveyContentView::~EquipmentSurveyContentView()
{
    // An input may hand back what it holds as it goes: it goes while its report still reaches
    // the holder and the owner's save timer, and no rebuild makes it again.
    m_closing = true;
    // Taken out of the maps before deletion, so that a lookup made while the inputs are going
    // finds none of them.
    const QList<QWidget *> rows = m_rows.values();
    m_rows.clear();
    m_inputs.clear();
    qDeleteAll(rows);
}

// A reading needs a known type and must not be hidden. `m_types` counts only when `m_allTypes` is
// false.
bool EquipmentSurveyContentView::listed(const Survey &reading) const
{
    if (!hasSurveyInput(reading.type) || reading.hidden)
        return false;
    return m_allTypes || m_types.contains(reading.type);
}

// A plain field is found directly; a shared input is searched for a `BaseInput` inside its row.
// Null when the reading has no row or its row contains none.
BaseInput *EquipmentSurveyContentView::inputOf(qint64 readingId) const
{
    if (BaseInput *text = m_inputs.value(readingId))
        return text;
    const QWidget *row = m_rows.value(readingId);
    return row ? row->findChild<BaseInput *>() : nullptr;
}

// True just for the plain fields of `makeText`; a type 15 label is not in `m_inputs`.
bool EquipmentSurveyContentView::showsAsText(qint64 readingId) const
{
    return m_inputs.contains(readingId);
}

bool EquipmentSurveyContentView::showsEmpty() const
{
    // `isHidden` tells whether the text was explicitly hidden, so the answer also holds before the
    // window is shown, when `isVisible` would be false.
    return !m_empty->isHidden();
}

void EquipmentSurveyContentView::report(qint64 readingId, const Value &value)
{
    if (m_readOnly)
        return;
    // An emptied text is no value.
    const Value kept = value.isText() && value.toText().isEmpty() ? Value() : value;
    // Recorded before the event is sent: if the holder's change leads to `rebuild`, `follow` finds
    // the same value and leaves the input being edited in place.
    m_shown.insert(readingId, kept);
    m_surveys.add(SurveyChangeEvent{readingId, kept});
    // A cleared value changes the reading without asking for a save.
    if (!kept.isNull() && m_onChange)
        m_onChange();
}

// Returns null when the shared factory has no usable input for the reading, and `makeInput` then
// falls back to `makeText`.
QWidget *EquipmentSurveyContentView::makeSurveyView(const Survey &reading)
{
    if (!hasSurveyInputView(reading.type))
        return nullptr;
    // Without the pages and files it opens, a photo cannot be taken or shown.
    if (reading.type == kPhotoType && !m_media)
        return nullptr;
    const qint64 id = reading.id;
    SurveyInputRequest request;
    request.survey = reading;
    request.value = reading.value;
    request.readOnly = m_readOnly;
    request.reportOnChange = true;
    // Captures the id and not the reading, which belongs to a list the holder may replace while
    // the input lives.
    request.onChanged = [this, id](const Value &value) {
        report(id, value);
    };
    // Raw pointers into what `m_media` and `m_devices` share. The destructor deletes the rows in
    // its body, before those members go.
    request.media = m_media.get();
    request.devices = m_devices.get();
    request.onPhotoSaved
            = [this](const QString &file, const ValueMap &drawing, const Survey &photo) {
                  if (!m_readOnly)
                      m_surveys.add(SurveyUploadDrawingPhotoEvent{file, drawing, photo});
              };
    request.onPhotoDeleted = [this](const Survey &photo) {
        if (!m_readOnly)
            m_surveys.add(SurveyDeleteDrawingPhotoEvent{photo});
    };
    request.parent = this;
    QWidget *view = makeSurveyInput(request);
    // The factory's placeholder counts as no input: it is deleted, and a text field takes its
    // place.
    if (!view || view->objectName() == u"surveyPlaceholder") {
        delete view;
        return nullptr;
    }
    view->setProperty("readingId", id);
    // Remembers the value the input was built with, for `follow` to compare with the holder's.
    m_shown.insert(id, reading.value);
    return view;
}

QWidget *EquipmentSurveyContentView::makeText(const Survey &reading)
{
    // A label has no value to edit, so it enters neither `m_inputs` nor `m_shown`. It shows
    // `labelText`, or the name without one.
    if (reading.type == 15) {
        auto *label = new QLabel(reading.labelText.value_or(reading.name), this);
        label->setWordWrap(true);
        alignToReading(*label);
        label->setProperty("kind", QStringLiteral("equipmentSurveyLabel"));
        return label;
    }
    // A type without a shared input: a number or a text is typed in a plain field, any other
    // value shows unchangeable.
    auto *input = new BaseInput(nullptr, this);
    input->setObjectName(QString::fromLatin1(kEquipmentReadingName));
    input->setProperty("readingId", reading.id);
    input->setLabel(reading.name);
    input->setInitialValue(surveyValueText(reading.value));
    const bool typed = isTypedInPlainField(reading.type);
    input->setReadOnly(m_readOnly || !typed);
    if (reading.type == 1 || reading.type == 12)
        input->setKeyboard(BaseInput::Keyboard::SignedDecimal);
    // Connected after the initial value is set, so that filling the field cannot be reported as an
    // edit.
    if (typed) {
        const qint64 id = reading.id;
        connect(input, &BaseInput::changed, this,
                [this, id](const QString &text) { report(id, Value(text)); });
    }
    m_inputs.insert(reading.id, input);
    return input;
}

QWidget *EquipmentSurveyContentView::makeInput(const Survey &reading)
{
    if (QWidget *view = makeSurveyView(reading))
        return view;
    return makeText(reading);
}

// Brings an existing row in line with the holder. True means the row may stay; false tells
// `rebuild` to drop it and make a new one.
bool EquipmentSurveyContentView::follow(qint64 readingId, QWidget *row, const Survey &reading)
{
    if (BaseInput *input = m_inputs.value(readingId)) {
        // A field being typed into keeps its text, even if the holder now has another value.
        if (input->editor()->hasFocus())
            return true;
        const QString text = surveyValueText(reading.value);
        if (input->text() != text)
            input->controller()->setText(text);
        return true;
    }
    if (auto *photo = qobject_cast<PhotoView *>(row)) {
        photo->setSurvey(reading);
        return true;
    }
    // Suppose the input was built with 5 and the holder now has null: the values differ, so the
    // row is made again unless it has the focus. A row without a remembered value, such as a
    // label, stays.
    if (!m_shown.contains(readingId) || m_shown.value(readingId) == reading.value)
        return true;
    // The holder changed the value (a new load, a save that drops the values): the input is
    // made again with it, unless it is being typed into.
    return holdsFocus(row);
}

// Reconciles the rows with the holder's readings: rows of gone readings are dropped, kept ones are
// updated or replaced, and all are put in the holder's order.
void EquipmentSurveyContentView::rebuild()
{
    if (m_closing)
        return;
    QList<qint64> order;
    // Without `m_allTypes`, an empty type list selects nothing, and the empty text shows.
    if (m_allTypes || !m_types.isEmpty()) {
        for (const Survey &reading : m_surveys.state().data) {
            if (listed(reading))
                order.append(reading.id);
        }
    }
    const auto drop = [this](qint64 id) {
        m_inputs.remove(id);
        m_shown.remove(id);
        if (QWidget *row = m_rows.take(id)) {
            // This can run inside a signal of the very input being dropped, so deletion waits for
            // the event loop; hiding removes the row from view at once.
            row->hide();
            row->deleteLater();
        }
    };
    // Inputs keep their own state across rebuilds: only gone readings lose theirs.
    const QList<qint64> kept = m_rows.keys();
    // Goes over a copy of the keys, because `drop` takes entries out of `m_rows`.
    for (const qint64 id : kept) {
        if (!order.contains(id))
            drop(id);
    }
    int at = 1; // after the empty text
    for (const Survey &reading : m_surveys.state().data) {
        if (!order.contains(reading.id))
            continue;
        QWidget *row = m_rows.value(reading.id);
        if (row && !follow(reading.id, row, reading)) {
            drop(reading.id);
            row = nullptr;
        }
        if (!row) {
            row = makeInput(reading);
            m_rows.insert(reading.id, row);
        }
        // Each row is taken out and put back at its turn, so a new order of readings moves the
        // existing widgets without recreating them. For a new row the removal does nothing.
        m_column->removeWidget(row);
        m_column->insertWidget(at++, row);
    }
    m_order = order;
    m_empty->setVisible(order.isEmpty());
}

// ---- EquipmentSurveyView

namespace {

// The two stretches keep the indicator in the middle of whatever height the box is given.
QWidget *makeProgress(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QVBoxLayout(box);
    row->addStretch(1);
    row->addWidget(new BusyIndicator(equipmentLook().progressSize, box), 0, Qt::AlignCenter);
    row->addStretch(1);
    return box;
}

} // namespace

EquipmentSurveyView::EquipmentSurveyView(EquipmentSurveyBloc &surveys, Notify &notify,
                                         Timers &timers, Equipment equipment, bool readOnly,
                                         QWidget *footer,
                                         std::shared_ptr<const SurveyMediaServices> media,
                                         std::shared_ptr<const SurveyDeviceServices> devices,
                                         QWidget *parent)
    : QWidget(parent), m_surveys(surveys), m_notify(notify), m_equipment(std::move(equipment)),
      m_readOnly(readOnly), m_media(std::move(media)), m_devices(std::move(devices)),
      m_timer(timers, [this] { m_surveys.add(SurveyUpdateEvent{m_equipment}); })
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, equipmentLook().sectionGap);
    m_column->setSpacing(equipmentLook().sectionGap);
    m_progress = makeProgress(this);
    m_column->addWidget(m_progress, 1);
    if (footer) {
        // The whole width: the footer centres its own content.
        footer->setParent(this);
        m_column->addWidget(footer);
    }
    watch(
            m_surveys, this, [](const EquipmentSurveyState &s) { return s.status; },
            [this](StatusEnum, StatusEnum now) {
                // The notice is tied to the change into `created`, so a rebuild alone does not
                // repeat it.
                if (now == StatusEnum::created)
                    m_notify.showSnackBarCreated();
                rebuild();
            });
    // Sent after the watch is set, so that status changes caused by the load are seen.
    m_surveys.add(SurveyGetByEquipmentEvent{m_equipment});
    rebuild();
}

// The readings go first: what their inputs hand back as they go restarts the timer, which then
// saves it while the view's members live; the save redraws nothing.
EquipmentSurveyView::~EquipmentSurveyView()
{
    // Cuts the status watch first, otherwise a change set off by the departing inputs could make
    // `rebuild` create the content again.
    QObject::disconnect(&m_surveys, nullptr, this, nullptr);
    delete m_content.data();
    m_timer.flush();
}

bool EquipmentSurveyView::isLoading() const
{
    return !m_progress->isHidden();
}

// The content is made once, when the status first leaves `init`. On a later load only the
// indicator comes and goes, while the content follows the new data through its own watch.
void EquipmentSurveyView::rebuild()
{
    const bool loading = m_surveys.state().status == StatusEnum::init;
    m_progress->setVisible(loading);
    if (loading || m_content)
        return;
    // The tab lists every reading of the equipment.
    m_content = new EquipmentSurveyContentView(
            m_surveys, {}, true, m_readOnly, [this] { m_timer.restart(); }, m_media, m_devices,
            this);
    // Index 1 lies between the indicator and the footer, if there is one.
    m_column->insertWidget(1, m_content, 1);
}

// ---- EquipmentSurveyRecord

EquipmentSurveyRecord::EquipmentSurveyRecord(EquipmentSurveyBloc &surveys, Timers &timers,
                                             Equipment equipment, QList<qint64> types,
                                             QString title, bool readOnly, QWidget *parent)
    : QWidget(parent), m_surveys(surveys), m_equipment(std::move(equipment)),
      m_types(std::move(types)), m_title(std::move(title)), m_readOnly(readOnly),
      m_timer(timers, [this] { m_surveys.add(SurveyUpdateEvent{m_equipment}); })
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(m_title, this);
    heading->setProperty("kind", QStringLiteral("equipmentRecordTitle"));
    m_column->addWidget(heading);
    m_progress = makeProgress(this);
    m_column->addWidget(m_progress);
    // No load is requested here, unlike in `EquipmentSurveyView`: the record shows what the holder
    // has or is given by others.
    watch(
            m_surveys, this, [](const EquipmentSurveyState &s) { return s.status; },
            [this](StatusEnum, StatusEnum) { rebuild(); });
    rebuild();
}

EquipmentSurveyRecord::~EquipmentSurveyRecord()
{
    QObject::disconnect(&m_surveys, nullptr, this, nullptr);
    // Deleted by hand because the base class would delete its children only after the members,
    // `m_timer` among them, are gone. Reports made during this deletion restart the timer, and the
    // flush below saves them.
    delete m_content.data();
    m_timer.flush();
}

void EquipmentSurveyRecord::rebuild()
{
    const bool loading = m_surveys.state().status == StatusEnum::init;
    m_progress->setVisible(loading);
    if (loading || m_content)
        return;
    // Given no media services, a photo reading (type 14) shows as an unchangeable text field. Only
    // the readings of `m_types` are listed.
    m_content = new EquipmentSurveyContentView(
            m_surveys, m_types, false, m_readOnly, [this] { m_timer.restart(); }, nullptr, nullptr,
            this);
    m_column->addWidget(m_content, 1);
}

} // namespace tarvik
