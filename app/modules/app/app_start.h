#pragma once

// The start-up of the application, step by step in a fixed order; each step ends before the
// next begins, and a step that fails stops the start-up there.

#include "database/data_base.h"

#include <QProcessEnvironment>
#include <QString>

#include <functional>

class QWidget;

namespace tarvik {

class PlatformRegistry;
class TranslationService;

struct StartContext
{
    // The host's top-level window; its layout takes the root view. Set before the steps run and
    // none only between runs, as the program keeps one context from start to stop.
    QWidget *window = nullptr;
    // The native services; may lack any of them. None: every step takes its fallback (values
    // kept for the run, no web views, no connectivity watch, no deep links).
    PlatformRegistry *platform = nullptr;
    // Holds "i18n".
    QString assetsDir;
    // tarvik.ini beside the program; need not exist.
    QString settingsFile;
    QProcessEnvironment variables;
};

struct StartSteps
{
    // The native services that later steps and the screens reach.
    std::function<void()> bindPlatform;
    // Throws EnvironmentError for a setting that cannot be used.
    std::function<void()> initConfig;
    // Throws ProgramRestartError when the recovery could not start the program again.
    std::function<StoreOpening()> openStore;
    std::function<void()> installRequestHooks;
    std::function<void()> initLogger;
    std::function<void()> createTranslations;
    // The root view, put into the window.
    std::function<QWidget *()> runRootView;

    // The program's steps over `context`, which must outlive them.
    static StartSteps standard(const StartContext &context);
};

enum class StartOutcome : quint8 {
    Running, // the root view runs
    Restarting, // the program has been started again: this process ends with status 0, unseen
    Refused, // nothing runs; `reason` and `userMessage` say why
};

struct StartResult
{
    StartOutcome outcome = StartOutcome::Refused;
    QWidget *rootView = nullptr;
    // One line for the console.
    QString reason;
    // For the user, in the device's language.
    QString userMessage;
};

StartResult startApplication(const StartSteps &steps);

// The interface texts, made by the start-up; null before.
TranslationService *translationService();

} // namespace tarvik
