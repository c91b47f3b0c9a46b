/*
 * Drives the entry form of one reading definition, with m_data as the shared state behind the type
 * selector and the sections. A change reported through handleChanged is stored in that map first,
 * then rebuild swaps the section if the type changed or refreshes the one shown. The name stays
 * apart in m_nameText, and the spreadsheet's files enter the map without a rebuild. Parts of a
 * choice section come from builders keyed by field name, which must be registered before the first
 * rebuild. Submitting checks name and section, then sends an add or an update event to the
 * readings holder and closes the panel.
 */
#include "modules/activity/reading_definition_form.h"

#include "blocs/activity/activity_property_bloc.h"
#include "components/inputs/text_controller.h"
#include "core/translation_service.h"
#include "models/activity/releve_type.h"
#include "modules/activity/choice_editors.h"
#include "modules/activity/reading_inputs.h"
#include "modules/activity/reading_type_sections.h"
#include "theme/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik::activity_setup {

namespace {

// An unset optional becomes a default Value, so its key is still put in the map, but without
// content.
template<class T>
Value optionalValue(const std::optional<T> &v)
{
    return v ? Value(*v) : Value();
}

// The map holds the option editor's records, or the stored maps of an edited reading.
QList<Option> optionsOf(const Value &choices)
{
    QList<Option> options;
    // A reading without choices stores a default Value here, which is no list and so gives no
    // options.
    if (!choices.isList())
        return options;
    for (const Value &item : choices.toList()) {
        // Entries that fit neither form are dropped: a record of another type, or a map whose
        // "choix" is missing or null. A list of one Option record and one empty map therefore
        // gives one option.
        if (item.isRecord()) {
            if (const Option *option = item.toRecord().get<Option>())
                options.append(*option);
        } else if (item.isMap() && !item.toMap().value("choix").isNull()) {
            options.append(Option::fromJson(item.toMap()));
        }
    }
    return options;
}

// Asks the section table instead of comparing type numbers, so that rebuild and the switch in
// buildForm agree on which types have a choice section.
bool isChoiceType(qint64 type)
{
    return releveSection(type) == ReleveSection::Choice;
}

} // namespace

ValueMap initialReadingData(const std::optional<Survey> &survey)
{
    // A new reading starts with these two keys alone; the others are absent until an editor
    // reports a value, so readers of the map must cope with a missing key.
    if (!survey)
        return ValueMap{{QStringLiteral("type"), Value(qint64(1))},
                        {QStringLiteral("precision"), Value(QStringLiteral("1"))}};
    const Survey &s = *survey;
    ValueMap data;
    data.insert(QStringLiteral("type"), Value(s.type));
    data.insert(QStringLiteral("precision"), Value(s.precision));
    data.insert(QStringLiteral("borneInferieure"), optionalValue(s.borneInferieure));
    data.insert(QStringLiteral("borneSuperieure"), optionalValue(s.borneSuperieure));
    data.insert(QStringLiteral("choices"), s.choices ? s.choices->toValue() : Value());
    data.insert(QStringLiteral("showOptions"), Value(s.showOptions));
    data.insert(QStringLiteral("optionReleves"),
                s.optionReleves ? s.optionReleves->toValue() : Value());
    data.insert(QStringLiteral("tagNFC"), optionalValue(s.tagNFC));
    data.insert(QStringLiteral("codeBarres"), optionalValue(s.codeBarres));
    data.insert(QStringLiteral("labelText"), optionalValue(s.labelText));
    data.insert(QStringLiteral("nombreDHeures"), optionalValue(s.nombreDHeures));
    data.insert(QStringLiteral("counterStart"), optionalValue(s.counterStart));
    data.insert(QStringLiteral("counterNumOfMonths"), optionalValue(s.counterNumOfMonths));
    data.insert(QStringLiteral("counterText"), optionalValue(s.counterText));
    return data;
}

// The survey is read from m_params, not from the moved-from params. This relies on m_params being
// declared before m_data in the class, since members are initialised in declaration order.
ActivityPropertyFormView::ActivityPropertyFormView(ReadingFormServices services, Params params,
                                                   QWidget *parent)
    : QWidget(parent), m_services(services), m_params(std::move(params)),
      m_data(initialReadingData(m_params.survey)), m_nameText(new TextController(this))
{
    setObjectName(QStringLiteral("activityPropertyForm"));
    // For a new reading m_surveyId stays 0, and the follow-up selector receives that 0 as its
    // edited id.
    if (m_params.survey) {
        m_nameText->setText(m_params.survey->name);
        m_surveyId = m_params.survey->id;
    }
    const bool readOnly = m_params.readOnly;
    const bool sidePanel = m_params.sidePanel;
    const auto changed = [this](const QString &key, const Value &value) {
        handleChanged(key, value);
    };
    // The builders run long after this constructor, each time a choice section is made. They copy
    // the flags and the callback but read m_data through this, so a new editor starts from the
    // values entered by then.
    m_releveTypeBuilders.insert(QStringLiteral("ChoiceSelection"), [=, this](QWidget *parent) {
        auto *choices = new ChoiceSelection(
                {.options = optionsOf(m_data.value(QStringLiteral("choices"))),
                 .onChanged = changed,
                 .readOnly = readOnly,
                 .sidePanel = sidePanel},
                parent);
        m_choices = choices;
        return choices;
    });
    m_releveTypeBuilders.insert(QStringLiteral("TagNFC"), [=, this](QWidget *parent) {
        return new ControlNfcType({changed, m_data, readOnly}, false, parent);
    });
    m_releveTypeBuilders.insert(QStringLiteral("ShowOptions"), [=, this](QWidget *parent) {
        auto *box = new ShowOptions({.show = m_data.value(QStringLiteral("showOptions")).toBool(),
                                     .readOnly = readOnly,
                                     .onChanged = changed},
                                    parent);
        m_showOptions = box;
        return box;
    });
    m_releveTypeBuilders.insert(QStringLiteral("CibleSelection"), [=, this](QWidget *parent) {
        // An absent or empty entry is no list, so the selector then starts without follow-ups.
        const Value stored = m_data.value(QStringLiteral("optionReleves"));
        auto *cible
                = new CibleSelection({.followUps = stored.isList() ? stored.toList() : ValueList{},
                                      .onChanged = changed,
                                      .editedId = m_surveyId,
                                      .readOnly = readOnly},
                                     parent);
        // The selector can be created at any time, between two changes of the readings, so it
        // takes the current list here; the watch set up below passes on the later ones.
        cible->setReadings(m_services.readings.state().data);
        m_cible = cible;
        return cible;
    });

    const ThemeData &t = currentTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const QString title = uiText(u"Ajouter un relevé");
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("readingFormTitle"));
    QFont titleFont = heading->font();
    titleFont.setBold(true);
    if (sidePanel) {
        titleFont.setPointSize(20);
        // The brand's tone that stays readable in the dark mode too.
        heading->setStyleSheet(QStringLiteral("color: %1;").arg(cssColour(t.accentText)));
        heading->setContentsMargins(t.spaceL, t.spaceL, t.spaceL, 0);
    } else {
        // The panel fills the screen: the title stands in a bar of its own.
        titleFont.setPixelSize(t.fontXl);
        heading->setAttribute(Qt::WA_StyledBackground);
        heading->setStyleSheet(QStringLiteral("background: %1; color: %2; padding: %3px;")
                                       .arg(cssColour(t.primary), cssColour(t.onPrimary),
                                            QString::number(t.spaceL)));
    }
    heading->setFont(titleFont);
    outer->addWidget(heading);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the scroll area, so the fields wrap or shrink with the
    // panel and scroll when they are too tall.
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(t.spaceL, t.spaceL, t.spaceL, t.spaceL);
    column->setSpacing(t.spaceL);
    column->setAlignment(Qt::AlignTop);
    m_name = new ShortText({.label = uiText(u"Nom *"),
                            .controller = m_nameText,
                            // Spaces count as a name: only an empty one is refused.
                            .validator =
                                    [](const QString &text) {
                                        return text.isEmpty() ? uiText(u"Champ requis") : QString();
                                    },
                            .readOnly = readOnly},
                           content);
    column->addWidget(m_name);
    // The selector and the section each get a layout of their own as a slot. Replacing the widget
    // in a slot keeps the order of name, type and section, whatever is rebuilt later.
    m_typeSlot = new QVBoxLayout;
    m_typeSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_typeSlot);
    // Needs m_typeSlot, and must come before the first rebuild, which then finds the selector
    // already showing the current type and does not draw it twice.
    showType();
    m_sectionSlot = new QVBoxLayout;
    m_sectionSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_sectionSlot);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    m_submit = new QPushButton(uiText(u"VALIDER"), this);
    m_submit->setObjectName(QStringLiteral("readingFormSubmit"));
    QFont bold = m_submit->font();
    bold.setBold(true);
    m_submit->setFont(bold);
    m_submit->setMinimumHeight(t.touchTarget);
    m_submit->setEnabled(!readOnly);
    connect(m_submit, &QPushButton::clicked, this, [this] { submitForm(); });
    // The button sits below the scroll area, not in it, so it stays in view however long the
    // section is.
    auto *bottom = new QVBoxLayout;
    bottom->setContentsMargins(t.spaceL, t.spaceS, t.spaceL, t.spaceL);
    bottom->addWidget(m_submit);
    outer->addLayout(bottom);

    // The follow-up selector lists the equipment's readings as the holder has them.
    m_watches.watch(
            m_services.readings, [](const ActivityPropertyState &s) { return s.data; },
            [this](const QList<Survey> &, const QList<Survey> &now) {
                // The pointer is null while the box is off or the type has no follow-up selector;
                // a selector built later fetches the list itself.
                if (m_cible)
                    m_cible->setReadings(now);
            });
    // Comes last because it uses the builders and m_sectionSlot. With m_section still null it
    // builds the first section whatever the type.
    rebuild();
}

ActivityPropertyFormView::~ActivityPropertyFormView() = default;

qint64 ActivityPropertyFormView::type() const
{
    return m_data.value(QStringLiteral("type")).toInt();
}

// The value must be in the map before rebuild runs, since rebuild learns everything from there. A
// new "type" swaps the section, while another key, such as "showOptions", keeps the section and
// refreshes it.
void ActivityPropertyFormView::handleChanged(const QString &key, const Value &value)
{
    m_data.insert(key, value);
    rebuild();
}

void ActivityPropertyFormView::showType()
{
    // The old selector may still be on the call stack, so it is hidden at once and deleted when
    // control is back in the event loop.
    if (m_typeSelect) {
        m_typeSelect->hide();
        m_typeSelect->deleteLater();
    }
    // Made without a parent; adding it to the slot makes it a child of the form's content, which
    // then owns it.
    m_typeSelect = new TypeSelect(
            {.type = type(),
             .onChanged
             = [this](qint64 chosen) { handleChanged(QStringLiteral("type"), Value(chosen)); },
             .readOnly = m_params.readOnly});
    m_typeSlot->addWidget(m_typeSelect);
}

// Brings the widgets in line with m_data and runs after each change reported to handleChanged.
// With the type unchanged the section widget survives, so focus and half-typed text are not lost.
void ActivityPropertyFormView::rebuild()
{
    const qint64 current = type();
    // The selector shows what it chose; only a type set from elsewhere redraws it.
    if (m_typeSelect && m_typeSelect->selected() != current)
        showType();
    if (current != m_sectionType || !m_section) {
        // A section is made anew from the map when its type is chosen again.
        if (m_section) {
            // Deletion is deferred because the change being handled may have come from an editor
            // inside this section.
            m_section->hide();
            m_section->deleteLater();
        }
        // A QPointer turns null when its object is destroyed, which for the old section happens
        // later. Without these resets validateSection would still check the old choices, and
        // updateChoiceSection would add to the old column.
        m_choices = nullptr;
        m_showOptions = nullptr;
        m_cible = nullptr;
        m_choiceColumn = nullptr;
        // Must be set before buildForm: buildChoiceSection takes the type from this member, not
        // from an argument.
        m_sectionType = current;
        m_section = buildForm(current);
        m_sectionSlot->addWidget(m_section);
    }
    // Only choice sections and the periodic counter are given the new values here; nothing is
    // pushed into the other sections once they are built.
    if (isChoiceType(current))
        updateChoiceSection();
    else if (auto *period = qobject_cast<CompteurPeriodType *>(m_section.data()))
        period->setData(m_data);
}

// Returns a widget without a parent, never null; rebuild's addWidget gives it its owner.
QWidget *ActivityPropertyFormView::buildForm(qint64 type)
{
    const SectionParams params{
            [this](const QString &key, const Value &value) { handleChanged(key, value); }, m_data,
            m_params.readOnly};
    switch (releveSection(type)) {
    case ReleveSection::Value:
        return new ValueType(params, m_params.sidePanel);
    case ReleveSection::Choice:
        return buildChoiceSection();
    case ReleveSection::Excel:
        return new ExcelType({.excelName = m_params.survey
                                      ? m_params.survey->excelName.value_or(QString())
                                      : QString(),
                              // Kept without a rebuild; sent whatever the type at submit.
                              .onChanged =
                                      [this](const ValueList &files) {
                                          m_data.insert(QStringLiteral("files"), Value(files));
                                      },
                              .files = m_services.files,
                              .notify = &m_services.notify});
    case ReleveSection::NfcCheck:
        return new ControlNfcType(params, true);
    case ReleveSection::BarcodeCheck:
        return new ControlCodeBarresType(params);
    case ReleveSection::Counter:
        return new CompteurType(params);
    case ReleveSection::Label:
        return new LibelleType(params);
    case ReleveSection::HourCounter:
        return new CompteurHoraireType(params);
    case ReleveSection::PeriodicCounter:
        return new CompteurPeriodType(params);
    case ReleveSection::None:
        break;
    }
    // An empty widget stands in for a type without settings. A null m_section would make rebuild
    // build the section again at every change.
    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("emptySection"));
    return empty;
}

// Follows the order of the type's field list and skips names that have no builder. A type missing
// from the table gives an empty section.
QWidget *ActivityPropertyFormView::buildChoiceSection()
{
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("choiceSection"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(currentTheme().spaceM);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Kept so that updateChoiceSection can add the follow-up selector at the end of the column
    // later.
    m_choiceColumn = column;
    const auto type = releveTypeOf(m_sectionType);
    for (const QString &field : type ? type->fields : QStringList{}) {
        // The follow-up selector comes and goes with the box, in updateChoiceSection.
        if (field == u"CibleSelection" || field == u"Alerte" || field == u"Obligatoire"
            || field == u"SuiviGPS")
            continue;
        const auto builder = m_releveTypeBuilders.constFind(field);
        if (builder != m_releveTypeBuilders.cend())
            column->addWidget((*builder)(section));
    }
    return section;
}

// Ticking the box adds the selector and clearing it removes the widget, but "optionReleves" stays
// in the map, so ticking it again brings the same follow-ups back.
void ActivityPropertyFormView::updateChoiceSection()
{
    if (!m_choiceColumn)
        return;
    const bool show = m_data.value(QStringLiteral("showOptions")).toBool();
    const auto type = releveTypeOf(m_sectionType);
    const bool listed = type && type->fields.contains(QStringLiteral("CibleSelection"));
    if (m_showOptions)
        m_showOptions->setShow(show);
    // The test on m_cible keeps a second selector from being added when another value changes
    // while the box is on. The builder sets m_cible itself, so the refresh below also covers a
    // selector just made.
    if (show && listed && !m_cible) {
        m_choiceColumn->addWidget(
                m_releveTypeBuilders.value(QStringLiteral("CibleSelection"))(m_section));
    } else if (!show && m_cible) {
        m_cible->hide();
        m_cible->deleteLater();
        // Cleared by hand because the deletion is still pending: the refresh below must skip the
        // old selector, and ticking the box again must build a new one.
        m_cible = nullptr;
    }
    if (m_cible) {
        const Value stored = m_data.value(QStringLiteral("optionReleves"));
        m_cible->setFollowUps(stored.isList() ? stored.toList() : ValueList{});
    }
}

// Editors without a check of their own pass. m_choices is null outside a choice section, and the
// casts give null for any other kind of section.
bool ActivityPropertyFormView::validateSection()
{
    if (m_choices && !m_choices->validate())
        return false;
    if (auto *nfc = qobject_cast<ControlNfcType *>(m_section.data()))
        return nfc->validate();
    if (auto *period = qobject_cast<CompteurPeriodType *>(m_section.data()))
        return period->validate();
    return true;
}

bool ActivityPropertyFormView::submitForm()
{
    // The button is disabled in this case, but the method is public and can be called without it.
    if (m_params.readOnly)
        return false;
    // Every field shows its message, not only the first that fails.
    const bool nameOk = m_name->validate();
    const bool sectionOk = validateSection();
    if (!nameOk || !sectionOk)
        return false;
    // The map may still hold values entered under types chosen earlier, so the current type is
    // handed over with it.
    const ValueMap saveData = prepareReleveData(type(), m_data);
    // The files travel beside the data, not in it. If none were picked the key is absent and an
    // empty list is sent.
    const Value files = m_data.value(QStringLiteral("files"));
    const ValueList fileList = files.isList() ? files.toList() : ValueList{};
    // An edited reading is addressed by its own id, a new one by its activity; both carry the
    // equipment's id.
    if (m_params.survey) {
        m_services.readings.add(ActivityPropertyUpdateEvent{
                m_params.equipmentId, m_params.survey->id, fileList, saveData, m_nameText->text()});
    } else {
        m_services.readings.add(ActivityPropertyAddEvent{m_params.equipmentId, m_params.activityId,
                                                         fileList, saveData, m_nameText->text()});
    }
    // Closing may destroy the form, so no member is used after this call. The result true means
    // that the event was handed over, not that saving succeeded.
    if (m_params.onClose)
        m_params.onClose();
    return true;
}

// Null unless the current section is a choice section whose type lists this editor.
ChoiceSelection *ActivityPropertyFormView::choiceSelection() const
{
    return m_choices.data();
}

ShowOptions *ActivityPropertyFormView::showOptions() const
{
    return m_showOptions.data();
}

// Also null while the options box is off, so callers must test it even for a type that lists the
// selector.
CibleSelection *ActivityPropertyFormView::cibleSelection() const
{
    return m_cible.data();
}

} // namespace tarvik::activity_setup
