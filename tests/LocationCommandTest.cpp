// The command line's places: --location, --print-location, --center and --span; every bad file
// ends with status 1 and every bad option with status 2, each with one line that says why.
#include "canvas/MpfrNumber.h"
#include "canvas/PngStream.h"
#include "cli/CommandLine.h"
#include "cli/RenderCommand.h"

#include "TestFolder.h"
#include "TestPng.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

CommandLine parseWords(const std::vector<std::string>& args)
{
    std::vector<const char*> argv = {"fractal-viewer"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return parseCommandLine((int)argv.size(), argv.data());
}

// The status and the standard error of the reply to a command line that is not a render.
struct Reply {
    int status;
    std::string err;
};
Reply reply(const CommandLine& c)
{
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    Reply r;
    r.status = printReply(c, out, err);
    rewind(err);
    int ch;
    while ((ch = fgetc(err)) != EOF)
        r.err.push_back((char)ch);
    fclose(out);
    fclose(err);
    return r;
}

// A record's text with one line replaced, or added when the key is new.
std::string withLine(const std::string& record, const std::string& key, const std::string& line)
{
    size_t at = record.find("\n" + key + " = ");
    if (at == std::string::npos)
        return record + line + "\n";
    size_t end = record.find('\n', at + 1);
    return record.substr(0, at + 1) + line + record.substr(end);
}

class LocationCommand : public testing::Test {
protected:
    LocationCommand()
    {
        CommandLine c = parseWords({"--render", sound, "--width", "64", "--height", "48", "--center",
                               "-0.75", "0.1", "--span", "0.01"});
        EXPECT_EQ(c.action, CommandLine::Action::render) << c.error;
        EXPECT_EQ(runRender(c.request, stderr), renderwritten);
        bytes = contents(sound);
        CommandLine p = parseWords({"--print-location", sound});
        EXPECT_EQ(p.action, CommandLine::Action::print) << p.error;
        record = p.recordtext;
    }
    Folder folder;
    const std::string sound = folder.file("sound.png");
    std::string bytes, record;
};

}  // namespace

TEST_F(LocationCommand, PrintsTheRecordOfAFileTheRenderWrote)
{
    EXPECT_EQ(record.rfind("# fractal-viewer location\nformat = 1\nprogram = fractal-viewer ", 0),
              0u)
        << record;
    for (const char* line : {"\npicture = mandelbrot\n", "\nscheme = White Gradient\n",
                             "\ngradient = 256\n", "\nnorm = 1000\n", "\nwidth = 64\n",
                             "\nheight = 48\n", "\nprecision = 53\n"})
        EXPECT_NE(record.find(line), std::string::npos) << line << " in\n" << record;
    // The centre and the span as fitted, within a few roundings of those asked for.
    double values[4] = {0, 0, 0, 0};
    for (const char* key : {"center", "span"}) {
        size_t at = record.find(std::string("\n") + key + " = ");
        ASSERT_NE(at, std::string::npos) << key;
        double* v = values + (key[0] == 's' ? 2 : 0);
        ASSERT_EQ(sscanf(record.c_str() + at + strlen(key) + 4, "%lf %lf", v, v + 1), 2) << key;
    }
    EXPECT_NEAR(values[0], -0.75, 1e-15);
    EXPECT_NEAR(values[1], 0.1, 1e-15);
    EXPECT_NEAR(values[2], 0.01, 1e-15);
    EXPECT_NEAR(values[3], 0.0075, 1e-15);
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    EXPECT_EQ(printReply(parseWords({"--print-location", sound}), out, err), 0);
    EXPECT_EQ(ftell(out), (long)record.size());
    EXPECT_EQ(ftell(err), 0L);
    fclose(out);
    fclose(err);
}

TEST_F(LocationCommand, EveryBadFileEndsWithStatusOneAndOneLine)
{
    const std::string plain = folder.file("plain.png");
    {
        unsigned char rows[4 * 4 * 4] = {};
        FILE* file = fopen(plain.c_str(), "wb");
        ASSERT_TRUE(file);
        PngStream png;
        EXPECT_EQ(png.open(file, 4, 4, 1), SaveResult::written);
        EXPECT_EQ(png.write(rows, 4), SaveResult::written);
        EXPECT_EQ(png.finish(), SaveResult::written);
        fclose(file);
    }
    std::string withoutrecord = contents(plain);
    // The record chunk of the sound file: the signature and IHDR (8 + 25 bytes) come first.
    const size_t itxt = 33;
    std::string badcrc = bytes;
    badcrc[itxt + 20] ^= 1;
    std::string pastend = bytes;
    pastend[itxt] = 0x7F;
    const std::string folderpath = folder.file("folder");
    mkdir(folderpath.c_str(), 0755);
    struct Case {
        const char* name;
        std::string bytes;  // written to the file unless empty and the path is given
        std::string path;
        const char* reason;
    } cases[] = {
        {"no record", withoutrecord, "", "the PNG file holds no location record"},
        {"cut right after IHDR", bytes.substr(0, itxt), "", "the PNG file is cut short"},
        {"cut inside the record", bytes.substr(0, itxt + 30), "",
         "a chunk's length runs past the end of the PNG file"},
        {"length past the end", pastend, "", "a chunk's length runs past the end of the PNG file"},
        {"bad CRC", badcrc, "", "a chunk of the PNG file is damaged (its CRC does not match)"},
        {"folder", "", folderpath, "it is a folder, not a file"},
        {"device", "", "/dev/zero", "it is a device or a pipe, not a regular file"},
        {"missing", "", folder.file("missing.png"), "it cannot be opened (No such file or directory)"},
        {"other format", withLine(record, "format", "format = 7"), "",
         "the record is of format '7'; this program reads format 1"},
        {"width out of range", withLine(record, "width", "width = 70000"), "",
         "width: 70000 is outside 1 to 65535"},
        {"centre no number", withLine(record, "center", "center = -0.75 i"), "",
         "center: 'i' is not a number"},
        {"10 MB of digits", withLine(record, "center", "center = 1 " + std::string(10 << 20, '1')),
         "", "the record is longer than 98304 bytes"},
        {"a view too narrow", withLine(record, "span", "span = 1e-10100 1e-10100"), "",
         "span: the view is narrower than the narrowest pixel the viewer zooms to (2^-33300)"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.path;
        if (path.empty()) {
            path = folder.file(("bad" + std::to_string(k++) + ".txt").c_str());
            writeFile(path, c.bytes);
        }
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--render", folder.file("out.png"), "--location", path},
              std::vector<std::string>{"--print-location", path},
              std::vector<std::string>{"--location", path}, std::vector<std::string>{path}}) {
            // A record that is sound but makes no view is printed as it is.
            if (args[0] == "--print-location" && std::string(c.name) == "a view too narrow")
                continue;
            CommandLine line = parseWords(args);
            ASSERT_EQ(line.action, CommandLine::Action::badfile) << args[0];
            Reply r = reply(line);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "fractal-viewer: " + path + ": " + c.reason + "\n");
        }
        struct stat st;
        EXPECT_NE(stat(folder.file("out.png").c_str(), &st), 0) << "nothing was written";
    }
}

TEST_F(LocationCommand, UnknownAndMissingKeysAreWarnedAboutAndTheRenderGoesOn)
{
    const std::string path = folder.file("edited.txt");
    std::string text = withLine(record, "gradient", "zoom = 7");
    text = text.substr(0, text.find("\nview = ") + 1);
    writeFile(path, text);
    CommandLine c = parseWords({"--render", folder.file("out.png"), "--location", path});
    ASSERT_EQ(c.action, CommandLine::Action::render) << c.error;
    std::vector<std::string> warnings = {"line 6: unknown key 'zoom' ignored",
                                         "the record gives no gradient: defaults are used"};
    EXPECT_EQ(c.warnings, warnings);
    EXPECT_EQ(c.request.place.parameters.at("gradient"), 256);
    EXPECT_EQ(c.request.place.drawing.width, 64);
    EXPECT_EQ(c.request.place.drawing.height, 48);
}

TEST_F(LocationCommand, EveryBadOptionEndsWithStatusTwo)
{
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--center", "x", "0"}, "--center: 'x' is not a number"},
        {{"--center", "0"}, "--center needs two numbers: RE IM"},
        {{"--span"}, "--span needs one or two numbers: W [H]"},
        {{"--span", "0"}, "--span: '0' is not above 0"},
        {{"--span", "1", "-1"}, "--span: '-1' is not above 0"},
        {{"--span", std::string(10 << 20, '1')},
         "--span: '1111111111111111111111111111111111111111...' is longer than 12000 characters"},
        {{"--center", "0", "0", "--span", "1e-10100"},
         "--span: the view is narrower than the narrowest pixel the viewer zooms to (2^-33300)"},
        {{"--view", "-1", "-1", "1", "1", "--center", "0", "0"},
         "--view: give either the corners or --center and --span"},
        {{"--location"}, "--location needs a value"},
    };
    // The same options on the window's line are refused the same way.
    for (const Case& c : cases)
        for (bool render : {true, false}) {
            std::vector<std::string> args;
            if (render)
                args = {"--render", folder.file("out.png")};
            args.insert(args.end(), c.args.begin(), c.args.end());
            CommandLine line = parseWords(args);
            EXPECT_EQ(line.action, CommandLine::Action::usage) << c.error << render;
            EXPECT_EQ(line.error, c.error);
            EXPECT_EQ(reply(line).status, 2);
        }
}

// The window's line takes a place's options as a render's line does, over the file's fields and
// through the same reading: the window opens at the render's place at its own 800 x 600 pixels.
// Every other argument stays the toolkit's, and the file stays the viewer's file after a value.
TEST_F(LocationCommand, TheWindowOpensAtThePlaceItsOptionsGive)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;    // the window's line; FILE stands for the sound file
        std::vector<std::string> render;  // the render's options of the same place
        std::vector<int> toolkit;         // the indices of the toolkit's arguments
        double re, im, span;              // the centre and the width of the view
        double gradient;
        double scheme;  // its index in the help's list
    } cases[] = {
        {"the file alone", {"FILE"}, {"--location", "FILE"}, {}, -0.75, 0.1, 0.01, 256, 0},
        {"a parameter over the file",
         {"-geometry", "+10+10", "--gradient", "300", "FILE"},
         {"--gradient", "300", "--location", "FILE"}, {1, 2}, -0.75, 0.1, 0.01, 300, 0},
        {"the scheme and the centre over --location",
         {"--scheme", "Red Gradient", "-iconic", "--location", "FILE", "--center", "0.25", "-1"},
         {"--scheme", "Red Gradient", "--location", "FILE", "--center", "0.25", "-1"}, {3},
         0.25, -1, 0.01, 256, 1},
        {"a span whose last value is no number: the file", {"--span", "0.5", "FILE"},
         {"--span", "0.5", "--location", "FILE"}, {}, -0.75, 0.1, 0.5, 256, 0},
        {"a centre ending in a negative number, then the file", {"--center", "0.5", "-1", "FILE"},
         {"--center", "0.5", "-1", "--location", "FILE"}, {}, 0.5, -1, 0.01, 256, 0},
        {"the file before the options, after a toolkit switch's value",
         {"-geometry", "+0+0", "FILE", "--scheme", "Red Gradient", "--center", "0", "-0.5"},
         {"--location", "FILE", "--scheme", "Red Gradient", "--center", "0", "-0.5"}, {1, 2}, 0,
         -0.5, 0.01, 256, 1},
        {"no file: the options' place over the defaults",
         {"--center", "-1", "0.25", "--span", "2", "1.5", "-display", ":0"},
         {"--center", "-1", "0.25", "--span", "2", "1.5"}, {7, 8}, -1, 0.25, 2, 256, 0},
    };
    auto withFile = [this](const std::vector<std::string>& args) {
        std::vector<std::string> line;
        for (const std::string& a : args)
            line.push_back(a == "FILE" ? sound : a);
        return line;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLine w = parseWords(withFile(c.args));
        ASSERT_EQ(w.action, CommandLine::Action::window) << w.error;
        EXPECT_TRUE(w.opensplace);
        EXPECT_EQ(w.toolkitarguments, c.toolkit);
        const Place& place = w.request.place;
        EXPECT_EQ(place.picture, "mandelbrot");
        EXPECT_EQ(place.parameters.at("gradient"), c.gradient);
        EXPECT_EQ(place.parameters.at("scheme"), c.scheme);
        const Place::Drawing& d = place.drawing;
        EXPECT_EQ(d.width, Place::startwidth);
        EXPECT_EQ(d.height, Place::startheight);
        EXPECT_NEAR((d.view.x1 + d.view.x2) / 2, c.re, 1e-12);
        EXPECT_NEAR((d.view.y1 + d.view.y2) / 2, c.im, 1e-12);
        EXPECT_NEAR(d.view.x2 - d.view.x1, c.span, 1e-12);
        EXPECT_NEAR(d.view.y2 - d.view.y1, c.span * 3 / 4, 1e-12);

        // The render of the same place at the window's size.
        std::vector<std::string> render = {"--render", folder.file("out.png"), "--width", "800",
                                           "--height", "600"};
        for (const std::string& a : withFile(c.render))
            render.push_back(a);
        CommandLine r = parseWords(render);
        ASSERT_EQ(r.action, CommandLine::Action::render) << r.error;
        EXPECT_EQ(r.request.place.parameters, place.parameters);
        EXPECT_EQ(r.request.place.drawing.view.x1, d.view.x1);
        EXPECT_EQ(r.request.place.drawing.view.y1, d.view.y1);
        EXPECT_EQ(r.request.place.drawing.view.x2, d.view.x2);
        EXPECT_EQ(r.request.place.drawing.view.y2, d.view.y2);
    }

    // Without a place the window opens as it always did, at the default view.
    CommandLine plain = parseWords({"-geometry", "+0+0", "--frames", "9"});
    EXPECT_EQ(plain.action, CommandLine::Action::window);
    EXPECT_FALSE(plain.opensplace);
    EXPECT_EQ(plain.toolkitarguments, (std::vector<int>{1, 2, 3, 4}));
    // A toolkit switch's value before the place's options is no file.
    CommandLine titled = parseWords({"-title", "picture.png", "--gradient", "300"});
    EXPECT_EQ(titled.action, CommandLine::Action::window) << titled.error;
    EXPECT_EQ(titled.locationfile, "");
    EXPECT_EQ(titled.toolkitarguments, (std::vector<int>{1, 2}));

    struct Bad {
        std::vector<std::string> args;
        CommandLine::Action action;
        std::string error;
    } bad[] = {
        {{"--order", "3", "FILE"}, CommandLine::Action::usage,
         "--order applies to hfractal, pythagoras and sierpinski only, not to mandelbrot"},
        {{"--gradient", "8", "FILE"}, CommandLine::Action::usage, "--gradient: "},
        {{"--gradient", "300", folder.file("missing.png")}, CommandLine::Action::badfile,
         folder.file("missing.png") + ": it cannot be opened (No such file or directory)"},
    };
    for (const Bad& b : bad) {
        CommandLine line = parseWords(withFile(b.args));
        EXPECT_EQ(line.action, b.action) << b.error;
        EXPECT_EQ(line.error.rfind(b.error, 0), 0u) << line.error;
        EXPECT_NE(reply(line).status, 0);
    }
}

// Places 1e-1000 and 1e-10000 wide, far below the range of a double: the render draws each with
// detail, and its record, read back by --location, draws the same file to the byte.
class LocationCommandDeep : public testing::TestWithParam<int> {};

TEST_P(LocationCommandDeep, PlaceFarBelowADoubleRendersAgainFromItsRecord)
{
    const int depth = GetParam();
    Folder folder;
    const std::string first = folder.file("first.png"), again = folder.file("again.png");
    // Off the Misiurewicz point i, which has structure at every scale: points 10^-d from it
    // leave its cycle (multiplier 4 sqrt 2 a period of 2) after about 2.66 d iterations.
    const std::string centre = "2.3e-" + std::to_string(depth + 1), span = "1e-" + std::to_string(depth);
    const std::string limit = std::to_string(4 * depth + 16000);
    CommandLine c = parseWords({"--render", first, "--width", "48", "--height", "36", "--center", centre,
                           "1", "--span", span, "--gradient", limit, "--scheme",
                           "Modulo1 Gradient"});
    ASSERT_EQ(c.action, CommandLine::Action::render) << c.error;
    ASSERT_EQ(runRender(c.request, stderr), renderwritten);
    const DecodedPng image = decodePng(first);
    ASSERT_EQ(image.width, 48u);
    ASSERT_EQ(image.height, 36u);
    std::set<unsigned> seen;
    for (unsigned y = 0; y < image.height; ++y)
        for (unsigned x = 0; x < image.width; ++x)
            seen.insert(image.rgba(x, y));
    EXPECT_GE(seen.size(), 10u) << "a picture without detail";

    CommandLine p = parseWords({"--print-location", first});
    ASSERT_EQ(p.action, CommandLine::Action::print) << p.error;
    // The span as fitted, within a few roundings of the one asked for.
    const size_t at = p.recordtext.find("\nspan = 1.00000000000");
    ASSERT_NE(at, std::string::npos) << p.recordtext.substr(0, 400);
    const std::string width = p.recordtext.substr(at, p.recordtext.find(' ', at + 8) - at);
    const std::string exponent = "e-" + std::to_string(depth);
    EXPECT_EQ(width.substr(width.size() - exponent.size()), exponent) << width;
    CommandLine r = parseWords({"--render", again, "--location", first});
    ASSERT_EQ(r.action, CommandLine::Action::render) << r.error;
    ASSERT_EQ(runRender(r.request, stderr), renderwritten);
    EXPECT_EQ(contents(again), contents(first));
}

INSTANTIATE_TEST_SUITE_P(, LocationCommandDeep, testing::Values(1000, 10000),
                         [](const testing::TestParamInfo<int>& info) {
                             return "width_1e" + std::to_string(info.param);
                         });

// Every value on the line and in a record takes one form: a bad one ends with status 2 when
// the line gives it and 1 when the record does, with one line that says why. In the lines,
// OUT stands for the image and FILE for the record, written from the case's text.
TEST_F(LocationCommand, BadValuesOnTheLineAndInTheRecordSayWhy)
{
    auto sized = [&](int w, int h) {
        return withLine(withLine(record, "width", "width = " + std::to_string(w)), "height",
                        "height = " + std::to_string(h));
    };
    struct Case {
        std::vector<std::string> line;
        std::string record;  // empty: no file
        int status;
        std::string error;  // after the program's name and, for status 1, the file's
    } cases[] = {
        {{"--render", "OUT", "--location", ""}, "", 2, "--location: the file name is empty"},
        {{"--render", "OUT", "--location="}, "", 2, "--location: the file name is empty"},
        {{"--print-location", ""}, "", 2, "--print-location: the file name is empty"},
        {{"--print-location="}, "", 2, "--print-location: the file name is empty"},
        {{"--render", "OUT", "--location", "FILE", "--width", "65535"}, sized(1, 65535), 2,
         "--height: the record's image ratio gives 4.29484e+09 pixels at this width, outside 1 to "
         "65535; give --height"},
        {{"--render", "OUT", "--location", "FILE", "--width", "3"}, sized(2, 65535), 2,
         "--height: the record's image ratio gives 98302 pixels at this width, outside 1 to "
         "65535; give --height"},
        {{"--render", "OUT", "--norm", "0x1p3"}, "", 2, "--norm: '0x1p3' is not a number"},
        {{"--render", "OUT", "--norm", "nan"}, "", 2, "--norm: 'nan' is not a number"},
        {{"--render", "OUT", "--picture", "mira", "--a", "inf"}, "", 2,
         "--a: 'inf' is not a number"},
        {{"--render", "OUT", "--norm", "1e-400"}, "", 2,
         "--norm: '1e-400' is too small for a double"},
        {{"--render", "OUT", "--picture", "mira", "--b", "-1e400"}, "", 2,
         "--b: '-1e400' is beyond the range of a double"},
        {{"--render", "OUT", "--norm", "4x"}, "", 2, "--norm: '4x' is not a number"},
        {{"--render", "OUT", "--norm", "4 "}, "", 2, "--norm: '4 ' is not a number"},
        {{"--render", "OUT", "--width", "0x40"}, "", 2, "--width: '0x40' is not a whole number"},
        {{"--render", "OUT", "--picture", "sierpinski", "--view", "-1e-400", "0", "1", "1"}, "",
         2, "--view: '-1e-400' is too small for a double"},
        {{"--render", "OUT", "--center", "0", "1e-999999999999", "--span", "1"}, "", 2,
         "--center: '1e-999999999999' is too small for a double"},
        {{"--render", "OUT", "--location", "FILE"}, withLine(record, "norm", "norm = 0x1p3"), 1,
         "norm: '0x1p3' is not a number"},
        {{"--render", "OUT", "--location", "FILE"}, withLine(record, "norm", "norm = 1e-400"), 1,
         "norm: '1e-400' is too small for a double"},
        {{"--render", "OUT", "--location", "FILE"}, withLine(record, "norm", "norm = 1e400"), 1,
         "norm: '1e400' is beyond the range of a double"},
        {{"--render", "OUT", "--location", "FILE"}, withLine(record, "width", "width = 0x40"), 1,
         "width: '0x40' is not a whole number"},
        {{"--render", "OUT", "--location", "FILE"},
         withLine(record, "center", "center = -0.75junk 0.1"), 1,
         "center: '-0.75junk' is not a number"},
    };
    const std::string file = folder.file("values.txt"), out = folder.file("out.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> line = c.line;
        for (std::string& arg : line)
            arg = arg == "OUT" ? out : arg == "FILE" ? file : arg;
        if (!c.record.empty())
            writeFile(file, c.record);
        const Reply r = reply(parseWords(line));
        EXPECT_EQ(r.status, c.status);
        const std::string first = "fractal-viewer: " + (c.status == 1 ? file + ": " : "") +
                                  c.error + "\n";
        EXPECT_EQ(r.err.substr(0, first.size()), first);
    }
}

// The values at the edges of what is taken: a poster's height at the largest side or below one
// pixel, the extremes of a double, zero written as zero, and corners nearer zero than a double
// holds where the picture reads them at the precision they need.
TEST_F(LocationCommand, ValuesAtTheEdgesAreTaken)
{
    auto sized = [&](int w, int h) {
        return withLine(withLine(record, "width", "width = " + std::to_string(w)), "height",
                        "height = " + std::to_string(h));
    };
    struct Case {
        std::vector<std::string> line;
        std::string record;
        int width, height;
        const char* parameter;  // null: none checked
        double value;
    } cases[] = {
        {{"--location", "FILE", "--width", "1"}, sized(1, 65535), 1, 65535, nullptr, 0},
        {{"--location", "FILE", "--width", "2"}, sized(3, 65535), 2, 43690, nullptr, 0},
        {{"--location", "FILE", "--width", "100"}, sized(65535, 1), 100, 1, nullptr, 0},
        {{"--location", "FILE", "--width", "+65535"}, sized(65535, 65535), 65535, 65535, nullptr,
         0},
        {{"--norm", "1.7976931348623157e308"}, "", 800, 600, "norm", 0x1.fffffffffffffp+1023},
        {{"--norm", "4.9406564584124654e-324"}, "", 800, 600, "norm", 0x0.0000000000001p-1022},
        {{"--norm", "0e-400"}, "", 800, 600, "norm", 0},
        {{"--picture", "mira", "--a", "-.5E+1"}, "", 800, 600, "a", -5},
        {{"--location", "FILE"}, withLine(record, "norm", "norm = 2.5e-3"), 64, 48, "norm",
         0x1.47ae147ae147bp-9},
        {{"--view", "-1e-400", "-1e-400", "1e-400", "1e-400"}, "", 800, 800, nullptr, 0},
        {{"--center", "1e-400", "0", "--span", "1e-390"}, "", 800, 600, nullptr, 0},
    };
    const std::string file = folder.file("edge.txt");
    for (const Case& c : cases) {
        std::vector<std::string> line = {"--render", folder.file("out.png")};
        for (const std::string& arg : c.line)
            line.push_back(arg == "FILE" ? file : arg);
        std::string trace;
        for (const std::string& arg : c.line)
            trace += arg + " ";
        SCOPED_TRACE(trace);
        if (!c.record.empty())
            writeFile(file, c.record);
        const CommandLine command = parseWords(line);
        ASSERT_EQ(command.action, CommandLine::Action::render) << command.error;
        EXPECT_EQ(command.request.place.drawing.width, c.width);
        EXPECT_EQ(command.request.place.drawing.height, c.height);
        if (c.parameter) {
            EXPECT_EQ(command.request.place.parameters.at(c.parameter), c.value);
        }
    }
}

// The place a render draws comes back whole from its file's record: the picture, every
// parameter, the size and the view, a deep one at its precision.
TEST(LocationPlace, ARendersFileGivesBackItsPlace)
{
    const struct Case {
        std::vector<std::string> options;
        const char* picture;
        const char* parameter;
        double value;
    } cases[] = {
        {{"--picture", "mira", "--a", "0.31", "--width", "90", "--height", "70", "--center", "1",
          "2", "--span", "40"},
         "mira", "a", 0.31},
        {{"--picture", "sierpinski", "--order", "4", "--view", "-1", "-1", "1", "0.5",
          "--width", "50"},
         "sierpinski", "order", 4},
        {{"--width", "64", "--height", "48", "--gradient", "32", "--center",
          "-0.743643887037158704752191506114774", "0.131825904205311970493132056385139",
          "--span", "1e-25"},
         "mandelbrot", "gradient", 32},
    };
    Folder folder;
    const std::string drawn = folder.file("drawn.png"), again = folder.file("again.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        std::vector<std::string> args = {"--render", drawn};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CommandLine first = parseWords(args);
        ASSERT_EQ(first.action, CommandLine::Action::render) << first.error;
        ASSERT_EQ(runRender(first.request, stderr), renderwritten);
        const CommandLine back = parseWords({"--render", again, "--location", drawn});
        ASSERT_EQ(back.action, CommandLine::Action::render) << back.error;

        const Place &a = first.request.place, &b = back.request.place;
        EXPECT_EQ(b.picture, c.picture);
        EXPECT_EQ(b.parameters.at(c.parameter), c.value);
        EXPECT_EQ(b.parameters, a.parameters);
        EXPECT_EQ(b.drawing.width, a.drawing.width);
        EXPECT_EQ(b.drawing.height, a.drawing.height);
        EXPECT_EQ(b.drawing.view.x1, a.drawing.view.x1);
        EXPECT_EQ(b.drawing.view.y1, a.drawing.view.y1);
        EXPECT_EQ(b.drawing.view.x2, a.drawing.view.x2);
        EXPECT_EQ(b.drawing.view.y2, a.drawing.view.y2);
        if (std::string(c.picture) == "mandelbrot") {
            const PreciseView &p = a.drawing.precise, &q = b.drawing.precise;
            EXPECT_EQ(mpfr_cmp(p.x1(), q.x1()), 0);
            EXPECT_EQ(mpfr_cmp(p.y1(), q.y1()), 0);
            EXPECT_EQ(mpfr_cmp(p.x2(), q.x2()), 0);
            EXPECT_EQ(mpfr_cmp(p.y2(), q.y2()), 0);
        }
    }
}

// The places of other explorers open as --location files: the centre they give, the height of
// 4 / zoom (Kalles Fraktaler and fraktaler-3) or the rectangle (XaoS), their iteration count as
// the limit (the gradient keeps its length), their image size where they give one, and a
// warning for each key left out.
TEST(LocationPlace, OtherExplorersFilesGiveTheirPlaces)
{
    const struct Case {
        const char* name;
        const char* file;
        double re, im, height;  // of the view the file asks for, worked out by hand
        int width, imageheight;
        double limit;
        const char* warning;
    } cases[] = {
        {"kfr", "Re: -0.75\r\nIm: 0.1\r\nZoom: 1E10\r\nIterations: 3000\r\nColorMethod: 0\r\n",
         -0.75, 0.1, 4e-10, 800, 450, 3000, "ColorMethod"},
        {"toml",
         "[location]\nreal = \"-1.25\"\nimag = \"0.02\"\nzoom = \"400\"\n[bailout]\n"
         "iterations = 5000\n[image]\nwidth = 320\nheight = 240\n",
         -1.25, 0.02, 0.01, 320, 240, 5000, nullptr},
        {"xpf", "(angle 0)\n(view -0.5 0.25 0.003 0.002)\n(maxiter 700)\n", -0.5, 0.25, 0.002,
         800, 0, 700, "angle"},
    };
    Folder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.file((std::string("place.") + c.name).c_str());
        writeFile(file, c.file);
        const CommandLine line = parseWords({"--render", folder.file("out.png"), "--location", file});
        ASSERT_EQ(line.action, CommandLine::Action::render) << line.error;
        const Place& p = line.request.place;
        EXPECT_EQ(p.picture, "mandelbrot");
        EXPECT_EQ(p.parameters.at("limit"), c.limit);
        EXPECT_EQ(p.parameters.at("gradient"), 256);
        EXPECT_EQ(p.drawing.width, c.width);
        if (c.imageheight) {
            EXPECT_EQ(p.drawing.height, c.imageheight);
        }
        const ViewRect& v = p.drawing.view;
        // The corners are doubles about the centre: their difference carries the centre's
        // rounding, some 1e-17 against a height of 1e-10.
        EXPECT_NEAR((v.x1 + v.x2) / 2, c.re, c.height * 1e-6);
        EXPECT_NEAR((v.y1 + v.y2) / 2, c.im, c.height * 1e-6);
        EXPECT_GE(v.y2 - v.y1, c.height * (1 - 1e-6)) << "the whole height in view";
        if (c.warning) {
            ASSERT_FALSE(line.warnings.empty());
            EXPECT_NE(line.warnings[0].find(c.warning), std::string::npos) << line.warnings[0];
        }
    }
    // Another formula than the Mandelbrot set's is refused with its name.
    const std::string other = folder.file("other.kfr");
    writeFile(other, "Re: 0\r\nIm: 0\r\nZoom: 1\r\nFractalType: 4\r\n");
    const CommandLine refused = parseWords({"--render", folder.file("out.png"), "--location", other});
    EXPECT_EQ(refused.action, CommandLine::Action::badfile);
    EXPECT_NE(refused.error.find("FractalType"), std::string::npos) << refused.error;
}

namespace {

// The distance of b from a in units of the last bit, at p bits, of a number of exponent e.
double bitsApart(mpfr_srcptr a, mpfr_srcptr b, long p, mpfr_exp_t e)
{
    MpfrNumber d(std::max(mpfr_get_prec(a), mpfr_get_prec(b)) + 64);
    mpfr_sub(d, a, b, MPFR_RNDN);
    mpfr_mul_2si(d, d, p - e, MPFR_RNDN);
    return std::fabs(mpfr_get_d(d, MPFR_RNDN));
}

}  // namespace

// Our places printed as another explorer's and read back with --location give the record's
// view at its precision, and the limit (an unset one: the gradient's length) as the iteration
// count: XaoS's rectangle to
// the bit; Kalles Fraktaler and fraktaler-3 its centre and height to the bit, as they keep the
// height alone, and its width at the image's ratio within the last bit of the view's largest
// coordinate, as the corners' rounding makes the ratio of the record's span. The images
// are 16 : 9, Kalles Fraktaler's own ratio; its files and XaoS's hold no image size and are
// drawn 800 pixels wide, at the precision of that width.
TEST(LocationPlace, PrintedAsAnExplorersPlaceGivesBackTheView)
{
    const struct Case {
        const char* re;
        const char* im;
        const char* span;
        const char* limit;  // null: unset
    } cases[] = {
        {"-0.75", "0.1", "0.01", nullptr},
        {"-1.546837841666947", "0.421964535592569", "3.4e-2", "9000"},
        {"-0.401315763199199", "-0.613127330215234", "7.37e-1", nullptr},  // a corner near 0
        {"-0.743643887037158704752191506114774", "0.131825904205311970493132056385139",
         "1e-300", "20000"},
    };
    Folder folder;
    const std::string drawn = folder.file("drawn.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        std::vector<std::string> args = {"--render", drawn, "--width", "64", "--height", "36",
                                         "--gradient", "700", "--center", c.re, c.im, "--span",
                                         c.span};
        if (c.limit)
            args.insert(args.end(), {"--limit", c.limit});
        const CommandLine first = parseWords(args);
        ASSERT_EQ(first.action, CommandLine::Action::render) << first.error;
        ASSERT_EQ(runRender(first.request, stderr), renderwritten);
        const CommandLine ours = parseWords({"--render", folder.file("ours.png"), "--location", drawn});
        ASSERT_EQ(ours.action, CommandLine::Action::render) << ours.error;
        const bool deep = std::string(c.span) == "1e-300";
        for (const char* format : {"kfr", "toml", "xpf"}) {
            SCOPED_TRACE(format);
            const bool xaos = std::string(format) == "xpf";
            const CommandLine printed = parseWords({"--print-location", drawn, "--as", format});
            if (deep && xaos) {
                EXPECT_EQ(printed.action, CommandLine::Action::badfile);
                EXPECT_NE(printed.error.find("XaoS holds its view in doubles"), std::string::npos)
                    << printed.error;
                EXPECT_EQ(reply(printed).status, 1);
                continue;
            }
            ASSERT_EQ(printed.action, CommandLine::Action::print) << printed.error;
            const std::string file = folder.file((std::string("place.") + format).c_str());
            writeFile(file, printed.recordtext);
            const CommandLine back =
                parseWords({"--render", folder.file("back.png"), "--location", file});
            ASSERT_EQ(back.action, CommandLine::Action::render) << back.error << "\n"
                                                                << printed.recordtext;
            // What the program writes it reads without a word.
            EXPECT_TRUE(back.warnings.empty()) << back.warnings[0];
            const Place &a = ours.request.place, &b = back.request.place;
            EXPECT_EQ(b.parameters.at("limit"), c.limit ? std::stod(c.limit) : 700);
            const bool sized = std::string(format) == "toml";
            EXPECT_EQ(b.drawing.width, sized ? 64 : 800);
            if (sized) {
                EXPECT_EQ(b.drawing.height, 36);
            }
            const PreciseView &p = a.drawing.precise, &q = b.drawing.precise;
            const long bits = p.precision();
            // The corners read back, rounded to the record's precision.
            MpfrNumber x1(bits), y1(bits), x2(bits), y2(bits);
            mpfr_set(x1, q.x1(), MPFR_RNDN);
            mpfr_set(y1, q.y1(), MPFR_RNDN);
            mpfr_set(x2, q.x2(), MPFR_RNDN);
            mpfr_set(y2, q.y2(), MPFR_RNDN);
            EXPECT_EQ(mpfr_cmp(p.y1(), y1), 0);
            EXPECT_EQ(mpfr_cmp(p.y2(), y2), 0);
            if (xaos) {
                EXPECT_EQ(mpfr_cmp(p.x1(), x1), 0);
                EXPECT_EQ(mpfr_cmp(p.x2(), x2), 0);
            } else {
                const mpfr_exp_t largest = std::max({mpfr_get_exp(p.x1()), mpfr_get_exp(p.y1()),
                                                     mpfr_get_exp(p.x2()), mpfr_get_exp(p.y2())});
                EXPECT_LE(bitsApart(p.x1(), x1, bits, largest), 1.0);
                EXPECT_LE(bitsApart(p.x2(), x2, bits, largest), 1.0);
            }
        }
    }
}

// --as names one of three formats and goes with --print-location only; a place of another
// picture than the Mandelbrot set has no place in them.
TEST(LocationPlace, PrintingAsAnExplorersPlaceRefusesWhatItCannotDo)
{
    Folder folder;
    const std::string drawn = folder.file("drawn.png"), tree = folder.file("tree.png");
    ASSERT_EQ(runRender(parseWords({"--render", drawn, "--width", "16"}).request, stderr),
              renderwritten);
    ASSERT_EQ(runRender(parseWords({"--render", tree, "--width", "16", "--picture", "pythagoras"})
                            .request,
                        stderr),
              renderwritten);
    const struct Case {
        std::vector<std::string> args;
        const char* error;
    } usages[] = {
        {{"--print-location", drawn, "--as", "kf"}, "--as: 'kf' is not one of kfr, toml, xpf"},
        {{"--print-location", drawn, "--as=XPF"}, "--as: 'XPF' is not one of kfr, toml, xpf"},
        {{"--print-location", drawn, "--as"}, "--as needs a value"},
        {{"--render", folder.file("out.png"), "--as", "kfr"},
         "--as goes with --print-location only"},
        {{"--location", drawn, "--as", "toml"}, "--as goes with --print-location only"},
        {{"--as", "kfr"}, "--as goes with --print-location only"},
    };
    for (const Case& c : usages) {
        SCOPED_TRACE(c.error);
        const CommandLine line = parseWords(c.args);
        EXPECT_EQ(line.action, CommandLine::Action::usage);
        EXPECT_EQ(line.error, c.error);
        EXPECT_EQ(reply(line).status, 2);
    }
    const CommandLine other = parseWords({"--print-location", tree, "--as", "toml"});
    EXPECT_EQ(other.action, CommandLine::Action::badfile);
    EXPECT_NE(other.error.find("only the Mandelbrot set"), std::string::npos) << other.error;
    const Reply r = reply(other);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}
