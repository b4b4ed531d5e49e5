// One run of the real viewer under the test's X server.
// Xlib's helpers first: Session.h takes back macros of theirs that clash with GoogleTest.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "Session.h"

#include <chrono>
#include <signal.h>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

const std::vector<std::string> apart = {"-geometry", "+900+0"};

long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// Windows of other tests come and go on the shared server: a request about one that has just
// gone fails, and Xlib's default handler would end the test process for it.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

Window findNamed(Display* d, Window w, const char* name)
{
    char* wmname = 0;
    if (XFetchName(d, w, &wmname) && wmname) {
        bool same = strcmp(wmname, name) == 0;
        XFree(wmname);
        XWindowAttributes a;
        if (same && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable)
            return w;
    }
    Window root, parent, *children = 0;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i)
            found = findNamed(d, children[i], name);
        if (children)
            XFree(children);
    }
    return found;
}
}

Session::Session(const std::vector<std::string>& args, const char* program,
                 const std::vector<std::string>& environment)
    : display(0), pid(-1), status(-1), ended(false)
{
    int outpipe[2], errpipe[2];
    if (pipe(outpipe) != 0 || pipe(errpipe) != 0)
        return;
    std::string path = program ? program : VIEWER_PATH;
    pid = fork();
    if (pid == 0) {
        dup2(outpipe[1], 1);
        dup2(errpipe[1], 2);
        close(outpipe[0]);
        close(errpipe[0]);
        close(outpipe[1]);
        close(errpipe[1]);
        std::vector<char*> argv;
        argv.push_back((char*)path.c_str());
        for (const std::string& a : args)
            argv.push_back((char*)a.c_str());
        argv.push_back(0);
        unsetenv("SDL_VIDEODRIVER");
        for (const std::string& e : environment)
            putenv((char*)e.c_str());
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(outpipe[1]);
    close(errpipe[1]);
    readers[0] = std::thread(&Session::reader, this, outpipe[0], 0);
    readers[1] = std::thread(&Session::reader, this, errpipe[0], 1);
    XSetErrorHandler(ignoreXError);
    display = XOpenDisplay(0);
}

Session::~Session()
{
    if (!ended && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    for (std::thread& t : readers)
        if (t.joinable())
            t.join();
    if (display)
        XCloseDisplay(display);
}

void Session::reader(int fd, int stream)
{
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        std::lock_guard<std::mutex> g(lock);
        streams[stream].append(buffer, n);
    }
    close(fd);
}

long Session::waitText(int stream, const std::string& text, int timeoutms, long from)
{
    long deadline = nowMs() + timeoutms;
    for (;;) {
        {
            std::lock_guard<std::mutex> g(lock);
            size_t at = streams[stream].find(text, from);
            if (at != std::string::npos)
                return long(at + text.size());
        }
        if (nowMs() > deadline)
            return -1;
        usleep(20000);
    }
}

long Session::waitOut(const std::string& text, int timeoutms, long from)
{
    return waitText(0, text, timeoutms, from);
}

long Session::waitErr(const std::string& text, int timeoutms, long from)
{
    return waitText(1, text, timeoutms, from);
}

std::string Session::out()
{
    std::lock_guard<std::mutex> g(lock);
    return streams[0];
}

std::string Session::err()
{
    std::lock_guard<std::mutex> g(lock);
    return streams[1];
}

Window Session::findWindow(const char* name, int timeoutms)
{
    if (!display)
        return 0;
    long deadline = nowMs() + timeoutms;
    for (;;) {
        // Input sent before the window is mapped would go to the root window instead.
        Window w = findNamed(display, DefaultRootWindow(display), name);
        XWindowAttributes a;
        if (w && XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable)
            return w;
        if (nowMs() > deadline)
            return 0;
        usleep(50000);
    }
}

bool Session::findWindows(Window& canvas, Window& control, int timeoutms)
{
    canvas = findWindow("Fractal Canvas", timeoutms);
    control = findWindow("Fractal Control", timeoutms);
    return canvas && control;
}

bool Session::geometry(Window w, int& x, int& y, int& width, int& height)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, w, &a))
        return false;
    Window child;
    XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    width = a.width;
    height = a.height;
    return true;
}

bool Session::waitSize(Window w, int width, int height, int timeoutms)
{
    long deadline = nowMs() + timeoutms;
    for (;;) {
        int x, y, ww, wh;
        if (geometry(w, x, y, ww, wh) && ww == width && wh == height)
            return true;
        if (nowMs() > deadline)
            return false;
        usleep(20000);
    }
}

bool Session::windowManagerRuns()
{
    if (!display)
        return false;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = 0;
    bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                    XA_WINDOW, &type, &format, &n, &after, &data) == Success
                 && type == XA_WINDOW && n == 1;
    if (data)
        XFree(data);
    return found;
}

bool Session::waitFocus(Window w, int timeoutms)
{
    long deadline = nowMs() + timeoutms;
    for (;;) {
        Window focus;
        int revert;
        XGetInputFocus(display, &focus, &revert);
        // The focus may lie on a child of the window; walk up to the root.
        for (Window at = focus; at > PointerRoot;) {
            if (at == w)
                return true;
            Window root, parent, *children = 0;
            unsigned n;
            if (!XQueryTree(display, at, &root, &parent, &children, &n))
                break;
            if (children)
                XFree(children);
            at = parent == root ? 0 : parent;
        }
        if (nowMs() > deadline)
            return false;
        usleep(20000);
    }
}

bool Session::xdotool(const std::string& args)
{
    std::string command = "xdotool " + args + " >/dev/null 2>&1";
    return system(command.c_str()) == 0;
}

bool Session::click(Window w, int x, int y)
{
    // A synchronous move to where the pointer already is waits for a motion that never comes,
    // so the pointer first goes to the window's corner.
    std::string id = std::to_string(w);
    return xdotool("mousemove --window " + id + " 1 1 mousemove --sync --window " + id + " " +
                   std::to_string(x) + " " + std::to_string(y) + " click 1");
}

void Session::requestClose(Window w)
{
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = XInternAtom(display, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, w, False, NoEventMask, &e);
    XFlush(display);
}

// Pixels are read from the screen, not from the window, so they are what a user sees, with
// whatever lies over the window.
unsigned long Session::pixel(Window w, int x, int y)
{
    int wx, wy, width, height;
    if (!geometry(w, wx, wy, width, height))
        return ~0ul;
    XImage* image = XGetImage(display, DefaultRootWindow(display), wx + x, wy + y, 1, 1,
                              AllPlanes, ZPixmap);
    if (!image)
        return ~0ul;
    unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

std::vector<unsigned long> Session::pixels(Window w, int& width, int& height)
{
    std::vector<unsigned long> result;
    int x, y;
    if (!geometry(w, x, y, width, height))
        return result;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, height,
                              AllPlanes, ZPixmap);
    if (!image)
        return result;
    result.reserve((size_t)width * height);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            result.push_back(XGetPixel(image, i, j) & 0xFFFFFF);
    XDestroyImage(image);
    return result;
}

std::vector<unsigned long> Session::nextPicture(Window w, const std::vector<unsigned long>& before,
                                                int timeoutms)
{
    long deadline = nowMs() + timeoutms;
    int width, height;
    std::vector<unsigned long> next;
    do {
        usleep(50000);
        next = pixels(w, width, height);
    } while (next == before && nowMs() < deadline);
    return next;
}

std::vector<unsigned long> Session::waitForPicture(Window w,
                                                   const std::vector<unsigned long>& expected,
                                                   int timeoutms)
{
    long deadline = nowMs() + timeoutms;
    int width, height;
    std::vector<unsigned long> shown = pixels(w, width, height);
    while (shown != expected && nowMs() < deadline) {
        usleep(50000);
        shown = pixels(w, width, height);
    }
    return shown;
}

void Session::signal(int number)
{
    if (running())
        kill(pid, number);
}

int Session::waitExit(int timeoutms)
{
    if (ended)
        return status;
    long deadline = nowMs() + timeoutms;
    for (;;) {
        int st;
        pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) {
            ended = true;
            status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            return status;
        }
        if (nowMs() > deadline)
            return -1;
        usleep(20000);
    }
}

bool Session::running()
{
    return waitExit(0) == -1;
}
