// Writes the crash sequence into the box "crash" of the folder given as argument until killed.
// Prints "ready" once the box is open, then the number of each operation it completed, so that
// the test can let it get a few operations further on every run before it kills it.
// Every operation completes before it returns, so no event loop is needed: none is made, which
// keeps the start short.

#include "core/async.h"
#include "crash_ops.h"
#include "database/store.h"

#include <cstdio>

using namespace tarvik;
using namespace tarvik::testing;

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: store_crash_writer <folder>\n");
        return 2;
    }
    Store store;
    store.setHomePath(QString::fromLocal8Bit(argv[1]));
    registerTestAdapters(store.codec());
    try {
        Box &box = store.openBox(QStringLiteral("crash"));
        int i = int(box.get("n", -1).toInt()) + 1;
        std::printf("ready\n");
        std::fflush(stdout);
        for (;; ++i) {
            if (crash::isDeletion(i))
                runSync(box.deleteKey(crash::deletedKey(i)));
            else
                runSync(box.putAll(crash::entriesOf(i)));
            std::printf("%d\n", i);
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "store_crash_writer: %s\n", e.what());
        return 1;
    }
}
