/*
 * Turns the states held by the equipment blocs into display text and list rows for the tabs of the
 * equipment detail. The free functions build single texts from a model and return an empty string
 * when the data is missing. The list tabs share a stack of pages: a constructor watches its
 * holder, registers a retry page, sends the load event and rebuilds once. Each later change of the
 * watched data or status runs rebuild, which empties the item model, fills it from the holder's
 * state and picks the page through show. Rows carry the record's id, not its index.
 */
#include "modules/equipment/equipment_tab_views.h"
#include "theme/equipment_colours.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/equipment/equipment_actions.h"
#include "blocs/equipment/equipment_general_bloc.h"
#include "blocs/equipment/equipment_lists_bloc.h"
#include "blocs/equipment/equipment_log_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "components/core/busy_indicator.h"
#include "components/core/tarvik_icons.h"
#include "components/inputs/base_input.h"
#include "components/shared/placeholders.h"
#include "core/translation_service.h"
#include "core/utils/date_utils.h"
#include "core/utils/translation_utils.h"
#include "core/watch.h"
#include "modules/equipment/equipment_look.h"
#include "modules/equipment/equipment_map_views.h"

#include <QCheckBox>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

namespace {

QWidget *progressPage(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(new BusyIndicator(equipmentLook().progressSize, box), 0, Qt::AlignCenter);
    column->addStretch(1);
    return box;
}

// The standard text of a decimal: a whole number keeps one decimal zero.
QString decimalText(double v)
{
    // The cast drops the fraction, so the two sides are equal only for a whole number: 48.0 gives
    // "48.0", while 2.5 goes on to the general format.
    if (v == static_cast<double>(static_cast<qint64>(v)))
        return QString::number(static_cast<qint64>(v)) + QStringLiteral(".0");
    // Fifteen significant digits hide the binary rounding of a double: 0.1 reads "0.1", with no
    // trailing zeros.
    return QString::number(v, 'g', 15);
}

// Both coordinates are needed: with either missing the text is empty, not half a pair. The
// isolating characters are part of the result, so 48.0 and 2.5 give "48.0, 2.5" with one invisible
// character at each end.
QString positionText(const Equipment &e)
{
    if (!e.geometry || !e.geometry->position || !e.geometry->position->lat
        || !e.geometry->position->lng)
        return {};
    // Isolated left to right: in an Arabic layout the pair would otherwise read longitude first.
    return QChar(0x2066) + decimalText(*e.geometry->position->lat) + QStringLiteral(", ")
            + decimalText(*e.geometry->position->lng) + QChar(0x2069);
}

QString iconText(const Equipment &e)
{
    const std::optional<qint64> icon = e.geometry ? e.geometry->iconId : std::nullopt;
    if (!icon)
        return {};
    // An id that matches no known pin falls through to the empty text.
    for (const PinIcon &pin : pinIcons()) {
        if (pin.id == *icon)
            return uiText(pin.name);
    }
    return {};
}

} // namespace

// The count follows the label without a space: "Posé" with 3 padlocks gives "Posé3", with 1 or
// none just "Posé". An empty label stays empty, so a bare number is never shown.
QString statusText(const std::optional<Status> &status, std::optional<qint64> padlocks)
{
    if (!status)
        return {};
    QString text = status->libelle;
    if (!text.isEmpty() && padlocks && *padlocks >= 2)
        text += QString::number(*padlocks);
    return text;
}

QList<GeneralField> generalFields(const std::optional<Equipment> &equipment,
                                  const QHash<QString, FieldRights> &rights,
                                  const QString &articleName)
{
    QList<GeneralField> out;
    const std::optional<General> g = equipment ? equipment->general : std::nullopt;
    // An empty slug skips the rights check. A slug absent from `rights` is judged by the canRead
    // of a default FieldRights, because QHash::value returns a default for a missing key.
    const auto add = [&](const char *slug, const char16_t *label, const QString &text) {
        const QString s = QString::fromLatin1(slug);
        if (!s.isEmpty() && !rights.value(s).canRead)
            return;
        out.append(GeneralField{.slug = s, .label = QString::fromUtf16(label), .text = text});
    };
    const auto text = [](const std::optional<QString> &v) {
        return v.value_or(QString());
    };
    // The general data's name wins whenever it is set, even to an empty text; the equipment's own
    // name serves only when it is unset.
    add("", u"Nom", g && g->nom ? *g->nom : (equipment ? equipment->name : QString()));
    add("/mm_equipement/general/number", u"Numéro", g ? text(g->number) : QString());
    add("/mm_equipement/general/code-rfid", u"Code RFID", g ? text(g->codeRfid) : QString());
    add("/mm_equipement/general/code-article", u"Code article", articleName);
    add("/mm_equipement/general/units", u"Unité", g ? text(g->unit) : QString());
    add("/mm_equipement/general/batch-size", u"Taille lots", g ? text(g->batchSize) : QString());
    add("/mm_equipement/general/reorder-time", u"Délais réappro",
        g ? text(g->approvalTime) : QString());
    add("/mm_equipement/general/contact-detail", u"Coordonnées",
        equipment ? positionText(*equipment) : QString());
    add("/mm_equipement/general/icon", u"Icône", equipment ? iconText(*equipment) : QString());
    add("/mm_equipement/general/comment", u"Commentaires", g ? text(g->comment) : QString());
    // Only the current status gets this count; the initial status is passed none, so its label
    // never carries a number.
    const std::optional<qint64> padlocks
            = g && g->currentStatusPadlock ? g->currentStatusPadlock->count : std::nullopt;
    const auto status = [&](const char *slug, const char16_t *label,
                            const std::optional<Status> &st, std::optional<qint64> count) {
        add(slug, label, g ? statusText(st, count) : QString());
        // The rights check in `add` may have dropped the field. The last label tells whether it
        // was appended; without this test the status id and colour would land on the field before
        // it, such as the comment.
        if (!out.isEmpty() && out.last().label == QString::fromUtf16(label)) {
            out.last().statusId = st ? std::optional<qint64>(st->id) : std::nullopt;
            out.last().colour = st ? st->color : std::nullopt;
            out.last().padlocks = count;
        }
    };
    status("/mm_equipement/general/etat-initial", u"État initial", g ? g->initStatus : std::nullopt,
           std::nullopt);
    status("/mm_equipement/general/etat-current", u"État en cours",
           g ? g->currentStatus : std::nullopt, padlocks);
    return out;
}

// ---- EquipmentListTab

EquipmentListTab::EquipmentListTab(QWidget *parent)
    : QWidget(parent), m_model(new QStandardItemModel(this))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    // The order in which pages are added fixes their index: progress 0, list 1, empty text 2. show
    // and shownPage rely on it, so a new page must not be inserted before these.
    m_stack->addWidget(progressPage(m_stack));
    m_list = new QListView(m_stack);
    m_list->setProperty("kind", QStringLiteral("equipmentList"));
    m_list->setModel(m_model);
    // Standard items are editable by default, so without this a double click would open an editor
    // on the row.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view measures one row and uses its size for all, so the rows of one list must share the
    // same height.
    m_list->setUniformItemSizes(true);
    m_list->setWordWrap(false);
    m_list->setTextElideMode(Qt::ElideRight);
    m_stack->addWidget(m_list);
    m_stack->addWidget(new NoneItemText(m_stack));
    m_column->addWidget(m_stack, 1);
}

int EquipmentListTab::shownPage() const
{
    return m_stack->currentIndex();
}

void EquipmentListTab::show(bool loading, bool empty, bool failed)
{
    // A failure takes precedence over loading, but only with nothing to show. Before setRetry has
    // run there is no page 3, and a failure then falls back to the pages below.
    if (failed && empty && m_stack->count() > 3) {
        m_stack->setCurrentIndex(3);
        return;
    }
    m_stack->setCurrentIndex(loading ? 0 : (empty ? 2 : 1));
}

void EquipmentListTab::setRetry(const QString &message, std::function<void()> retry)
{
    // The constructor leaves three pages, so the retry box becomes index 3, as show expects. A
    // later call changes nothing: the first message and callback stay.
    if (m_stack->count() <= 3)
        m_stack->addWidget(equipmentRetryBox(message, std::move(retry), m_stack, true));
}

namespace {

QStandardItem *row(const QString &text, qint64 id)
{
    auto *item = new QStandardItem(text);
    // The id travels with the row under UserRole; the documents tab reads it back when a row is
    // clicked.
    item->setData(id, Qt::UserRole);
    item->setSizeHint(QSize(0, equipmentLook().rowHeight));
    return item;
}

// Empty parts are dropped before joining, so no separator is left dangling: "12", "" and "Pompe"
// give "12 · Pompe".
QString joined(const QStringList &parts)
{
    QStringList kept;
    for (const QString &p : parts) {
        if (!p.isEmpty())
            kept.append(p);
    }
    return kept.join(QStringLiteral(" · "));
}

} // namespace

// ---- EquipmentLogView

QString logNumberText(const Log &log)
{
    if (!log.number)
        return {};
    // Read from the server in hundredths; an entry made on the device keeps the process's
    // number as it is.
    const qint64 whole = log.isTemporary.value_or(false) ? *log.number : *log.number / 100;
    return QString::number(whole);
}

QString logDateText(const Log &log)
{
    if (!log.date)
        return {};
    const std::optional<QString> shown
            = formatDate(parseDate(log.date), QStringLiteral("dd/MM/yyyy HH:mm"));
    // Kept left to right: in an Arabic row the day and the time would otherwise swap.
    return QChar(0x2066) + shown.value_or(*log.date) + QChar(0x2069);
}

QString logStatusText(const Log &log)
{
    if (!log.status)
        return {};
    const QString desc = log.status->value("desc").textForm();
    // Without a translation service the description is shown as it came.
    const TranslationService *translations = currentTranslations();
    return translations ? getTxtTranslate(*translations, desc, log.status->value("language"))
                        : desc;
}

EquipmentLogView::EquipmentLogView(EquipmentLogBloc &logs, const Equipment &equipment,
                                   QWidget *parent)
    : EquipmentListTab(parent), m_logs(logs)
{
    watch(
            m_logs, this, [](const EquipmentLogState &s) { return std::pair(s.data, s.status); },
            [this](const auto &, const auto &) { rebuild(); });
    // The retry callback outlives this constructor, so it keeps the id by value and not the
    // reference to the equipment.
    const qint64 id = equipment.id;
    setRetry(uiText(u"Le journal de l'équipement n'a pas pu être chargé."),
             [this, id] { m_logs.add(EquipmentLogGetEvent{id}); });
    m_logs.add(EquipmentLogGetEvent{equipment.id});
    rebuild();
}

void EquipmentLogView::rebuild()
{
    const EquipmentLogState &s = m_logs.state();
    // Sorting works on a copy; the holder's own list keeps its order.
    QList<Log> entries = s.data;
    // Latest first; an entry without a date compares equal to any other.
    std::stable_sort(entries.begin(), entries.end(), [](const Log &a, const Log &b) {
        if (!a.date || !b.date)
            return false;
        // The raw date texts are compared, not parsed dates, so latest first holds for dates
        // written year first in one common format.
        return *a.date > *b.date;
    });
    m_model->clear();
    for (const Log &log : std::as_const(entries)) {
        // Two lines, so that a phone shows them whole: what ran, then when and how it left the
        // equipment.
        const QString what = joined({logNumberText(log), log.nom.value_or(QString())});
        const QString how = joined({logDateText(log),
                                    log.equipmentEtat ? log.equipmentEtat->libelle : QString(),
                                    logStatusText(log)});
        QStandardItem *item = row(what + u'\n' + how, log.id);
        // Each row gets the same extra height for its second line, which keeps the sizes uniform
        // as the list requires.
        item->setSizeHint(QSize(0, equipmentLook().rowHeight + equipmentLook().fontSize));
        // A colour under DecorationRole is drawn as a swatch beside the text. A missing or
        // unreadable colour leaves the row without one.
        if (log.color && QColor::isValidColorName(*log.color))
            item->setData(QColor::fromString(*log.color), Qt::DecorationRole);
        m_model->appendRow(item);
    }
    // The progress page shows only for a load while `s.id` is not set; any other load leaves the
    // list or the empty text in place.
    show(s.status == StatusEnum::loading && !s.id, entries.isEmpty(),
         s.status == StatusEnum::error);
}

// ---- EquipmentDocumentView

QString documentGlyphName(const std::optional<QString> &type)
{
    // The comparison is exact and case-sensitive; a type outside these lists, or none, gives an
    // empty name and the row gets no icon.
    const QString t = type.value_or(QString());
    if (t == u"pdf" || t == u"application/pdf")
        return QStringLiteral("icon-pdf");
    if (t == u"xlsx" || t == u"xls")
        return QStringLiteral("icon-excel");
    if (t == u"png" || t == u"jpeg" || t == u"image/png" || t == u"image/jpeg"
        || t == u"image/svg+xml")
        return QStringLiteral("icon-image");
    return {};
}

std::optional<QString> documentPdfAddress(const Document &document, const QString &apiHost)
{
    // Only "pdf" opens: a type of "application/pdf" shows the icon and opens nothing.
    if (document.type != u"pdf" || !document.file || !document.file->path
        || document.file->path->isEmpty())
        return std::nullopt;
    return pictureAddress(apiHost, *document.file->path);
}

EquipmentDocumentView::EquipmentDocumentView(
        EquipmentDocumentBloc &documents, const Equipment &equipment,
        std::function<void(QString, QString, QWidget *)> openPdf, QString apiHost, QWidget *parent)
    : EquipmentListTab(parent), m_documents(documents), m_openPdf(std::move(openPdf)),
      m_apiHost(std::move(apiHost))
{
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex &index) { open(index.data(Qt::UserRole).toLongLong()); });
    watch(
            m_documents, this,
            [](const EquipmentDocumentState &s) { return std::pair(s.data, s.status); },
            [this](const auto &, const auto &) { rebuild(); });
    const qint64 id = equipment.id;
    setRetry(uiText(u"Les documents de l'équipement n'ont pas pu être chargés."),
             [this, id] { m_documents.add(EquipmentDocumentGetEvent{id}); });
    m_documents.add(EquipmentDocumentGetEvent{equipment.id});
    rebuild();
}

// The document is looked up by id in the holder's present state, so a row whose document has since
// gone opens nothing.
void EquipmentDocumentView::open(qint64 documentId)
{
    for (const Document &d : m_documents.state().data) {
        if (d.id != documentId)
            continue;
        const std::optional<QString> address = documentPdfAddress(d, m_apiHost);
        // Both an address and a viewer callback are needed; the document's name goes along as the
        // second argument, empty when unset.
        if (address && m_openPdf)
            m_openPdf(*address, d.nom.value_or(QString()), this);
        return;
    }
}

void EquipmentDocumentView::rebuild()
{
    const EquipmentDocumentState &s = m_documents.state();
    m_model->clear();
    for (const Document &d : s.data) {
        QStandardItem *item
                = row(joined({d.nom.value_or(QString()), d.type.value_or(QString())}), d.id);
        const QString glyph = documentGlyphName(d.type);
        if (!glyph.isEmpty()) {
            // The type's glyph, 30 high, in the muted text colour.
            QPixmap icon(30, 30);
            // A new pixmap's pixels are undefined until filled, so the background is cleared
            // before the glyph is drawn.
            icon.fill(clearBackground());
            QPainter painter(&icon);
            QFont font(TarvikIcons::fontFamily());
            font.setPixelSize(24);
            painter.setFont(font);
            painter.setPen(equipmentLook().muted);
            painter.drawText(icon.rect(), Qt::AlignCenter,
                             QString(TarvikIcons::getIconData(glyph)));
            // Painting has to end before the pixmap is copied into the item.
            painter.end();
            item->setData(icon, Qt::DecorationRole);
        }
        m_model->appendRow(item);
    }
    const bool loading = s.status == StatusEnum::loading;
    // Progress shows only while nothing is held yet; a reload, or a failed one, leaves the rows
    // already loaded in view.
    show(loading && s.data.isEmpty(), s.data.isEmpty(), s.status == StatusEnum::error);
}

// ---- EquipmentRiskView

EquipmentRiskView::EquipmentRiskView(EquipmentRiskBloc &risks, const EquipmentGeneralBloc &general,
                                     const Equipment &equipment, QWidget *parent)
    : EquipmentListTab(parent), m_risks(risks), m_general(general)
{
    m_inherit = new QCheckBox(uiText(u"Hériter des risques parents"), this);
    // Shows the equipment's setting; changing it is not offered here.
    m_inherit->setEnabled(false);
    // The base constructor has already placed the stack, so index 0 puts the box above it.
    m_column->insertWidget(0, m_inherit);
    watch(
            m_risks, this, [](const EquipmentRiskState &s) { return std::pair(s.data, s.status); },
            [this](const auto &, const auto &) { rebuild(); });
    const qint64 id = equipment.id;
    setRetry(uiText(u"Les risques de l'équipement n'ont pas pu être chargés."),
             [this, id] { m_risks.add(EquipmentRiskGetEvent{id}); });
    m_risks.add(EquipmentRiskGetEvent{equipment.id});
    rebuild();
}

void EquipmentRiskView::rebuild()
{
    const std::optional<Equipment> &held = m_general.state().equipment;
    // A true isHideRisquesParent ticks the box and keeps the parents' risks in the list. Unset, or
    // with no equipment held, it counts as false.
    const bool inherit = held && held->isHideRisquesParent.value_or(false);
    m_inherit->setChecked(inherit);
    m_model->clear();
    for (const Risk &r : m_risks.state().data) {
        if (!inherit && r.isParent)
            continue;
        m_model->appendRow(
                row(joined({r.name.value_or(QString()), r.action.value_or(QString())}), r.id));
    }
    // Emptiness is judged after the filter: two risks that both come from a parent, with
    // inheritance off, give no rows, so the empty text shows and the box is hidden.
    const bool empty = m_model->rowCount() == 0;
    const bool failed = m_risks.state().status == StatusEnum::error;
    m_inherit->setVisible(!empty);
    show(false, empty, failed);
}

} // namespace tarvik
