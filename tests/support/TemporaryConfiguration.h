#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

namespace paneprobe::test {

// Points XDG_CONFIG_HOME at a temporary folder, once per test program: the
// standard defaults are one per process and keep the first folder they see.
inline void useTemporaryConfiguration() {
    static QTemporaryDir* folder = [] {
        auto* dir = new QTemporaryDir();
        qputenv("XDG_CONFIG_HOME", dir->path().toUtf8());
        return dir;
    }();
    (void)folder;
}

} // namespace paneprobe::test
