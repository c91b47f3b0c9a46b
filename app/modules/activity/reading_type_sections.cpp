/*
 * Builds the part of the reading form that depends on the kind of reading, one widget per kind. A
 * section takes its starting texts from the data map and reports edits through handleChanged under
 * the same key, so that key ties a field to its stored value. Sections with a required text
 * forward validate() to it. The spreadsheet section works differently: a detached task asks for a
 * path, ExcelFile keeps and shows the picked file, and ExcelType checks its size, reads it and
 * reports a list of files.
 */
#include "modules/activity/reading_type_sections.h"

#include "blocs/activity/reading_files.h"
#include "components/core/tarvik_icons.h"
#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/shared/image/image_utils.h"
#include "core/async.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "modules/activity/reading_inputs.h"
#include "platform/file_dialogs.h"
#include "theme/theme.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroTask>

namespace tarvik::activity_setup {

namespace {

// Becomes the owner's layout at once, so it is called a single time per section.
QVBoxLayout *sectionColumn(QWidget *owner)
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(currentTheme().spaceM);
    return column;
}

// Has no parent: the caller must add it to a layout, which then owns it.
QHBoxLayout *sectionRow()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(currentTheme().spaceM);
    return row;
}

// The controller is a child of the owner and goes away with the section. A value that fieldText
// cannot write out gives an empty field.
TextController *ownedText(QObject *owner, const ValueMap &data, const char *key)
{
    return new TextController(fieldText(data.value(QString::fromLatin1(key))), owner);
}

Number *numberField(QWidget *owner, const SectionParams &params, const char *key,
                    const QString &label)
{
    // The key and the callback are copied into the lambda, because params is a reference that need
    // not outlive the section's constructor.
    const QString name = QString::fromLatin1(key);
    const FieldChanged changed = params.handleChanged;
    return new Number({.label = label,
                       .controller = ownedText(owner, params.data, key),
                       .onChanged =
                               [changed, name](std::optional<qint64> n) {
                                   // An emptied field is reported as a null value under its key,
                                   // not left out, so the caller learns that the number was
                                   // removed.
                                   if (changed)
                                       changed(name, n ? Value(*n) : Value());
                               },
                       .readOnly = params.readOnly},
                      owner);
}

// Unlike the number fields, an emptied text is reported as an empty text and not as null.
std::function<void(const QString &)> reportText(const FieldChanged &changed, const char *key)
{
    const QString name = QString::fromLatin1(key);
    return [changed, name](const QString &text) {
        if (changed)
            changed(name, Value(text));
    };
}

// The result is the error message to show; an empty one means the text is accepted.
QString requiredText(const QString &text)
{
    // Spaces count as a text: only an empty field is refused.
    return text.isEmpty() ? uiText(u"Champ requis") : QString();
}

ShortText *textField(QWidget *owner, const SectionParams &params, const char *key,
                     const QString &label, bool required)
{
    // An optional field gets an empty std::function as its validator, not one that accepts
    // everything.
    return new ShortText({.label = label,
                          .controller = ownedText(owner, params.data, key),
                          .validator = required
                                  ? std::function<QString(const QString &)>(&requiredText)
                                  : std::function<QString(const QString &)>(),
                          .onChanged = reportText(params.handleChanged, key),
                          .readOnly = params.readOnly},
                         owner);
}

// The arguments are taken by value because the coroutine is still running after its caller has
// returned. The dialogs and notifier are plain pointers, so they must live until the dialog has
// answered.
QCoro::Task<void> pickSpreadsheet(QPointer<ExcelFile> self, FileDialogs *files, Notify *notify,
                                  std::function<void(const QString &)> chosen)
{
    OpenFileOptions options;
    options.title = uiText(u"Liste excel");
    options.filters = {
            FileFilter{QStringLiteral("Excel"), {QStringLiteral("xls"), QStringLiteral("xlsx")}}};
    QStringList picked;
    // Carries the failure out of the handler, so that the check on the widget comes first whether
    // the dialog answered or threw.
    bool failed = false;
    try {
        QCoro::Task<QStringList> asked = files->openFiles(options);
        picked = co_await asked;
    } catch (const std::exception &) {
        failed = true;
    }
    // The widget may have been destroyed while the dialog was open; nobody is then left to tell.
    if (!self)
        co_return;
    if (failed) {
        if (notify)
            notify->showSnackBar(uiText(u"Le fichier n’a pas pu être choisi."), NoticeKind::Error);
        co_return;
    }
    // Only the first file counts. An empty list means nothing was picked, and the earlier choice
    // stays.
    if (!picked.isEmpty())
        chosen(picked.first());
}

} // namespace

// Keeps whole doubles apart from integers: the integer 12 gives "12", the double 12 gives "12.0".
// Kinds other than text, integer and double give an empty text.
QString fieldText(const Value &value)
{
    if (value.isText())
        return value.toText();
    if (value.isInt())
        return QString::number(value.toInt());
    if (value.isDouble()) {
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written "0.3".
        const QString text = QString::number(value.toDouble(), 'g', 15);
        // The letters catch the forms that must not get a ".0" suffix: an exponent as in "1e+20",
        // and "nan" or "inf".
        const bool plain = !text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n')
                && !text.contains(u'i');
        return plain ? text + QStringLiteral(".0") : text;
    }
    return QString();
}

// The formats are tried in turn and the first valid date wins. A time part is dropped without
// conversion to local time: 2024-03-05T23:30:00Z gives 5 March. Blank text, unreadable text and
// values that are not text all give none.
std::optional<QDate> serializerDate(const Value &value)
{
    const QString text = value.isText() ? value.toText().trimmed() : QString();
    if (text.isEmpty())
        return std::nullopt;
    QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODateWithMs).date();
    if (!date.isValid())
        date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// ---- ValueType

ValueType::ValueType(const SectionParams &params, bool sidePanel, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("valueType"));
    auto *column = sectionColumn(this);
    // Null is passed on as no precision, which the input shows as its default. An integer such as
    // 2 becomes the key "2", so a precision stored as a number still finds its option.
    const Value stored = params.data.value(QStringLiteral("precision"));
    const FieldChanged changed = params.handleChanged;
    column->addWidget(
            new Precision({.precision = stored.isNull() ? std::nullopt
                                                        : std::optional<QString>(fieldText(stored)),
                           .onChanged =
                                   [changed](const QString &key) {
                                       if (changed)
                                           changed(QStringLiteral("precision"), Value(key));
                                   },
                           .readOnly = params.readOnly},
                          this));
    auto *low = numberField(this, params, "borneInferieure", uiText(u"Borne inférieure"));
    auto *high = numberField(this, params, "borneSuperieure", uiText(u"Borne supérieure"));
    // A side panel is too narrow for two fields side by side.
    if (sidePanel) {
        column->addWidget(low);
        column->addWidget(high);
    } else {
        auto *row = sectionRow();
        row->addWidget(low, 1);
        row->addWidget(high, 1);
        column->addLayout(row);
    }
}

// ---- CompteurType

CompteurType::CompteurType(const SectionParams &params, QWidget *parent) : QWidget(parent)
{
    // Uses the same two keys as ValueType, so both sections read and write the same stored bounds.
    setObjectName(QStringLiteral("compteurType"));
    auto *row = sectionRow();
    row->addWidget(numberField(this, params, "borneInferieure", uiText(u"Borne inférieure")), 1);
    row->addWidget(numberField(this, params, "borneSuperieure", uiText(u"Borne supérieure")), 1);
    sectionColumn(this)->addLayout(row);
}

// ---- CompteurHoraireType

CompteurHoraireType::CompteurHoraireType(const SectionParams &params, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("compteurHoraireType"));
    auto *row = sectionRow();
    row->addWidget(numberField(this, params, "nombreDHeures", uiText(u"Nombre d’heures")), 1);
    // The stretch has the same factor as the field, which holds the field to about half the width.
    row->addStretch(1);
    sectionColumn(this)->addLayout(row);
}

// ---- CompteurPeriodType

CompteurPeriodType::CompteurPeriodType(const SectionParams &params, QWidget *parent)
    : QWidget(parent)
{
    // Two fields are kept as members: the text for validate(), the start date for setData().
    setObjectName(QStringLiteral("compteurPeriodType"));
    auto *column = sectionColumn(this);
    m_text = textField(this, params, "counterText", uiText(u"Texte"), true);
    column->addWidget(m_text);
    const FieldChanged changed = params.handleChanged;
    // The controller starts without text because Date writes the stored day into it. The day is
    // reported as yyyy-MM-dd, a form serializerDate reads back.
    m_start = new Date(
            {.label = uiText(u"Date début"),
             .date = serializerDate(params.data.value(QStringLiteral("counterStart"))),
             .controller = new TextController(this),
             .onChanged =
                     [changed](std::optional<QDate> date) {
                         if (changed)
                             changed(QStringLiteral("counterStart"),
                                     date ? Value(date->toString(QStringLiteral("yyyy-MM-dd")))
                                          : Value());
                     },
             .readOnly = params.readOnly},
            this);
    column->addWidget(m_start);
    column->addWidget(
            numberField(this, params, "counterNumOfMonths", uiText(u"Période (en mois)")));
}

// Refreshes the start date alone; the text and the number of months keep what their controllers
// hold. Date ignores a day equal to the last one it was given.
void CompteurPeriodType::setData(const ValueMap &data)
{
    m_start->setDate(serializerDate(data.value(QStringLiteral("counterStart"))));
}

bool CompteurPeriodType::validate()
{
    return m_text->validate();
}

// ---- ControlNfcType

ControlNfcType::ControlNfcType(const SectionParams &params, bool checkMode, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("controlNfcType"));
    auto *column = sectionColumn(this);
    // Inside the choice section the control takes no room at all.
    if (!checkMode) {
        // Returns before any field is created, so there is no reference to check, and validate()
        // accepts a null reference field.
        setFixedSize(0, 0);
        return;
    }
    m_reference = textField(this, params, "tagNFC", uiText(u"Référence NFC"), true);
    column->addWidget(m_reference);
    column->addWidget(textField(this, params, "codeBarres", uiText(u"Code-barres"), false));
}

bool ControlNfcType::validate()
{
    return !m_reference || m_reference->validate();
}

// ---- ControlCodeBarresType

ControlCodeBarresType::ControlCodeBarresType(const SectionParams &params, QWidget *parent)
    : QWidget(parent)
{
    // The bar code is optional and shares its key with the field in ControlNfcType.
    setObjectName(QStringLiteral("controlCodeBarresType"));
    sectionColumn(this)->addWidget(
            textField(this, params, "codeBarres", uiText(u"Code-barres"), false));
}

// ---- LibelleType

LibelleType::LibelleType(const SectionParams &params, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("libelleType"));
    // The key appears twice, once to read the text and once to report it; the two must stay the
    // same.
    sectionColumn(this)->addWidget(
            new LongText({.label = uiText(u"Texte"),
                          .controller = ownedText(this, params.data, "labelText"),
                          .onChanged = reportText(params.handleChanged, "labelText"),
                          .readOnly = params.readOnly},
                         this));
}

// ---- ExcelFile

ExcelFile::ExcelFile(Params params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_text(new TextController(this)),
      m_field(new BaseInput(BaseInput::Lines::One, m_text, this)), m_clear(new QToolButton(this))
{
    // The icon button and the field both lead to pickFile, and the cross inside the field leads to
    // clearFile. All three only change m_picked through choose or clearFile, which then call
    // showFile.
    setObjectName(QStringLiteral("excelFile"));
    const ThemeData &t = currentTheme();
    auto *column = sectionColumn(this);
    column->setSpacing(t.spaceS);
    auto *caption = new QLabel(uiText(u"Liste excel"), this);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    column->addWidget(caption);

    // The icons are characters of the icon font, so both buttons need this font for their text to
    // appear as pictures.
    QFont glyphs(TarvikIcons::fontFamily());
    glyphs.setPixelSize(t.fontXl);
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("excelPick"));
    button->setFont(glyphs);
    button->setText(QString(TarvikIcons::getIconData(QStringLiteral("icon-excel"))));
    button->setAccessibleName(uiText(u"Liste excel"));
    button->setMinimumSize(t.touchTarget, t.touchTarget);
    button->setStyleSheet(
            QStringLiteral("QToolButton { border: 1px solid %1; border-radius: %2px; "
                           "background: transparent; color: %3; }")
                    .arg(cssColour(t.line), QString::number(t.radiusS), cssColour(t.textStrong)));
    connect(button, &QToolButton::clicked, this, &ExcelFile::pickFile);

    // The field displays a name and is not meant for typing; a tap opens the file dialog.
    m_field->setTapOnly(true);
    m_field->setHint(uiText(u"Aucun fichier sélectionné"));
    connect(m_field, &BaseInput::tapped, this, &ExcelFile::pickFile);
    m_clear->setObjectName(QStringLiteral("excelClear"));
    m_clear->setFont(glyphs);
    m_clear->setText(QString(TarvikIcons::getIconData(QStringLiteral("icon-fermer"))));
    m_clear->setAccessibleName(uiText(u"Supprimer"));
    m_clear->setAutoRaise(true);
    connect(m_clear, &QToolButton::clicked, this, &ExcelFile::clearFile);
    m_field->setSuffix(m_clear);

    auto *row = sectionRow();
    row->addWidget(button, 0, Qt::AlignVCenter);
    row->addWidget(m_field, 1);
    column->addLayout(row);
    showFile();
}

// Returns at once and the result comes later through choose. Without file dialogs a tap does
// nothing.
void ExcelFile::pickFile()
{
    if (!m_params.files)
        return;
    // The task is detached, so the widget can disappear before it ends; the callback checks this
    // pointer before using it.
    const QPointer<ExcelFile> self(this);
    startDetached(pickSpreadsheet(self, m_params.files, m_params.notify,
                                  [self](const QString &path) {
                                      if (self)
                                          self->choose(path);
                                  }),
                  "pick a spreadsheet");
}

// The size is noted at the moment of picking and serves later if the file has gone by the time it
// is read. The new name is shown before the caller is told.
void ExcelFile::choose(const QString &path)
{
    const QFileInfo info(path);
    m_picked = PickedFile{path, info.fileName(), info.size()};
    showFile();
    if (m_params.onChanged)
        m_params.onChanged(m_picked);
}

void ExcelFile::clearFile()
{
    m_picked.reset();
    showFile();
    if (m_params.onChanged)
        m_params.onChanged(std::nullopt);
}

// A file picked here takes precedence over the stored name, which returns once the pick is
// cleared. The cross is visible for a picked file only, so a stored name alone cannot be cleared
// with it.
void ExcelFile::showFile()
{
    m_text->setText(m_picked ? m_picked->name : m_params.excelName);
    m_clear->setVisible(m_picked.has_value());
}

// ---- ExcelType

std::optional<ValueList> spreadsheetFiles(const PickedFile &file, Notify &notify)
{
    // There are three outcomes: none for a file over the limit, after a message; an empty list for
    // a file that cannot be read; a list of one for a file read in full.
    QFile source(file.path);
    // Prefers the present size on disk, since the file may have changed after it was picked. The
    // check comes before the read, so an oversized file is not loaded into memory.
    const qint64 size = source.exists() ? source.size() : file.size;
    if (exceedsImportLimit(size)) {
        notify.showMessageDialog(QString(),
                                 uiText(u"Le document ne peut pas être importé car sa "
                                        u"taille est supérieure à 13Mo"));
        return std::nullopt;
    }
    if (!source.open(QIODevice::ReadOnly))
        return ValueList{};
    const QByteArray bytes = source.readAll();
    // readAll returns the bytes it got even when it stops on an error, so without this test a
    // truncated file would pass for a complete one.
    if (source.error() != QFileDevice::NoError)
        return ValueList{};
    return ValueList{Value(readingSpreadsheetFile(file.name, bytes))};
}

ExcelType::ExcelType(Params params, QWidget *parent) : QWidget(parent), m_params(std::move(params))
{
    setObjectName(QStringLiteral("excelType"));
    m_file = new ExcelFile({.excelName = m_params.excelName,
                            .onChanged =
                                    [this](const std::optional<PickedFile> &file) {
                                        if (!m_params.onChanged)
                                            return;
                                        // A cleared choice is reported as an empty list, the same
                                        // value an unreadable file gives.
                                        if (!file) {
                                            m_params.onChanged({});
                                            return;
                                        }
                                        // spreadsheetFiles takes the notifier by reference, so
                                        // without one the picked file is neither read nor
                                        // reported.
                                        if (!m_params.notify)
                                            return;
                                        // A file over the limit gives no list, so the caller is
                                        // not called and keeps the one it had.
                                        if (auto files = spreadsheetFiles(*file, *m_params.notify))
                                            m_params.onChanged(*files);
                                    },
                            .files = m_params.files,
                            .notify = m_params.notify},
                           this);
    sectionColumn(this)->addWidget(m_file);
}

} // namespace tarvik::activity_setup
