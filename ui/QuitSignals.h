// SIGTERM and SIGINT end the viewer as a close of its windows does, also while a dialog is open.
#ifndef QUITSIGNALS_H
#define QUITSIGNALS_H

#include <csignal>

// While it lives, either signal closes every modal dialog (the file chooser, an alert, a
// question) and asks the program to end through the drawing window's queue, as a close of the
// control window does. SDL's own handlers put the quit in that queue only when the queue is
// pumped, which no modal dialog's loop does; the signal wakes the toolkit's wait instead.
// Made after SDL_Init, whose handlers these replace, and on the main thread.
class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // False when the pipe could not be made: the signals are then left to SDL.
    bool installed() const { return ends[0] >= 0; }

private:
    static void arrived(int fd, void* v);

    int ends[2] = {-1, -1};  // the pipe from the handler to the toolkit's wait
    struct sigaction oldterm = {}, oldint = {};
};

#endif
