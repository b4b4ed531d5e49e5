// The command line's options, their checks and messages, the help text, and the step that hands
// a checked render to the pictures.
#include "viewer/CommandLine.h"

#include "canvas/CanvasView.h"
#include "pictures/Feigenbaum.h"
#include "pictures/HFractal.h"
#include "pictures/Mandelbrot.h"
#include "pictures/Mira.h"
#include "pictures/ParameterRanges.h"
#include "pictures/PythagorasTree.h"
#include "pictures/Sierpinski.h"

#include <assert.h>
#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <cmath>
#include <vector>

#ifndef FRACTAL_VERSION
#error "FRACTAL_VERSION must name the version of the program"
#endif

namespace {

const char* const program = "fractal-viewer";

struct PictureEntry {
    PictureName picture;
    const char* name;
};
const PictureEntry picturenames[] = {
    {PictureName::mandelbrot, "mandelbrot"}, {PictureName::feigenbaum, "feigenbaum"},
    {PictureName::mira, "mira"},             {PictureName::hfractal, "hfractal"},
    {PictureName::pythagoras, "pythagoras"}, {PictureName::sierpinski, "sierpinski"},
};

const char* nameOf(PictureName p)
{
    for (const PictureEntry& e : picturenames)
        if (e.picture == p)
            return e.name;
    return "";
}

// The pictures as they start, for the defaults.
struct Defaults {
    Mandelbrot mandelbrot;
    Feigenbaum feigenbaum;
    Mira mira;
    HFractal hfractal;
    PythagorasTree pythagorastree;
    Sierpinski sierpinski;

    Picture& picture(PictureName p)
    {
        switch (p) {
        case PictureName::feigenbaum: return feigenbaum;
        case PictureName::mira: return mira;
        case PictureName::hfractal: return hfractal;
        case PictureName::pythagoras: return pythagorastree;
        case PictureName::sierpinski: return sierpinski;
        default: return mandelbrot;
        }
    }
};

enum class Group { any, mandelbrot, mira, ordered };

// The most values an option takes: the view's four corner coordinates.
const int mostvalues = 4;

struct Option {
    const char* name;
    int values;
    Group group;  // the pictures it applies to
};
const Option options[] = {
    {"--render", 1, Group::any},      {"--picture", 1, Group::any},
    {"--width", 1, Group::any},       {"--height", 1, Group::any},
    {"--view", 4, Group::any},        {"--scheme", 1, Group::mandelbrot},
    {"--gradient", 1, Group::mandelbrot}, {"--norm", 1, Group::mandelbrot},
    {"--a", 1, Group::mira},          {"--b", 1, Group::mira},
    {"--iterations", 1, Group::mira}, {"--offset", 1, Group::mira},
    {"--order", 1, Group::ordered},
};

bool inGroup(PictureName p, Group g)
{
    switch (g) {
    case Group::mandelbrot: return p == PictureName::mandelbrot;
    case Group::mira: return p == PictureName::mira;
    case Group::ordered:
        return p == PictureName::hfractal || p == PictureName::pythagoras ||
               p == PictureName::sierpinski;
    default: return true;
    }
}

const char* groupText(Group g)
{
    switch (g) {
    case Group::mandelbrot: return "mandelbrot";
    case Group::mira: return "mira";
    default: return "hfractal, pythagoras and sierpinski";
    }
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// A whole number in [low, high]; false with the message in error otherwise.
bool parseWhole(const char* option, const std::string& text, long low, long high, int& value,
                std::string& error)
{
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    long v = *s && !isspace((unsigned char)*s) ? strtol(s, &end, 10) : 0;
    if (end == nullptr || end == s || *end != 0) {
        error = std::string(option) + ": " + quoted(text) + " is not a whole number";
        return false;
    }
    if (errno == ERANGE || v < low || v > high) {
        error = std::string(option) + ": " + text + " is outside " + std::to_string(low) + " to " +
                std::to_string(high);
        return false;
    }
    value = (int)v;
    return true;
}

// A finite number; false with the message in error otherwise.
bool parseNumber(const char* option, const std::string& text, double& value, std::string& error)
{
    const char* s = text.c_str();
    char* end = nullptr;
    double v = *s && !isspace((unsigned char)*s) ? strtod(s, &end) : 0;
    if (end == nullptr || end == s || *end != 0) {
        error = std::string(option) + ": " + quoted(text) + " is not a number";
        return false;
    }
    if (!std::isfinite(v)) {
        error = std::string(option) + ": " + quoted(text) + " is not a finite number";
        return false;
    }
    value = v;
    return true;
}

// True when a view over the rectangle, at the given size, has ordered corners and finite
// scales, both as given and as fitted to the size's ratio.
bool drawable(const ViewRect& v, int width, int height)
{
    // The fit reads only the size of the surface.
    SDL_Surface size;
    memset(&size, 0, sizeof size);
    size.w = width;
    size.h = height;
    for (bool fit : {false, true}) {
        CanvasView view;
        view.surface = &size;
        view.keepaspect = fit;
        view.setView(v.x1, v.y1, v.x2, v.y2);
        const ViewRect& r = view.view;
        if (!(std::isfinite(r.x1) && std::isfinite(r.x2) && std::isfinite(r.y1) &&
              std::isfinite(r.y2) && r.x2 > r.x1 && r.y2 > r.y1 && std::isfinite(view.xscale) &&
              std::isfinite(view.yscale)))
            return false;
    }
    return true;
}

std::string sizeText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// The values of the options given, as text; the last of a repeated option counts.
struct Given {
    std::string values[sizeof options / sizeof options[0]][mostvalues];
    bool present[sizeof options / sizeof options[0]] = {};
};

int indexOf(const char* name)
{
    for (size_t i = 0; i < sizeof options / sizeof options[0]; ++i)
        if (strcmp(options[i].name, name) == 0)
            return (int)i;
    return -1;
}

// Reads the options into given; false with the message in error on the first one that is
// unknown or short of values.
bool collect(int argc, const char* const* argv, Given& given, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.compare(0, 2, "--") != 0) {
            error = "unexpected argument " + quoted(arg);
            return false;
        }
        std::string name = arg, attached;
        size_t equals = arg.find('=');
        bool hasattached = equals != std::string::npos;
        if (hasattached) {
            name = arg.substr(0, equals);
            attached = arg.substr(equals + 1);
        }
        int k = indexOf(name.c_str());
        if (k < 0) {
            error = "unknown option " + quoted(name);
            return false;
        }
        const Option& o = options[k];
        if (hasattached && o.values != 1) {
            error = std::string(o.name) + " takes its four numbers as separate arguments";
            return false;
        }
        if (hasattached) {
            given.values[k][0] = attached;
        } else {
            if (i + o.values >= argc) {
                error = o.values == 1 ? std::string(o.name) + " needs a value"
                                      : std::string(o.name) + " needs four numbers: X1 Y1 X2 Y2";
                return false;
            }
            for (int v = 0; v < o.values; ++v)
                given.values[k][v] = argv[++i];
        }
        given.present[k] = true;
    }
    return true;
}

bool parseRender(int argc, const char* const* argv, RenderRequest& r, std::string& error)
{
    Given given;
    if (!collect(argc, argv, given, error))
        return false;
    auto has = [&](const char* name) { return given.present[indexOf(name)]; };
    auto value = [&](const char* name, int v = 0) -> const std::string& {
        return given.values[indexOf(name)][v];
    };

    r.output = value("--render");
    if (r.output.empty()) {
        error = "--render: the file name is empty";
        return false;
    }
    if (has("--picture")) {
        bool found = false;
        for (const PictureEntry& e : picturenames)
            if (strcasecmp(value("--picture").c_str(), e.name) == 0) {
                r.picture = e.picture;
                found = true;
            }
        if (!found) {
            error = "--picture: " + quoted(value("--picture")) + " is not one of";
            for (const PictureEntry& e : picturenames)
                error += std::string(e.picture == PictureName::mandelbrot ? " " : ", ") + e.name;
            return false;
        }
    }
    for (const Option& o : options)
        if (given.present[&o - options] && !inGroup(r.picture, o.group)) {
            error = std::string(o.name) + " applies to " + groupText(o.group) + " only, not to " +
                    nameOf(r.picture);
            return false;
        }

    Defaults defaults;
    Picture& picture = defaults.picture(r.picture);
    r.view = picture.defaultView();
    r.scheme = 0;
    r.gradientlength = defaults.mandelbrot.gradientlength;
    r.maxsquarenorm = defaults.mandelbrot.maxsquarenorm;
    r.a = defaults.mira.a;
    r.b = defaults.mira.b;
    r.iterations = defaults.mira.iterations;
    r.drawoffset = defaults.mira.drawoffset;
    if (r.picture == PictureName::hfractal)
        r.order = defaults.hfractal.order;
    else if (r.picture == PictureName::pythagoras)
        r.order = defaults.pythagorastree.order;
    else if (r.picture == PictureName::sierpinski)
        r.order = defaults.sierpinski.order;

    if (has("--width") &&
        !parseWhole("--width", value("--width"), 1, maxrenderside, r.width, error))
        return false;
    if (has("--view")) {
        double* corners[4] = {&r.view.x1, &r.view.y1, &r.view.x2, &r.view.y2};
        for (int v = 0; v < 4; ++v)
            if (!parseNumber("--view", value("--view", v), *corners[v], error))
                return false;
        if (r.view.x1 == r.view.x2 || r.view.y1 == r.view.y2) {
            error = std::string("--view: the corners must differ in x and in y");
            return false;
        }
    }
    const double spanx = fabs(r.view.x2 - r.view.x1), spany = fabs(r.view.y2 - r.view.y1);
    if (!std::isfinite(spanx) || !std::isfinite(spany)) {
        error = "--view: the rectangle is too large for double precision";
        return false;
    }
    if (has("--height")) {
        if (!parseWhole("--height", value("--height"), 1, maxrenderside, r.height, error))
            return false;
    } else {
        // As Save PNG takes the drawing window's ratio, the view's ratio here.
        double height = spany * r.width / spanx;
        if (!(height >= 1 && height < maxrenderside + 1.0)) {
            char text[64];
            snprintf(text, sizeof text, "%.6g", trunc(height));
            error = std::string("--height: the view's ratio gives ") + text +
                    " pixels at this width, outside 1 to " + std::to_string(maxrenderside) +
                    "; give --height";
            return false;
        }
        r.height = (int)height;
    }
    if (!drawable(r.view, r.width, r.height)) {
        error = "--view: this rectangle cannot be drawn at " + sizeText(r.width, r.height) +
                " pixels: it is too small or too large for double precision";
        return false;
    }

    if (has("--scheme")) {
        const Mandelbrot& m = defaults.mandelbrot;
        bool found = false;
        for (int i = 0; i < m.numcolormakers; ++i)
            if (strcasecmp(value("--scheme").c_str(), m.colormakers[i].name) == 0) {
                r.scheme = i;
                found = true;
            }
        if (!found) {
            error = "--scheme: " + quoted(value("--scheme")) + " is not one of";
            for (int i = 0; i < m.numcolormakers; ++i)
                error += std::string(i == 0 ? " " : ", ") + quoted(m.colormakers[i].name);
            return false;
        }
    }
    if (has("--gradient") &&
        !parseWhole("--gradient", value("--gradient"), ParameterRanges::shortestgradient,
                    ParameterRanges::longestgradient, r.gradientlength, error))
        return false;
    if (has("--norm") && !parseNumber("--norm", value("--norm"), r.maxsquarenorm, error))
        return false;
    if (has("--a") && !parseNumber("--a", value("--a"), r.a, error))
        return false;
    if (has("--b") && !parseNumber("--b", value("--b"), r.b, error))
        return false;
    if (has("--iterations") && !parseWhole("--iterations", value("--iterations"), 0,
                                           ParameterRanges::largestcount, r.iterations, error))
        return false;
    if (has("--offset") && !parseWhole("--offset", value("--offset"), 0,
                                       ParameterRanges::largestcount, r.drawoffset, error))
        return false;
    if (has("--order")) {
        int highest = r.picture == PictureName::hfractal ? ParameterRanges::highesthfractalorder
                      : r.picture == PictureName::pythagoras
                          ? ParameterRanges::highestpythagorasorder
                          : ParameterRanges::highestsierpinskiorder;
        if (!parseWhole("--order", value("--order"), ParameterRanges::lowestorder, highest,
                        r.order, error))
            return false;
    }
    return true;
}

std::string number(double v)
{
    char text[32];
    snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv)
{
    CommandLine c;
    bool render = false;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "--version") == 0) {
            c.action = argv[i][2] == 'h' ? CommandLine::Action::help : CommandLine::Action::version;
            return c;
        }
        if (strcmp(argv[i], "--render") == 0 || strncmp(argv[i], "--render=", 9) == 0)
            render = true;
    }
    if (!render)
        return c;
    c.action = parseRender(argc, argv, c.request, c.error) ? CommandLine::Action::render
                                                             : CommandLine::Action::usage;
    return c;
}

std::string usageText()
{
    Defaults d;
    const Mandelbrot& m = d.mandelbrot;
    const std::string indent(22, ' ');
    const std::string max = std::to_string(maxrenderside);
    auto whole = [](int v) { return std::to_string(v); };

    // "one, two, three or four", broken before the 80th column.
    auto list = [&](const std::vector<std::string>& items, size_t column) {
        std::string text;
        for (size_t i = 0; i < items.size(); ++i) {
            std::string item =
                items[i] + (i + 2 < items.size() ? "," : i + 1 < items.size() ? " or" : "");
            if (column + item.size() > 79) {
                text += "\n" + indent;
                column = indent.size();
            } else if (i > 0) {
                text += " ";
                ++column;
            }
            text += item;
            column += item.size();
        }
        return text;
    };
    std::vector<std::string> pictures, schemes;
    for (const PictureEntry& e : picturenames)
        pictures.push_back(e.name);
    for (int i = 0; i < m.numcolormakers; ++i)
        schemes.push_back(std::string("\"") + m.colormakers[i].name + "\"");

    std::string t;
    t += std::string("Usage: ") + program + " [toolkit options]\n";
    t += std::string("       ") + program + " --render OUT.png [options]\n";
    t += std::string("       ") + program + " --help | --version\n";
    t += "\n";
    t += "Without --render the viewer opens its two windows and hands the command line to\n";
    t += "the toolkit. With --render it draws one picture into the PNG file OUT.png and\n";
    t += "opens no window. The options, with the control window's names and the defaults\n";
    t += "(names of pictures and schemes in capitals or not):\n";
    t += "\n";
    t += "  --picture NAME      " + list(pictures, indent.size()) + " (mandelbrot)\n";
    t += "  --width W           Width, 1 to " + max + " pixels (800)\n";
    t += "  --height H          1 to " + max + " pixels (from the view's ratio)\n";
    t += "  --view X1 Y1 X2 Y2  the plane rectangle shown, widened to the image's ratio\n";
    t += indent + "(the picture's default view)\n";
    t += "Mandelbrot:\n";
    t += "  --scheme NAME       Color Scheme: " + list(schemes, indent.size() + 14) + "\n";
    t += indent + "(" + schemes[0] + ")\n";
    t += "  --gradient N        Color Gradient Length, " + whole(ParameterRanges::shortestgradient) +
         " to " + whole(ParameterRanges::longestgradient) + " (" + whole(m.gradientlength) + ")\n";
    t += "  --norm X            Max Square Norm (" + number(m.maxsquarenorm) + ")\n";
    t += "Mira:\n";
    t += "  --a A               a (" + number(d.mira.a) + ")\n";
    t += "  --b B               b (" + number(d.mira.b) + ")\n";
    t += "  --iterations N      Iterations, 0 to " + whole(ParameterRanges::largestcount) + " (" +
         whole(d.mira.iterations) + ")\n";
    t += "  --offset N          Draw Offset, 0 to " + whole(ParameterRanges::largestcount) + " (" +
         whole(d.mira.drawoffset) + ")\n";
    t += "H-fractal, Pythagoras tree, Sierpinski triangle:\n";
    t += "  --order N           Order, " + whole(ParameterRanges::lowestorder) + " to " +
         whole(ParameterRanges::highesthfractalorder) + ", " +
         whole(ParameterRanges::highestpythagorasorder) + " and " +
         whole(ParameterRanges::highestsierpinskiorder) + " (" + whole(d.hfractal.order) + ", " +
         whole(d.pythagorastree.order) + " and " + whole(d.sierpinski.order) + ")\n";
    t += "\n";
    t += "Exit status: " + whole(renderwritten) + " written, " + whole(rendernotwritten) +
         " the file could not be written, " + whole(badcommandline) + " a bad command line.\n";
    return t;
}

std::string versionText()
{
    return std::string(program) + " " + FRACTAL_VERSION + "\n";
}

int printReply(const CommandLine& command, FILE* out, FILE* err)
{
    switch (command.action) {
    case CommandLine::Action::help:
        fputs(usageText().c_str(), out);
        return 0;
    case CommandLine::Action::version:
        fputs(versionText().c_str(), out);
        return 0;
    default:
        assert(command.action == CommandLine::Action::usage);
        fprintf(err, "%s: %s\n%s", program, command.error.c_str(), usageText().c_str());
        return badcommandline;
    }
}

Picture& applyRequest(const RenderRequest& r, Mandelbrot& mandelbrot, Feigenbaum& feigenbaum,
                      Mira& mira, HFractal& hfractal, PythagorasTree& pythagorastree,
                      Sierpinski& sierpinski)
{
    switch (r.picture) {
    case PictureName::mandelbrot:
        mandelbrot.colormaker = &mandelbrot.colormakers[r.scheme];
        mandelbrot.gradientlength = r.gradientlength;
        mandelbrot.maxsquarenorm = r.maxsquarenorm;
        return mandelbrot;
    case PictureName::feigenbaum:
        return feigenbaum;
    case PictureName::mira:
        mira.a = r.a;
        mira.b = r.b;
        mira.iterations = r.iterations;
        mira.drawoffset = r.drawoffset;
        return mira;
    case PictureName::hfractal:
        hfractal.order = r.order;
        return hfractal;
    case PictureName::pythagoras:
        pythagorastree.order = r.order;
        return pythagorastree;
    default:
        sierpinski.order = r.order;
        return sierpinski;
    }
}
