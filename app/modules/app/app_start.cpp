/*
 * Starts the program through a set of replaceable steps and reports how that ended.
 * StartSteps::standard makes the real steps over the caller's context, and startApplication runs
 * them in order, turning exceptions into a refusal with one text for the console and one for the
 * user. The translation service and the sign-in objects live in function-level slots, because the
 * root view goes on using them after its step has returned. Later steps rely on earlier ones: the
 * request hooks and the root view read the environment and the opened store.
 */
#include "modules/app/app_start.h"

#include "config/api_client.h"
#include "config/environment.h"
#include "config/logger.h"
#include "config/program_restart.h"
#include "config/request_hooks.h"
#include "config/secure_storage.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/own_files.h"
#include "core/translation_service.h"
#include "modules/app/app_view.h"
#include "modules/app/proxy_credential_dialog.h"
#include "modules/app/speed_probe.h"
#include "modules/app/stacked_navigator.h"
#include "platform/connectivity.h"
#include "platform/deep_links.h"
#include "platform/in_app_web_view.h"
#include "platform/platform_registry.h"
#include "platform/secure_store.h"
#include "platform/url_launcher.h"
#include "platform/web_view_window.h"
#include "repositories/authentication_repository.h"
#include "services/microsoft_login_service.h"
#include "services/openid_client.h"
#include "services/saml_window_service.h"
#include "storages/sign_in_records.h"
#include "storages/store_layout.h"
#include "theme/assets.h"
#include "theme/theme.h"

#include <QGuiApplication>
#include <QWidget>

#include <memory>

namespace tarvik {

namespace {

// Made on first use and returned by reference, so that createTranslations can fill the same slot
// that translationService reads.
std::unique_ptr<TranslationService> &translationSlot()
{
    static std::unique_ptr<TranslationService> service;
    return service;
}

// The sign-in side of the program, made with the root view and kept until the process ends,
// since the root view's state holders hold on to it.
struct SignInSide
{
    // The order of these members matters: they are destroyed in reverse, so the clock and the
    // records outlive the services built over them, and the repository goes before the single
    // sign-on service it points to.
    SystemClock clock;
    SignInRecords records;
    std::unique_ptr<OpenIdClient> openId;
    std::unique_ptr<SamlWindowService> saml;
    std::unique_ptr<MicrosoftLoginService> sso;
    std::unique_ptr<AuthenticationRepository> repository;
    std::unique_ptr<HttpSpeedProbe> speedProbe;

    // The configuration must be set by now: the records' key suffix comes from the environment's
    // kind, and the sign-in settings from its values.
    SignInSide(ApiClient &api, const PlatformRegistry *platform,
               const QProcessEnvironment &variables)
        : records(Storage::shared(), rememberKeySuffix(kindName(Environment::instance().kind())))
    {
        const EnvironmentConfig &config = Environment::instance().config();
        UrlLauncher *launcher = platform ? platform->get<UrlLauncher>() : nullptr;
        WebViewWindowFactory *windows = platform ? platform->get<WebViewWindowFactory>() : nullptr;
        // Single sign-on needs both: the launcher serves the OpenID client and the window factory
        // the SAML service. With either one absent all three pointers stay null, and the
        // repository below is made with a null sign-on service.
        if (launcher && windows) {
            OpenIdSettings settings;
            settings.authority = QUrl(config.openIdAuthority);
            settings.clientId = config.openIdClientId;
            settings.redirect = QUrl(config.openIdRedirect);
            // A gateway that re-signs the company's traffic re-signs the identity platform's too.
            settings.extraAuthorities = api.trustedCertificates();
            openId = std::make_unique<OpenIdClient>(settings, *launcher, clock);
            saml = std::make_unique<SamlWindowService>(*windows);
            sso = std::make_unique<MicrosoftLoginService>(*openId, *saml, records,
                                                          config.openIdTenantId);
        } else {
            qCWarning(lcApp) << "No browser or web-view window: single sign-on is unavailable";
        }
        repository = std::make_unique<AuthenticationRepository>(api, records, sso.get());
        const QString probe = variables.value(QStringLiteral("TARVIK_SPEED_PROBE_URL"));
        // An empty variable counts as an unset one and gives the default address.
        speedProbe = std::make_unique<HttpSpeedProbe>(
                probe.isEmpty() ? defaultSpeedProbeAddress() : QUrl(probe), clock);
    }
};

std::unique_ptr<SignInSide> &signInSlot()
{
    static std::unique_ptr<SignInSide> side;
    return side;
}

// Keeps the two texts apart: the reason goes to the log and the result, the user's message only to
// the result. The root view is null.
StartResult refused(const QString &reason, const QString &userMessage)
{
    qCWarning(lcApp).noquote() << "Start-up stopped:" << reason;
    return {StartOutcome::Refused, nullptr, reason, userMessage};
}

QString textOf(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

QString cannotStart(const QString &detail)
{
    return uiText(u"L'application ne peut pas démarrer :") + u'\n' + detail;
}

} // namespace

// The slot keeps ownership, so callers must not delete what they get here.
TranslationService *translationService()
{
    return translationSlot().get();
}

// Nothing runs here. The steps hold the context by reference and read it when they are called, so
// a window set after this call but before runRootView is still seen.
StartSteps StartSteps::standard(const StartContext &context)
{
    StartSteps steps;
    steps.bindPlatform = [&context] {
        SecureCredentialStore *secure
                = context.platform ? context.platform->get<SecureCredentialStore>() : nullptr;
        // Without one the storage keeps the values for the run and says so.
        Storage::setPlatformStore(secure);
    };
    steps.initConfig = [&context] {
        Environment::instance().initConfig(
                readEnvironmentConfig(context.variables, context.settingsFile));
        qCInfo(lcApp).noquote() << "Company server:" << Environment::instance().apiHost()
                                << "hub:" << Environment::instance().mercureHost()
                                << "environment:" << kindName(Environment::instance().kind());
    };
    steps.openStore = [] {
        // Opening reads every box in turn; a large store may take a while.
        return runSync(initialStore(), 10 * 60 * 1000);
    };
    // The call is qualified because inside a member of StartSteps the bare name finds the field of
    // the same name. The same holds for initLogger below.
    steps.installRequestHooks = [] {
        // Made here with the environment's address, which is why the configuration comes first.
        tarvik::installRequestHooks(ApiClient::shared(), Store::shared());
    };
    steps.initLogger = [] {
        tarvik::initLogger();
        // After the store's lock: no other instance is using these folders.
        sweepOwnWork();
    };
    steps.createTranslations = [&context] {
        // A second run in the same process throws, which startApplication reports as a refusal,
        // instead of replacing a service that others already point to.
        if (translationSlot())
            throw std::logic_error("the translation service already exists");
        // No language is kept between runs: the device's until sign-in picks the user's.
        translationSlot() = std::make_unique<TranslationService>(
                context.assetsDir, TranslationService::deviceLocaleName());
        // Lives as long as the program: the slot is never emptied.
        setCurrentTranslations(translationSlot().get());
        // Arabic reads from the right; every layout mirrors with the application's direction.
        const auto followDirection = [] {
            QGuiApplication::setLayoutDirection(
                    translationSlot()->isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        };
        // Called once by hand, since the signal covers only later changes of language.
        followDirection();
        QObject::connect(translationSlot().get(), &TranslationService::languageChanged,
                         translationSlot().get(), followDirection);
    };
    steps.runRootView = [&context]() -> QWidget * {
        // The fonts before the theme names them, the pictures before a screen shows one.
        loadAssets(context.assetsDir);
        // Local notifications come with the messaging feature.
        applyTheme(*context.window, theme());
        ScreenServices screens;
        screens.webViews
                = context.platform ? context.platform->get<InAppWebViewFactory>() : nullptr;
        screens.apiHost = QUrl(Environment::instance().apiHost());
        screens.translations = translationSlot().get();
        screens.platform = context.platform;
        // The program's one server client, made with the environment's address.
        ApiClient &api = ApiClient::shared();
        // In place before the view is made, because the view's constructor already starts the
        // signed-in shell.
        setProxyCredentialProvider(std::make_shared<ProxyCredentialDialogs>(context.window));
        // A repeated run of this step keeps the objects made the first time, so references handed
        // out earlier stay valid.
        if (!signInSlot())
            signInSlot() = std::make_unique<SignInSide>(api, context.platform, context.variables);
        SignInSide &signIn = *signInSlot();
        // A missing connectivity monitor is passed on as null, but the deep links are a reference
        // and need NoDeepLinks in their place. A server address that yields no site gives an empty
        // hub site.
        const ShellServices shell{
                .signIn = ShellSignIn{*signIn.repository, signIn.records, signIn.clock},
                .connectivity
                = context.platform ? context.platform->get<ConnectivityMonitor>() : nullptr,
                .deepLinks = partOr<NoDeepLinks, DeepLinkSource>(
                        context.platform ? context.platform->get<DeepLinkSource>() : nullptr),
                .speedProbe = *signIn.speedProbe,
                .hubSite
                = getSiteFromBaseUrl(Environment::instance().apiHost()).value_or(QString()),
        };
        // Held by a unique pointer until the first route is pushed, so an exception there destroys
        // the view. After the release the window owns it as its parent.
        auto root = std::make_unique<AppView>(*context.window, api, screens, *translationSlot(),
                                              Store::shared(), shell);
        root->navigator().pushAndRemoveAll(QStringLiteral("/"));
        return root.release();
    };
    return steps;
}

// The order is platform, translations, configuration, store, request hooks, logger, root view,
// which is not the order of the fields in StartSteps. Every step on the path must be set: calling
// an empty one throws std::bad_function_call, which ends in a refusal like any other standard
// exception.
StartResult startApplication(const StartSteps &steps)
{
    // The texts first, so that a start-up refusal reads in the device's language.
    try {
        steps.bindPlatform();
        steps.createTranslations();
    } catch (const std::exception &e) {
        return refused(textOf(e), cannotStart(textOf(e)));
    }
    try {
        // EnvironmentError is caught ahead of std::exception, its base, or the message about the
        // server settings would never be reached.
        steps.initConfig();
    } catch (const EnvironmentError &e) {
        return refused(textOf(e),
                       uiText(u"Les réglages du serveur ne conviennent pas :") + u'\n' + textOf(e));
    } catch (const std::exception &e) {
        return refused(textOf(e), cannotStart(textOf(e)));
    }

    // Starts as Failed so that an exception that is only logged below ends in the Failed case of
    // the switch.
    StoreOpening opening = StoreOpening::Failed;
    try {
        opening = steps.openStore();
    } catch (const ProgramRestartError &e) {
        // The damaged boxes are gone; a start by hand opens the repaired store.
        return refused(QStringLiteral("the local store was repaired, but the program could not "
                                      "be started again: %1")
                               .arg(textOf(e)),
                       uiText(u"Les données locales ont été réparées. Relancez l'application."));
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "The local store cannot be opened:" << e.what();
    }
    // Opened alone leaves the switch and goes on; the other cases return, so the hooks, the logger
    // and the root view are not reached without an open store.
    switch (opening) {
    case StoreOpening::Opened:
        break;
    case StoreOpening::Restarting:
        // Not a refusal, so both texts stay empty and there is nothing to show the user.
        return {StartOutcome::Restarting, nullptr, {}, {}};
    case StoreOpening::Locked:
        return refused(QStringLiteral("another instance of the program is running"),
                       uiText(u"L'application est déjà ouverte dans une autre fenêtre."));
    case StoreOpening::AdaptersRefused:
        return refused(QStringLiteral("a record adapter registration was refused, a fault of "
                                      "this build (see the log)"),
                       uiText(u"L'application ne peut pas démarrer (erreur interne)."));
    case StoreOpening::Failed:
        return refused(
                QStringLiteral("the local store cannot be opened"),
                uiText(u"Les données locales de l'application ne peuvent pas être ouvertes."));
    }

    try {
        steps.installRequestHooks();
        steps.initLogger();
        // The root view is made while the result is being built, still inside the try, so a
        // failure in it gives a refusal and not a Running result.
        return {StartOutcome::Running, steps.runRootView(), {}, {}};
    } catch (const std::exception &e) {
        return refused(textOf(e), cannotStart(textOf(e)));
    }
}

} // namespace tarvik
