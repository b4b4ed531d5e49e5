// The program's command line: which lines are its own, what a render request holds, the one-line
// message of each bad value, the replies to help, version and errors, and the hand-over of a
// request to the pictures.
#include "cli/CommandLine.h"
#include "cli/OptionTable.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

namespace {

using Action = CommandLine::Action;

CommandLine parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "fractal-viewer");
    return parseCommandLine((int)args.size(), args.data());
}

std::string readAll(FILE* f)
{
    std::string text;
    rewind(f);
    int c;
    while ((c = fgetc(f)) != EOF)
        text.push_back((char)c);
    return text;
}

}  // namespace

// Lines without --render, --help, --version or a location file are the toolkit's, whatever
// they hold.
TEST(CommandLine, LinesWithoutItsOptionsGoToTheToolkit)
{
    const std::vector<std::vector<const char*>> lines = {
        {},
        {"-display", ":0", "-geometry", "400x300+10+10"},
        {"--width", "800"},
        {"--rendering", "x.png"},
        {"-title", "picture.png"},
    };
    for (const auto& line : lines) {
        CommandLine c = parse(line);
        EXPECT_EQ(c.action, Action::window) << (line.empty() ? "" : line[0]);
        EXPECT_EQ(c.error, "");
    }
}

TEST(CommandLine, HelpOrVersionWinsOverEverythingElse)
{
    struct Case {
        std::vector<const char*> line;
        Action action;
    } cases[] = {
        {{"--help"}, Action::help},
        {{"--version"}, Action::version},
        {{"--render", "x.png", "--width", "0", "--help"}, Action::help},
        {{"-display", ":0", "--version"}, Action::version},
        {{"--version", "--help"}, Action::version},
        {{"--help", "--version"}, Action::help},
        {{"--frobnicate", "--render", "x.png", "--version"}, Action::version},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.line).action, c.action) << c.line[0];
}

// Without options a render is the Mandelbrot set at 800 x 600 pixels, the window's size at
// start-up, in its default view, with the parameters the pictures start with.
TEST(CommandLine, RenderWithoutOptionsTakesTheDefaults)
{
    CommandLine c = parse({"--render", "out.png"});
    ASSERT_EQ(c.action, Action::render) << c.error;
    const RenderRequest& r = c.request;
    EXPECT_EQ(r.output, "out.png");
    EXPECT_EQ(r.place.picture, "mandelbrot");
    EXPECT_EQ(r.place.drawing.width, 800);
    EXPECT_EQ(r.place.drawing.height, 600);
    EXPECT_EQ(r.view.x1, -2.25);
    EXPECT_EQ(r.view.y1, -1.75);
    EXPECT_EQ(r.view.x2, 1.25);
    EXPECT_EQ(r.view.y2, 1.75);
    EXPECT_EQ(r.place.parameters.at("scheme"), 0);
    EXPECT_EQ(r.place.parameters.at("gradient"), 256);
    EXPECT_EQ(r.place.parameters.at("norm"), 1000.0);
}

// Every option once, at the ends of its range where it has one. Heights worked out by hand:
// without a view the start-up window's 4:3, so 65535 wide gives 49151.25 and 49151 pixels.
TEST(CommandLine, EachOptionReachesTheRequest)
{
    struct Case {
        const char* name;
        std::vector<const char*> line;
        void (*check)(const RenderRequest& r);
    } cases[] = {
        {"feigenbaum at the window's ratio", {"--picture", "feigenbaum"},
         [](const RenderRequest& r) {
             EXPECT_EQ(r.place.picture, "feigenbaum");
             EXPECT_EQ(r.place.drawing.width, 800);
             EXPECT_EQ(r.place.drawing.height, 600);
             EXPECT_EQ(r.view.x1, 2.9);
             EXPECT_EQ(r.view.x2, 4.0);
         }},
        {"corners in any order", {"--view", "1", "2", "-3", "4", "--width", "1000"},
         [](const RenderRequest& r) {
             EXPECT_EQ(r.view.x1, 1.0);
             EXPECT_EQ(r.view.y1, 2.0);
             EXPECT_EQ(r.view.x2, -3.0);
             EXPECT_EQ(r.view.y2, 4.0);
             EXPECT_EQ(r.place.drawing.width, 1000);
             EXPECT_EQ(r.place.drawing.height, 500);  // 2 high, 4 wide
         }},
        {"a height of its own", {"--height", "123", "--width", "1"},
         [](const RenderRequest& r) {
             EXPECT_EQ(r.place.drawing.width, 1);
             EXPECT_EQ(r.place.drawing.height, 123);
         }},
        {"the widest", {"--width", "65535"},
         [](const RenderRequest& r) { EXPECT_EQ(r.place.drawing.height, 49151); }},
        {"the last scheme", {"--scheme", "Test Gradient"},
         [](const RenderRequest& r) { EXPECT_EQ(r.place.parameters.at("scheme"), 7); }},
        {"a scheme in small letters", {"--scheme", "red gradient"},
         [](const RenderRequest& r) { EXPECT_EQ(r.place.parameters.at("scheme"), 1); }},
        {"Mandelbrot's numbers", {"--gradient", "16777216", "--norm", "-2.5"},
         [](const RenderRequest& r) {
             EXPECT_EQ(r.place.parameters.at("gradient"), 16777216);
             EXPECT_EQ(r.place.parameters.at("norm"), -2.5);
         }},
        {"the shortest gradient", {"--gradient", "16"},
         [](const RenderRequest& r) { EXPECT_EQ(r.place.parameters.at("gradient"), 16); }},
        {"Mira's four",
         {"--picture", "mira", "--a", "-0.5", "--b", "1e-3", "--iterations", "0", "--offset",
          "2147483647"},
         [](const RenderRequest& r) {
             EXPECT_EQ(r.place.picture, "mira");
             EXPECT_EQ(r.place.parameters.at("a"), -0.5);
             EXPECT_EQ(r.place.parameters.at("b"), 0.001);
             EXPECT_EQ(r.place.parameters.at("iterations"), 0);
             EXPECT_EQ(r.place.parameters.at("offset"), 2147483647);
             EXPECT_EQ(r.place.drawing.height, 600);
         }},
        {"Mira's defaults", {"--picture", "mira"},
         [](const RenderRequest& r) {
             EXPECT_EQ(r.place.parameters.at("a"), 0.7);
             EXPECT_EQ(r.place.parameters.at("b"), 0.998);
             EXPECT_EQ(r.place.parameters.at("iterations"), 1000000);
             EXPECT_EQ(r.place.parameters.at("offset"), 100);
         }},
        {"the H-fractal's highest order", {"--picture", "hfractal", "--order", "22"},
         [](const RenderRequest& r) {
             EXPECT_EQ(r.place.picture, "hfractal");
             EXPECT_EQ(r.place.parameters.at("order"), 22);
         }},
        {"the tree's lowest order", {"--picture", "pythagoras", "--order", "-1000"},
         [](const RenderRequest& r) {
             EXPECT_EQ(r.place.picture, "pythagoras");
             EXPECT_EQ(r.place.parameters.at("order"), -1000);
         }},
        {"the triangle's highest order", {"--picture", "sierpinski", "--order", "14"},
         [](const RenderRequest& r) {
             EXPECT_EQ(r.place.picture, "sierpinski");
             EXPECT_EQ(r.place.parameters.at("order"), 14);
         }},
        {"default orders", {"--picture", "hfractal"},
         [](const RenderRequest& r) { EXPECT_EQ(r.place.parameters.at("order"), 10); }},
        {"the triangle's default order", {"--picture", "sierpinski"},
         [](const RenderRequest& r) { EXPECT_EQ(r.place.parameters.at("order"), 5); }},
        {"names in capitals", {"--picture", "MANDELBROT", "--scheme", "TEST GRADIENT"},
         [](const RenderRequest& r) {
             EXPECT_EQ(r.place.picture, "mandelbrot");
             EXPECT_EQ(r.place.parameters.at("scheme"), 7);
         }},
        {"values after an equals sign", {"--width=640", "--picture=feigenbaum"},
         [](const RenderRequest& r) {
             EXPECT_EQ(r.place.drawing.width, 640);
             EXPECT_EQ(r.place.picture, "feigenbaum");
         }},
        {"the last of a repeated option", {"--width", "10", "--width", "20"},
         [](const RenderRequest& r) { EXPECT_EQ(r.place.drawing.width, 20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char*> line = {"--render", "out.png"};
        line.insert(line.end(), c.line.begin(), c.line.end());
        CommandLine result = parse(line);
        ASSERT_EQ(result.action, Action::render) << result.error;
        EXPECT_EQ(result.request.output, "out.png");
        c.check(result.request);
    }
}

TEST(CommandLine, EachBadValueHasItsOwnMessage)
{
    struct Case {
        std::vector<const char*> line;
        const char* error;
    } cases[] = {
        {{"--render"}, "--render needs a value"},
        {{"--render", ""}, "--render: the file name is empty"},
        {{"--render="}, "--render: the file name is empty"},
        {{"--width"}, "--width needs a value"},
        {{"--width", "0"}, "--width: 0 is outside 1 to 65535"},
        {{"--width", "65536"}, "--width: 65536 is outside 1 to 65535"},
        {{"--width", "99999999999999999999"}, "--width: 99999999999999999999 is outside 1 to 65535"},
        {{"--width", "8.5"}, "--width: '8.5' is not a whole number"},
        {{"--width", " 8"}, "--width: ' 8' is not a whole number"},
        {{"--width", ""}, "--width: '' is not a whole number"},
        {{"--height", "-1"}, "--height: -1 is outside 1 to 65535"},
        {{"--height", "65536"}, "--height: 65536 is outside 1 to 65535"},
        {{"--view", "1", "2", "3"}, "--view needs four numbers: X1 Y1 X2 Y2"},
        {{"--view=1"}, "--view takes its four numbers as separate arguments"},
        {{"--view", "0", "0", "0", "1"}, "--view: the corners must differ in x and in y"},
        {{"--view", "0", "1", "1", "1"}, "--view: the corners must differ in x and in y"},
        {{"--view", "a", "0", "1", "1"}, "--view: 'a' is not a number"},
        {{"--view", "0", "0", "1", "1x"}, "--view: '1x' is not a number"},
        {{"--view", "nan", "0", "1", "1"}, "--view: 'nan' is not a number"},
        {{"--view", "0", "0", "1e999", "1"}, "--view: '1e999' is beyond the range of a double"},
        {{"--view", "-1e308", "0", "1e308", "1"},
         "--view: the rectangle is too large for double precision"},
        {{"--view", "0", "0", "1e-320", "1"},
         "--height: the view's ratio gives inf pixels at this width, outside 1 to 65535; give "
         "--height"},
        {{"--view", "0", "0", "1", "1e-10"},
         "--height: the view's ratio gives 0 pixels at this width, outside 1 to 65535; give "
         "--height"},
        {{"--picture", "sierpinski", "--view", "0", "0", "1e-320", "1", "--height", "10"},
         "--view: this rectangle cannot be drawn at 800 x 10 pixels: it is too small or too "
         "large for double precision"},
        {{"--picture", "sierpinski", "--view", "0", "0", "1e308", "1e-300", "--width", "1",
          "--height", "65535"},
         "--view: this rectangle cannot be drawn at 1 x 65535 pixels: it is too small or too "
         "large for double precision"},
        // The Mandelbrot set goes as deep as the viewer does, to a pixel of 2^-33300.
        {{"--view", "0", "0", "1e-10100", "1", "--height", "10"},
         "--view: the view is narrower than the narrowest pixel the viewer zooms to (2^-33300)"},
        {{"--view", "0", "0", "1e308", "1e-10090", "--width", "1", "--height", "65535"},
         "--view: the view is narrower than the narrowest pixel the viewer zooms to (2^-33300)"},
        {{"--picture", "julia"},
         "--picture: 'julia' is not one of mandelbrot, feigenbaum, mira, hfractal, pythagoras, "
         "sierpinski"},
        {{"--scheme", "Pink"},
         "--scheme: 'Pink' is not one of 'White Gradient', 'Red Gradient', 'Green Gradient', "
         "'Blue Gradient', 'Cyan Gradient', 'Modulo1 Gradient', 'Modulo2 Gradient', 'Test "
         "Gradient'"},
        {{"--gradient", "15"}, "--gradient: 15 is outside 16 to 16777216"},
        {{"--gradient", "16777217"}, "--gradient: 16777217 is outside 16 to 16777216"},
        {{"--norm", "x"}, "--norm: 'x' is not a number"},
        {{"--norm", "-inf"}, "--norm: '-inf' is not a number"},
        {{"--picture", "mira", "--a", ""}, "--a: the number is missing"},
        {{"--picture", "mira", "--b", "1,5"}, "--b: '1,5' is not a number"},
        {{"--picture", "mira", "--iterations", "-1"}, "--iterations: -1 is outside 0 to 2147483647"},
        {{"--picture", "mira", "--offset", "2147483648"},
         "--offset: 2147483648 is outside 0 to 2147483647"},
        {{"--picture", "hfractal", "--order", "23"}, "--order: 23 is outside -1000 to 22"},
        {{"--picture", "pythagoras", "--order", "-1001"}, "--order: -1001 is outside -1000 to 22"},
        {{"--picture", "sierpinski", "--order", "15"}, "--order: 15 is outside -1000 to 14"},
        {{"--picture", "sierpinski", "--order", "2.0"}, "--order: '2.0' is not a whole number"},
        {{"--order", "3"}, "--order applies to hfractal, pythagoras and sierpinski only, not to "
                           "mandelbrot"},
        {{"--scheme", "Red Gradient", "--picture", "mira"},
         "--scheme applies to mandelbrot only, not to mira"},
        {{"--a", "1"}, "--a applies to mira only, not to mandelbrot"},
        {{"--picture", "feigenbaum", "--gradient", "100"},
         "--gradient applies to mandelbrot only, not to feigenbaum"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--width=10=20"}, "--width: '10=20' is not a whole number"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"-display", ":0"}, "unexpected argument '-display'"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> line = {"--render", "out.png"};
        line.insert(line.end(), c.line.begin(), c.line.end());
        // --render given again, with no value or an empty one, stands for itself.
        if (std::string(c.line[0]).compare(0, 8, "--render") == 0)
            line = c.line;
        CommandLine result = parse(line);
        EXPECT_EQ(result.action, Action::usage) << c.error;
        EXPECT_EQ(result.error, c.error);
    }
}

// Help and version on the first stream with status 0; a bad line says what is wrong on the
// second, with the usage after it, and gives 2.
TEST(CommandLine, RepliesOnTheRightStreamWithTheStatus)
{
    struct Case {
        std::vector<const char*> line;
        int status;
        std::string out, err;
    } cases[] = {
        {{"--help"}, 0, usageText(), ""},
        {{"--version"}, 0, "fractal-viewer " FRACTAL_VERSION "\n", ""},
        {{"--render", "x.png", "--width", "0"},
         2,
         "",
         "fractal-viewer: --width: 0 is outside 1 to 65535\n" + usageText()},
    };
    for (const Case& c : cases) {
        FILE* out = tmpfile();
        FILE* err = tmpfile();
        ASSERT_TRUE(out && err);
        EXPECT_EQ(printReply(parse(c.line), out, err), c.status);
        EXPECT_EQ(readAll(out), c.out);
        EXPECT_EQ(readAll(err), c.err);
        fclose(out);
        fclose(err);
    }
}

// The help names every option and every colour scheme, with the usage lines first.
TEST(CommandLine, HelpNamesEveryOptionAndScheme)
{
    std::string help = usageText();
    EXPECT_EQ(help.compare(0, 53, "Usage: fractal-viewer [toolkit options] [FILE]\n      "), 0)
        << help;
    const char* names[] = {"--render OUT.png", "--picture NAME", "--width W", "--height H",
                           "--view X1 Y1 X2 Y2", "--center RE IM", "--span W [H]",
                           "--location FILE", "--print-location FILE", "--as kfr|toml|xpf",
                           "--scheme NAME",
                           "--gradient N", "--norm X", "--a A", "--b B", "--iterations N",
                           "--offset N", "--order N", "--help", "--version"};
    for (const char* name : names)
        EXPECT_NE(help.find(name), std::string::npos) << name;
    Mandelbrot m;
    for (int i = 0; i < m.numcolormakers; ++i)
        EXPECT_NE(help.find(std::string("\"") + m.colormakers[i].name + "\""), std::string::npos)
            << m.colormakers[i].name;
    size_t start = 0;
    while (start < help.size()) {
        size_t end = help.find('\n', start);
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
        start = end + 1;
    }
}

// A request sets the parameters of its own picture and gives it back; the others keep theirs.
TEST(CommandLine, RequestSetsOnlyItsPicturesParameters)
{
    PictureSet pictures;
    Mandelbrot& mandelbrot = pictures.mandelbrot;
    Mira& mira = pictures.mira;
    auto apply = [&](std::vector<const char*> line) -> Picture& {
        line.insert(line.begin(), {"--render", "x.png"});
        CommandLine c = parse(line);
        EXPECT_EQ(c.action, Action::render) << c.error;
        return c.request.place.applyTo(pictures);
    };

    EXPECT_EQ(&apply({"--scheme", "Cyan Gradient", "--gradient", "64", "--norm", "4"}),
              &mandelbrot);
    EXPECT_EQ(mandelbrot.colormaker, &mandelbrot.colormakers[4]);
    EXPECT_EQ(mandelbrot.gradientlength, 64);
    EXPECT_EQ(mandelbrot.maxsquarenorm, 4.0);

    EXPECT_EQ(&apply({"--picture", "mira", "--a", "0.25", "--b", "0.5", "--iterations", "7",
                      "--offset", "3"}),
              &mira);
    EXPECT_EQ(mira.a, 0.25);
    EXPECT_EQ(mira.b, 0.5);
    EXPECT_EQ(mira.iterations, 7);
    EXPECT_EQ(mira.drawoffset, 3);

    EXPECT_EQ(&apply({"--picture", "hfractal", "--order", "3"}), &pictures.hfractal);
    EXPECT_EQ(&apply({"--picture", "pythagoras", "--order", "4"}), &pictures.pythagorastree);
    EXPECT_EQ(&apply({"--picture", "sierpinski", "--order", "6"}), &pictures.sierpinski);
    EXPECT_EQ(&apply({"--picture", "feigenbaum"}), &pictures.feigenbaum);
    EXPECT_EQ(pictures.hfractal.order, 3);
    EXPECT_EQ(pictures.pythagorastree.order, 4);
    EXPECT_EQ(pictures.sierpinski.order, 6);
    // Mandelbrot's and Mira's values from before are still there.
    EXPECT_EQ(mandelbrot.gradientlength, 64);
    EXPECT_EQ(mira.iterations, 7);
}

// One row added to the option table, and nothing else: the command line reads and checks it
// and hands its value to the row's target, the help lists it in its group and the manual has
// its entry; the table as the program has it knows no such option.
TEST(OptionTable, AnAddedRowIsReadListedAndDescribed)
{
    struct Case {
        OptionUse use;
        std::vector<const char*> line;  // before the row's option
        Action action;
        std::string helpabove, helpbelow;  // the help's lines about the new one
    } cases[] = {
        {OptionUse::drawing, {"--render", "x.png"}, Action::render,
         "                      field\n", "Mandelbrot:\n"},
        {OptionUse::movie, {"--movie", "frames", "--center", "0", "0", "--span", "1e-3"},
         Action::movie,
         "  --range A-B         frames A to B only, 1 <= A <= B <= N (every frame)\n",
         "A run locks its frames"},
    };
    const std::string help = "  --zoom-steps N      Steps of the zoom, 3 to 9 (5)\n";
    const std::string manual = ".TP\n.BI \\-\\-zoom\\-steps \" N\"\nThe steps of the zoom.\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line[0]);
        long steps = 0;
        OptionTable table = optionTable();
        OptionRow row;
        row.name = "zoom-steps";
        row.kind = OptionKind::whole;
        row.use = c.use;
        row.placeholders = "N";
        row.lowest = 3;
        row.highest = 9;
        row.target = [&steps](CommandLine&, const OptionValue& v) { steps = v.whole; };
        row.help = "Steps of the zoom, 3 to 9 (5)";
        row.manual = manual;
        table.push_back(row);

        auto parseWith = [&](const OptionTable& t, std::vector<const char*> extra) {
            std::vector<const char*> args = {"fractal-viewer"};
            args.insert(args.end(), c.line.begin(), c.line.end());
            args.insert(args.end(), extra.begin(), extra.end());
            return parseCommandLine((int)args.size(), args.data(), pictureKinds(), t);
        };
        for (const std::vector<const char*>& given :
             {std::vector<const char*>{"--zoom-steps", "7"}, {"--zoom-steps=7"}}) {
            steps = 0;
            CommandLine read = parseWith(table, given);
            EXPECT_EQ(read.action, c.action) << read.error;
            EXPECT_EQ(steps, 7);
        }
        struct Bad {
            std::vector<const char*> given;
            std::string error;
        } bad[] = {
            {{"--zoom-steps", "10"}, "--zoom-steps: 10 is outside 3 to 9"},
            {{"--zoom-steps", "three"}, "--zoom-steps: 'three' is not a whole number"},
            {{"--zoom-steps"}, "--zoom-steps needs a value"},
        };
        for (const Bad& b : bad) {
            CommandLine read = parseWith(table, b.given);
            EXPECT_EQ(read.action, Action::usage);
            EXPECT_EQ(read.error, b.error);
        }
        EXPECT_EQ(parseWith(optionTable(), {"--zoom-steps", "7"}).error,
                  "unknown option '--zoom-steps'");

        const std::string text = usageText(pictureKinds(), table);
        EXPECT_NE(text.find(c.helpabove + help + c.helpbelow), std::string::npos) << text;
        EXPECT_EQ(usageText().find("--zoom-steps"), std::string::npos);
        // The manual's entries: the table's rows in order, the pictures' parameters after.
        const std::string page = manualOptions(pictureKinds(), table);
        EXPECT_NE(page.find("At the same size the render has the file's pixels.\n" + manual +
                            ".PP\nFor the Mandelbrot set:\n"),
                  std::string::npos)
            << page;
        EXPECT_EQ(manualOptions().find("zoom"), std::string::npos);
    }

    // An option of a movie is no option of a render.
    OptionTable table = optionTable();
    OptionRow row;
    row.name = "zoom-steps";
    row.kind = OptionKind::whole;
    row.use = OptionUse::movie;
    row.target = [](CommandLine&, const OptionValue&) {};
    table.push_back(row);
    std::vector<const char*> render = {"fractal-viewer", "--render", "x.png", "--zoom-steps", "4"};
    EXPECT_EQ(parseCommandLine(5, render.data(), pictureKinds(), table).error,
              "unknown option '--zoom-steps'");
}

// A row of a file that stands on any line is read on the window's line too, and the toolkit
// gets the line without it.
TEST(OptionTable, AnAddedRowOfAnyLineIsKeptFromTheToolkit)
{
    std::string file;
    OptionTable table = optionTable();
    OptionRow row;
    row.name = "palette-file";
    row.kind = OptionKind::name;
    row.use = OptionUse::anywhere;
    row.placeholders = "FILE";
    row.what = "file name";
    row.target = [&file](CommandLine&, const OptionValue& v) { file = v.texts[0]; };
    table.push_back(row);
    auto parseWith = [&](std::vector<const char*> args) {
        args.insert(args.begin(), "fractal-viewer");
        return parseCommandLine((int)args.size(), args.data(), pictureKinds(), table);
    };

    CommandLine window = parseWith({"-display", ":0", "--palette-file", "p.txt", "-iconic"});
    EXPECT_EQ(window.action, Action::window) << window.error;
    EXPECT_EQ(file, "p.txt");
    EXPECT_EQ(window.toolkitarguments, (std::vector<int>{1, 2, 5}));

    file.clear();
    CommandLine render = parseWith({"--render", "x.png", "--palette-file=q.txt", "--width", "8"});
    EXPECT_EQ(render.action, Action::render) << render.error;
    EXPECT_EQ(file, "q.txt");
    EXPECT_EQ(render.request.place.drawing.width, 8);

    struct Bad {
        std::vector<const char*> line;
        std::string error;
    } bad[] = {
        {{"--palette-file", ""}, "--palette-file: the file name is empty"},
        {{"-display", ":0", "--palette-file"}, "--palette-file needs a value"},
    };
    for (const Bad& b : bad) {
        CommandLine c = parseWith(b.line);
        EXPECT_EQ(c.action, Action::usage);
        EXPECT_EQ(c.error, b.error);
    }
}
