// A storm of random real X input on both windows of the viewer, from a seed that is printed and
// can be replayed; afterwards the viewer must still draw the Mandelbrot set, have reported no
// sanitizer finding, and end with status 0 on a close request.
#include "ControlSpots.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>

extern char** environ;

namespace {

// The sanitizer build runs the long storm; the plain build a short one, for quick feedback.
#ifdef __SANITIZE_ADDRESS__
const int defaultevents = 3000;
#else
const int defaultevents = 1000;
#endif
const unsigned defaultseed = 1234567u;

// Window coordinates of the control window's widgets, from its layout.
struct Field {
    const char* name;
    int x, y, w, h;
    int page;     // outer tab to show first
    int subpage;  // inner tab to show first, -1 for none
};

const Spot* const outertab = spots::outertabs;  // Mandelbrot .. Simpler
const Spot* const innertab = spots::innertabs;  // H, Pythagoras, Sierpinski
const int mandelbrotpage = 0, mirapage = 2, simplerpage = 3;

const Field fields[] = {
    {"Color Gradient Length", 175, 85, 190, 25, mandelbrotpage, -1},
    {"Max Square Norm", 175, 120, 190, 25, mandelbrotpage, -1},
    {"a", 115, 45, 110, 25, mirapage, -1},
    {"b", 115, 80, 113, 25, mirapage, -1},
    {"Iterations", 115, 115, 113, 25, mirapage, -1},
    {"Draw Offset", 115, 150, 113, 25, mirapage, -1},
    {"H-Fractal Order", 85, 75, 150, 25, simplerpage, 0},
    {"Pythagoras-Tree Order", 85, 75, 150, 25, simplerpage, 1},
    {"Sierpinski-Triangle Order", 85, 75, 150, 25, simplerpage, 2},
    {"Width", 48, 200, 69, 25, -1, -1},
};
const int fieldcount = sizeof fields / sizeof fields[0];
const Spot choice = spots::schemechoice;
const Spot redraw = spots::redrawbutton;
// "Save PNG" (140, 200, 80, 25) opens a modal chooser that would swallow the storm; random clicks
// keep this margin around it.
const int savex1 = 132, savey1 = 192, savex2 = 228, savey2 = 233;

const char* const anyvalues[] = {"-5", "0", "99999999999", "-99999999999", "7.9", "-7.9",
                                 "0.0001", "1e308", "-1e308", "abc", "1e", "-", ".", "12abc",
                                 "nan", "inf", "", "256", "1000", "3", "1"};
// The Pythagoras tree and the Sierpinski triangle cannot be interrupted: their orders stay
// small, apart from the rare huge value that the control window cuts to its limit.
const char* const smallorders[] = {"-5", "0", "7.9", "-7.9", "abc", "", "3", "9", "12", "-1e308"};
const char* const canvaskeys[] = {"a", "space", "Escape", "Return", "q", "Up", "F5", "shift+x",
                                  "ctrl+z", "BackSpace", "Tab", "KP_Add"};

int envInt(const char* name, int fallback)
{
    const char* v = getenv(name);
    return v && *v ? (int)strtol(v, 0, 10) : fallback;
}


// Runs xdotool with the arguments, without a shell; true when it exited with 0.
bool runXdotool(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back((char*)"xdotool");
    for (const std::string& a : args)
        argv.push_back((char*)a.c_str());
    argv.push_back(0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int r = posix_spawnp(&pid, "xdotool", &actions, 0, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0)
        return false;
    int status;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Builds the xdotool command lines of the storm, one batch at a time, from one random source.
class Storm {
public:
    Storm(Session& s, Window canvas, Window control, unsigned seed)
        : session(s), canvas(canvas), control(control), random(seed)
    {
        canvasid = std::to_string(canvas);
        controlid = std::to_string(control);
    }

    // Random actions until about the given number of events is pending; returns them.
    const std::vector<std::string>& batch(int size)
    {
        args.clear();
        locate();
        int start = events;
        while (events - start < size)
            action();
        return args;
    }

    // Sends what is pending to the X server.
    bool send()
    {
        bool ok = args.empty() || runXdotool(args);
        args.clear();
        return ok;
    }

    // Where both windows are now.
    void locate()
    {
        int w, h;
        if (session.geometry(canvas, canvasx, canvasy, w, h)) {
            canvasw = w;
            canvash = h;
        }
        session.geometry(control, controlx, controly, w, h);
    }

    int events = 0;  // input events generated so far

    // The actions themselves, also used for the final check.
    void add(const std::string& a) { args.push_back(a); }
    void move(int x, int y)
    {
        add("mousemove");
        add(std::to_string(x));
        add(std::to_string(y));
        ++events;
    }
    void controlClick(Spot p)
    {
        move(controlx + p.x, controly + p.y);
        add("click");
        add("1");
        ++events;
    }
    void pause(double seconds)
    {
        add("sleep");
        add(std::to_string(seconds));
    }
    void focusControl()
    {
        add("windowraise");
        add(controlid);
        add("windowfocus");
        add(controlid);
    }
    void focusCanvas()
    {
        add("windowraise");
        add(canvasid);
        add("windowfocus");
        add(canvasid);
    }
    void resize(int w, int h)
    {
        add("windowsize");
        add(canvasid);
        add(std::to_string(w));
        add(std::to_string(h));
        canvasw = w;
        canvash = h;
        ++events;
    }
    void typeInto(const Field& f, const std::string& value, bool enter)
    {
        focusControl();
        if (f.page >= 0) {
            controlClick(outertab[f.page]);
            pause(0.05);
        }
        if (f.subpage >= 0) {
            controlClick(innertab[f.subpage]);
            pause(0.05);
        }
        controlClick(Spot{f.x + f.w / 2, f.y + f.h / 2});
        pause(0.05);
        add("key");
        add("ctrl+a");
        ++events;
        if (!value.empty()) {
            add("type");
            add("--delay");
            add("2");
            add(value);
            events += (int)value.size();
        }
        if (enter) {
            add("key");
            add("Return");
            ++events;
        }
        // Leaving the field hands a value over under every "when" setting.
        controlClick(spots::emptyspot);
    }
    // A key press on the canvas: stops a drawing that is running, and does nothing otherwise.
    void interrupt()
    {
        focusCanvas();
        move(canvasx + canvasw / 2, canvasy + canvash / 2);
        add("key");
        add("a");
        ++events;
        pause(0.1);
    }
    void selectPicture(int page, int subpage)
    {
        focusControl();
        controlClick(outertab[page]);
        if (subpage >= 0) {
            pause(0.05);
            controlClick(innertab[subpage]);
        }
        pause(0.1);
    }

    std::string canvasid, controlid;
    int canvasx = 0, canvasy = 0, canvasw = 800, canvash = 600;
    int controlx = 0, controly = 0;

private:
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; }
    template <class T, size_t N>
    const T& pick(const T (&list)[N]) { return list[uniform(0, (int)N - 1)]; }

    // A point of the canvas, or now and then one beyond its edges.
    void canvasPoint(int& x, int& y, bool mayleave)
    {
        if (mayleave && chance(0.2)) {
            x = canvasx + uniform(-300, canvasw + 300);
            y = canvasy + uniform(-300, canvash + 300);
        } else {
            x = canvasx + uniform(0, canvasw - 1);
            y = canvasy + uniform(0, canvash - 1);
        }
        x = std::max(0, std::min(2559, x));
        y = std::max(0, std::min(1599, y));
    }

    void drag()
    {
        focusCanvas();
        int x, y;
        canvasPoint(x, y, false);
        move(x, y);
        add("mousedown");
        add("1");
        ++events;
        int kind = uniform(0, 4);
        int steps = kind == 0 ? 0 : uniform(1, 8);
        for (int i = 0; i < steps; ++i) {
            int nx, ny;
            if (kind == 1) {  // within the 5-pixel threshold
                nx = x + uniform(-2, 2);
                ny = y + uniform(-2, 2);
            } else if (kind == 4) {  // out of the window and maybe back
                canvasPoint(nx, ny, true);
            } else {
                int reach = kind == 2 ? 30 : 400;
                nx = x + uniform(-reach, reach);
                ny = y + uniform(-reach, reach);
            }
            move(std::max(0, std::min(2559, nx)), std::max(0, std::min(1599, ny)));
        }
        add("mouseup");
        add("1");
        ++events;
    }

    // Small rectangles about one spot, one after the other: a zoom far into the picture shown.
    void deepZoom()
    {
        if (chance(0.5)) {
            int page = uniform(0, 3);
            selectPicture(page, page == simplerpage ? uniform(0, 2) : -1);
        }
        focusCanvas();
        int cx = canvasx + canvasw / 2 + uniform(-canvasw / 4, canvasw / 4);
        int cy = canvasy + canvash / 2 + uniform(-canvash / 4, canvash / 4);
        int zooms = uniform(8, 30);
        for (int i = 0; i < zooms; ++i) {
            int d = uniform(4, 20);
            move(cx - d, cy - d);
            add("mousedown");
            add("1");
            ++events;
            move(cx, cy);
            move(cx + d, cy + d * 3 / 4);
            add("mouseup");
            add("1");
            ++events;
        }
    }

    void canvasButton()
    {
        focusCanvas();
        int x, y;
        canvasPoint(x, y, false);
        move(x, y);
        add("click");
        static const char* const buttons[] = {"3", "3", "3", "2", "4", "5"};
        add(pick(buttons));
        ++events;
    }

    void canvasKey()
    {
        focusCanvas();
        int x, y;
        canvasPoint(x, y, false);
        move(x, y);
        add("key");
        add("--delay");
        add("1");
        int n = uniform(1, 4);
        for (int i = 0; i < n; ++i)
            add(pick(canvaskeys));
        events += n;
    }

    void canvasResize()
    {
        static const int sizes[][2] = {{1, 1}, {2000, 1500}, {1, 1500}, {2000, 1}, {2, 2}, {800, 600}};
        if (chance(0.4)) {
            const int* s = sizes[uniform(0, 5)];
            resize(s[0], s[1]);
        } else {
            resize(uniform(1, 2000), uniform(1, 1500));
        }
    }

    void tabSwitch()
    {
        focusControl();
        if (chance(0.6))
            controlClick(Spot{uniform(5, 378), uniform(8, 28)});
        else
            controlClick(Spot{uniform(10, 368), uniform(38, 58)});
    }

    void typeValue()
    {
        const Field& f = fields[uniform(0, fieldcount - 1)];
        bool noninterruptible = f.subpage == 1 || f.subpage == 2;
        std::string value = noninterruptible && !chance(0.05) ? pick(smallorders) : pick(anyvalues);
        typeInto(f, value, chance(0.5));
        if (noninterruptible && value.size() > 3)
            typeInto(f, "5", true);  // back to a quick drawing
    }

    void scheme()
    {
        focusControl();
        controlClick(outertab[mandelbrotpage]);
        pause(0.05);
        controlClick(choice);
        add("key");
        int downs = uniform(0, 9);
        for (int i = 0; i < downs; ++i)
            add("Down");
        add("Return");
        events += downs + 1;
        // A menu still open (the click missed the choice while a drawing ran) closes on a click
        // beside it; Escape would close the whole window instead.
        controlClick(spots::emptyspot);
    }

    // A click anywhere on the control window except near "Save PNG".
    void controlNoise()
    {
        focusControl();
        for (;;) {
            Spot p = {uniform(0, 384), uniform(0, 234)};
            if (p.x >= savex1 && p.x <= savex2 && p.y >= savey1 && p.y <= savey2)
                continue;
            controlClick(p);
            break;
        }
        // No Escape here: on the control window it is the toolkit's close request, which ends
        // the program.
    }

    void action()
    {
        int r = uniform(0, 99);
        if (r < 25)
            drag();
        else if (r < 33)
            canvasButton();
        else if (r < 43)
            canvasKey();
        else if (r < 51)
            canvasResize();
        else if (r < 61)
            tabSwitch();
        else if (r < 77)
            typeValue();
        else if (r < 81)
            scheme();
        else if (r < 86) {
            focusControl();
            controlClick(redraw);
        } else if (r < 89)
            controlNoise();
        else
            deepZoom();
    }

    Session& session;
    Window canvas, control;
    std::mt19937 random;
    std::vector<std::string> args;
};

long occurrences(const std::string& text, const std::string& what)
{
    long n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string joined(const std::vector<std::string>& args)
{
    std::string s = "xdotool";
    for (const std::string& a : args)
        s += " '" + a + "'";
    return s;
}

// Dark pixels of the strip of the control window that every page shows ("Width", "Save PNG",
// "Redraw"): black labels while the window takes input, grey ones while it is inactive.
long dark(Session& s, Window control)
{
    int w = 0, h = 0;
    std::vector<unsigned long> p = s.pixels(control, w, h);
    long n = 0;
    for (int y = 230; y < std::min(h, 270); ++y)
        for (int x = 0; x < w; ++x) {
            unsigned long c = p[(size_t)y * w + x];
            n += ((c >> 16) & 255) < 0x40 && ((c >> 8) & 255) < 0x40 && (c & 255) < 0x40;
        }
    return n;
}

// The Mandelbrot set at 200 x 150 in its default view with 256 colours and threshold 1000:
// points of the set are black, every other point has a colour, whatever the scheme.
bool showsMandelbrot(Session& s, Window canvas, std::string& why)
{
    int w = 0, h = 0;
    std::vector<unsigned long> p = s.pixels(canvas, w, h);
    if (w != 200 || h != 150 || p.size() != 200u * 150u) {
        why = "canvas is " + std::to_string(w) + "x" + std::to_string(h);
        return false;
    }
    auto at = [&](int x, int y) { return p[(size_t)y * w + x]; };
    // The view is (-2.8333, -1.75) to (1.8333, 1.75), 42.857 pixels per unit.
    const Spot inside[] = {{100, 75}, {121, 75}, {78, 75}, {110, 60}};    // -0.5, 0, -1, -0.27+0.35i
    const Spot outside[] = {{0, 0}, {199, 0}, {0, 149}, {199, 149}, {185, 75}, {150, 20}};
    for (Spot q : inside)
        if (at(q.x, q.y) != 0) {
            why = "point of the set at (" + std::to_string(q.x) + "," + std::to_string(q.y) + ") is not black";
            return false;
        }
    for (Spot q : outside)
        if (at(q.x, q.y) == 0) {
            why = "escaping point at (" + std::to_string(q.x) + "," + std::to_string(q.y) + ") is black";
            return false;
        }
    long black = 0;
    for (unsigned long v : p)
        black += v == 0;
    // The set covers about a tenth of the 30000 pixels of this view.
    if (black < 1200 || black > 7500) {
        why = std::to_string(black) + " black pixels";
        return false;
    }
    return true;
}


// White pixels on the canvas: the Sierpinski triangle of the start, order 5 at 800 x 600, has
// about 27,700; the Mandelbrot set has next to none.
long white(Session& s, Window canvas)
{
    int w = 0, h = 0;
    std::vector<unsigned long> p = s.pixels(canvas, w, h);
    return (long)std::count(p.begin(), p.end(), 0xFFFFFFul);
}

// Waits until the check holds; false on time-out.
bool waitUntil(const std::function<bool()>& holds, int timeoutms)
{
    for (long end = nowMs() + timeoutms; !holds(); usleep(100000))
        if (nowMs() > end)
            return false;
    return true;
}

}

TEST(Storm, ViewerSurvivesRandomInputOnBothWindows)
{
    unsigned seed = (unsigned)envInt("STORM_SEED", (int)defaultseed);
    int total = envInt("STORM_EVENTS", defaultevents);
    printf("Storm seed %u with %d events (replay: STORM_SEED=%u STORM_EVENTS=%d)\n", seed, total,
           seed, total);
    fflush(stdout);
    RecordProperty("seed", (int)seed);

    Session s({"-geometry", "+1000+0"});
    ASSERT_NE(s.display, nullptr);
    Window canvas, control;
    ASSERT_TRUE(s.findWindows(canvas, control, 20000));
    ASSERT_GT(s.waitErr("Got SDL surface: 800x600x24\n", 20000), 0);

    Storm storm(s, canvas, control, seed);
    storm.locate();
    // The storm relies on where the tabs are: "Simpler Fractals" must answer at its place, with
    // the Sierpinski triangle of its inner page on show.
    storm.selectPicture(simplerpage, -1);
    ASSERT_TRUE(storm.send());
    ASSERT_TRUE(waitUntil([&] { return white(s, canvas) > 20000; }, 20000))
        << "the tab \"Simpler Fractals\" is not where the storm clicks";
    storm.selectPicture(mandelbrotpage, -1);
    ASSERT_TRUE(storm.send());
    // The control window's labels are black while it takes input and grey while a drawing runs.
    long activedark = 0;
    for (long end = nowMs() + 20000; activedark < 100 && nowMs() < end; usleep(100000))
        activedark = dark(s, control);
    ASSERT_GE(activedark, 100);

    std::ofstream log("storm.log");
    log << "seed " << seed << " events " << total << "\n";
    long started = nowMs();
    int batches = 0;
    while (storm.events < total) {
        std::string sent = joined(storm.batch(40));
        log << sent << "\n";
        log.flush();
        storm.send();
        ++batches;
        ASSERT_TRUE(s.running()) << "the viewer ended during batch " << batches << " of seed "
                                 << seed << " with status " << s.waitExit(0) << ":\n" << sent
                                 << "\nstandard output:\n" << s.out() << "\nstandard error:\n"
                                 << s.err();
        usleep(30000);
    }
    printf("Storm sent %d events in %d batches in %ld ms\n", storm.events, batches,
           nowMs() - started);
    fflush(stdout);

    // Still answering: the Mandelbrot set in its default view with its default parameters, on
    // a small canvas, drawn to the end. The storm may have left parameters that make drawings
    // slow, and the control window takes no input while one runs, so each step waits until
    // the window is active again, pressing keys on the canvas meanwhile to stop a drawing.
    auto settle = [&]() {
        usleep(300000);
        long end = nowMs() + 15000;
        while (nowMs() < end) {
            if (dark(s, control) * 2 >= activedark)
                return true;
            storm.interrupt();
            storm.send();
            usleep(200000);
        }
        return false;
    };
    std::string why;
    bool shown = false;
    long deadline = nowMs() + 45000;
    while (!shown && nowMs() < deadline) {
        storm.locate();
        storm.focusControl();
        storm.controlClick(spots::emptyspot);  // closes a menu left open
        storm.resize(300, 200);
        storm.resize(200, 150);
        storm.send();
        settle();
        storm.selectPicture(mandelbrotpage, -1);
        storm.send();
        settle();
        // Whichever inner page the storm left on show, its picture replaces the Mandelbrot set.
        int w, h;
        std::vector<unsigned long> before = s.pixels(canvas, w, h);
        storm.selectPicture(simplerpage, -1);
        storm.send();
        settle();
        if (!waitUntil([&] { return s.pixels(canvas, w, h) != before; }, 5000)) {
            why = "the control window does not answer";
            continue;
        }
        storm.selectPicture(mandelbrotpage, -1);
        storm.send();
        settle();
        for (int f = 0; f < 2; ++f) {
            storm.focusControl();
            storm.controlClick(Spot{fields[f].x + fields[f].w / 2, fields[f].y + fields[f].h / 2});
            storm.send();
            settle();
            storm.focusControl();
            storm.add("key");
            storm.add("ctrl+a");
            storm.add("type");
            storm.add("--delay");
            storm.add("20");
            storm.add(f == 0 ? "256" : "1000");
            storm.add("key");
            storm.add("Return");
            storm.send();
            settle();
        }
        storm.focusControl();
        storm.controlClick(redraw);
        storm.send();
        for (int look = 0; look < 20 && !shown; ++look) {
            usleep(250000);
            shown = showsMandelbrot(s, canvas, why);
        }
    }
    std::string tailout = s.out(), tailerr = s.err();
    tailout = tailout.substr(tailout.size() > 2000 ? tailout.size() - 2000 : 0);
    tailerr = tailerr.substr(tailerr.size() > 2000 ? tailerr.size() - 2000 : 0);
    EXPECT_TRUE(shown) << "after the storm of seed " << seed << ": " << why
                       << "\nstandard output ends:\n" << tailout << "\nstandard error ends:\n"
                       << tailerr;
    std::string out = s.out();
    printf("The viewer took %ld resizes and %ld button releases, and finished %ld Mira drawings\n",
           occurrences(out, "SDL screen resized to "), occurrences(out, "Mouse button released"),
           occurrences(out, "a = "));

    s.requestClose(canvas);
    EXPECT_EQ(s.waitExit(30000), 0) << "seed " << seed;
    std::string err = s.err();
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "LeakSanitizer"})
        EXPECT_EQ(err.find(report), std::string::npos)
            << "seed " << seed << " left a sanitizer report:\n" << err;
}
