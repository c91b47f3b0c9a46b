/*
 * Builds the Qt widget for one routine cell by matching the column's data type as a string, and
 * wires its signals to the caller's callbacks. makeCellEditor settles the read-only text types
 * first, sends the rest of an article routine to articleEditor, and otherwise tries the ordinary
 * types in turn. The pickers turn their lookups into parallel label and value lists and share
 * choiceBox. Each editor works from the row and lookups it was built with, so a later change there
 * needs a new editor.
 */
#include "modules/gamme/gamme_cell_editors.h"

#include "core/translation_service.h"
#include "models/routine/gamme_value.h"
#include "modules/gamme/gamme_form_look.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <limits>

namespace tarvik::gamme {

namespace {

// The stored form of a date, used both to read cells and to write them; the editors show
// "dd/MM/yy" instead.
const QString kDate = QStringLiteral("yyyy-MM-dd");

// An unset type becomes an empty string, which matches no branch: the cell gets no editor in an
// ordinary routine and a blank read-only text in an article one.
QString typeOf(const GammeMetric &column)
{
    return column.dataType.value_or(QString());
}

QLineEdit *readOnlyText(const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setReadOnly(true);
    edit->setProperty("kind", QStringLiteral("gammeInput"));
    edit->setAlignment(gammeTextStart());
    return edit;
}

// A list of choices; the first entry chooses nothing. `current` is the index of the value.
QComboBox *choiceBox(const QStringList &labels, const ValueList &values, const Value &current,
                     bool readOnly, std::function<void(const Value &)> onChosen, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setProperty("kind", QStringLiteral("gammeInput"));
    box->addItem(QString());
    for (const QString &label : labels)
        box->addItem(label);
    // Positions in the box are one above those in `values`, because of the blank entry. With
    // values 7 and 9 and a current value of 9, i is 1 and shown is 2. A null or unknown value
    // keeps 0, the blank entry.
    qsizetype shown = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!current.isNull() && values.at(i) == current) {
            shown = i + 1;
            break;
        }
    }
    box->setCurrentIndex(int(shown));
    // QComboBox has no read-only state, so a read-only list is disabled.
    box->setEnabled(!readOnly);
    // activated fires on the user's choice and not on setCurrentIndex, so showing the stored value
    // reports no change. Picking the blank entry reports nothing either, and the caller's value
    // stays. The lambda keeps its own copies since it outlives this call.
    QObject::connect(box, &QComboBox::activated, box, [values, onChosen](int index) {
        if (onChosen && index > 0 && index <= values.size())
            onChosen(values.at(index - 1));
    });
    return box;
}

// A cell may hold a list while the box shows one choice: [12, 15] shows 12, and an empty list
// gives null, hence the blank entry.
Value firstOf(const Value &value)
{
    if (value.isList())
        return value.toList().isEmpty() ? Value() : value.toList().first();
    return value;
}

QWidget *itemPicker(const QList<Equipment> &items, const Value &value, bool readOnly,
                    std::function<void(const Value &)> onChange, QWidget *parent)
{
    QStringList labels;
    ValueList ids;
    for (const Equipment &e : items) {
        labels.append(e.name);
        ids.append(Value(e.id));
    }
    return choiceBox(labels, ids, firstOf(value), readOnly, std::move(onChange), parent);
}

QWidget *userPicker(const QList<User> &users, const Value &value, bool readOnly, bool multiple,
                    std::function<void(const Value &)> onChange, QWidget *parent)
{
    QStringList labels;
    ValueList ids;
    for (const User &u : users) {
        labels.append(u.fullName.value_or(QString()));
        ids.append(Value(u.id));
    }
    // The value handed on follows the column's kind: picking user 7 gives [7] in a multiple column
    // and plain 7 in a simple one.
    auto hand = [multiple, onChange](const Value &id) {
        if (onChange)
            onChange(multiple ? Value(ValueList{id}) : id);
    };
    return choiceBox(labels, ids, firstOf(value), readOnly, hand, parent);
}

QWidget *providerPicker(const QList<Provider> &providers, const Value &value, bool readOnly,
                        bool multiple, std::function<void(const Value &)> onChange, QWidget *parent)
{
    QStringList labels;
    ValueList ids;
    for (const Provider &p : providers) {
        labels.append(p.libelle);
        ids.append(Value(p.id));
    }
    // Same shape as for users: a one-element list for a multiple column, the bare id otherwise.
    auto hand = [multiple, onChange](const Value &id) {
        if (onChange)
            onChange(multiple ? Value(ValueList{id}) : id);
    };
    return choiceBox(labels, ids, firstOf(value), readOnly, hand, parent);
}

QWidget *statePicker(const CellEditorArgs &args, const CellLookups &lookups, QWidget *parent)
{
    QStringList labels;
    ValueList ids;
    for (const Status &s : lookups.statuses) {
        labels.append(s.libelle);
        ids.append(Value(s.id));
    }
    Value shown = args.value;
    const std::optional<qint64> defaultState
            = args.column.propertyValues ? args.column.propertyValues->defaultEtat : std::nullopt;
    // A new row starts in the column's default state, which counts as chosen.
    if (args.mode == CellEditorMode::add && shown.isNull() && defaultState) {
        shown = Value(*defaultState);
        // This runs while the editor is still being built, so the caller's onChange must be ready
        // to be called before makeCellEditor returns. Without it the default would be displayed
        // but missing from the new row.
        if (args.onChange)
            args.onChange(shown);
    }
    return choiceBox(labels, ids, shown, args.readOnly, args.onChange, parent);
}

QWidget *dateEditor(const CellEditorArgs &args, QWidget *parent)
{
    auto *edit = new QDateEdit(parent);
    edit->setProperty("kind", QStringLiteral("gammeInput"));
    edit->setDisplayFormat(QStringLiteral("dd/MM/yy"));
    edit->setCalendarPopup(true);
    // An empty or unreadable cell gives an invalid date here, and the editor then shows today.
    // That date is handed on only once editingFinished fires, on Enter or when the focus leaves.
    const QDate stored = QDate::fromString(args.value.toText(), kDate);
    // The bounds are worked out once from the row as it is now; they do not follow a later change
    // of the other date.
    const DateBounds bounds = articleDateBounds(args.columns, args.row, args.column.id);
    if (bounds.earliest)
        edit->setMinimumDate(*bounds.earliest);
    if (bounds.latest)
        edit->setMaximumDate(*bounds.latest);
    edit->setDate(stored.isValid() ? stored : QDate::currentDate());
    edit->setReadOnly(args.readOnly);
    // Copied out of `args`, a reference that may be gone by the time the signal fires.
    auto onChange = args.onChange;
    QObject::connect(edit, &QDateEdit::editingFinished, edit, [edit, onChange] {
        if (onChange)
            onChange(Value(storedArticleDate(edit->date().toString(QStringLiteral("dd/MM/yy")))));
    });
    return edit;
}

QWidget *articleEditor(const CellEditorArgs &args, const CellLookups &lookups, QWidget *parent)
{
    // Applies to every type below, so even a date or quantity column gets no editor when this
    // lookup finds nothing.
    if (!firstColumn(args.columns, QStringLiteral("article")))
        return nullptr;
    const QString type = typeOf(args.column);
    if (type == u"article")
        return itemPicker(lookups.articles, args.value, args.readOnly, args.onChange, parent);
    if (type == u"quantity") {
        QString text;
        // An integer is shown as it is, and a text only if it reads as a whole number: " 12 "
        // shows 12, while "12.5" or any other kind of value starts the field empty.
        if (args.value.isInt())
            text = QString::number(args.value.toInt());
        else if (args.value.isText()) {
            bool ok = false;
            const qint64 n = args.value.toText().trimmed().toLongLong(&ok);
            if (ok)
                text = QString::number(n);
        }
        auto *edit = new QLineEdit(text, parent);
        edit->setProperty("kind", QStringLiteral("gammeInput"));
        // A quantity taken or reserved is never below zero.
        edit->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), edit));
        edit->setReadOnly(args.readOnly);
        auto onChange = args.onChange;
        // Each key typed is handed on at once; any holding back is up to the caller. A text that
        // is not a number, such as an emptied field, is handed on as null and not as zero.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [onChange](const QString &t) {
            if (!onChange)
                return;
            bool ok = false;
            const qint64 n = t.toLongLong(&ok);
            onChange(ok ? Value(n) : Value());
        });
        if (args.onFinish)
            QObject::connect(edit, &QLineEdit::editingFinished, edit, args.onFinish);
        return edit;
    }
    if (type == u"date")
        return dateEditor(args, parent);
    static const QStringList figures{
            QStringLiteral("code_article"),       QStringLiteral("unit_cost"),
            QStringLiteral("batch_size"),         QStringLiteral("replenishment_times"),
            QStringLiteral("location"),           QStringLiteral("quantity_in_stock"),
            QStringLiteral("quantity_available"), QStringLiteral("total_cost")};
    if (figures.contains(type)) {
        // These figures are looked up from the whole row and not just from this cell's value, so
        // the row passed in `args` must be complete enough for them. A missing result shows blank.
        const std::optional<QString> text
                = articleCellText(lookups, type, args.columns, Value(args.row), args.value);
        return readOnlyText(text.value_or(QString()), parent);
    }
    // Other types in an article routine get a blank read-only field, not a null editor.
    return readOnlyText(QString(), parent);
}

} // namespace

// The same case for which articleEditor connects onFinish; the two must stay in step, or a held
// value would have no end-of-typing signal.
bool isHeldBackCell(const GammeMetric &column, CellEditorMode mode)
{
    return mode == CellEditorMode::article && column.dataType == u"quantity";
}

DateBounds articleDateBounds(const QList<GammeMetric> &columns, const ValueMap &row,
                             qint64 columnId)
{
    DateBounds out;
    if (!firstColumn(columns, QStringLiteral("reservation")))
        return out;
    // Column order decides which date is first and which is second; a third date column gets no
    // bounds.
    QList<qint64> dates;
    for (const GammeMetric &c : columns) {
        if (c.dataType == u"date")
            dates.append(c.id);
    }
    if (dates.size() < 2)
        return out;
    const auto dateOf = [&row](qint64 id) {
        // Row values are keyed by the column id written as text. With date columns 4 and 7 and
        // "2024-03-05" under "4", column 7 gets that day as its earliest, while column 4 stays
        // unbounded until "7" holds a valid date.
        return QDate::fromString(row.value(MapKey(QString::number(id))).toText(), kDate);
    };
    if (columnId == dates.at(0)) {
        const QDate second = dateOf(dates.at(1));
        if (second.isValid())
            out.latest = second;
    } else if (columnId == dates.at(1)) {
        const QDate first = dateOf(dates.at(0));
        if (first.isValid())
            out.earliest = first;
    }
    return out;
}

QString storedArticleDate(const QString &picked)
{
    // Qt reads a two-digit year as 19xx: "05/03/24" parses as 1924, is moved on a hundred years
    // below, and is stored as "2024-03-05". A text that does not parse is returned unchanged.
    QDate date = QDate::fromString(picked, QStringLiteral("dd/MM/yy"));
    if (!date.isValid())
        return picked;
    // Two-digit years are this century's.
    if (date.year() < 2000)
        date = date.addYears(100);
    return date.toString(kDate);
}

QWidget *makeCellEditor(const CellEditorArgs &args, const CellLookups &lookups, QWidget *parent)
{
    const QString type = typeOf(args.column);
    // Tested before the mode, so these four types are read-only text in article routines too,
    // whatever args.readOnly says.
    if (type == u"text1" || type == u"text2" || type == u"text3" || type == u"text4")
        return readOnlyText(cellText(lookups, type, args.value), parent);
    if (args.mode == CellEditorMode::article)
        return articleEditor(args, lookups, parent);
    const GammeMetricConfig config = args.column.propertyValues.value_or(GammeMetricConfig());
    if (type == u"short_text") {
        // An empty cell starts empty, not as the text "null".
        auto *edit = new QLineEdit(args.value.isNull()           ? QString()
                                           : args.value.isText() ? args.value.toText()
                                                                 : args.value.textForm(),
                                   parent);
        edit->setProperty("kind", QStringLiteral("gammeInput"));
        edit->setAlignment(gammeTextStart());
        edit->setReadOnly(args.readOnly);
        auto onChange = args.onChange;
        if (args.commitOnFinish) {
            // editingFinished also fires when the focus merely leaves, so the text is compared
            // with the one the editor started with, and an untouched cell reports no change.
            const QString before = edit->text();
            QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, before, onChange] {
                if (onChange && edit->text() != before)
                    onChange(Value(edit->text()));
            });
        } else {
            QObject::connect(edit, &QLineEdit::textEdited, edit, [onChange](const QString &t) {
                if (onChange)
                    onChange(Value(t));
            });
        }
        return edit;
    }
    if (type == u"select_field") {
        const QStringList options = config.options.value_or(QStringList());
        ValueList values;
        for (const QString &o : options)
            values.append(Value(o));
        auto onChange = args.onChange;
        // The chosen option is handed on as a one-element list, so picking "A" gives ["A"],
        // whereas the list itself compares single values. A column without options shows just the
        // blank entry.
        return choiceBox(
                options, values, serializerSingleData(args.value), args.readOnly,
                [onChange](const Value &v) {
                    if (onChange)
                        onChange(Value(ValueList{v}));
                },
                parent);
    }
    if (type == u"equipment_picker")
        return itemPicker(lookups.equipment, args.value, args.readOnly, args.onChange, parent);
    if (type == u"my_company_employee_simple_picker"
        || type == u"my_company_employee_multiple_picker")
        return userPicker(lookups.users, args.value, args.readOnly,
                          type == u"my_company_employee_multiple_picker", args.onChange, parent);
    if (type == u"prestataire_simple_picker" || type == u"prestataire_multiple_picker")
        return providerPicker(lookups.providers, args.value, args.readOnly,
                              type == u"prestataire_multiple_picker", args.onChange, parent);
    if (type == u"etat_picker")
        return statePicker(args, lookups, parent);
    return nullptr;
}

} // namespace tarvik::gamme
