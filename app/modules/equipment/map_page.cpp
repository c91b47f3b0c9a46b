/*
 * Builds a web page of equipment markers as text and shows it in a web view, with a spinner over
 * it while it loads and a retry box when it fails. The free functions turn points, titles and
 * images into script literals, and mapPageHtml puts them into the asset. A GoogleMapView keeps the
 * finished text in m_page: build() renders it and load() hands it to the web view, so new inputs
 * need both in that order, while a retry needs load() alone. The full-screen page narrows the
 * markers by title and passes them on through setInputs().
 */
#include "modules/equipment/map_page.h"

#include "components/core/busy_indicator.h"
#include "components/shared/toolbar.h"
#include "core/absent_part.h"
#include "core/navigator.h"
#include "core/timers.h"
#include "core/translation_service.h"
#include "core/utils/utilities.h"
#include "modules/equipment/equipment_look.h"
#include "modules/equipment/equipment_names.h"
#include "platform/in_app_web_view.h"
#include "platform/subscription.h"
#include "theme/assets.h"
#include "theme/theme.h"

#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

// Never asked for a view: the map shows its message instead.
class NoMapWebViews final : public InAppWebViewFactory
{
public:
    // Returns null, which the map view's constructor would dereference. It therefore compares its
    // factory with noMapWebViews() first and never calls this one.
    InAppWebView *create(QWidget *) override
    {
        reportAbsentPart("map web views");
        return nullptr;
    }
    InAppWebView *createPrivate(QWidget *, const QUrl &) override
    {
        reportAbsentPart("map web views");
        return nullptr;
    }
};

} // namespace

// The default of MapServices::webViews. GoogleMapView recognises it by address, so this must
// return the same object at each call.
InAppWebViewFactory &noMapWebViews()
{
    return absentPart<NoMapWebViews>();
}

MapPoint mapPoint(double lat, double lng)
{
    MapPoint p;
    // A latitude stops at the pole, so 95 becomes 90, whereas a longitude goes round. A latitude
    // that is not finite becomes 0.
    p.lat = std::isfinite(lat) ? std::clamp(lat, -90.0, 90.0) : 0;
    if (!std::isfinite(lng))
        lng = 0;
    // Shifts the range to start at 0, takes the remainder and shifts back: 190 gives 370, then 10,
    // then -170. std::fmod keeps the sign of its input, so -190 gives -10, and the added 360 makes
    // that 350, which ends as 170. Exactly 180 ends as -180.
    double wrapped = std::fmod(lng + 180.0, 360.0);
    if (wrapped < 0)
        wrapped += 360.0;
    p.lng = wrapped - 180.0;
    return p;
}

QString mapNumber(double value)
{
    // 48 is written "48.0" and 48.85 takes the shortest form below. The 1e15 limit keeps the cast
    // well inside qint64. QString::number ignores the user's locale, so the decimal sign stays a
    // point, as JavaScript needs; a comma would split the number in two.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value)) + QStringLiteral(".0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString javaScriptString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        // U+2028 and U+2029 count as line ends in older JavaScript, where a raw one inside a
        // string literal is a syntax error that would stop the whole script.
        case 0x2028:
            out += QStringLiteral("\\u2028");
            break;
        case 0x2029:
            out += QStringLiteral("\\u2029");
            break;
        case u'<':
            // A title holding "</script>" must not end the page's script.
            out += QStringLiteral("\\u003c");
            break;
        default:
            out += c;
        }
    }
    return out + u'"';
}

namespace {

// A data text of the marker image, kept inside single quotes.
QString iconLiteral(const std::optional<QString> &icon)
{
    // No image is the bare word null, without quotes, so that the page's script gets a null and
    // not a text.
    if (!icon)
        return QStringLiteral("null");
    QString safe = *icon;
    // These characters are dropped, not escaped: a quote, backslash or line end would break the
    // literal, and "<" could begin a closing script tag. Base64 image data uses none of them, so
    // such an icon passes unchanged.
    safe.remove(u'\'').remove(u'\\').remove(u'\n').remove(u'\r').remove(u'<');
    return u'\'' + safe + u'\'';
}

} // namespace

QString mapPageHtml(const QString &asset, const QString &apiKey,
                    const QList<GoogleMapCustomMarker> &markers, MapPoint centre, double zoom,
                    const QString &unreachableText)
{
    QString page = asset;
    // The placeholders are filled before the marker script goes in, so a title that happens to
    // hold "{{API_KEY}}" stays as typed. Percent-encoding also turns braces in the key into %7B
    // and %7D, so the key cannot form the second placeholder.
    page.replace(QStringLiteral("{{API_KEY}}"),
                 QString::fromLatin1(QUrl::toPercentEncoding(apiKey)));
    page.replace(QStringLiteral("{{UNREACHABLE_TEXT}}"), unreachableText.toHtmlEscaped());
    QStringList written;
    for (const GoogleMapCustomMarker &m : markers) {
        written.append(QStringLiteral("{ lat: ") + mapNumber(m.position.lat)
                       + QStringLiteral(", lng: ") + mapNumber(m.position.lng)
                       + QStringLiteral(", title: ") + javaScriptString(m.title)
                       + QStringLiteral(", icon: ") + iconLiteral(m.iconDataUrl)
                       + QStringLiteral(" }"));
    }
    const QString script = QStringLiteral("    <script>\n      targetLat = ")
            + mapNumber(centre.lat) + QStringLiteral(";\n      targetLng = ")
            + mapNumber(centre.lng) + QStringLiteral(";\n      zoomLevel = ") + mapNumber(zoom)
            + QStringLiteral(";\n      markersData = [") + written.join(u',')
            + QStringLiteral("];\n    </script>\n    ");
    // At the end of the head, the script runs before any script in the body. An asset without
    // "</head>" is returned without centre, zoom or markers.
    const qsizetype head = page.indexOf(QStringLiteral("</head>"));
    if (head >= 0)
        page.insert(head, script);
    return page;
}

bool sameMapMarkers(const QList<GoogleMapCustomMarker> &a, const QList<GoogleMapCustomMarker> &b)
{
    if (a.size() != b.size())
        return false;
    // Compares by index, so the same markers in another order count as a change. Titles and
    // equipment ids are left out.
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].position != b[i].position || a[i].iconDataUrl != b[i].iconDataUrl)
            return false;
    }
    return true;
}

QList<GoogleMapCustomMarker> markersMatching(const QList<GoogleMapCustomMarker> &markers,
                                             const QString &search)
{
    if (search.isEmpty())
        return markers;
    QList<GoogleMapCustomMarker> out;
    for (const GoogleMapCustomMarker &m : markers) {
        // The order of the input is kept, which matters because sameMapMarkers() compares index by
        // index.
        if (searchWithoutAccents(m.title, search))
            out.append(m);
    }
    return out;
}

QString mapAssetText()
{
    QFile file(assetPath(u"html/google_map_window.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// ---- GoogleMapView

GoogleMapView::GoogleMapView(MapServices services, QList<GoogleMapCustomMarker> markers,
                             MapPoint centre, double zoom, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_markers(std::move(markers)),
      m_centre(centre), m_zoom(zoom)
{
    setObjectName(QStringLiteral("equipmentMap"));
    const EquipmentLook &look = equipmentLook();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    auto *progress = new QWidget(m_stack);
    auto *progressColumn = new QVBoxLayout(progress);
    progressColumn->addStretch(1);
    progressColumn->addWidget(new BusyIndicator(look.progressSize, progress), 0, Qt::AlignCenter);
    progressColumn->addStretch(1);
    m_stack->addWidget(progress);
    m_message = new QLabel(m_stack);
    m_message->setObjectName(QStringLiteral("equipmentMapMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_stack->addWidget(m_message);
    column->addWidget(m_stack);
    const bool noViews = &m_services.webViews == &noMapWebViews();
    if (noViews)
        reportAbsentPart("map web views");
    else
        build();
    // This early return leaves m_web, m_overlay and m_unreachable null for the life of the widget.
    // The other methods test those pointers for this reason.
    if (noViews || m_page.isEmpty()) {
        // Without web views, or without the page's asset, there is nothing to wait for.
        m_message->setText(uiText(u"La carte ne peut pas être affichée sur cet appareil."));
        // Index 1 is the message label, because the progress page was added to the stack before
        // it.
        m_stack->setCurrentIndex(1);
        m_loading = false;
        return;
    }
    m_web = m_services.webViews.create(m_stack);
    m_stack->addWidget(m_web->widget());
    m_stack->setCurrentWidget(m_web->widget());
    // A child of the view itself and not of the stack or the layout, so it can lie over the web
    // view. Its size must then be set by hand, in setLoading() and resizeEvent().
    m_overlay = new QWidget(this);
    m_overlay->setObjectName(QStringLiteral("equipmentMapOverlay"));
    m_overlay->setAttribute(Qt::WA_StyledBackground);
    auto *overlayColumn = new QVBoxLayout(m_overlay);
    overlayColumn->addWidget(new BusyIndicator(look.progressSize, m_overlay), 0, Qt::AlignCenter);
    m_unreachable = equipmentRetryBox(
            uiText(u"Carte indisponible : le serveur de cartes est injoignable."),
            [this] { retry(); }, m_stack, true);
    m_stack->addWidget(m_unreachable);
    // Both callbacks are in place before the first load(), so its start and finish are not missed.
    m_started = m_web->onLoadStarted([this] { setLoading(true); });
    m_finished = m_web->onLoadFinished([this](bool ok) {
        // Counts finished loads, failed ones included.
        ++m_pagesLoaded;
        setLoading(false);
        if (!ok)
            showUnreachable();
    });
    load();
}

// Shared by the first load, a retry and new inputs. It sends m_page as it stands, so build() must
// have run before.
void GoogleMapView::load()
{
    // Brings the web view back to the front after the retry box was shown.
    m_stack->setCurrentWidget(m_web->widget());
    setLoading(true);
    // Numbers the load so that its deadline can tell whether it is still the current one. If load
    // 1 starts at 0 s and load 2 at 3 s, the timer at 8 s finds m_loads at 2 and does nothing; the
    // one at 11 s decides.
    const quint64 load = ++m_loads;
    // Static, so one set of timers serves all views and outlives a view whose deadline is still
    // pending.
    static EventLoopTimers qtTimers;
    Timers &timers = m_services.timers ? *m_services.timers : qtTimers;
    // Not cancellable: a later load, a finished one or a view gone lets it pass.
    timers.singleShot(kMapLoadDeadlineMs, [self = QPointer<GoogleMapView>(this), load] {
        if (self && self->m_loads == load && self->m_loading)
            self->showUnreachable();
    });
    // Comes last, so that a web view that reports back during this call finds the loading state
    // and the load number already set.
    m_web->loadHtml(m_page, QUrl(QStringLiteral("https://tarvik.local/")));
}

// Reached from a failed load and from a missed deadline. The overlay has to be hidden first, or it
// would cover the retry box.
void GoogleMapView::showUnreachable()
{
    setLoading(false);
    if (m_unreachable)
        m_stack->setCurrentWidget(m_unreachable);
}

// Read from the stack and not kept as a flag, so load() ends this state just by switching back to
// the web view.
bool GoogleMapView::showsUnreachable() const
{
    return m_unreachable && m_stack->currentWidget() == m_unreachable;
}

void GoogleMapView::retry()
{
    if (m_web)
        load();
}

GoogleMapView::~GoogleMapView() = default;

// The overlay is in no layout, so it would keep its old size when the view grows.
void GoogleMapView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_overlay)
        m_overlay->setGeometry(rect());
}

// Only renders the text; nothing on screen changes until load(). A missing asset gives an empty
// page, which the constructor takes as a map that cannot be shown.
void GoogleMapView::build()
{
    const QString asset = mapAssetText();
    m_page = asset.isEmpty()
            ? QString()
            : mapPageHtml(asset, m_services.apiKey, m_markers, m_centre, m_zoom,
                          uiText(u"Carte indisponible : le serveur de cartes est injoignable."));
}

// The flag is set even without an overlay, because the deadline check and isLoading() read it.
// Raising the overlay keeps it above the stack, its sibling.
void GoogleMapView::setLoading(bool loading)
{
    m_loading = loading;
    if (!m_overlay)
        return;
    m_overlay->setGeometry(rect());
    m_overlay->setVisible(loading);
    m_overlay->raise();
}

QString GoogleMapView::message() const
{
    // Takes the first label found inside the retry box, so that box must contain a QLabel.
    if (showsUnreachable())
        return m_unreachable->findChild<QLabel *>()->text();
    return m_stack->currentWidget() == m_message ? m_message->text() : QString();
}

void GoogleMapView::setInputs(const QList<GoogleMapCustomMarker> &markers, MapPoint centre,
                              double zoom)
{
    if (!m_web)
        return;
    // The check spares a full page load, for example when a longer search still matches the same
    // markers. Numbers are compared exactly, so the smallest move of the centre loads a new page.
    if (centre == m_centre && zoom == m_zoom && sameMapMarkers(markers, m_markers))
        return;
    m_markers = markers;
    m_centre = centre;
    m_zoom = zoom;
    build();
    load();
}

// ---- GoogleMapFullscreen

GoogleMapFullscreen::GoogleMapFullscreen(MapServices services, Navigator &navigator,
                                         const QString &hint, QList<GoogleMapCustomMarker> markers,
                                         MapPoint centre, double zoom, bool, QWidget *parent)
    : QWidget(parent), m_markers(std::move(markers)), m_centre(centre), m_zoom(zoom)
{
    setObjectName(QStringLiteral("page"));
    setLookStyle(*this, &equipmentStyle);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QToolButton *back = equipmentBackButton(nullptr);
    back->setObjectName(QString::fromLatin1(kEquipmentBackName));
    connect(back, &QToolButton::clicked, this, [nav = &navigator] { nav->pop(); });
    auto *toolbar = new Toolbar(Toolbar::Params{.leading = back,
                                                .hint = hint,
                                                .onSearch =
                                                        [this](const QString &t) {
                                                            search(t);
                                                        }},
                                this);
    column->addWidget(toolbar);
    // The map gets a copy of the markers, because search() needs the full list again later.
    m_map = new GoogleMapView(std::move(services), m_markers, m_centre, m_zoom, this);
    column->addWidget(m_map, 1);
}

// Filters the full list each time and not the markers now shown, so shortening or clearing the
// search brings markers back. Centre and zoom stay as they were opened.
void GoogleMapFullscreen::search(const QString &text)
{
    m_map->setInputs(markersMatching(m_markers, text), m_centre, m_zoom);
}

// The page keeps the navigator's address for its back button, so the navigator must outlive the
// page.
void openFullscreenMap(Navigator &navigator, MapServices services, const QString &hint,
                       QList<GoogleMapCustomMarker> markers, MapPoint centre, double zoom,
                       bool myLocationEnable)
{
    navigator.pushScreen(QStringLiteral("/equipmentMap"),
                         new GoogleMapFullscreen(std::move(services), navigator, hint,
                                                 std::move(markers), centre, zoom,
                                                 myLocationEnable));
}

} // namespace tarvik
