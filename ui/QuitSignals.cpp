// The quit signals: a byte through a pipe that the toolkit watches.
#include "ui/QuitSignals.h"

#include "viewer/EventPump.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// The pipe's write end for the handler, which has no other way to reach it; set before the
// handler is installed and reset after it is gone.
int signalled = -1;

void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // Non-blocking: on a full pipe a quit is already on its way.
    ssize_t written = write(signalled, &byte, 1);
    (void)written;
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals()
{
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        ends[0] = ends[1] = -1;
        return;
    }
    signalled = ends[1];
    Fl::add_fd(ends[0], FL_READ, arrived, nullptr);
    struct sigaction a = {};
    a.sa_handler = onSignal;
    sigemptyset(&a.sa_mask);
    // Without SA_RESTART the toolkit's wait returns at once with the byte to read.
    a.sa_flags = 0;
    sigaction(SIGTERM, &a, &oldterm);
    sigaction(SIGINT, &a, &oldint);
}

QuitSignals::~QuitSignals()
{
    if (!installed())
        return;
    sigaction(SIGTERM, &oldterm, nullptr);
    sigaction(SIGINT, &oldint, nullptr);
    signalled = -1;
    Fl::remove_fd(ends[0]);
    close(ends[0]);
    close(ends[1]);
}

void QuitSignals::arrived(int fd, void*)
{
    char bytes[64];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
    // Each dialog's loop ends once its window is hidden, and the callers take a waiting quit
    // for a cancel; the event loop then ends the program.
    std::vector<Fl_Window*> modal;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->modal())
            modal.push_back(w);
    for (Fl_Window* w : modal)
        w->hide();
    EventPump::requestQuit();
}
