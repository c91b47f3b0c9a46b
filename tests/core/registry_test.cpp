/*
 * Checks that a registry makes an object at its first lookup, serves that same object afterwards,
 * and destroys what it owns in reverse order of creation. The small structs play the services:
 * some log their destruction in one shared list, one takes another from the registry in its
 * constructor, and two ask for each other to form a cycle. Tests compare addresses to prove
 * identity, and use peek, which creates nothing, to see what exists. A test that reads the shared
 * list clears it first, because the list outlives each test.
 */
#include "core/registry.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

using namespace tarvik;

namespace {

QStringList g_destroyed;

struct Store
{
    ~Store() { g_destroyed << QStringLiteral("Store"); }
};

// Built from the registry: takes what it needs at construction.
struct Repository
{
    // Asking for Store here completes Store before Repository, so reverse destruction keeps the
    // reference valid for Repository's whole life.
    explicit Repository(Registry &r) : store(r.get<Store>()) { }
    ~Repository() { g_destroyed << QStringLiteral("Repository"); }
    Store &store;
};

struct Screen
{
    ~Screen() { g_destroyed << QStringLiteral("Screen"); }
};

class Greeter
{
public:
    virtual ~Greeter() = default;
    virtual QString greet() const = 0;
};

class RealGreeter : public Greeter
{
public:
    QString greet() const override { return QStringLiteral("real"); }
};

class FakeGreeter : public Greeter
{
public:
    QString greet() const override { return QStringLiteral("fake"); }
};

struct LoopA;
struct LoopB
{
    explicit LoopB(Registry &r);
};
struct LoopA
{
    explicit LoopA(Registry &r) { r.get<LoopB>(); }
};
// Defined after LoopA so that LoopA is a complete type where get<LoopA>() needs it.
LoopB::LoopB(Registry &r)
{
    r.get<LoopA>();
}

} // namespace

TEST(RegistryTest, CreatesOnceAndOnlyWhenFirstAskedFor)
{
    Registry registry;
    int made = 0;
    registry.factory<Greeter>([&made](Registry &) {
        ++made;
        return std::make_unique<RealGreeter>();
    });
    // Registering the factory must not run it, and peek must not trigger it either.
    EXPECT_EQ(made, 0);
    EXPECT_EQ(registry.peek<Greeter>(), nullptr);

    Greeter &first = registry.get<Greeter>();
    Greeter &second = registry.get<Greeter>();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(first.greet(), QStringLiteral("real"));
    EXPECT_EQ(registry.peek<Greeter>(), &first);
}

TEST(RegistryTest, InjectedInstanceIsServedInsteadOfTheFactory)
{
    Registry registry;
    bool factoryUsed = false;
    registry.factory<Greeter>([&factoryUsed](Registry &) {
        factoryUsed = true;
        return std::make_unique<RealGreeter>();
    });
    // The factory is already registered at this point, so the instance has to win over it. set
    // returns the concrete type it was given, here FakeGreeter.
    FakeGreeter &fake = registry.set<Greeter>(std::make_unique<FakeGreeter>());

    EXPECT_EQ(&registry.get<Greeter>(), &fake);
    EXPECT_EQ(registry.get<Greeter>().greet(), QStringLiteral("fake"));
    EXPECT_FALSE(factoryUsed);
}

TEST(RegistryTest, BuildsDependenciesThroughTheRegistry)
{
    Registry registry;
    Store &store = registry.set<Store>(std::make_unique<Store>());
    EXPECT_EQ(&registry.get<Repository>().store, &store);
}

TEST(RegistryTest, DestroysInReverseCreationOrder)
{
    g_destroyed.clear();
    {
        // The inner scope destroys the registry before the list is read.
        Registry registry;
        registry.get<Repository>(); // creates Store first, then Repository
        registry.get<Screen>();
    }
    EXPECT_EQ(g_destroyed, QStringList({"Screen", "Repository", "Store"}));
}

TEST(RegistryTest, UnservableRequestsFailClearly)
{
    Registry registry;
    // An interface nobody registered.
    EXPECT_THROW(registry.get<Greeter>(), RegistryError);
    // A creation cycle, after which the registry still works.
    EXPECT_THROW(registry.get<LoopA>(), RegistryError);
    // The failed cycle must leave no entry for either type, or a later lookup would serve a
    // half-made object.
    EXPECT_EQ(registry.peek<LoopA>(), nullptr);
    EXPECT_EQ(registry.peek<LoopB>(), nullptr);
    // Replacing something already handed out would leave dangling references.
    registry.get<Screen>();
    EXPECT_THROW(registry.set<Screen>(std::make_unique<Screen>()), RegistryError);
    EXPECT_THROW(registry.factory<Screen>([](Registry &) { return std::make_unique<Screen>(); }),
                 RegistryError);
    // A factory that gives nothing.
    registry.factory<Store>([](Registry &) { return std::unique_ptr<Store>(); });
    // An empty pointer is an error at the lookup, not at registration, and nothing is stored for
    // it.
    EXPECT_THROW(registry.get<Store>(), RegistryError);
    EXPECT_EQ(registry.peek<Store>(), nullptr);
}

TEST(RegistryTest, ARefusingRegistryServesOnlyWhatItProvides)
{
    // Screen can be default-constructed, yet it is refused below until set installs one.
    Registry registry(Unprovided::Refuse);
    registry.provide<Store>();
    registry.provide<Repository>();
    EXPECT_EQ(registry.peek<Store>(), nullptr);
    // Made at the first lookup, with what it is built from.
    Repository &repository = registry.get<Repository>();
    EXPECT_EQ(&repository.store, registry.peek<Store>());
    EXPECT_EQ(&registry.get<Repository>(), &repository);
    EXPECT_THROW(registry.get<Screen>(), RegistryError);
    EXPECT_EQ(registry.peek<Screen>(), nullptr);
    // An installed instance counts as provided.
    Screen &screen = registry.set<Screen>(std::make_unique<Screen>());
    EXPECT_EQ(&registry.get<Screen>(), &screen);
}

TEST(RegistryTest, AnInstanceInUseIsServedButNotDestroyed)
{
    g_destroyed.clear();
    // Declared outside the inner block so that it outlives the registry. Its own destructor logs
    // only at the end of the test, after the list has been checked.
    Store kept;
    {
        Registry registry(Unprovided::Refuse);
        registry.use<Store>(kept);
        EXPECT_EQ(&registry.get<Store>(), &kept);
    }
    EXPECT_TRUE(g_destroyed.isEmpty());
}
