// A deep place kept and found again through the real program: rubber bands toward c = i far below
// a double's precision, Save PNG, the command line's render of that file's place, its record
// printed, and the viewer opened at it.
#include "ControlSpots.h"
#include "Session.h"
#include "../TestFolder.h"
#include "../TestPng.h"

#include <gtest/gtest.h>
#include <mpfr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

const int windoww = 800, windowh = 600;
const int boxw = 100, boxh = 75;  // an eighth of the window, at its ratio

// The plane rectangle on show, followed band by band at a precision beyond any the program
// needs here, to aim each band at c = i.
struct Tracked {
    mpfr_t x1, y1, x2, y2;
    Tracked()
    {
        for (mpfr_ptr v : {x1, y1, x2, y2})
            mpfr_init2(v, 400);
        // The default view widened to 4:3, as the window opens.
        mpfr_set_d(x1, -2.8333333333333335, MPFR_RNDN);
        mpfr_set_d(x2, 1.8333333333333335, MPFR_RNDN);
        mpfr_set_d(y1, -1.75, MPFR_RNDN);
        mpfr_set_d(y2, 1.75, MPFR_RNDN);
    }
    ~Tracked()
    {
        for (mpfr_ptr v : {x1, y1, x2, y2})
            mpfr_clear(v);
    }
    // The pixel that shows the plane point (re, im).
    void pixelOf(double re, double im, int& px, int& py)
    {
        mpfr_t t, s;
        mpfr_inits2(400, t, s, (mpfr_ptr)nullptr);
        mpfr_sub(s, x2, x1, MPFR_RNDN);
        mpfr_d_sub(t, re, x1, MPFR_RNDN);
        mpfr_mul_si(t, t, windoww, MPFR_RNDN);
        mpfr_div(t, t, s, MPFR_RNDN);
        px = (int)mpfr_get_si(t, MPFR_RNDZ);
        mpfr_sub(s, y2, y1, MPFR_RNDN);
        mpfr_sub_d(t, y2, im, MPFR_RNDN);
        mpfr_mul_si(t, t, windowh, MPFR_RNDN);
        mpfr_div(t, t, s, MPFR_RNDN);
        py = (int)mpfr_get_si(t, MPFR_RNDZ);
        mpfr_clears(t, s, (mpfr_ptr)nullptr);
    }
    // The view after a band from pixel (ax, ay) to (bx, by), which has the window's ratio.
    void zoom(int ax, int ay, int bx, int by)
    {
        mpfr_t sx, sy, nx1, nx2, ny1, ny2;
        mpfr_inits2(400, sx, sy, nx1, nx2, ny1, ny2, (mpfr_ptr)nullptr);
        mpfr_sub(sx, x2, x1, MPFR_RNDN);
        mpfr_div_si(sx, sx, windoww, MPFR_RNDN);
        mpfr_sub(sy, y2, y1, MPFR_RNDN);
        mpfr_div_si(sy, sy, windowh, MPFR_RNDN);
        mpfr_mul_si(nx1, sx, ax, MPFR_RNDN);
        mpfr_add(nx1, x1, nx1, MPFR_RNDN);
        mpfr_mul_si(nx2, sx, bx, MPFR_RNDN);
        mpfr_add(nx2, x1, nx2, MPFR_RNDN);
        mpfr_mul_si(ny2, sy, ay, MPFR_RNDN);
        mpfr_sub(ny2, y2, ny2, MPFR_RNDN);
        mpfr_mul_si(ny1, sy, by, MPFR_RNDN);
        mpfr_sub(ny1, y2, ny1, MPFR_RNDN);
        mpfr_swap(x1, nx1);
        mpfr_swap(x2, nx2);
        mpfr_swap(y1, ny1);
        mpfr_swap(y2, ny2);
        mpfr_clears(sx, sy, nx1, nx2, ny1, ny2, (mpfr_ptr)nullptr);
    }
    double width() const
    {
        mpfr_t s;
        mpfr_init2(s, 400);
        mpfr_sub(s, x2, x1, MPFR_RNDN);
        double w = mpfr_get_d(s, MPFR_RNDN);
        mpfr_clear(s);
        return w;
    }
};

bool waitWritten(const std::string& path, int timeoutms)
{
    struct stat st;
    for (int waited = 0; waited <= timeoutms; waited += 50) {
        if (stat(path.c_str(), &st) == 0 && st.st_size > 0)
            return true;
        usleep(50000);
    }
    return false;
}

// Pixels of a decoded file whose colour differs from the screen's (alpha left out).
long differing(const DecodedPng& png, const std::vector<unsigned long>& screen)
{
    long n = 0;
    for (unsigned y = 0; y < png.height; ++y)
        for (unsigned x = 0; x < png.width; ++x)
            n += (png.rgba(x, y) >> 8) != screen[(size_t)y * png.width + x];
    return n;
}

// The value of "key = value" in a record, empty without one.
std::string recordValue(const std::string& record, const std::string& key)
{
    size_t at = record.find("\n" + key + " = ");
    if (at == std::string::npos)
        return "";
    at += key.size() + 4;
    return record.substr(at, record.find('\n', at) - at);
}

}  // namespace

TEST(LocationRoundTrip, DeepPlaceSavedRendersAgainAndReopensToThePixel)
{
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string saved = folder.file("deep.png"), again = folder.file("again.png");

    std::vector<unsigned long> screen;
    {
        Session s(apart);
        ASSERT_NE(s.display, nullptr);
        Window canvas, control;
        ASSERT_TRUE(s.findWindows(canvas, control));
        std::string id = std::to_string(canvas);
        int w = 0, h = 0;
        screen = s.pixels(canvas, w, h);
        ASSERT_EQ(w, windoww);
        ASSERT_EQ(h, windowh);
        Tracked view;
        // 15 bands of an eighth: 14/3 / 8^15, some 1.3e-13 wide, a pixel of 2^-52 at a centre
        // near 1: a double holds no pixel of it apart from the next.
        for (int band = 0; band < 15; ++band) {
            SCOPED_TRACE(testing::Message() << "band " << band);
            int px, py;
            view.pixelOf(0, 1, px, py);
            ASSERT_GE(px, boxw / 2);
            ASSERT_LE(px, windoww - boxw / 2);
            ASSERT_GE(py, boxh / 2);
            ASSERT_LE(py, windowh - boxh / 2);
            const int ax = px - boxw / 2, ay = py - boxh / 2;
            long from = (long)s.out().size();
            ASSERT_TRUE(s.xdotool("mousemove --sync --window " + id + " " + std::to_string(ax) +
                                  " " + std::to_string(ay) + " mousedown 1 mousemove --sync --window " +
                                  id + " " + std::to_string(ax + boxw) + " " +
                                  std::to_string(ay + boxh) + " mouseup 1"));
            ASSERT_GT(s.waitOut("Mouse button released", 10000, from), 0);
            view.zoom(ax, ay, ax + boxw, ay + boxh);
            std::vector<unsigned long> next = s.nextPicture(canvas, screen, 20000);
            ASSERT_NE(next, screen) << "the band was not drawn";
            screen = next;
        }
        EXPECT_LT(view.width(), 2e-13);
        EXPECT_GE(std::set<unsigned long>(screen.begin(), screen.end()).size(), 10u)
            << "the place near i has structure";

        ASSERT_TRUE(s.click(control, spots::savebutton.x, spots::savebutton.y));
        Window chooser = s.findWindow("Select PNG Filename", 10000);
        ASSERT_NE(chooser, 0u);
        s.xdotool("windowfocus --sync " + std::to_string(chooser));
        ASSERT_TRUE(s.xdotool("key ctrl+a"));
        ASSERT_TRUE(s.xdotool("type --delay 20 '" + saved + "'"));
        ASSERT_TRUE(s.xdotool("key Return"));
        ASSERT_TRUE(waitWritten(saved, 20000)) << s.err();
        usleep(300000);
        s.requestClose(control);
        EXPECT_EQ(s.waitExit(10000), 0) << s.err();
    }
    DecodedPng file = decodePng(saved);
    ASSERT_EQ(file.width, (unsigned)windoww) << file.problem;
    ASSERT_EQ(file.height, (unsigned)windowh);
    EXPECT_EQ(differing(file, screen), 0) << "the saved file is the picture on show";

    // The record it carries, printed.
    {
        Session print({"--print-location", saved});
        EXPECT_EQ(print.waitExit(10000), 0) << print.err();
        const std::string record = print.out();
        EXPECT_EQ(recordValue(record, "picture"), "mandelbrot") << record;
        EXPECT_EQ(recordValue(record, "width"), "800");
        EXPECT_EQ(recordValue(record, "height"), "600");
        EXPECT_GT(atol(recordValue(record, "precision").c_str()), 53) << record;
        std::string centre = recordValue(record, "center");
        mpfr_t re, im;
        mpfr_inits2(400, re, im, (mpfr_ptr)nullptr);
        size_t space = centre.find(' ');
        ASSERT_NE(space, std::string::npos) << record;
        mpfr_set_str(re, centre.substr(0, space).c_str(), 10, MPFR_RNDN);
        mpfr_set_str(im, centre.substr(space + 1).c_str(), 10, MPFR_RNDN);
        mpfr_sub_d(im, im, 1, MPFR_RNDN);
        // Within the view's width of i.
        EXPECT_LT(std::fabs(mpfr_get_d(re, MPFR_RNDN)), 2e-13) << centre;
        EXPECT_LT(std::fabs(mpfr_get_d(im, MPFR_RNDN)), 2e-13) << centre;
        mpfr_clears(re, im, (mpfr_ptr)nullptr);
    }

    // The command line renders the place again: the same pixels, byte for byte.
    {
        Session render({"--render", again, "--location", saved});
        EXPECT_EQ(render.waitExit(60000), 0) << render.err();
    }
    DecodedPng rendered = decodePng(again);
    ASSERT_EQ(rendered.width, file.width) << rendered.problem;
    ASSERT_EQ(rendered.height, file.height);
    EXPECT_TRUE(rendered.pixels == file.pixels) << "the render differs from the saved file";

    // The viewer opened at the file shows the place again.
    {
        std::vector<std::string> args = apart;
        args.push_back(saved);
        Session s(args);
        ASSERT_NE(s.display, nullptr);
        Window canvas, control;
        ASSERT_TRUE(s.findWindows(canvas, control)) << s.err();
        // The place is drawn once both windows are up.
        std::vector<unsigned long> reopened = s.waitForPicture(canvas, screen, 60000);
        ASSERT_EQ(reopened.size(), screen.size());
        EXPECT_EQ(differing(file, reopened), 0) << "the reopened viewer shows another picture";
        s.requestClose(control);
        EXPECT_EQ(s.waitExit(10000), 0) << s.err();
    }
}
