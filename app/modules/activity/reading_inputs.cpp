/*
 * Builds the labelled widgets of the reading form, each a shell around one kit input set in a
 * column without margins. The text and number inputs pass edits straight to the caller's callback.
 * The date, precision and type inputs keep their own m_selected and write its readable form into a
 * text controller. Choices come back through onPicked or choose, which update the selection and
 * then the text; the date and precision inputs report at that point, while the type input waits
 * until its sheet closes.
 */
#include "modules/activity/reading_inputs.h"

#include "components/inputs/base_input.h"
#include "components/inputs/input_style.h"
#include "components/inputs/text_controller.h"
#include "components/inputs/text_fields.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/autocomplete_sheet.h"
#include "components/sheets/option_lists.h"
#include "core/translation_service.h"
#include "core/utils/date_utils.h"

#include <QVBoxLayout>

namespace tarvik::activity_setup {

namespace {

// The layout installs itself on the owner, so call this once per widget: Qt refuses a second
// layout.
QVBoxLayout *releveColumn(QWidget *owner)
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

void boldReleveLabel(InputLabel *label)
{
    if (label)
        setStyleState(label, "weight", QStringLiteral("bold"));
}

// A field without an input is left as it is, and a null label is absorbed by the other overload.
void boldReleveLabel(ActionSheet *field)
{
    if (field->input())
        boldReleveLabel(field->input()->labelView());
}

// The selection sheet's rows, between dividers.
QWidget *releveSheetList(QWidget *parent, QVBoxLayout *&rows)
{
    auto *list = new QWidget(parent);
    styleCheckRows(*list);
    rows = releveColumn(list);
    return list;
}

void addReleveDivider(QVBoxLayout *rows, QWidget *list)
{
    auto *line = new QFrame(list);
    line->setProperty("kind", QStringLiteral("checkRowDivider"));
    rows->addWidget(line);
}

QString pickerLanguage()
{
    const TranslationService *translations = currentTranslations();
    return translations ? translations->language() : TranslationService::fallbackLocale();
}

QString isoDay(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// An empty search matches every name, so the unfiltered list needs no case of its own. Accents
// count: "releve" does not find "Relevé".
bool nameMatches(const QString &name, const QString &search)
{
    return name.toLower().contains(search.toLower());
}

// ---- ShortText

ShortText::ShortText(Params params, QWidget *parent)
    : QWidget(parent), m_input(new BaseInput(BaseInput::Lines::One, params.controller, this))
{
    setObjectName(QStringLiteral("releveShortText"));
    releveColumn(this)->addWidget(m_input);
    m_input->setLabel(params.label);
    boldReleveLabel(m_input->labelView());
    m_input->setValidator(params.validator);
    m_input->setReadOnly(params.readOnly);
    // Unset callbacks are not connected, since calling an empty std::function throws.
    if (params.onChanged)
        connect(m_input, &BaseInput::changed, this, params.onChanged);
    if (params.onTapOutside)
        connect(m_input, &BaseInput::tappedOutside, this, params.onTapOutside);
    if (params.onEditingComplete && m_input->lineEditor())
        connect(m_input->lineEditor(), &QLineEdit::returnPressed, this, params.onEditingComplete);
}

bool ShortText::validate()
{
    return m_input->validate();
}

// ---- LongText

LongText::LongText(Params params, QWidget *parent)
    : QWidget(parent), m_area(new InputArea(params.controller, this))
{
    setObjectName(QStringLiteral("releveLongText"));
    releveColumn(this)->addWidget(m_area);
    m_area->setLabel(params.label);
    boldReleveLabel(m_area->labelView());
    m_area->setMinLines(3);
    m_area->setMaxLines(5);
    m_area->setReadOnly(params.readOnly);
    if (params.onChanged)
        connect(m_area, &InputArea::changed, this, params.onChanged);
}

// ---- Number

Number::Number(Params params, QWidget *parent)
    : QWidget(parent), m_input(new BaseInput(BaseInput::Lines::One, params.controller, this))
{
    setObjectName(QStringLiteral("releveNumber"));
    releveColumn(this)->addWidget(m_input);
    m_input->setLabel(params.label);
    boldReleveLabel(m_input->labelView());
    m_input->setKeyboard(BaseInput::Keyboard::Number);
    m_input->setFormatters({&Number::keptText});
    m_input->setReadOnly(params.readOnly);
    if (params.onChanged) {
        connect(m_input, &BaseInput::changed, this,
                [onChanged = params.onChanged](const QString &text) {
                    bool ok = false;
                    // Empty text does not parse and is therefore reported as none; "007" is
                    // reported as 7.
                    const qint64 n = text.toLongLong(&ok);
                    onChanged(ok ? std::optional<qint64>(n) : std::nullopt);
                });
    }
}

// An edit is taken whole or refused whole: pasting "a1" after "5" gives "5a1", and "5" is kept.
// Signs and separators are refused too, so an edit cannot produce a negative or decimal number.
QString Number::keptText(const QString &before, const QString &after)
{
    for (const QChar c : after) {
        if (c < u'0' || c > u'9')
            return before;
    }
    // A number too long to read would be delivered as none while the field shows digits.
    bool ok = true;
    // Empty text skips the parse, which would fail and make the field impossible to clear. The
    // largest number accepted is 9223372036854775807; one more sets ok to false and the edit is
    // dropped.
    if (!after.isEmpty())
        after.toLongLong(&ok);
    return ok ? after : before;
}

// ---- Date

Date::Date(Params params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)),
      m_input(new BaseInput(BaseInput::Lines::One, m_params.controller, this))
{
    // m_params is declared before m_input, so it already holds the controller when the input is
    // built from it. Keep that order in the class.
    setObjectName(QStringLiteral("releveDate"));
    if (!m_params.presenter)
        m_params.presenter = &showDatePickerDialog;
    releveColumn(this)->addWidget(m_input);
    m_input->setTapOnly(true);
    m_input->setSuffix(
            new KitGlyph(KitGlyph::Shape::Calendar, m_params.readOnly ? "disabled" : "muted"));
    m_input->setLabel(m_params.label);
    boldReleveLabel(m_input->labelView());
    if (m_params.readOnly)
        m_input->setLabelState("disabled");
    m_input->setReadOnly(m_params.readOnly);
    connect(m_input, &BaseInput::tapped, this, &Date::openPicker);
    // Replaces whatever text the caller's controller came with by the given date, or by nothing.
    updateState();
}

// Compares with the last date the caller gave, not with the user's pick. Built with 2024-03-01 and
// changed by the user to 2024-03-10, the field keeps the 10th when a rebuild passes 2024-03-01
// again. onChanged is not called from here.
void Date::setDate(const std::optional<QDate> &date)
{
    if (date == m_params.date)
        return;
    m_params.date = date;
    updateState();
}

void Date::updateState()
{
    const std::optional<QDate> &date = m_params.date;
    m_input->controller()->setText(date ? isoDay(*date) : QString());
    // Without a date the field stays empty, but the picker still needs a day to open on.
    m_selected = date ? *date : QDate::currentDate();
}

void Date::openPicker()
{
    if (m_params.readOnly)
        return;
    const DatePickRequest request{QDate(2000, 1, 1), m_selected, QDate(2050, 1, 1),
                                  pickerLanguage()};
    // The answer may arrive after this widget is destroyed; the guarded pointer is then null and
    // the answer is dropped.
    QPointer<Date> self(this);
    m_params.presenter(this, request, [self](std::optional<QDate> date) {
        if (self)
            self->onPicked(date);
    });
}

void Date::onPicked(const std::optional<QDate> &date)
{
    if (!date) {
        m_input->controller()->clear();
        if (m_params.onChanged)
            m_params.onChanged(std::nullopt);
        return;
    }
    if (*date == m_selected)
        return;
    m_selected = *date;
    m_input->controller()->setText(isoDay(*date));
    if (m_params.onChanged)
        m_params.onChanged(*date);
}

// ---- Precision

Precision::Precision(Params params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_text(new TextController(this)),
      m_field(new ActionSheet(m_text, this)), m_selected(m_params.precision.value_or("0"))
{
    // A missing precision starts as "0" and is shown that way, without a report to the caller.
    setObjectName(QStringLiteral("relevePrecision"));
    releveColumn(this)->addWidget(m_field);
    m_field->setLabel(uiText(u"Précision"));
    m_field->setReadOnly(m_params.readOnly);
    boldReleveLabel(m_field);
    if (m_params.readOnly && m_field->input()) {
        // The look of a field that cannot be changed, as the other inputs.
        m_field->input()->setTapOnly(false);
        m_field->input()->setReadOnly(true);
    }
    // The list of keys carries the display order, while the map serves to look up each label.
    // m_selected is read when the content is built, so a reopened sheet marks the latest choice.
    m_field->setContent([this](QWidget *holder) -> QWidget * {
        QStringList keys;
        ValueMap labels;
        for (const auto &[key, label] : options()) {
            keys.append(key);
            labels.insert(key, Value(label));
        }
        return new DropdownOptionList({.options = keys,
                                       .translations = labels,
                                       .current = Value(m_selected),
                                       .multiple = false,
                                       .onSelected =
                                               [this](const Value &key) {
                                                   choose(key.textForm());
                                               }},
                                      holder);
    });
    showSelected();
}

// The key is what is stored and reported, the label what is shown: "2" appears as "0,00".
const QList<std::pair<QString, QString>> &Precision::options()
{
    static const QList<std::pair<QString, QString>> table{
            {"0", "0"}, {"1", "0,0"}, {"2", "0,00"}, {"3", "0,000"}};
    return table;
}

QList<CheckMarkRow *> Precision::openRows() const
{
    BottomSheet *sheet = m_field->sheet();
    return sheet ? sheet->content()->findChildren<CheckMarkRow *>() : QList<CheckMarkRow *>();
}

// The selection is set before showSelected, which reads it, and the callback runs last, when text
// and sheet are up to date. Choosing the current key again still closes the sheet and reports.
void Precision::choose(const QString &key)
{
    if (m_params.readOnly)
        return;
    m_selected = key;
    showSelected();
    if (BottomSheet *sheet = m_field->sheet())
        sheet->close();
    if (m_params.onChanged)
        m_params.onChanged(key);
}

// A key outside the table leaves the text empty while selected() still returns it.
void Precision::showSelected()
{
    QString shown;
    for (const auto &[key, label] : options()) {
        if (key == m_selected)
            shown = label;
    }
    m_text->setText(shown);
}

// ---- TypeSelect

TypeSelect::TypeSelect(Params params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_types(getSurveyTypes()),
      m_text(new TextController(this)), m_field(new ActionSheet(m_text, this)),
      m_selected(m_params.type)
{
    setObjectName(QStringLiteral("releveTypeSelect"));
    releveColumn(this)->addWidget(m_field);
    m_field->setLabel(uiText(u"Type de saisie"));
    boldReleveLabel(m_field);
    // The content builder is called with the search text, so filtering is done by building a new
    // list.
    m_field->setContent([this](QWidget *holder) -> QWidget * {
        return new AutocompleteSheet(
                [this](const QString &search, QWidget *p) { return buildList(search, p); }, nullptr,
                holder);
    });
    // Choosing a row leaves the sheet open, so the caller gets the final choice rather than each
    // step towards it.
    connect(m_field, &ActionSheet::closed, this, [this] {
        if (m_params.onChanged)
            m_params.onChanged(m_selected);
    });
    m_text->setText(shownText());
}

// Several types may carry the same number; their names are then joined, as in "A, B".
QString TypeSelect::shownText() const
{
    QStringList names;
    for (const SurveyType &t : m_types) {
        if (t.type == m_selected)
            names.append(t.name);
    }
    return names.join(QStringLiteral(", "));
}

// m_list is a guarded pointer, so a list destroyed with its sheet gives no rows instead of a
// dangling access.
QList<CheckMarkRow *> TypeSelect::openRows() const
{
    return m_field->sheet() && m_list ? m_list->findChildren<CheckMarkRow *>()
                                      : QList<CheckMarkRow *>();
}

// Each call makes the new list the one openRows searches, so later check marks land on the rows
// built last.
QWidget *TypeSelect::buildList(const QString &search, QWidget *parent)
{
    QVBoxLayout *rows = nullptr;
    QWidget *list = releveSheetList(parent, rows);
    int shown = 0;
    for (const SurveyType &t : std::as_const(m_types)) {
        if (!nameMatches(t.name, search))
            continue;
        // The counter is tested before it grows: the first match gets no divider, and three
        // matches get two.
        if (shown++ > 0)
            addReleveDivider(rows, list);
        const qint64 type = t.type;
        rows->addWidget(new CheckMarkRow(
                QString::number(type), t.name, type == m_selected, [this, type] { choose(type); },
                list));
    }
    rows->addStretch(1);
    m_list = list;
    return list;
}

// Updates the marks on the existing rows, which keeps the current search. Rows are compared by
// number, so types sharing one are checked together.
void TypeSelect::choose(qint64 type)
{
    if (m_params.readOnly || type == m_selected)
        return;
    m_selected = type;
    m_text->setText(shownText());
    for (CheckMarkRow *row : openRows())
        row->setChecked(row->key() == QString::number(type));
}

} // namespace tarvik::activity_setup
