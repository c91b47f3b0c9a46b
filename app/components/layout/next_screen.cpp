#include "components/layout/next_screen.h"

#include "core/navigator.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QUrl>
#include <QWidget>

#include <coroutine>
#include <memory>
#include <optional>

namespace tarvik {

namespace {

// Filled once, by the navigator's close callback; wakes the waiting opener.
struct Closing
{
    std::optional<Value> result;
    std::coroutine_handle<> waiter;

    void finish(const Value &value)
    {
        if (result)
            return;
        result = value;
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

struct ClosingAwaiter
{
    Closing *closing; // held by the waiting coroutine
    bool await_ready() const noexcept { return closing->result.has_value(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { closing->waiter = h; }
    Value await_resume() const { return *closing->result; }
};

// Made outside the coroutine, where the compiler gets the lambda's copied capture wrong.
std::function<void(const Value &)> finisher(std::shared_ptr<Closing> closing)
{
    return [closing = std::move(closing)](const Value &result) {
        closing->finish(result);
    };
}

void fadeIn(QWidget &page)
{
    auto *effect = new QGraphicsOpacityEffect(&page);
    effect->setOpacity(0);
    page.setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(NextScreen::kFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Drawn without the effect once it is done.
    QObject::connect(fade, &QPropertyAnimation::finished, &page,
                     [p = &page] { p->setGraphicsEffect(nullptr); });
    fade->start();
}

} // namespace

QCoro::Task<Value> pushPage(Navigator &navigator, QWidget *page, QString name)
{
    auto closing = std::make_shared<Closing>();
    navigator.pushScreen(name, page, finisher(closing));
    ClosingAwaiter awaiter{closing.get()};
    co_return co_await awaiter;
}

void NextScreen::nextScreenNormal(Navigator &navigator, QWidget *page, const QString &name)
{
    navigator.pushScreen(name, page);
}

QCoro::Task<Value> NextScreen::nextScreenPopup(Navigator &navigator, QWidget *page, QString name)
{
    if (page)
        fadeIn(*page);
    co_return co_await pushPage(navigator, page, std::move(name));
}

QCoro::Task<void> openPdf(Navigator &navigator, QWidget *view, QUrl url, QString title,
                          CachedFile fetch, PdfPageBuilder viewer)
{
    const QPointer<QWidget> caller(view);
    const QString path = co_await fetch(url);
    // The view may have been closed during the download. While it is there, so is the
    // navigator that shows it.
    if (!caller)
        co_return;
    navigator.pushScreen(title, viewer(title, path));
}

} // namespace tarvik
