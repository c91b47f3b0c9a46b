/*
 * Exercises a state holder whose event handlers are coroutines: events go in through add, handlers
 * publish new states through emitState, and idle completes once no handler is pending. Step and
 * Queued share one handler body that logs, waits at a numbered gate, logs again and raises the
 * count, so a test fixes the interleaving by the order in which it opens gates. Tests then compare
 * the log, the count, the number of pending handlers and the captured warnings. The gate is
 * declared before the holder because the holder keeps only a pointer to it.
 */
#include "core/state_holder.h"
#include "core/status_enum.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>

#include <coroutine>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

using namespace tarvik;

namespace {

// Handlers wait here until the test opens their gate, so interleaving is decided by the test.
class Gate
{
public:
    // Suspends the coroutine unless its id is already open. An id stays open for good, so a gate
    // opened before anyone waits still lets the later waiter through.
    struct Awaiter
    {
        Gate *gate;
        int id;
        bool await_ready() const noexcept { return gate->m_open.count(id) > 0; }
        void await_suspend(std::coroutine_handle<> h) { gate->m_waiting.emplace(id, h); }
        void await_resume() const noexcept { }
    };

    Awaiter wait(int id) { return Awaiter{this, id}; }
    // Resumes the coroutines waiting on this id in the order they arrived.
    void open(int id)
    {
        m_open.insert(id);
        auto [first, last] = m_waiting.equal_range(id);
        // Handles are copied out and erased before the first resume, because a resumed coroutine
        // may open a gate itself and change the map under the iterators. A handle left in the map
        // could also be resumed twice.
        std::vector<std::coroutine_handle<>> ready;
        for (auto it = first; it != last; ++it)
            ready.push_back(it->second);
        m_waiting.erase(first, last);
        for (auto h : ready)
            h.resume();
    }

private:
    std::set<int> m_open;
    // A multimap, since several coroutines may wait on the same id.
    std::multimap<int, std::coroutine_handle<>> m_waiting;
};

struct CounterState
{
    int count = 0;
    QString label;
    // Compares count and label, so a change in either one makes a different state.
    friend bool operator==(const CounterState &, const CounterState &) = default;
};

struct Step
{
    int id;
};
struct Queued
{
    int id;
};
struct Fail
{
    // Chooses whether the exception comes before or after the handler's co_await.
    bool beforeSuspending;
};
struct Chain
{
    // Counts down to zero inclusive: Chain{3} leads to four handler runs.
    int remaining;
};

class CounterHolder : public StateHolder<CounterState>
{
public:
    explicit CounterHolder(Gate *gate) : m_gate(gate)
    {
        on<Step>(&CounterHolder::onStep);
        // Only Queued is sequential; handlers of the other types may overlap with others of their
        // own type.
        on<Queued>(&CounterHolder::onQueued, Processing::Sequential);
        on<Fail>(&CounterHolder::onFail);
        on<Chain>(&CounterHolder::onChain);
    }

    QStringList log;

private:
    // The id is passed by value, so the coroutine frame of gated owns its copy and nothing refers
    // to the event after the suspension.
    QCoro::Task<void> onStep(const Step &e) { return gated(QStringLiteral("step"), e.id); }
    QCoro::Task<void> onQueued(const Queued &e) { return gated(QStringLiteral("queued"), e.id); }

    QCoro::Task<void> gated(QString kind, int id)
    {
        log << QStringLiteral("start %1 %2").arg(kind).arg(id);
        co_await m_gate->wait(id);
        log << QStringLiteral("end %1 %2").arg(kind).arg(id);
        // The state is read after the wait and published without another suspension, so an update
        // made meanwhile is not overwritten. Two overlapping steps therefore give a count of 2,
        // not 1.
        CounterState next = state();
        ++next.count;
        emitState(next);
    }

    QCoro::Task<void> onFail(const Fail &e)
    {
        // The co_await below makes this function a coroutine, so even this early throw ends up in
        // the returned task instead of leaving through the call.
        if (e.beforeSuspending)
            throw std::runtime_error("broken before");
        co_await delay(0);
        throw std::runtime_error("broken after");
    }

    // The event is read after the suspension, so this handler relies on the holder keeping the
    // event alive until the handler has finished.
    QCoro::Task<void> onChain(const Chain &e)
    {
        co_await delay(1);
        log << QStringLiteral("chain %1").arg(e.remaining);
        // The next event is added before this handler ends, so there is no moment between two
        // links when no handler is pending.
        if (e.remaining > 0)
            add(Chain{e.remaining - 1});
    }

    Gate *m_gate;
};

// Collects warnings while alive.
class HolderWarningCapture
{
public:
    HolderWarningCapture()
    {
        // The list is static, because a Qt message handler is a plain function without an object.
        // It has to be emptied for each capture, and two captures alive at once would share it.
        s_messages.clear();
        m_previous = qInstallMessageHandler(&HolderWarningCapture::handle);
    }
    ~HolderWarningCapture() { qInstallMessageHandler(m_previous); }
    static const QStringList &messages() { return s_messages; }

private:
    // Messages of other types are dropped while a capture is alive, and nothing is passed on to
    // the previous handler.
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg)
            s_messages << message;
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST(StateHolderTest, EmitStatePublishesOnlyWhenTheStateDiffers)
{
    Gate gate;
    CounterHolder holder(&gate);
    QSignalSpy spy(&holder, &StateHolderBase::changed);

    // Equal to the initial state, so no signal is expected.
    holder.emitState(CounterState{});
    EXPECT_EQ(spy.count(), 0);

    holder.emitState(CounterState{0, QStringLiteral("a")});
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(holder.state().label, QStringLiteral("a"));

    holder.emitState(CounterState{0, QStringLiteral("a")});
    EXPECT_EQ(spy.count(), 1);

    holder.emitState(CounterState{1, QStringLiteral("a")});
    EXPECT_EQ(spy.count(), 2);
}

TEST(StateHolderTest, HandlersOfConcurrentEventsInterleave)
{
    Gate gate;
    CounterHolder holder(&gate);
    // Each handler runs up to its gate inside add itself, which is why the log can be checked
    // without running an event loop.
    holder.add(Step{1});
    holder.add(Step{2});
    // Both started before either finished.
    EXPECT_EQ(holder.log, QStringList({"start step 1", "start step 2"}));
    EXPECT_EQ(holder.pendingHandlers(), 2);

    // Opened in reverse order, so the second event ends first.
    gate.open(2);
    gate.open(1);
    runSync(holder.idle(), 5000);

    EXPECT_EQ(holder.log,
              QStringList({"start step 1", "start step 2", "end step 2", "end step 1"}));
    EXPECT_EQ(holder.state().count, 2);
    EXPECT_EQ(holder.pendingHandlers(), 0);
}

TEST(StateHolderTest, SequentialEventsRunOneAfterAnotherInArrivalOrder)
{
    Gate gate;
    CounterHolder holder(&gate);
    holder.add(Queued{1});
    holder.add(Queued{2});
    holder.add(Queued{3});
    EXPECT_EQ(holder.log, QStringList({"start queued 1"}));
    // Events still waiting for their turn count as pending too, although only the first has
    // started.
    EXPECT_EQ(holder.pendingHandlers(), 3);

    // A later event's gate opening first changes nothing: it has not started.
    gate.open(3);
    gate.open(2);
    gate.open(1);
    runSync(holder.idle(), 5000);

    EXPECT_EQ(holder.log,
              QStringList({"start queued 1", "end queued 1", "start queued 2", "end queued 2",
                           "start queued 3", "end queued 3"}));
    EXPECT_EQ(holder.state().count, 3);
}

TEST(StateHolderTest, SequentialTypeDoesNotHoldBackOtherTypes)
{
    Gate gate;
    CounterHolder holder(&gate);
    holder.add(Queued{1});
    holder.add(Step{2});
    // Queued 1 is still held at its gate when Step 2 starts.
    EXPECT_EQ(holder.log, QStringList({"start queued 1", "start step 2"}));
    gate.open(1);
    gate.open(2);
    runSync(holder.idle(), 5000);
    EXPECT_EQ(holder.state().count, 2);
}

TEST(StateHolderTest, ThrowingHandlerIsLoggedAndTheHolderGoesOn)
{
    for (bool before : {true, false}) {
        SCOPED_TRACE(before ? "throws before suspending" : "throws after suspending");
        Gate gate;
        CounterHolder holder(&gate);
        HolderWarningCapture warnings;

        holder.add(Fail{before});
        runSync(holder.idle(), 5000);
        // An assertion that ends the test, since first() below needs a message to exist.
        ASSERT_EQ(warnings.messages().size(), 1);
        const QString &message = warnings.messages().first();
        EXPECT_TRUE(message.contains(QStringLiteral("Fail"))) << message.toStdString();
        EXPECT_TRUE(message.contains(before ? QStringLiteral("broken before")
                                            : QStringLiteral("broken after")))
                << message.toStdString();

        // Opened in advance, so the Step handler passes its gate without suspending.
        gate.open(7);
        holder.add(Step{7});
        runSync(holder.idle(), 5000);
        EXPECT_EQ(holder.state().count, 1);
    }
}

TEST(StateHolderTest, IdleWaitsForHandlersStartedByHandlers)
{
    Gate gate;
    CounterHolder holder(&gate);
    holder.add(Chain{3});
    runSync(holder.idle(), 5000);
    EXPECT_EQ(holder.log, QStringList({"chain 3", "chain 2", "chain 1", "chain 0"}));
}

struct Note
{
    QString text;
};

// Registers a coroutine lambda whose captures must survive its suspensions.
class NoteHolder : public StateHolder<CounterState>
{
public:
    NoteHolder()
    {
        // A coroutine lambda reaches its captures through the lambda object, not through the
        // coroutine frame. The holder must therefore keep the lambda alive until the handler is
        // done, or prefix would dangle after the delay.
        QString prefix = QStringLiteral("note: ");
        on<Note>([this, prefix](const Note &e) -> QCoro::Task<void> {
            co_await delay(1);
            // The count is read after the delay, so the second note to finish builds on the first
            // and the total is 2.
            emitState(CounterState{state().count + 1, prefix + e.text});
        });
    }
};

TEST(StateHolderTest, LambdaHandlerKeepsItsCapturesAcrossSuspension)
{
    NoteHolder holder;
    holder.add(Note{QStringLiteral("one")});
    holder.add(Note{QStringLiteral("two")});
    runSync(holder.idle(), 5000);
    EXPECT_EQ(holder.state().count, 2);
    // Only the prefix is checked, because the test does not fix which of the two overlapping notes
    // finishes last.
    EXPECT_TRUE(holder.state().label.startsWith(QStringLiteral("note: ")));
}

TEST(StateHolderTest, EventWithoutHandlerIsReportedAndIgnored)
{
    struct Unknown
    { };
    Gate gate;
    CounterHolder holder(&gate);
    HolderWarningCapture warnings;
    holder.add(Unknown{});
    // Nothing was started, so the idle() below has no handler to wait for.
    EXPECT_EQ(holder.pendingHandlers(), 0);
    ASSERT_EQ(warnings.messages().size(), 1);
    EXPECT_TRUE(warnings.messages().first().contains(QStringLiteral("no handler")));
    runSync(holder.idle(), 5000);
}

TEST(StatusText, IsTheEnumerationsNameADotAndTheValuesName)
{
    EXPECT_EQ(statusEnumText(StatusEnum::codeSuccess), QStringLiteral("StatusEnum.codeSuccess"));
    // Spelt as in the system, though "signed" is a C++ keyword.
    EXPECT_EQ(statusEnumText(StatusEnum::signed_), QStringLiteral("StatusEnum.signed"));
    EXPECT_EQ(nfcStatusEnumText(NfcStatusEnum::unknow), QStringLiteral("NfcStatusEnum.unknow"));
}
