#pragma once

// The placement editor: the company server's page on which the readings of an equipment are
// placed on a diagram, in a web view signed in as the user. The session cookies go into a
// cookie store of the view's own, in memory only, which goes with the view and is emptied when
// the signed-in user changes; the view opens the server's pages and nothing else.

#include "core/watch.h"
#include "platform/in_app_web_view.h"
#include "platform/subscription.h"

#include <QList>
#include <QNetworkCookie>
#include <QUrl>
#include <QWidget>

#include <memory>

class QLabel;

namespace tarvik {

class AppCookieJar;
class AuthenticationBloc;
class Navigator;
class Progress;

struct PlacementEditorParams
{
    qint64 equipmentId = 0;
    qint64 objectActiviteId = 0;
    QString typeCode;
    bool portrait = false;

    friend bool operator==(const PlacementEditorParams &, const PlacementEditorParams &) = default;
};

// apiHost + "/mx-graph?id=..&objectActiviteId=..&typeCode=..&isPortrait=1|0".
QUrl placementEditorUrl(const QUrl &apiHost, const PlacementEditorParams &params);
// The session's cookies for the server, as the web view takes them: the host of `apiHost` for a
// cookie without domain, "/" for one without path, "Lax", no expiry.
QList<WebCookie> placementEditorCookies(const QUrl &apiHost, const QList<QNetworkCookie> &cookies);
// Looks every 500 ms, eleven times at most, for the page's diagram and makes the wheel scroll it.
QString placementWheelScript();

struct PlacementEditorServices
{
    // None where the program has no web engine: the screen says so.
    InAppWebViewFactory *webViews = nullptr;
    QUrl apiHost;
    AppCookieJar &cookies;
    const AuthenticationBloc &authentication;
    Navigator &navigator;
};

class ActivityPropertyVisualView final : public QWidget
{
    Q_OBJECT
public:
    ActivityPropertyVisualView(PlacementEditorServices services, PlacementEditorParams params,
                               QWidget *parent = nullptr);
    ~ActivityPropertyVisualView() override;

    QUrl address() const { return m_address; }
    bool loading() const { return m_loading; }
    // Null without a web engine.
    InAppWebView *webView() const { return m_web; }
    // The failure line and its retry button, hidden unless the page or the engine failed.
    QWidget *failureBox() const { return m_failureBox; }
    QLabel *failure() const { return m_failure; }

private:
    QCoro::Task<void> open();
    void setLoading(bool loading);
    void showFailure(const QString &text);
    void forgetSession();

    PlacementEditorServices m_services;
    QUrl m_address;
    bool m_loading = true;
    InAppWebView *m_web = nullptr;
    Progress *m_progress = nullptr;
    QWidget *m_failureBox = nullptr;
    QLabel *m_failure = nullptr;
    QWidget *m_body = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Subscription m_started;
    Subscription m_finished;
    WatchScope m_watches{this};
};

} // namespace tarvik
