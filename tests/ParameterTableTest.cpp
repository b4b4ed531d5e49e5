// The pictures' parameter tables: a value written as text reads back exactly, bad text is
// refused with its reason, and a row added to a table shows up as a control field, an option,
// a help line and a manual entry without any other change.
#include "ui/FractalUi.h"
#include "cli/CommandLine.h"
#include "SameBits.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

const PictureKind& kindOf(const char* name)
{
    for (const PictureKind& k : pictureKinds())
        if (strcmp(k.name, name) == 0)
            return k;
    ADD_FAILURE() << "no picture " << name;
    return pictureKinds()[0];
}

const Parameter& rowOf(const char* picture, const char* name)
{
    for (const Parameter& p : kindOf(picture).parameters)
        if (strcmp(p.name, name) == 0)
            return p;
    ADD_FAILURE() << "no parameter " << name << " of " << picture;
    return kindOf(picture).parameters[0];
}


}  // namespace

// Every row, at the ends of its range and, for reals, at doubles whose shortest text needs all
// 17 digits, at the extremes of the type and at random bit patterns.
TEST(ParameterText, EveryValueReadsBackExactly)
{
    std::vector<double> reals = {0.0,     -0.0,    0.7,      0.998, 0.1 + 0.2, 1.0 / 3,
                                 -2.5,    1e-300,  4.9e-324, 2.2250738585072014e-308,
                                 std::numeric_limits<double>::max(),
                                 -std::numeric_limits<double>::max(), 9007199254740993.0};
    std::mt19937_64 random(17);
    while (reals.size() < 1000) {
        uint64_t bits = random();
        double v;
        memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v))
            reals.push_back(v);
    }
    PictureSet pictures;
    for (int i = 0; i < PictureSet::count; ++i) {
        const Picture& picture = pictures[i];
        for (const Parameter& row : pictures.kinds[i].parameters) {
            SCOPED_TRACE(std::string(pictures.kinds[i].name) + " " + row.name);
            std::vector<double> values;
            if (row.kind == ParameterKind::real)
                values = reals;
            else if (row.kind == ParameterKind::whole)
                values = {row.lowest, row.highest, std::floor((row.lowest + row.highest) / 2),
                          row.get(picture)};
            else
                for (size_t c = 0; c < row.choices(picture).size(); ++c)
                    values.push_back((double)c);
            ASSERT_FALSE(values.empty());
            for (double v : values) {
                std::string text = row.format(picture, v);
                double back = -1;
                std::string error;
                ASSERT_TRUE(row.parse(picture, text, back, error)) << text << ": " << error;
                EXPECT_TRUE(sameBits(back, v)) << text;
            }
        }
    }
    EXPECT_EQ(rowOf("mandelbrot", "scheme").format(pictures.mandelbrot, 7), "Test Gradient");
    EXPECT_EQ(rowOf("mira", "a").format(pictures.mira, 0.7), "0.69999999999999996");
    EXPECT_EQ(rowOf("mira", "iterations").format(pictures.mira, 2147483647), "2147483647");
}

TEST(ParameterText, BadTextSaysWhyAndKeepsTheValue)
{
    struct Case {
        const char* picture;
        const char* parameter;
        const char* text;
        const char* error;
    } cases[] = {
        {"mandelbrot", "gradient", "15", "15 is outside 16 to 16777216"},
        {"mandelbrot", "gradient", "256.0", "'256.0' is not a whole number"},
        {"mandelbrot", "gradient", "99999999999999999999",
         "99999999999999999999 is outside 16 to 16777216"},
        {"mandelbrot", "norm", "1e999", "'1e999' is beyond the range of a double"},
        {"mandelbrot", "norm", " 4", "' 4' is not a number"},
        {"mandelbrot", "scheme", "Grey Gradient",
         "'Grey Gradient' is not one of 'White Gradient', 'Red Gradient', 'Green Gradient', "
         "'Blue Gradient', 'Cyan Gradient', 'Modulo1 Gradient', 'Modulo2 Gradient', "
         "'Test Gradient'"},
        {"mira", "b", "nan", "'nan' is not a number"},
        {"mira", "offset", "-1", "-1 is outside 0 to 2147483647"},
        {"sierpinski", "order", "15", "15 is outside -1000 to 14"},
        {"hfractal", "order", "", "'' is not a whole number"},
    };
    PictureSet pictures;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + " " + c.text);
        const Parameter& row = rowOf(c.picture, c.parameter);
        double value = 42;
        std::string error;
        EXPECT_FALSE(row.parse(pictures[pictures.find(c.picture)], c.text, value, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(value, 42);
    }
}

namespace {

// The picture member that the added parameter stands for.
int scale = 0;
double getScale(const Picture&) { return scale; }
void setScale(Picture&, double v) { scale = (int)v; }

const Parameter added = {"scale", "Scale", "N", ParameterKind::whole, 1, 9, 2,
                         "Size of the test's pattern", {115, 10, 60, 25},
                         FieldUpdate::released, false, getScale, setScale, nullptr};

}  // namespace

// One row added to a copy of a table, and nothing else: the control window gets its field on
// the picture's page, the command line its option with its range, the help and the manual
// their lines. On a picture without parameters, the help gains that picture's heading.
TEST(AddedParameter, AppearsAsAFieldAnOptionAndAHelpLine)
{
    TestSeams seams;
    struct Case {
        const char* picture;
        int page;            // the picture's page on the outer tab bar
        std::string before;  // the help's line above the new one
        std::string manual;  // the end of the manual's text above its entry
    } cases[] = {
        {"mira", 2, "  --offset N          Draw Offset, 0 to 2147483647 (100)\n",
         "0 to 2147483647 (100).\n"},
        {"feigenbaum", 1, "Feigenbaum:\n", ".PP\nFor the Feigenbaum diagram:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        PictureKinds kinds = pictureKinds();
        for (PictureKind& k : kinds)
            if (strcmp(k.name, c.picture) == 0)
                k.parameters.push_back(added);
        scale = 3;

        {
            FractalUi ui(&seams.interrupter, nullptr, nullptr, kinds);
            auto* field = dynamic_cast<Fl_Value_Input*>(ui.field(c.picture, "scale"));
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->parent(), ui.tabs->child(c.page));
            EXPECT_STREQ(field->label(), "Scale");
            EXPECT_EQ(field->x(), 115);
            EXPECT_EQ(field->y(), 10);
            EXPECT_EQ(field->w(), 60);
            EXPECT_EQ(field->minimum(), 1);
            EXPECT_EQ(field->maximum(), 9);
            EXPECT_EQ(field->step(), 2);
            EXPECT_EQ(field->when(), FL_WHEN_RELEASE);
            EXPECT_STREQ(field->tooltip(), "Size of the test's pattern");
            EXPECT_EQ(field->value(), 3);
            // Typed in, clamped to the range, stored in the picture and shown back.
            field->input.value("12");
            field->input.do_callback();
            EXPECT_EQ(scale, 9);
            EXPECT_EQ(field->value(), 9);
        }
        drainEvents();
        scale = 3;

        std::string help = usageText(kinds);
        const std::string line = "  --scale N           Scale, 1 to 9 (3)\n";
        EXPECT_NE(help.find(c.before + line), std::string::npos) << help;
        std::string manual = manualOptions(kinds);
        EXPECT_NE(manual.find(c.manual + ".TP\n.BI \\-\\-scale \" N\"\nThe\n.BR \"Scale\" ,\n"
                                         "1 to 9 (3).\n"),
                  std::string::npos)
            << manual;

        auto parse = [&](std::vector<const char*> args) {
            args.insert(args.begin(), {"fractal-viewer", "--render", "x.png"});
            return parseCommandLine((int)args.size(), args.data(), kinds);
        };
        CommandLine given = parse({"--picture", c.picture, "--scale=5"});
        ASSERT_EQ(given.action, CommandLine::Action::render) << given.error;
        EXPECT_EQ(given.request.place.parameters.at("scale"), 5);
        PictureSet pictures(kinds);
        given.request.place.applyTo(pictures);
        EXPECT_EQ(scale, 5);
        scale = 3;
        CommandLine unset = parse({"--picture", c.picture});
        ASSERT_EQ(unset.action, CommandLine::Action::render) << unset.error;
        EXPECT_EQ(unset.request.place.parameters.at("scale"), 3) << "the picture's own by default";

        EXPECT_EQ(parse({"--picture", c.picture, "--scale", "10"}).error,
                  "--scale: 10 is outside 1 to 9");
        EXPECT_EQ(parse({"--scale", "4"}).error,
                  std::string("--scale applies to ") + c.picture + " only, not to mandelbrot");
        // The built-in tables know no such option.
        EXPECT_EQ(parseCommandLine(5, std::vector<const char*>{"fractal-viewer", "--render",
                                                                "x.png", "--scale", "4"}
                                              .data())
                      .error,
                  "unknown option '--scale'");
    }
}
