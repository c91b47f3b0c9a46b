/*
 * Checks OutOfLine, a holder whose copies share one value until one of them is changed, and which
 * otherwise answers like std::optional. Access through a non-const holder separates it from its
 * copies, so the tests read through const views where sharing has to last. isSharedWith() and
 * plain addresses show whether a copy was made, and the last test shows that comparison looks at
 * contents, not at sharing.
 */
#include "core/out_of_line.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

using namespace tarvik;

namespace {

struct OutOfLineItem
{
    QString name;
    QList<int> readings;
    friend bool operator==(const OutOfLineItem &, const OutOfLineItem &) = default;
};

} // namespace

TEST(OutOfLine, CopiesShareUntilOneChanges)
{
    OutOfLine<OutOfLineItem> a = OutOfLineItem{"pompe", {1, 2}};
    const OutOfLine<OutOfLineItem> b = a;
    ASSERT_TRUE(a.isSharedWith(b));

    // The non-const arrow gives a its own copy before the list is touched, so b keeps {1, 2}.
    a->readings.append(3);
    EXPECT_FALSE(a.isSharedWith(b));
    EXPECT_EQ(a->readings, (QList<int>{1, 2, 3}));
    EXPECT_EQ(b->readings, (QList<int>{1, 2}));

    // Reading through a const holder leaves the copies shared.
    OutOfLine<OutOfLineItem> c = b;
    // c itself is not const, so c-> would pick the writing access; the const reference picks the
    // reading one.
    const OutOfLine<OutOfLineItem> &view = c;
    EXPECT_EQ(view->name, "pompe");
    EXPECT_EQ((*view).readings.size(), 2);
    EXPECT_TRUE(c.isSharedWith(b));

    // An unshared value is changed in place.
    OutOfLine<OutOfLineItem> d = OutOfLineItem{"vanne", {}};
    // as_const keeps this look at the address from counting as a write. The same address after the
    // change shows that the value was not moved to new storage.
    const OutOfLineItem *before = &*std::as_const(d);
    d->name = "vanne 2";
    EXPECT_EQ(&*std::as_const(d), before);
}

TEST(OutOfLine, BehavesAsAnOptional)
{
    OutOfLine<OutOfLineItem> empty;
    EXPECT_FALSE(empty.has_value());
    EXPECT_FALSE(bool(empty));
    EXPECT_THROW((void)empty.value(), std::bad_optional_access);
    EXPECT_EQ(empty.value_or(OutOfLineItem{"aucun", {}}).name, "aucun");
    EXPECT_EQ(std::optional<OutOfLineItem>(empty), std::nullopt);

    OutOfLine<OutOfLineItem> held = std::optional<OutOfLineItem>(OutOfLineItem{"pompe", {4}});
    EXPECT_TRUE(held.has_value());
    EXPECT_EQ(held.value().name, "pompe");
    EXPECT_EQ(held.value_or(OutOfLineItem{"aucun", {}}).name, "pompe");
    EXPECT_EQ(std::optional<OutOfLineItem>(held), (OutOfLineItem{"pompe", {4}}));

    OutOfLine<OutOfLineItem> copy = held;
    // Emptying the copy must leave held alone, although it was made from held just before.
    copy = std::optional<OutOfLineItem>();
    EXPECT_FALSE(copy.has_value());
    EXPECT_TRUE(held.has_value());
    copy.emplace(OutOfLineItem{"vanne", {}});
    EXPECT_EQ(copy->name, "vanne");
    copy.reset();
    EXPECT_FALSE(copy.has_value());
    // The holder is already empty here, and assigning nullopt must keep it so.
    copy = std::nullopt;
    EXPECT_FALSE(copy.has_value());
}

TEST(OutOfLine, ComparesByValue)
{
    const OutOfLine<OutOfLineItem> none;
    const OutOfLine<OutOfLineItem> pump = OutOfLineItem{"pompe", {1}};
    // Built separately from pump, so their equality cannot come from sharing; the holder named
    // shared covers that case.
    const OutOfLine<OutOfLineItem> samePump = OutOfLineItem{"pompe", {1}};
    const OutOfLine<OutOfLineItem> valve = OutOfLineItem{"vanne", {1}};
    const OutOfLine<OutOfLineItem> shared = pump;
    struct Case
    {
        // References, so the rows compare the holders above and not copies of them. The temporary
        // in the first row lives as long as the array.
        const OutOfLine<OutOfLineItem> &a;
        const OutOfLine<OutOfLineItem> &b;
        bool equal;
    };
    const Case cases[] = {
            {none, OutOfLine<OutOfLineItem>(), true},
            {none, pump, false},
            {pump, none, false},
            {pump, samePump, true},
            {pump, shared, true},
            {pump, valve, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
    // The other side may also be nullopt, an std::optional or a plain value; an empty holder
    // equals the empty ones and no value.
    EXPECT_TRUE(none == std::nullopt);
    EXPECT_FALSE(pump == std::nullopt);
    EXPECT_TRUE(pump == std::optional<OutOfLineItem>(OutOfLineItem{"pompe", {1}}));
    EXPECT_FALSE(pump == std::optional<OutOfLineItem>());
    EXPECT_TRUE(none == std::optional<OutOfLineItem>());
    EXPECT_TRUE(pump == (OutOfLineItem{"pompe", {1}}));
    EXPECT_FALSE(none == (OutOfLineItem{"pompe", {1}}));
}
