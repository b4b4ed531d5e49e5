// The control window: its widget tree, the callbacks behind every widget, and the keyboard focus
// that a drawing must not take away from a field being typed into.
#include "ui/FractalUi.h"
#include "viewer/EventHandler.h"
#include "TestSurfaces.h"

#include <FL/Fl_Input_.H>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

const Uint32 marker = 0x123456;  // a surface pixel that no drawing leaves behind

// One FractalUi per test on a small canvas, so each drawing takes a moment only. The window
// tree goes with the test, so that no focus or pointer outlives it.
// The fields of the pictures' parameters that the tests look at, as the control window finds
// them by the names of their pictures and parameters.
struct NamedFields {
    explicit NamedFields(const FractalUi& ui)
        : scheme(static_cast<Fl_Choice*>(ui.field("mandelbrot", "scheme"))),
          gradient(input(ui, "mandelbrot", "gradient")), norm(input(ui, "mandelbrot", "norm")),
          limit(input(ui, "mandelbrot", "limit")),
          a(input(ui, "mira", "a")), b(input(ui, "mira", "b")),
          iterations(input(ui, "mira", "iterations")), offset(input(ui, "mira", "offset")),
          hfractal(input(ui, "hfractal", "order")), pythagoras(input(ui, "pythagoras", "order")),
          sierpinski(input(ui, "sierpinski", "order"))
    {
    }
    static Fl_Value_Input* input(const FractalUi& ui, const char* picture, const char* parameter)
    {
        return static_cast<Fl_Value_Input*>(ui.field(picture, parameter));
    }
    Fl_Choice* scheme;
    Fl_Value_Input *gradient, *norm, *limit, *a, *b, *iterations, *offset, *hfractal, *pythagoras, *sierpinski;
};

class FractalUiTest : public testing::Test {
protected:
    TestSeams seams;
    FractalUi ui{&seams.interrupter};
    const NamedFields named{ui};

    FractalUiTest()
    {
        ui.canvas.setVideoMode(160, 120);
        ui.canvas.screen.updateScale();
    }
    ~FractalUiTest() override
    {
        seams.interrupter.pump = realPump;
        drainEvents();
    }
    // Marks the canvas, so that a later drawing shows by the marker being gone.
    void mark() { SDL_FillRect(ui.canvas.screen.surface, NULL, marker); }
    bool redrawn() { return pixelAt(ui.canvas.screen.surface, 0, 0) != marker; }

    Picture* pictures(int i)
    {
        Picture* all[] = {&ui.canvas.pictures.mandelbrot, &ui.canvas.pictures.feigenbaum, &ui.canvas.pictures.mira,
                          &ui.canvas.pictures.hfractal, &ui.canvas.pictures.pythagorastree, &ui.canvas.pictures.sierpinski};
        return all[i];
    }
    // Types into a value input the way its text field hands the text over: the toolkit's own
    // parsing (whole numbers for whole steps), then the input's callback.
    static void type(Fl_Value_Input* input, const char* text)
    {
        input->input.value(text);
        input->input.do_callback();
    }
    // Needs a display; without one, FLTK would end the process.
    void show()
    {
        ui.controlwindow->show();
        for (int i = 0; i < 5; ++i)
            Fl::check();
    }
};

bool sameLabel(const char* a, const char* b)
{
    return a == b || (a && b && strcmp(a, b) == 0);
}

void collect(Fl_Widget* w, std::vector<Fl_Widget*>& tree)
{
    tree.push_back(w);
    Fl_Group* g = w->as_group();
    // A value input keeps its text field outside the group tree; only real groups have children.
    if (g && !dynamic_cast<Fl_Value_Input*>(w))
        for (int i = 0; i < g->children(); ++i)
            collect(g->child(i), tree);
}

#define CB(name) ((Fl_Callback*)FractalUi::name)

TEST_F(FractalUiTest, WidgetTreeInCreationOrder)
{
    struct Row {
        int parent;  // row number, 0 for none
        const std::type_info& type;
        int x, y, w, h;
        const char* label;
        long data;  // user data of tab bars and pages; -1 not looked at
        bool visible;
        Fl_Callback* callback;  // 0 not looked at
    };
    const Row rows[] = {
        {0, typeid(Fl_Window), -1, -1, 385, 270, "Fractal Control", -1, false, CB(cb_controlwindow)},
        {1, typeid(Fl_Tabs), 5, 5, 375, 225, 0, 0, true, CB(cb_tabs)},
        {2, typeid(Fl_Group), 5, 30, 375, 200, "Mandelbrot", 1, true, 0},
        {3, typeid(Fl_Choice), 175, 50, 190, 25, "Color Scheme", -1, true, CB(cb_schemechoice)},
        {3, typeid(Fl_Value_Input), 175, 85, 190, 25, "Color Gradient Length", -1, true, CB(cb_wholeinput)},
        {3, typeid(Fl_Value_Input), 175, 120, 190, 25, "Max Square Norm", -1, true, CB(cb_realinput)},
        {3, typeid(Fl_Value_Input), 175, 155, 190, 25, "Iteration Limit", -1, true, CB(cb_wholeinput)},
        {3, typeid(Fl_Choice), 175, 190, 190, 25, "Coloring", -1, true, CB(cb_choice)},
        {2, typeid(Fl_Group), 5, 30, 235, 100, "Feigenbaum", 2, false, 0},
        {2, typeid(Fl_Group), 5, 32, 255, 163, "Mira", 3, false, 0},
        {10, typeid(Fl_Value_Input), 115, 45, 110, 25, "a", -1, true, CB(cb_realinput)},
        {10, typeid(Fl_Value_Input), 115, 80, 113, 25, "b", -1, true, CB(cb_realinput)},
        {10, typeid(Fl_Value_Input), 115, 115, 113, 25, "Iterations", -1, true, CB(cb_wholeinput)},
        {10, typeid(Fl_Value_Input), 115, 150, 113, 25, "Draw Offset", -1, true, CB(cb_wholeinput)},
        {2, typeid(Fl_Group), 5, 30, 370, 89, "Simpler Fractals", 4, false, 0},
        {15, typeid(Fl_Tabs), 10, 35, 360, 79, 0, 1, true, CB(cb_subtabs)},
        {16, typeid(Fl_Group), 10, 60, 265, 54, "H-Fractal", 4, false, 0},
        {17, typeid(Fl_Value_Input), 85, 75, 150, 25, "Order", -1, true, CB(cb_wholeinput)},
        {16, typeid(Fl_Group), 10, 60, 265, 54, "Pythagoras-Tree", 5, false, 0},
        {19, typeid(Fl_Value_Input), 85, 75, 150, 25, "Order", -1, true, CB(cb_wholeinput)},
        {16, typeid(Fl_Group), 10, 60, 265, 54, "Sierpinski-Triangle", 6, true, 0},
        {21, typeid(Fl_Value_Input), 85, 75, 150, 25, "Order", -1, true, CB(cb_wholeinput)},
        {1, typeid(Fl_Button), 140, 235, 80, 25, "Save PNG", -1, true, CB(cb_savebutton)},
        {1, typeid(Fl_Value_Input), 48, 235, 69, 25, "Width", -1, true, CB(cb_widthinput)},
        {1, typeid(Fl_Button), 315, 235, 65, 25, "Redraw", -1, true, CB(cb_redrawbutton)},
    };
    std::vector<Fl_Widget*> tree;
    collect(ui.controlwindow, tree);
    ASSERT_EQ(tree.size(), sizeof rows / sizeof rows[0]);
    for (size_t i = 0; i < tree.size(); ++i) {
        const Row& r = rows[i];
        Fl_Widget* w = tree[i];
        SCOPED_TRACE("row " + std::to_string(i + 1));
        EXPECT_EQ(w->parent(), r.parent ? tree[r.parent - 1] : nullptr);
        EXPECT_TRUE(typeid(*w) == r.type) << typeid(*w).name();
        if (r.x >= 0) {
            EXPECT_EQ(w->x(), r.x);
            EXPECT_EQ(w->y(), r.y);
        }
        EXPECT_EQ(w->w(), r.w);
        EXPECT_EQ(w->h(), r.h);
        EXPECT_TRUE(sameLabel(w->label(), r.label)) << (w->label() ? w->label() : "(none)");
        if (r.data >= 0) {
            EXPECT_EQ(w->argument(), r.data);
        }
        EXPECT_EQ(w->visible() != 0, r.visible);
        if (r.callback) {
            EXPECT_EQ(w->callback(), r.callback);
        }
    }

    Fl_Widget* members[] = {ui.controlwindow, ui.tabs, named.scheme, named.gradient,
                            named.norm, named.limit, named.a, named.b, named.iterations,
                            named.offset, ui.subtabs, named.hfractal, named.pythagoras,
                            named.sierpinski, ui.savebutton, ui.widthinput};
    const int memberrows[] = {1, 2, 4, 5, 6, 7, 11, 12, 13, 14, 16, 18, 20, 22, 23, 24};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(members[i], tree[memberrows[i] - 1]) << "member " << i;

    // Groups and the child the toolkit stretches; a group without a link stretches itself.
    const int links[][2] = {{1, 2}, {2, 9}, {3, 3}, {9, 9}, {10, 13}, {15, 15},
                            {16, 17}, {17, 18}, {19, 20}, {21, 22}};
    for (const auto& link : links)
        EXPECT_EQ(tree[link[0] - 1]->as_group()->resizable(), tree[link[1] - 1])
            << "row " << link[0];

    EXPECT_EQ(ui.controlwindow->user_data(), &ui);
    EXPECT_EQ(ui.controlwindow->labelsize(), 12);
    EXPECT_EQ(ui.tabs->labelsize(), 12);
    EXPECT_EQ(ui.tabs->when(), FL_WHEN_CHANGED);
    EXPECT_EQ(ui.subtabs->when(), FL_WHEN_CHANGED);
    EXPECT_EQ(named.scheme->when(), FL_WHEN_CHANGED);
    EXPECT_EQ(named.scheme->down_box(), FL_BORDER_BOX);
    EXPECT_STREQ(named.a->tooltip(), "Parameter a of the Mira fractal");
    EXPECT_STREQ(named.b->tooltip(), "Parameter b of the Mira fractal");
    EXPECT_STREQ(named.iterations->tooltip(), "Number of points to draw");
    EXPECT_STREQ(named.offset->tooltip(),
                 "Start drawing points after this number of iterations");
    // The first visible page counts as selected.
    EXPECT_EQ(ui.tabs->value(), tree[2]);
    EXPECT_EQ(ui.subtabs->value(), tree[20]);
}

TEST_F(FractalUiTest, InputsStartFromTheModelWithinTheirRanges)
{
    struct Input {
        Fl_Value_Input* input;
        double minimum, maximum, step;
        int when;
        double value;
    };
    const Input inputs[] = {
        {named.gradient, 16, 16777216, 8, FL_WHEN_RELEASE, 256},
        {named.norm, 0, 1, 0, FL_WHEN_RELEASE, 1000},
        {named.limit, 16, 2147483647, 8, FL_WHEN_RELEASE, 256},  // the gradient's, unset
        {named.a, 0, 1, 0.0001, FL_WHEN_CHANGED, 0.7},
        {named.b, 0, 1, 0.0001, FL_WHEN_CHANGED, 0.998},
        {named.iterations, 0, 2147483647, 100, FL_WHEN_CHANGED, 1000000},
        {named.offset, 0, 2147483647, 100, FL_WHEN_CHANGED, 100},
        {named.hfractal, -1000, 22, 0, FL_WHEN_RELEASE, 10},
        {named.pythagoras, -1000, 22, 0, FL_WHEN_RELEASE, 10},
        {named.sierpinski, -1000, 14, 0, FL_WHEN_RELEASE, 5},
        {ui.widthinput, 256, 65535, 32, FL_WHEN_RELEASE, 800},
    };
    for (const Input& i : inputs) {
        SCOPED_TRACE(i.input->label());
        EXPECT_EQ(i.input->minimum(), i.minimum);
        EXPECT_EQ(i.input->maximum(), i.maximum);
        EXPECT_EQ(i.input->step(), i.step);
        EXPECT_EQ(i.input->when(), i.when);
        EXPECT_EQ(i.input->value(), i.value);
    }

    const char* names[] = {"White Gradient", "Red Gradient", "Green Gradient",
                           "Blue Gradient", "Cyan Gradient", "Modulo1 Gradient",
                           "Modulo2 Gradient", "Test Gradient"};
    ASSERT_EQ(named.scheme->size(), 9);  // eight entries and the end of the menu
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(named.scheme->text(i), names[i]);
    EXPECT_EQ(named.scheme->menu()[8].text, nullptr);
    EXPECT_EQ(named.scheme->value(), 0);

    EXPECT_EQ(ui.canvas.listener, &ui);
    EXPECT_FALSE(ui.controlwindow->shown());
    EXPECT_FALSE(ui.controlwindow->visible());
}

TEST_F(FractalUiTest, TabNumberPicksThePicture)
{
    struct Case {
        bool inner;
        int page;
        int innershown;     // the inner page on show, 2 as at the start
        int before, after;  // index into pictures()
        const char* out;
    };
    const Case cases[] = {
        {false, 0, 2, 1, 0, ""},
        {false, 1, 2, 0, 1, ""},
        {false, 2, 2, 0, 2, "a = 0.7000; b = 0.99800\n"},
        // "Simpler Fractals" makes the picture of its inner page on show current.
        {false, 3, 2, 1, 5, ""},
        {false, 3, 0, 5, 3, ""},
        {false, 3, 1, 0, 4, ""},
        {true, 0, 2, 0, 3, ""},
        {true, 1, 0, 0, 4, ""},
        {true, 2, 1, 0, 5, ""},
    };
    for (const Case& c : cases) {
        Fl_Tabs* bar = c.inner ? ui.subtabs : ui.tabs;
        SCOPED_TRACE(std::string(bar->child(c.page)->label()) + " with " +
                     ui.subtabs->child(c.innershown)->label());
        ui.subtabs->value(ui.subtabs->child(c.innershown));
        ui.canvas.setPicture(*pictures(c.before));
        ui.canvas.zoomIn(10, 10, 50, 40);
        mark();
        bar->value(bar->child(c.page));
        testing::internal::CaptureStdout();
        bar->do_callback();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(ui.canvas.picture, pictures(c.after));
        EXPECT_TRUE(redrawn());
        // Back at the default view, however far it was zoomed.
        ViewRect d = ui.canvas.picture->defaultView();
        EXPECT_LE(ui.canvas.screen.view.x1, d.x1);
        EXPECT_GE(ui.canvas.screen.view.x2, d.x2);
        EXPECT_DOUBLE_EQ(ui.canvas.screen.view.y1, d.y1);
        EXPECT_DOUBLE_EQ(ui.canvas.screen.view.y2, d.y2);
    }
}

// A page whose number stands for no picture is reported; the current picture comes back at its
// default view.
TEST_F(FractalUiTest, UnknownTabNumberKeepsThePicture)
{
    struct Case {
        Fl_Tabs* bar;
        int page;
        long argument;
        const char* out;
    } cases[] = {
        {ui.tabs, 1, 9, "Unknown tab number: 9\n"},
        {ui.tabs, 1, 6, "Unknown tab number: 6\n"},
        {ui.subtabs, 0, 1, "Unknown tab number: 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        Fl_Widget* page = c.bar->child(c.page);
        long argument = page->argument();
        page->argument(c.argument);
        ui.canvas.setPicture(ui.canvas.pictures.hfractal);
        ui.canvas.zoomIn(10, 10, 50, 40);
        mark();
        c.bar->value(page);
        testing::internal::CaptureStdout();
        c.bar->do_callback();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(ui.canvas.picture, &ui.canvas.pictures.hfractal);
        EXPECT_TRUE(redrawn());
        EXPECT_DOUBLE_EQ(ui.canvas.screen.view.y2, ui.canvas.pictures.hfractal.defaultView().y2);
        page->argument(argument);
    }
}

TEST_F(FractalUiTest, EachInputStoresItsMemberAndRedraws)
{
    struct Case {
        Fl_Value_Input* input;
        const char* typed;
        double stored;  // the member afterwards, and what the input shows
        double shown;
    };
    const Case cases[] = {
        {named.gradient, "512", 512, 512},
        {named.gradient, "1000.9", 1000, 1000},
        {named.gradient, "3", 16, 16},
        {named.gradient, "99999999999", 16777216, 16777216},
        {named.norm, "4.25", 4.25, 4.25},
        {named.norm, "-1e300", -1e300, -1e300},
        {named.a, "0.123456", 0.123456, 0.123456},
        {named.b, "-1.00000001", -1.00000001, -1.00000001},
        {named.iterations, "2000", 2000, 2000},
        {named.iterations, "99999999999", 2147483647, 2147483647},
        {named.iterations, "-5", 0, 0},
        {named.offset, "250", 250, 250},
        {named.offset, "-99999999999", 0, 0},
        {named.hfractal, "7.9", 7, 7},
        {named.hfractal, "-7.9", -7, -7},
        {named.hfractal, "1e12", 22, 22},
        {named.hfractal, "-1e12", -1000, -1000},
        {named.hfractal, "inf", 22, 22},
        {named.pythagoras, "7.9", 7, 7},
        {named.pythagoras, "-7.9", -7, -7},
        {named.pythagoras, "1e12", 22, 22},
        {named.sierpinski, "7.9", 7, 7},
        {named.sierpinski, "-7.9", -7, -7},
        {named.sierpinski, "1e12", 14, 14},
    };
    // A picture that none of them edits, so that no extreme value makes a drawing slow.
    ui.canvas.setPicture(ui.canvas.pictures.feigenbaum);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input->label()) + " " + c.typed);
        mark();
        type(c.input, c.typed);
        double stored = c.input == named.gradient     ? ui.canvas.pictures.mandelbrot.gradientlength
                        : c.input == named.norm       ? ui.canvas.pictures.mandelbrot.maxsquarenorm
                        : c.input == named.a          ? ui.canvas.pictures.mira.a
                        : c.input == named.b          ? ui.canvas.pictures.mira.b
                        : c.input == named.iterations ? ui.canvas.pictures.mira.iterations
                        : c.input == named.offset     ? ui.canvas.pictures.mira.drawoffset
                        : c.input == named.hfractal   ? ui.canvas.pictures.hfractal.order
                        : c.input == named.pythagoras ? ui.canvas.pictures.pythagorastree.order
                                                        : ui.canvas.pictures.sierpinski.order;
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(c.input->value(), c.shown);
        EXPECT_TRUE(redrawn());
    }
    // Every input edits its own picture only; the one on show stays current.
    EXPECT_EQ(ui.canvas.picture, &ui.canvas.pictures.feigenbaum);
}

// Text that is no number would make an int of nothing; what was stored stays, and shows.
TEST_F(FractalUiTest, NotANumberKeepsTheOrder)
{
    type(named.hfractal, "12");
    type(named.hfractal, "nan");
    EXPECT_EQ(ui.canvas.pictures.hfractal.order, 12);
    EXPECT_EQ(named.hfractal->value(), 12);
}

// The limit left unset shows the gradient's length and follows it; one typed stays apart, within
// its range.
TEST_F(FractalUiTest, UnsetLimitFollowsTheGradientUntilTyped)
{
    ui.canvas.setPicture(ui.canvas.pictures.feigenbaum);
    const Mandelbrot& m = ui.canvas.pictures.mandelbrot;
    type(named.gradient, "512");
    EXPECT_EQ(named.limit->value(), 512);
    EXPECT_EQ(m.iterationlimit, Mandelbrot::followsgradient);
    EXPECT_EQ(m.limit(), 512);
    struct Case {
        Fl_Value_Input* input;
        const char* typed;
        int limit;  // the picture's afterwards, and what the field shows
    } cases[] = {
        {named.limit, "3", 16},
        {named.gradient, "1024", 16},
        {named.limit, "99999999999", 2147483647},
        {named.limit, "1000000", 1000000},
        {named.gradient, "64", 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input->label()) + " " + c.typed);
        type(c.input, c.typed);
        EXPECT_EQ(m.iterationlimit, c.limit);
        EXPECT_EQ(named.limit->value(), c.limit);
    }
    EXPECT_EQ(m.gradientlength, 64);
}

// "auto" typed into the limit's field, in capitals or not, leaves the limit to the picture; the
// field keeps the word, through a change of another field too, until a number is typed.
TEST_F(FractalUiTest, AutoInTheLimitsFieldLeavesTheLimitToThePicture)
{
    ui.canvas.setPicture(ui.canvas.pictures.feigenbaum);
    const Mandelbrot& m = ui.canvas.pictures.mandelbrot;
    struct Case {
        Fl_Value_Input* input;
        const char* typed;
        int limit;          // the picture's afterwards
        const char* shown;  // the limit field's text
    } cases[] = {
        {named.limit, "auto", Mandelbrot::autolimit, "auto"},
        {named.gradient, "512", Mandelbrot::autolimit, "auto"},
        {named.limit, "300", 300, "300"},
        {named.limit, "Auto", Mandelbrot::autolimit, "auto"},
        {named.limit, "autos", 16, "16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input->label()) + " " + c.typed);
        type(c.input, c.typed);
        EXPECT_EQ(m.iterationlimit, c.limit);
        EXPECT_STREQ(named.limit->input.value(), c.shown);
    }
}

// The Coloring field lists its choices and sets the picture's colouring through its row; a
// choice of none (-1) keeps what was stored.
TEST_F(FractalUiTest, ColoringChoiceSetsTheColoring)
{
    Fl_Choice* coloring = static_cast<Fl_Choice*>(ui.field("mandelbrot", "coloring"));
    ASSERT_NE(coloring, nullptr);
    ASSERT_EQ(coloring->size(), 3);  // two items and the toolkit's end marker
    EXPECT_STREQ(coloring->text(0), "Bands");
    EXPECT_STREQ(coloring->text(1), "Smooth");
    EXPECT_EQ(coloring->value(), 0);
    const Mandelbrot& m = ui.canvas.pictures.mandelbrot;
    const struct {
        int chosen;
        Mandelbrot::Coloring coloring;
        int shown;
    } steps[] = {{1, Mandelbrot::Coloring::smooth, 1},
                 {-1, Mandelbrot::Coloring::smooth, 1},
                 {0, Mandelbrot::Coloring::bands, 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.chosen);
        mark();
        coloring->value(step.chosen);
        coloring->do_callback();
        EXPECT_TRUE(m.coloring == step.coloring);
        EXPECT_EQ(coloring->value(), step.shown);
        EXPECT_TRUE(redrawn());
    }
}

TEST_F(FractalUiTest, SchemeChoiceSelectsTheRow)
{
    for (int i = 7; i >= 0; --i) {
        mark();
        named.scheme->value(i);
        named.scheme->do_callback();
        EXPECT_EQ(ui.canvas.pictures.mandelbrot.colormaker, &ui.canvas.pictures.mandelbrot.colormakers[i]);
        EXPECT_TRUE(redrawn());
    }
}

TEST_F(FractalUiTest, SchemeIndexPastTheTableFailsTheAssertion)
{
    Fl_Choice longer(0, 0, 100, 25);
    const char* names[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (const char* n : names)
        longer.add(n);
    longer.value(8);
    EXPECT_DEATH(ui.cb_schemechoice_i(&longer, 0),
                 "FractalUi\\.h:[0-9]+: .*Assertion `choice->value\\(\\) < "
                 "\\(int\\)mandelbrot.numcolormakers' failed");
}

TEST_F(FractalUiTest, TabSwitchKeepsParametersButNotTheZoom)
{
    named.scheme->value(3);
    named.scheme->do_callback();
    type(named.gradient, "512");
    type(named.norm, "4");
    ui.canvas.zoomIn(10, 10, 50, 40);
    ASSERT_GT(ui.canvas.screen.xscale, 100.0);

    ui.tabs->value(ui.tabs->child(1));
    ui.tabs->do_callback();
    ui.tabs->value(ui.tabs->child(0));
    ui.tabs->do_callback();

    // The default view (-2.25, -1.75, 1.25, 1.75) widened to 4:3 about x = -0.5.
    EXPECT_EQ(ui.canvas.picture, &ui.canvas.pictures.mandelbrot);
    EXPECT_DOUBLE_EQ(ui.canvas.screen.view.x1, -2.8333333333333335);
    EXPECT_DOUBLE_EQ(ui.canvas.screen.view.x2, 1.8333333333333333);
    EXPECT_DOUBLE_EQ(ui.canvas.screen.view.y1, -1.75);
    EXPECT_DOUBLE_EQ(ui.canvas.screen.view.y2, 1.75);
    EXPECT_DOUBLE_EQ(ui.canvas.screen.xscale, 160 / (14.0 / 3));
    EXPECT_EQ(ui.canvas.pictures.mandelbrot.colormaker, &ui.canvas.pictures.mandelbrot.colormakers[3]);
    EXPECT_EQ(ui.canvas.pictures.mandelbrot.gradientlength, 512);
    EXPECT_EQ(ui.canvas.pictures.mandelbrot.maxsquarenorm, 4.0);
}

TEST_F(FractalUiTest, RedrawButtonKeepsTheZoom)
{
    ui.canvas.zoomIn(10, 10, 50, 40);
    ViewRect zoomed = ui.canvas.screen.view;
    double scale = ui.canvas.screen.xscale;
    mark();
    Fl_Widget* redrawbutton = ui.controlwindow->child(3);
    ASSERT_STREQ(redrawbutton->label(), "Redraw");
    redrawbutton->do_callback();
    EXPECT_TRUE(redrawn());
    EXPECT_EQ(ui.canvas.screen.view.x1, zoomed.x1);
    EXPECT_EQ(ui.canvas.screen.view.y1, zoomed.y1);
    EXPECT_EQ(ui.canvas.screen.view.x2, zoomed.x2);
    EXPECT_EQ(ui.canvas.screen.view.y2, zoomed.y2);
    EXPECT_EQ(ui.canvas.screen.xscale, scale);
}

TEST_F(FractalUiTest, WidthStaysExportable)
{
    struct Case {
        const char* typed;
        double shown;
    };
    const Case cases[] = {{"1000", 1000},   {"100", 256},           {"-3", 256},
                          {"20000", 20000}, {"70000", 65535},       {"99999999999", 65535},
                          {"65535", 65535}};
    for (const Case& c : cases) {
        type(ui.widthinput, c.typed);
        EXPECT_EQ(ui.widthinput->value(), c.shown) << c.typed;
    }
}

// The close hides the window and leaves a quit in the drawing window's queue, which ends the
// event loop: the program ends by returning from it, not from inside the callback.
TEST_F(FractalUiTest, ClosingTheWindowEndsTheProgram)
{
    drainEvents();
    ui.controlwindow->do_callback();
    SDL_Event event;
    ASSERT_EQ(SDL_PollEvent(&event), 1);
    EXPECT_EQ(event.type, SDL_QUIT);
    EventHandler handler;
    EXPECT_TRUE(handler.handle(ui.canvas, event));
    EXPECT_EQ(SDL_PollEvent(&event), 0);

    // Even a queue full of motion takes the quit.
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    while (SDL_PushEvent(&motion) == 0) {
    }
    ui.controlwindow->do_callback();
    std::vector<int> queued = drainEvents();
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back(), SDL_QUIT);
}

// A close that arrives while a picture draws (the toolkit runs the window's callback inside the
// drawing's poll) stops the drawing at that poll; the quit then waits for the loop.
TEST_F(FractalUiTest, CloseDuringADrawingStopsIt)
{
    drainEvents();
    int closingpolls = 0;
    PumpSwap swap(seams, [&] {  // every check polls
        if (++closingpolls == 2)
            ui.controlwindow->do_callback();
        return realPump();
    });
    ui.canvas.redraw();
    EXPECT_EQ(closingpolls, 2) << "polls of the drawing, the last one with the close";
    EXPECT_TRUE(ui.canvas.screen.interrupter->interrupted());
    EXPECT_EQ(drainEvents(), std::vector<int>{SDL_QUIT});
}

TEST_F(FractalUiTest, DrawingDeactivatesTheWindowEvenWhenInterrupted)
{
    // Whether the control window took input, at every pump of a drawing.
    std::vector<bool> activity;
    seams.interrupter.pump = [&] {
        activity.push_back(ui.controlwindow->active() != 0);
        return realPump();
    };
    for (bool interrupted : {false, true}) {
        SCOPED_TRACE(interrupted ? "interrupted" : "complete");
        drainEvents();
        activity.clear();
        if (interrupted) {
            SDL_Event key = {};
            key.type = SDL_KEYDOWN;
            key.key.keysym.sym = SDLK_a;
            ASSERT_EQ(SDL_PushEvent(&key), 0);
        }
        ui.canvas.redraw();
        ASSERT_FALSE(activity.empty());
        for (bool active : activity)
            EXPECT_FALSE(active);
        EXPECT_TRUE(ui.controlwindow->active());
        SDL_Event back;
        EXPECT_EQ(SDL_PollEvent(&back) > 0 && back.type == SDL_KEYDOWN, interrupted);
    }
}

// The alerts shown, with whether the control window took input at each; no export runs here.
struct AlertLog : ExportDialogs {
    Fl_Window* window = nullptr;
    std::vector<std::string> alerts;
    std::vector<bool> active;
    bool chooseFile(std::string&) override { ADD_FAILURE() << "no export"; return false; }
    bool confirmReplace(const char*) override { ADD_FAILURE() << "no export"; return false; }
    void alert(const char* message) override
    {
        alerts.push_back(message);
        active.push_back(window->active() != 0);
    }
};

// A drawing that cannot get its memory: the canvas keeps the clear colour, the line goes to
// standard error and into one alert once the control window takes input again; the next
// drawing that gets its memory alerts nothing.
TEST_F(FractalUiTest, DrawingWithoutItsMemoryIsAlerted)
{
    AlertLog log;
    log.window = ui.controlwindow;
    ui.dialogs = &log;
    RefusingPalettes refusing;
    ui.canvas.screen.palettes = &refusing;
    mark();
    testing::internal::CaptureStderr();
    type(named.gradient, "300");
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "Couldn't draw the picture: no memory for a palette of 300 colors";
    EXPECT_EQ(log.alerts, std::vector<std::string>{line});
    EXPECT_EQ(log.active, std::vector<bool>{true});
    EXPECT_EQ(err, line + "\n");
    EXPECT_EQ(litPixels(ui.canvas.screen.surface), 0);
    EXPECT_TRUE(ui.controlwindow->active());

    ui.canvas.screen.palettes = &PaletteSource::heap();
    testing::internal::CaptureStderr();
    ui.canvas.redraw();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(log.alerts.size(), 1u);
    EXPECT_GT(litPixels(ui.canvas.screen.surface), 0);
    ui.dialogs = nullptr;
}

// One key as the X event loop hands it to the toolkit.
void pressKey(Fl_Window* window, char c)
{
    static char text[2];
    text[0] = c;
    Fl::e_keysym = (unsigned char)c;
    Fl::e_text = text;
    Fl::e_length = 1;
    Fl::e_state = 0;
    Fl::handle(FL_KEYBOARD, window);
}

class FractalUiFocus : public FractalUiTest {
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        show();
    }
    void press(char c) { pressKey(ui.controlwindow, c); }
};

// Escape, which the toolkit turns into a close of the window, leaves it open; the process only
// ends with the status the test gives it.
TEST_F(FractalUiFocus, EscapeLeavesTheWindowOpen)
{
    EXPECT_EXIT(
        {
            ASSERT_TRUE(named.a->input.take_focus());
            static char escape[] = "\033";
            Fl::e_keysym = FL_Escape;
            Fl::e_text = escape;
            Fl::e_length = 1;
            Fl::e_state = 0;
            Fl::handle(FL_KEYBOARD, ui.controlwindow);
            fprintf(stderr, ui.controlwindow->shown() ? "still shown" : "hidden");
            exit(7);
        },
        testing::ExitedWithCode(7), "still shown");
}

TEST_F(FractalUiFocus, CursorSurvivesARedraw)
{
    ui.tabs->value(ui.tabs->child(2));
    Fl_Input& field = named.a->input;
    ASSERT_TRUE(field.take_focus());
    field.position(1, 4);
    ui.canvas.redraw();
    EXPECT_EQ(Fl::focus(), &field);
    EXPECT_EQ(field.position(), 1);
    EXPECT_EQ(field.mark(), 4);
}

// Every keystroke redraws the Mira attractor; each must land where the previous one left off.
TEST_F(FractalUiFocus, TypingGoesOnAcrossRedraws)
{
    struct Case {
        Fl_Value_Input* input;
        const char* keys;
        const char* lastline;
    };
    const Case cases[] = {
        {named.a, "0.75", "a = 0.7500; b = 0.99800\n"},
        {named.b, "0.9", "a = 0.7500; b = 0.90000\n"},
        {named.iterations, "2000", "a = 0.7500; b = 0.90000\n"},
        {named.offset, "1500", "a = 0.7500; b = 0.90000\n"},
    };
    ui.tabs->value(ui.tabs->child(2));
    testing::internal::CaptureStdout();
    ui.canvas.setPicture(ui.canvas.pictures.mira);
    testing::internal::GetCapturedStdout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input->label());
        Fl_Input& field = c.input->input;
        ASSERT_TRUE(field.take_focus());
        field.position(0, field.size());  // all selected, so the keys replace it
        testing::internal::CaptureStdout();
        for (const char* k = c.keys; *k; ++k)
            press(*k);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_STREQ(field.value(), c.keys);
        EXPECT_EQ(c.input->value(), atof(c.keys));
        EXPECT_EQ(Fl::focus(), &field);
        EXPECT_EQ(field.position(), (int)strlen(c.keys));
        ASSERT_GE(out.size(), strlen(c.lastline));
        EXPECT_EQ(out.substr(out.size() - strlen(c.lastline)), c.lastline);
    }
    EXPECT_EQ(ui.canvas.pictures.mira.a, 0.75);
    EXPECT_EQ(ui.canvas.pictures.mira.b, 0.9);
    EXPECT_EQ(ui.canvas.pictures.mira.iterations, 2000);
    EXPECT_EQ(ui.canvas.pictures.mira.drawoffset, 1500);
}

}  // namespace

namespace {
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> found;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        found.push_back(text.substr(at, end - at));
    return found;
}
}

// Keys typed while the drawing of the key before runs reach the field afterwards, each in its
// turn: when the toolkit's next pass begins, or before a later key.
TEST_F(FractalUiFocus, KeysTypedDuringADrawingArriveInTheirOrder)
{
    struct Case {
        Fl_Value_Input* input;
        char first;          // its drawing sees the next keys typed
        const char* during;
        char after;          // typed once the drawing is over; 0: the next pass of the toolkit
        const char* text;
        std::vector<std::string> drawings;  // the summary lines of the drawings, in order
    };
    const std::string b = "; b = 0.99800";
    const Case cases[] = {
        {named.a, '0', ".75", 0, "0.75", {"a = 0.0000" + b, "a = 0.7000" + b, "a = 0.7500" + b}},
        {named.a, '0', ".7", '5', "0.75", {"a = 0.0000" + b, "a = 0.7000" + b, "a = 0.7500" + b}},
        {named.iterations, '2', "000", 0, "2000", std::vector<std::string>(4, "a = 0.7000" + b)},
    };
    // Keys that a person types while a drawing runs, sent at its first poll.
    const char* typedduring = nullptr;
    auto typingPump = [&] {
        const char* keys = typedduring;
        typedduring = nullptr;
        for (const char* k = keys; k && *k; ++k)
            pressKey(ui.controlwindow, *k);
        return false;
    };
    ui.tabs->value(ui.tabs->child(2));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input->label()) + " " + c.first + c.during + c.after);
        ui.canvas.pictures.mira.resetParameters();
        c.input->value(c.input == named.a ? 0.7 : 1000000);
        testing::internal::CaptureStdout();
        ui.canvas.setPicture(ui.canvas.pictures.mira);
        testing::internal::GetCapturedStdout();
        Fl_Input& field = c.input->input;
        ASSERT_TRUE(field.take_focus());
        field.position(0, field.size());

        seams.interrupter.pump = typingPump;
        typedduring = c.during;
        testing::internal::CaptureStdout();
        press(c.first);
        EXPECT_EQ(typedduring, nullptr) << "the keys were typed during the drawing";
        if (c.after)
            press(c.after);
        else
            Fl::check();
        std::string out = testing::internal::GetCapturedStdout();
        seams.interrupter.pump = realPump;
        EXPECT_STREQ(field.value(), c.text);
        EXPECT_EQ(c.input->value(), atof(c.text));
        EXPECT_EQ(lines(out), c.drawings);
        EXPECT_EQ(Fl::focus(), &field);
    }
    EXPECT_EQ(ui.canvas.pictures.mira.iterations, 2000);
}

// A click on the "Feigenbaum" tab while the Mandelbrot set draws: the window is inactive, so
// the click is lost, and the drawing finishes the picture it began.
TEST_F(FractalUiFocus, ClickDuringADrawingIsLost)
{
    Fl_Widget* page = ui.tabs->value();
    int clicks = 0;
    seams.interrupter.pump = [&] {
        if (clicks == 0) {
            ++clicks;
            Fl::e_x = 145;
            Fl::e_y = 17;
            Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
            Fl::handle(FL_PUSH, ui.controlwindow);
            Fl::handle(FL_RELEASE, ui.controlwindow);
        }
        return false;
    };
    ui.canvas.redraw();
    EXPECT_EQ(clicks, 1) << "the click was sent during the drawing";
    EXPECT_EQ(ui.canvas.picture, &ui.canvas.pictures.mandelbrot);
    EXPECT_EQ(ui.tabs->value(), page);
    // The same click on the active window switches the picture.
    Fl::e_x = 145;
    Fl::e_y = 17;
    Fl::handle(FL_PUSH, ui.controlwindow);
    Fl::handle(FL_RELEASE, ui.controlwindow);
    EXPECT_EQ(ui.canvas.picture, &ui.canvas.pictures.feigenbaum);
}
