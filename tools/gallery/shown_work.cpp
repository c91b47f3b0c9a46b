/*
 * Builds an offline replay over three in-memory queues whose answers are scripted, so a run ends
 * the same way without a server. The constructor opens a store in a temporary folder, fills the
 * queues and adds them to the replay. A run can be frozen: startHeld() raises a flag on the
 * creations queue before requesting, and its send() then waits for a signal of the shared gate
 * object, which release() fires. run() lifts such a hold and settles until the replay stops, and
 * the destructor lifts it too, so no send is left waiting.
 */
#include "shown_work.h"

#include "gallery.h"

#include "core/async.h"
#include "core/translation_service.h"
#include "database/store.h"
#include "services/offline/offline_replay.h"
#include "storages/abstract_box.h"
#include "storages/store_layout.h"

#include <QTemporaryDir>

namespace tarvik::gallery {

namespace shown_work {
namespace {

// The key must be unique within its queue, since sending and discarding find a piece by it. A
// piece is tied to a creation when its about list holds the same reference as the other's creates.
struct ShownPiece
{
    qint64 key;
    QString label;
    QList<offline::WorkRef> about;
    std::optional<offline::WorkRef> creates;
    offline::WorkOutcome answer;
};

// A queue of pieces held in memory; each answers as scripted, and none leaves.
class ShownQueue final : public offline::ReplayQueue
{
public:
    ShownQueue(QString name, QString title, QList<ShownPiece> pieces, QObject *gate)
        : m_name(std::move(name)), m_title(std::move(title)), m_pieces(std::move(pieces)),
          m_gate(gate)
    { }

    // Read once at the start of each send(), so clearing it does not wake a send already waiting;
    // the gate's signal does that.
    bool held = false;

    QString name() const override { return m_name; }
    QString title() const override { return m_title; }
    QStringList boxes() const override { return {}; }
    // Builds a new list from the current pieces each time. Sending removes nothing from them, so
    // only a discarded piece is missing from the next read.
    QList<offline::QueuedWork> read() const override
    {
        QList<offline::QueuedWork> out;
        for (const ShownPiece &p : m_pieces) {
            offline::QueuedWork w;
            w.key = MapKey(p.key);
            w.stored = Value(ValueMap{{"label", p.label}});
            w.label = p.label;
            w.about = p.about;
            w.creates = p.creates;
            out.append(std::move(w));
        }
        return out;
    }
    // The work is taken by value so that the coroutine keeps its own copy while suspended.
    QCoro::Task<offline::WorkOutcome> send(offline::QueuedWork work) override
    {
        if (held)
            co_await nextSignal(m_gate.data(), &QObject::objectNameChanged);
        // The answer is looked up after the wait, so a piece discarded in the meantime is reported
        // as gone.
        for (const ShownPiece &p : m_pieces) {
            if (MapKey(p.key) == work.key)
                co_return p.answer;
        }
        co_return offline::WorkOutcome::gone();
    }
    // There is nothing to rewrite: the only piece that creates something is scripted as refused.
    QCoro::Task<void> replaceId(offline::WorkRef, qint64) override { co_return; }
    QCoro::Task<void> discard(offline::QueuedWork work) override
    {
        m_pieces.removeIf([&work](const ShownPiece &p) { return MapKey(p.key) == work.key; });
        co_return;
    }

private:
    QString m_name;
    QString m_title;
    QList<ShownPiece> m_pieces;
    QPointer<QObject> m_gate;
};

offline::WorkRef shownProcess(qint64 id)
{
    return offline::WorkRef{offline::kProcessWork, id};
}

} // namespace
} // namespace shown_work

using namespace shown_work;

// Members are destroyed in reverse order, which matters here: the replay goes before the gate, and
// the scoped store before the store it refers to. The temporary folder goes last, after the store
// working inside it.
struct ShownWork::Impl
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    QObject gate;
    std::shared_ptr<ShownQueue> creations;
    offline::OfflineReplay replay;
};

ShownWork::ShownWork() : d(std::make_unique<Impl>())
{
    d->store = std::make_unique<Store>();
    // The path is set before any box is opened, so that the boxes belong to the temporary folder.
    d->store->setHomePath(d->dir.path());
    registerStoreAdapters(d->store->codec());
    for (const BoxLayoutEntry &e : storeBoxes())
        d->store->openBox(e.name, e.kind);
    d->scoped = std::make_unique<ScopedBoxStore>(*d->store);

    // This one id ties the sample together: it is the creation's key, the process it creates and
    // the process the step is about.
    const qint64 local = -5;
    const QString created = QStringLiteral(" « Permis de feu — Atelier 3 »");
    d->creations = std::make_shared<ShownQueue>(
            QStringLiteral("shownCreations"), uiText(u"Processus créés sur l'appareil"),
            QList<ShownPiece>{{local,
                               uiText(u"Création du processus") + created,
                               {},
                               shownProcess(local),
                               offline::WorkOutcome::refused(
                                       403,
                                       QStringLiteral("Droits insuffisants pour créer un "
                                                      "permis sur ce site"))}},
            &d->gate);
    auto steps = std::make_shared<ShownQueue>(
            QStringLiteral("shownSteps"), uiText(u"Étapes"),
            QList<ShownPiece>{{1,
                               uiText(u"Validation de l'étape") + created,
                               {shownProcess(local)},
                               std::nullopt,
                               offline::WorkOutcome::sent()}},
            &d->gate);
    // These pieces concern processes 31 and 32, not the local one, so they do not depend on the
    // refused creation. One is refused and the other kept, giving both endings in one queue.
    auto values = std::make_shared<ShownQueue>(
            QStringLiteral("shownValues"), uiText(u"Valeurs des formulaires"),
            QList<ShownPiece>{
                    {31,
                     uiText(u"Valeurs du processus") + QStringLiteral(" « Inspection pompe P2 »"),
                     {shownProcess(31)},
                     std::nullopt,
                     offline::WorkOutcome::refused(
                             422,
                             QStringLiteral("La valeur « Pression » doit être comprise "
                                            "entre 0 et 16 bar"))},
                    {32,
                     uiText(u"Valeurs du processus") + QStringLiteral(" « Ronde hebdomadaire »"),
                     {shownProcess(32)},
                     std::nullopt,
                     offline::WorkOutcome::kept(QStringLiteral("503 Service Unavailable"))}},
            &d->gate);
    d->replay.addQueue(10, d->creations);
    d->replay.addQueue(30, steps);
    d->replay.addQueue(40, values);
    d->replay.setSessionUser(7);
}

ShownWork::~ShownWork()
{
    // A run still held ends before the replay goes.
    release();
    // Needed even after release(), which returns at once when nothing is held.
    Shot::settle();
}

offline::OfflineReplay &ShownWork::replay()
{
    return d->replay;
}

// The flag goes up before the request, otherwise the first send could pass without waiting.
void ShownWork::startHeld()
{
    d->creations->held = true;
    d->replay.request("gallery");
    Shot::settle();
}

void ShownWork::release()
{
    if (!d->creations->held)
        return;
    // Cleared before the gate is renamed, so sends that start after the wake-up do not wait in
    // turn.
    d->creations->held = false;
    d->gate.setObjectName(QStringLiteral("released"));
    Shot::settle();
}

void ShownWork::run()
{
    // A held run could never finish, so the hold is lifted first. A new run is requested only if
    // none is still going, and the wait stops after 50 rounds even if the replay has not ended.
    release();
    if (!d->replay.isRunning())
        d->replay.request("gallery");
    for (int i = 0; i < 50 && d->replay.isRunning(); ++i)
        Shot::settle();
}

} // namespace tarvik::gallery
