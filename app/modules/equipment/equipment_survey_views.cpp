#include "modules/equipment/equipment_survey_views.h"

#include "blocs/equipment/equipment_survey_bloc.h"
#include "components/core/busy_indicator.h"
#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/shared/placeholders.h"
#include "core/notify.h"
#include "core/timers.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/equipment/equipment_look.h"
#include "modules/equipment/equipment_names.h"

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
    flush();
}

void SurveySaveTimer::restart()
{
    const quint64 generation = ++m_shared->generation;
    m_shared->pending = true;
    std::weak_ptr<Shared> weak = m_shared;
    m_timers.singleShot(m_delayMs, [weak, generation] {
        const std::shared_ptr<Shared> shared = weak.lock();
        if (!shared || shared->generation != generation || !shared->pending)
            return;
        shared->pending = false;
        shared->save();
    });
}

void SurveySaveTimer::flush()
{
    if (!m_shared->pending)
        return;
    m_shared->pending = false;
    ++m_shared->generation;
    m_shared->save();
}

bool SurveySaveTimer::isPending() const
{
    return m_shared->pending;
}

bool hasSurveyInput(qint64 type)
{
    return (type >= 1 && type <= 15 && type != 10) || type == 18;
}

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

// The readings whose value is typed; the others show their value read-only in this version.
bool isTyped(qint64 type)
{
    return type == 1 || type == 2 || type == 12;
}

} // namespace

EquipmentSurveyContentView::EquipmentSurveyContentView(EquipmentSurveyBloc &surveys,
                                                       QList<qint64> types, bool allTypes,
                                                       bool readOnly,
                                                       std::function<void()> onChange,
                                                       QWidget *parent)
    : QWidget(parent), m_surveys(surveys), m_types(std::move(types)), m_allTypes(allTypes),
      m_readOnly(readOnly), m_onChange(std::move(onChange))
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
    m_empty = new NoneItemText(body);
    m_column->addWidget(m_empty);
    m_column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    watch(
            m_surveys, this, [](const EquipmentSurveyState &s) { return s.data; },
            [this](const QList<Survey> &, const QList<Survey> &) { rebuild(); });
    rebuild();
}

bool EquipmentSurveyContentView::listed(const Survey &reading) const
{
    if (!hasSurveyInput(reading.type) || reading.hidden)
        return false;
    return m_allTypes || m_types.contains(reading.type);
}

BaseInput *EquipmentSurveyContentView::inputOf(qint64 readingId) const
{
    return m_inputs.value(readingId);
}

bool EquipmentSurveyContentView::showsEmpty() const
{
    return !m_empty->isHidden();
}

QWidget *EquipmentSurveyContentView::makeInput(const Survey &reading)
{
    if (reading.type == 15) {
        auto *label = new QLabel(reading.labelText.value_or(reading.name), this);
        label->setWordWrap(true);
        alignToReading(*label);
        label->setProperty("kind", QStringLiteral("equipmentSurveyLabel"));
        return label;
    }
    auto *input = new BaseInput(nullptr, this);
    input->setObjectName(QString::fromLatin1(kEquipmentReadingName));
    input->setProperty("readingId", reading.id);
    input->setLabel(reading.name);
    input->setInitialValue(surveyValueText(reading.value));
    const bool typed = isTyped(reading.type);
    input->setReadOnly(m_readOnly || !typed);
    if (reading.type == 1 || reading.type == 12)
        input->setKeyboard(BaseInput::Keyboard::SignedDecimal);
    const qint64 id = reading.id;
    connect(input, &BaseInput::changed, this, [this, id](const QString &text) {
        if (m_readOnly)
            return;
        m_surveys.add(SurveyChangeEvent{id, text.isEmpty() ? Value() : Value(text)});
        // A cleared value changes the reading without asking for a save.
        if (!text.isEmpty() && m_onChange)
            m_onChange();
    });
    m_inputs.insert(id, input);
    return input;
}

void EquipmentSurveyContentView::rebuild()
{
    QList<qint64> order;
    if (m_allTypes || !m_types.isEmpty()) {
        for (const Survey &reading : m_surveys.state().data) {
            if (listed(reading))
                order.append(reading.id);
        }
    }
    // Inputs keep their own state across rebuilds: only gone readings lose theirs.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!order.contains(it.key())) {
            m_inputs.remove(it.key());
            it.value()->deleteLater();
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    int at = 1; // after the empty text
    for (const Survey &reading : m_surveys.state().data) {
        if (!order.contains(reading.id))
            continue;
        QWidget *row = m_rows.value(reading.id);
        if (!row) {
            row = makeInput(reading);
            m_rows.insert(reading.id, row);
        } else if (BaseInput *input = m_inputs.value(reading.id);
                   input && !input->editor()->hasFocus()) {
            const QString text = surveyValueText(reading.value);
            if (input->text() != text)
                input->controller()->setText(text);
        }
        m_column->removeWidget(row);
        m_column->insertWidget(at++, row);
    }
    m_order = order;
    m_empty->setVisible(order.isEmpty());
}

// ---- EquipmentSurveyView

namespace {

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
                                         QWidget *footer, QWidget *parent)
    : QWidget(parent), m_surveys(surveys), m_notify(notify), m_equipment(std::move(equipment)),
      m_readOnly(readOnly),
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
                if (now == StatusEnum::created)
                    m_notify.showSnackBarCreated();
                rebuild();
            });
    m_surveys.add(SurveyGetByEquipmentEvent{m_equipment});
    rebuild();
}

EquipmentSurveyView::~EquipmentSurveyView() = default;

bool EquipmentSurveyView::isLoading() const
{
    return !m_progress->isHidden();
}

void EquipmentSurveyView::rebuild()
{
    const bool loading = m_surveys.state().status == StatusEnum::init;
    m_progress->setVisible(loading);
    if (loading || m_content)
        return;
    // The tab lists every reading of the equipment.
    m_content = new EquipmentSurveyContentView(
            m_surveys, {}, true, m_readOnly, [this] { m_timer.restart(); }, this);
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
    watch(
            m_surveys, this, [](const EquipmentSurveyState &s) { return s.status; },
            [this](StatusEnum, StatusEnum) { rebuild(); });
    rebuild();
}

EquipmentSurveyRecord::~EquipmentSurveyRecord() = default;

void EquipmentSurveyRecord::rebuild()
{
    const bool loading = m_surveys.state().status == StatusEnum::init;
    m_progress->setVisible(loading);
    if (loading || m_content)
        return;
    m_content = new EquipmentSurveyContentView(
            m_surveys, m_types, false, m_readOnly, [this] { m_timer.restart(); }, this);
    m_column->addWidget(m_content, 1);
}

} // namespace tarvik
