#pragma once

#include <sys/types.h>

namespace paneprobe::test {

// Returns once the X server has ended every client whose process has gone and
// the window manager has worked through the events that left it. The server
// hands a new client the resource IDs of one that has gone; a window manager
// still behind on the old client's events takes the new client's windows for
// the old ones, and may never manage them. Tests call this before they start
// an X client and after they end one; without a window manager it only waits
// for the server.
void settleWindowManager();

// Sends `signal` to a process with windows once the window manager has
// handled every map request the process made: the process is halted first,
// so that it never dies with one in flight. A window manager that goes on to
// manage a window destroyed meanwhile (openbox does) keeps a client for it
// and takes the next window with that ID for it, which it never shows.
void signalOnceSettled(pid_t pid, int signal);

} // namespace paneprobe::test
