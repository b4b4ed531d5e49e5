// The texts that list the command line's options: the help, and the manual's list of them.
#include "viewer/CommandLine.h"

#include "canvas/Decimal.h"
#include "canvas/PreciseView.h"
#include "canvas/ViewText.h"
#include "canvas/WorkerPool.h"

#include "viewer/Movie.h"
#include "viewer/OptionList.h"
#include "viewer/Record.h"

#include <cstdio>

namespace {

const char* const program = "fractal-viewer";
const size_t optioncolumn = 22;  // where the help's descriptions begin
const size_t lastcolumn = 79;    // the help fits a terminal of 80 columns
const std::string indent(optioncolumn, ' ');

// "one, two, three or four", broken before the 80th column; the list starts at column.
std::string wrapped(const std::vector<std::string>& items, size_t column)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        std::string item =
            items[i] + (i + 2 < items.size() ? "," : i + 1 < items.size() ? " or" : "");
        if (column + item.size() > lastcolumn) {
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
}

std::string number(double v)
{
    char text[32];
    snprintf(text, sizeof text, "%g", v);
    return text;
}

// The one text of them all when they agree, else all of them: "22, 22 and 14".
std::string agreed(const std::vector<std::string>& items)
{
    for (const std::string& item : items)
        if (item != items[0])
            return joinedWithAnd(items);
    return items.empty() ? "" : items[0];
}

// Pictures next to each other in the set whose parameters have the same names are described
// together, under one heading.
std::vector<std::vector<int>> groups(const PictureKinds& kinds)
{
    auto names = [&](int i) {
        std::vector<std::string> n;
        for (const Parameter& p : kinds[i].parameters)
            n.push_back(p.name);
        return n;
    };
    std::vector<std::vector<int>> found;
    for (int i = 0; i < (int)kinds.size(); ++i) {
        if (kinds[i].parameters.empty())
            continue;
        if (!found.empty() && found.back().back() == i - 1 && names(i) == names(i - 1))
            found.back().push_back(i);
        else
            found.push_back({i});
    }
    return found;
}

// One parameter as the pictures of a group have it: the same name, label and kind, each its
// own range and default.
struct Shared {
    const Parameter& row;  // the first picture's
    std::vector<std::string> lowest, highest, defaults;
    std::vector<std::string> choices;  // the first picture's
    std::string defaultchoice;

    Shared(const PictureSet& pictures, const std::vector<int>& group, size_t j)
        : row(pictures.kinds[group[0]].parameters[j])
    {
        for (int i : group) {
            const Parameter& p = pictures.kinds[i].parameters[j];
            lowest.push_back(std::to_string((long)p.lowest));
            highest.push_back(std::to_string((long)p.highest));
            defaults.push_back(p.format(pictures[i], p.get(pictures[i])));
            if (p.kind == ParameterKind::real)
                defaults.back() = number(p.get(pictures[i]));
        }
        choices = row.choices(pictures[group[0]]);
        defaultchoice = defaults[0];
    }
    std::string range() const { return agreed(lowest) + " to " + agreed(highest); }
};

std::string optionText(const Parameter& row)
{
    return std::string("--") + row.name + " " + row.placeholder;
}

// "  --gradient N        Color Gradient Length, 16 to 16777216 (256)"
std::string helpLine(const Shared& s)
{
    std::string column = "  " + optionText(s.row);
    column += column.size() < optioncolumn ? std::string(optioncolumn - column.size(), ' ')
                                           : "\n" + indent;
    std::string label = s.row.label;
    switch (s.row.kind) {
    case ParameterKind::whole:
        return column + label + ", " + s.range() + " (" + agreed(s.defaults) + ")\n";
    case ParameterKind::real: return column + label + " (" + agreed(s.defaults) + ")\n";
    default: {
        std::vector<std::string> names;
        for (const std::string& n : s.choices)
            names.push_back("\"" + n + "\"");
        return column + label + ": " + wrapped(names, optioncolumn + label.size() + 2) + "\n" +
               indent + "(\"" + s.defaultchoice + "\")\n";
    }
    }
}

// Text for the manual: its hyphens are minus signs, as in option names and numbers.
std::string roff(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '-' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::string manualEntry(const Shared& s)
{
    std::string t = ".TP\n.BI \\-\\-" + roff(s.row.name) + " \" " + s.row.placeholder + "\"\n";
    switch (s.row.kind) {
    case ParameterKind::whole:
        return t + "The\n.BR \"" + roff(s.row.label) + "\" ,\n" + roff(s.range()) + " (" +
               roff(agreed(s.defaults)) + ").\n";
    case ParameterKind::real:
        return t + "The\n.BR \"" + roff(s.row.label) + "\" ,\nany finite number (" +
               roff(agreed(s.defaults)) + ").\n";
    default:
        break;
    }
    t += "The\n.B \"" + roff(s.row.label) + "\"\nby its name, quoted for the shell:\n";
    const size_t n = s.choices.size();
    for (size_t i = 0; i < n; ++i) {
        std::string end = i + 2 < n ? "," : i + 1 < n ? "" : ".";
        t += ".RB \\(dq \"" + roff(s.choices[i]) + "\" \\(dq";
        if (s.choices[i] == s.defaultchoice)
            t += "\n(the default)" + end + "\n";
        else
            t += end + "\n";
        if (i + 2 == n)
            t += "or\n";
    }
    return t;
}

std::string heading(const PictureKinds& kinds, const std::vector<int>& group, bool manual)
{
    std::vector<std::string> names;
    for (int i : group)
        names.push_back(manual ? kinds[i].prose : kinds[i].title);
    if (manual)
        return ".PP\nFor " + roff(joinedWithAnd(names)) + ":\n";
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "" : ", ") + n;
    return text + ":\n";
}

// The parameters' options, a heading for each group of pictures.
std::string parameterOptions(const PictureKinds& kinds, bool manual)
{
    PictureSet defaults(kinds);
    std::string t;
    for (const std::vector<int>& group : groups(kinds)) {
        t += heading(kinds, group, manual);
        for (size_t j = 0; j < kinds[group[0]].parameters.size(); ++j) {
            Shared s(defaults, group, j);
            t += manual ? manualEntry(s) : helpLine(s);
        }
    }
    return t;
}

std::vector<std::string> pictureNames(const PictureKinds& kinds)
{
    std::vector<std::string> names;
    for (const PictureKind& k : kinds)
        names.push_back(k.name);
    return names;
}

}  // namespace

std::string usageText(const PictureKinds& kinds)
{
    const std::string max = std::to_string(maxrenderside);
    std::string t;
    t += std::string("Usage: ") + program + " [toolkit options] [FILE]\n";
    t += std::string("       ") + program + " --render OUT.png [options]\n";
    t += std::string("       ") + program + " --movie DIR [--frames N] [--range A-B] [options]\n";
    t += std::string("       ") + program + " --print-location FILE\n";
    t += std::string("       ") + program + " --help | --version\n";
    t += "\n";
    t += "Without --render the viewer opens its two windows and hands the command line to\n";
    t += "the toolkit; with FILE (or --location FILE), a PNG file the program wrote or a\n";
    t += "text file holding its location record, both windows open at that place. With\n";
    t += "--render it draws one picture into the PNG file OUT.png and opens no window.\n";
    t += "--print-location prints the record of FILE. The options, with the control\n";
    t += "window's names and the defaults (names of pictures and schemes in capitals or\n";
    t += "not):\n";
    t += "\n";
    t += "  --picture NAME      " + wrapped(pictureNames(kinds), indent.size()) + " (" +
         kinds[0].name + ")\n";
    t += "  --width W           Width, 1 to " + max + " pixels (800)\n";
    t += "  --height H          1 to " + max + " pixels (from the view's ratio; without a\n";
    t += indent + "view, 3/4 of the width, as the window opens)\n";
    t += "  --view X1 Y1 X2 Y2  the plane rectangle shown, widened to the image's ratio\n";
    t += indent + "(the picture's default view)\n";
    t += "  --center RE IM      the plane point at the image's centre\n";
    t += "  --span W [H]        the plane width and height shown about it (the height\n";
    t += indent + "from the image's ratio); every coordinate a decimal of\n";
    t += indent + "any length, read at the precision the view needs\n";
    t += "  --location FILE     the place of a PNG file the program wrote, or of a text\n";
    t += indent + "file holding its record; each option given overrides its\n";
    t += indent + "field\n";
    t += parameterOptions(kinds, false);
    t += "\n";
    t += "With --movie it draws the frames of a zoom from the start-up view down to the\n";
    t += "place the options give, DIR/frame-000001.png and on, keeping the frames that\n";
    t += "are already complete in DIR:\n";
    t += "  --frames N          2 to " + std::to_string(MoviePath::mostframes) + " frames (" +
         std::to_string(defaultframes) + ")\n";
    t += "  --range A-B         frames A to B only, 1 <= A <= B <= N (every frame)\n";
    t += "A run locks its frames in DIR/.fractal-viewer.lock: a run whose range overlaps\n";
    t += "is refused, naming the process that holds them. DIR may hold no frames past N.\n";
    t += "SIGINT, SIGTERM, SIGHUP or SIGQUIT stop a render or a movie, leaving no\n";
    t += "temporary file.\n";
    t += "\n";
    t += "FRACTAL_THREADS=N (1 to " + std::to_string(WorkerPool::maxthreads) +
         ") draws on N threads instead of one for each core.\n";
    t += "\n";
    t += "Exit status: " + std::to_string(renderwritten) + " written, " +
         std::to_string(rendernotwritten) + " the file could not be written or a location file\n" +
         "is bad, " + std::to_string(badcommandline) + " a bad command line.\n";
    return t;
}

std::string manualValues()
{
    const std::pair<const char*, long long> values[] = {
        {"RECORD_BYTES", (long long)Record::maxbytes},
        {"LONGEST_SIDE", maxrenderside},
        {"LONGEST_DECIMAL", (long long)Decimal::longest},
        {"HIGHEST_PRECISION", ViewText::highestprecision},
        {"MOST_FRAMES", MoviePath::mostframes},
        {"DEFAULT_FRAMES", defaultframes},
        {"MOST_THREADS", WorkerPool::maxthreads},
    };
    std::string t;
    for (const auto& v : values)
        t += std::string(v.first) + "=" + std::to_string(v.second) + "\n";
    return t;
}

std::string manualOptions(const PictureKinds& kinds)
{
    const std::string max = std::to_string(maxrenderside);
    std::string t = ".TP\n.BI \\-\\-picture \" NAME\"\n";
    std::vector<std::string> names = pictureNames(kinds);
    for (size_t i = 0; i < names.size(); ++i) {
        if (i + 1 == names.size())
            t += ".B " + names[i] + "\n(" + names[0] + ").\n";
        else if (i + 2 == names.size())
            t += ".B " + names[i] + "\nor\n";
        else
            t += ".BR " + names[i] + " ,\n";
    }
    t += ".TP\n.BI \\-\\-width \" W\"\nThe image width in pixels, 1 to " + max + " (800).\n";
    t += ".TP\n.BI \\-\\-height \" H\"\nThe image height in pixels, 1 to " + max + ".\n";
    t += "By default the width times the view's height over its width, without the\n";
    t += "fraction, as\n.B Save PNG\ntakes the drawing window's ratio; without\n";
    t += ".BR \\-\\-view ,\n.B \\-\\-center\nor a location, three quarters of the width, the\n";
    t += "ratio of the drawing window as it opens.\n";
    t += ".TP\n.BI \\-\\-view \" X1 Y1 X2 Y2\"\n";
    t += "Two opposite corners of the rectangle of the plane to show, in any order;\n";
    t += "the rectangle is widened about its centre to the image's ratio.\n";
    t += "By default the picture's own view:";
    PictureSet pictures(kinds);
    for (int i = 0; i < PictureSet::count; ++i) {
        ViewRect v = pictures[i].defaultView();
        t += std::string(i == 0 ? "\n" : i + 1 == PictureSet::count ? " and\n" : ",\n") +
             roff(number(v.x1) + " " + number(v.y1) + " " + number(v.x2) + " " +
                  number(v.y2)) +
             " for " + roff(kinds[i].prose);
    }
    t += ".\n";
    t += ".TP\n.BI \\-\\-center \" RE IM\"\n";
    t += "The point of the plane at the image's centre.\n";
    t += ".TP\n.BR \\-\\-span \" \\fIW\\fP [\\fIH\\fP]\"\n";
    t += "The width and the height of the plane shown about the centre; without\n";
    t += ".IR H ,\nthe height follows the image's ratio.\n";
    t += "The numbers of\n.BR \\-\\-view ,\n.B \\-\\-center\nand\n.B \\-\\-span\n";
    t += "are decimals of any length up to " + std::to_string(Decimal::longest) +
         " characters, read at the precision the\n";
    t += "view needs, down to a pixel of 2^\\" + std::to_string(PreciseView::minpixelexponent) +
         " for the Mandelbrot set.\n";
    t += ".TP\n.BI \\-\\-location \" FILE\"\n";
    t += "The place of a PNG file the program wrote, or of a text file holding its\n";
    t += "location record (see\n.BR \"LOCATION RECORDS\" ):\n";
    t += "its picture, parameters, view and size.\n";
    t += "Every other option on the line overrides its field; a\n.B \\-\\-width\n";
    t += "alone keeps the file's ratio, a poster of the same place.\n";
    t += "At the same size the render has the file's pixels.\n";
    return t + parameterOptions(kinds, true);
}
