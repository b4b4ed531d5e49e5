// One run of the real viewer under the test's X server: its output, its windows, and real
// X input sent to them.
#ifndef SESSION_H
#define SESSION_H

#include <X11/Xlib.h>
// Xlib's macros of these names clash with GoogleTest's own identifiers.
#undef None
#undef Bool
#undef Status

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The steady clock in milliseconds, for the tests' waits.
long nowMs();

// Viewer arguments that put the control window apart: an X server without a window manager
// puts every window at the screen's corner, where the control window would cover the canvas.
extern const std::vector<std::string> apart;

class Session {
public:
    // Starts the viewer with the given extra arguments and extra environment ("NAME=value");
    // DISPLAY comes from the environment.
    explicit Session(const std::vector<std::string>& args = {}, const char* program = 0,
                     const std::vector<std::string>& environment = {});
    ~Session();

    // Waits until standard output (or standard error) has shown the text, counting from the
    // given offset; returns the offset just past it, or -1 on time-out.
    long waitOut(const std::string& text, int timeoutms, long from = 0);
    long waitErr(const std::string& text, int timeoutms, long from = 0);
    std::string out();
    std::string err();

    // The top-level window with this name, or 0 when none appears in time.
    Window findWindow(const char* name, int timeoutms);
    // Both windows of the viewer; true when both appeared in time. Without a place to open at,
    // the start-up drawing is complete once the control window is up; a place is drawn after.
    bool findWindows(Window& canvas, Window& control, int timeoutms = 10000);
    // Position on the screen and size of a window.
    bool geometry(Window w, int& x, int& y, int& width, int& height);
    // Waits until the window has the size; false on time-out.
    bool waitSize(Window w, int width, int height, int timeoutms);
    // Whether a window manager runs on the display (it names its check window on the root).
    bool windowManagerRuns();
    // Waits until X's keyboard focus is in the window; false on time-out.
    bool waitFocus(Window w, int timeoutms);
    // Runs xdotool with the arguments; true when it succeeded.
    bool xdotool(const std::string& args);
    // Moves the pointer to (x, y) of the window and clicks the left button there.
    bool click(Window w, int x, int y);
    // Asks the window to close the way a window manager does (WM_DELETE_WINDOW).
    void requestClose(Window w);
    // The pixel of a window at (x, y) as 0xRRGGBB, read from the screen.
    unsigned long pixel(Window w, int x, int y);
    // Pixels of a whole window as shown on the screen, row by row, as 0xRRGGBB.
    std::vector<unsigned long> pixels(Window w, int& width, int& height);
    // Waits until the window shows pixels other than before and gives them; before again on
    // time-out.
    std::vector<unsigned long> nextPicture(Window w, const std::vector<unsigned long>& before,
                                           int timeoutms);
    // Waits until the window shows exactly the expected pixels (0xRRGGBB, row by row) and gives
    // what it shows then, or on time-out: a first drawing that runs after the windows appear.
    std::vector<unsigned long> waitForPicture(Window w, const std::vector<unsigned long>& expected,
                                              int timeoutms);

    // Sends the program the signal, while it runs.
    void signal(int number);
    // Exit status once the program has ended, or -1 when it is still running after the wait.
    int waitExit(int timeoutms);
    bool running();

    Display* display;

private:
    long waitText(int stream, const std::string& text, int timeoutms, long from);
    void reader(int fd, int stream);

    int pid;
    int status;
    bool ended;
    std::mutex lock;
    std::string streams[2];
    std::thread readers[2];
};

#endif
