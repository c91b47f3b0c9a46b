#pragma once

// Geographic maps of equipment: a web page built from the application's map asset, with the
// map service key of the session, the centre, the zoom and the markers put in as script
// variables. The map itself (tiles, markers) is the page's work; when its map service cannot
// be reached the page says so instead of staying blank.

#include "platform/subscription.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;

namespace tarvik {

class InAppWebView;
class InAppWebViewFactory;
class Navigator;
class Timers;

struct MapPoint
{
    double lat = 0;
    double lng = 0;
    friend bool operator==(const MapPoint &, const MapPoint &) = default;
};

// The latitude clamped to -90..90 and the longitude wrapped into -180..180 (180 excluded).
MapPoint mapPoint(double lat, double lng);

// One equipment marker of a geographic map.
struct GoogleMapCustomMarker
{
    MapPoint position;
    QString title;
    // "data:image/png;base64,..." or none.
    std::optional<QString> iconDataUrl;
    std::optional<qint64> equipmentId;
    friend bool operator==(const GoogleMapCustomMarker &, const GoogleMapCustomMarker &) = default;
};

// The shortest text that reads back as `value`; a whole number keeps one decimal zero.
QString mapNumber(double value);
// A double-quoted JavaScript string of `text`.
QString javaScriptString(const QString &text);
// The page: the asset with every "{{API_KEY}}" replaced by the key and every
// "{{UNREACHABLE_TEXT}}" by `unreachableText`, the script of the centre, zoom and markers
// before its first "</head>".
QString mapPageHtml(const QString &asset, const QString &apiKey,
                    const QList<GoogleMapCustomMarker> &markers, MapPoint centre, double zoom,
                    const QString &unreachableText = {});
// The page asks for a new page only when a position or an image changed, not a title.
bool sameMapMarkers(const QList<GoogleMapCustomMarker> &a, const QList<GoogleMapCustomMarker> &b);
// The markers whose title matches the search (accents and case aside); all for an empty one.
QList<GoogleMapCustomMarker> markersMatching(const QList<GoogleMapCustomMarker> &markers,
                                             const QString &search);
// The text of the map asset, empty when it cannot be read.
QString mapAssetText();

// The web views of a device that has none: a map shows that it cannot be shown here.
InAppWebViewFactory &noMapWebViews();

// What a map needs from outside: the web views, the session's map service key and the timers
// of its load deadline (Qt's when none).
struct MapServices
{
    InAppWebViewFactory &webViews = noMapWebViews();
    QString apiKey;
    Timers *timers = nullptr;
};

// How long a map page may load before the map says its service cannot be reached: without a
// network the page's own script never runs to say so.
inline constexpr int kMapLoadDeadlineMs = 8000;

class GoogleMapView final : public QWidget
{
    Q_OBJECT
public:
    GoogleMapView(MapServices services, QList<GoogleMapCustomMarker> markers, MapPoint centre,
                  double zoom, QWidget *parent = nullptr);
    ~GoogleMapView() override;

    // A new page only when the centre, the zoom or the markers really changed.
    void setInputs(const QList<GoogleMapCustomMarker> &markers, MapPoint centre, double zoom);

    const QString &pageText() const { return m_page; }
    bool isLoading() const { return m_loading; }
    // The text shown in place of the map, empty while the map shows.
    QString message() const;
    int pagesLoaded() const { return m_pagesLoaded; }
    // The load failed or outran its deadline: the words and "Réessayer" show instead.
    bool showsUnreachable() const;
    // Loads the page again, from "Réessayer".
    void retry();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void setLoading(bool loading);
    void load();
    void showUnreachable();

    MapServices m_services;
    QList<GoogleMapCustomMarker> m_markers;
    MapPoint m_centre;
    double m_zoom;
    QString m_page;
    bool m_loading = true;
    int m_pagesLoaded = 0;
    InAppWebView *m_web = nullptr;
    QStackedWidget *m_stack;
    QLabel *m_message;
    QWidget *m_unreachable = nullptr;
    QWidget *m_overlay = nullptr;
    quint64 m_loads = 0;
    Subscription m_started;
    Subscription m_finished;
};

// The map as a page of its own, with a search field that narrows the markers by title.
class GoogleMapFullscreen final : public QWidget
{
    Q_OBJECT
public:
    GoogleMapFullscreen(MapServices services, Navigator &navigator, const QString &hint,
                        QList<GoogleMapCustomMarker> markers, MapPoint centre, double zoom,
                        bool myLocationEnable = false, QWidget *parent = nullptr);

    GoogleMapView *map() const { return m_map; }
    void search(const QString &text);

private:
    QList<GoogleMapCustomMarker> m_markers;
    MapPoint m_centre;
    double m_zoom;
    GoogleMapView *m_map;
};

// Pushes the full-screen map on the navigator.
void openFullscreenMap(Navigator &navigator, MapServices services, const QString &hint,
                       QList<GoogleMapCustomMarker> markers, MapPoint centre, double zoom,
                       bool myLocationEnable);

} // namespace tarvik
