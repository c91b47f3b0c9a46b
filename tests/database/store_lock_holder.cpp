// Holds one box of a store folder for the lock tests: store_lock_holder <folder> <box> [wait].
// Prints "ready", then tries once a line arrives on its input; with "wait" it tries again without
// pause until it gets the box. Prints "held" and keeps the box until its input ends (it closes
// the box and exits) or says "close" (it closes the box, prints "closed" and tries again at the
// next line), or prints "locked" (status 3).

#include "database/store.h"

#include <cstdio>
#include <cstring>

using namespace tarvik;

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: store_lock_holder <folder> <box> [wait]\n");
        return 2;
    }
    const bool wait = argc > 3 && std::strcmp(argv[3], "wait") == 0;
    try {
        Store store;
        store.setHomePath(QString::fromLocal8Bit(argv[1]));
        const QString name = QString::fromLocal8Bit(argv[2]);
        say("ready");
        char line[64];
        if (!std::fgets(line, sizeof line, stdin))
            return 2;
        for (;;) {
            for (;;) {
                try {
                    store.openBox(name);
                    break;
                } catch (const StoreLockedError &) {
                    if (!wait) {
                        say("locked");
                        return 3;
                    }
                }
            }
            say("held");
            bool close = false;
            while (!close && std::fgets(line, sizeof line, stdin))
                close = std::strncmp(line, "close", 5) == 0;
            store.closeAll();
            if (!close)
                return 0;
            say("closed");
            if (!std::fgets(line, sizeof line, stdin))
                return 0;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "store_lock_holder: %s\n", e.what());
        return 1;
    }
}
