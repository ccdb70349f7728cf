#pragma once

#include <QApplication>

namespace paneprobe::bench {

// The widgets need an application; the first call makes it.
inline void ensureApplication() {
    static int argc = 1;
    static char name[] = "browsers_bench";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

} // namespace paneprobe::bench
