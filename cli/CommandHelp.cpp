// The texts that list the command line's options, from the option table's rows and the pictures'
// parameters: the help, and the manual's list of them.
#include "cli/CommandLine.h"

#include "canvas/Decimal.h"
#include "canvas/ViewText.h"
#include "canvas/WorkerPool.h"

#include "cli/Movie.h"
#include "cli/OptionList.h"
#include "cli/OptionTable.h"
#include "places/Record.h"

#include <cstring>

namespace {

const char* const program = "fractal-viewer";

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
        // Its words after the range, the line broken where the help's width asks.
        if (row.automatic)
            unset = std::string("; ") + row.automatic + ": chosen for each\nview";
        if (row.follows)
            for (const Parameter& p : pictures.kinds[group[0]].parameters)
                if (strcmp(p.name, row.follows) == 0)
                    unset += std::string(row.automatic ? "; " : ";\n") + row.follows + ": the " +
                             p.label;
    }
    std::string range() const { return agreed(lowest) + " to " + agreed(highest); }
    // The words a row takes besides its range: "; auto: chosen for each\nview; gradient: the
    // Color Gradient Length"; else empty.
    std::string unset;
};

std::string optionText(const Parameter& row)
{
    return std::string("--") + row.name + " " + row.placeholder;
}

// "  --gradient N        Color Gradient Length, 16 to 16777216 (256)"
std::string helpLine(const Shared& s)
{
    const std::string label = s.row.label;
    switch (s.row.kind) {
    case ParameterKind::whole:
        return helpEntry(optionText(s.row), label + ", " + s.range() + s.unset + " (" +
                                                agreed(s.defaults) + ")");
    case ParameterKind::real:
        return helpEntry(optionText(s.row), label + " (" + agreed(s.defaults) + ")");
    default: {
        std::vector<std::string> names;
        for (const std::string& n : s.choices)
            names.push_back("\"" + n + "\"");
        const std::string choices = label + ": " + wrapped(names, helpcolumn + label.size() + 2);
        const std::string given = "(\"" + s.defaultchoice + "\")";
        // The default ends the last line of choices where it fits there.
        const size_t lastline = choices.rfind('\n');
        const size_t column =
            helpcolumn + choices.size() - (lastline == std::string::npos ? 0 : lastline + 1);
        const bool fits = column + 1 + given.size() <= lastcolumn;
        return helpEntry(optionText(s.row), choices + (fits ? " " : "\n") + given);
    }
    }
}

std::string manualEntry(const Shared& s)
{
    std::string t = ".TP\n.BI \\-\\-" + roff(s.row.name) + " \" " + s.row.placeholder + "\"\n";
    switch (s.row.kind) {
    case ParameterKind::whole:
        return t + "The\n.BR \"" + roff(s.row.label) + "\" ,\n" + roff(s.range() + s.unset) +
               " (" + roff(agreed(s.defaults)) + ").\n";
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

// The rows' help lines: those of a movie, or those of every line that draws.
std::string helpLines(const OptionTable& table, bool movie)
{
    std::string t;
    for (const OptionRow& row : table)
        if (!row.help.empty() && (row.use == OptionUse::movie) == movie)
            t += helpEntry("--" + row.name + " " + row.placeholders, row.help);
    return t;
}

}  // namespace

std::string usageText(const PictureKinds& kinds) { return usageText(kinds, optionTable(kinds)); }

std::string usageText(const PictureKinds& kinds, const OptionTable& table)
{
    std::string t;
    t += std::string("Usage: ") + program + " [toolkit options] [FILE]\n";
    t += std::string("       ") + program + " --render OUT.png [options]\n";
    t += std::string("       ") + program + " --movie DIR [--frames N] [--range A-B] [options]\n";
    t += std::string("       ") + program + " --print-location FILE [--as kfr|toml|xpf]\n";
    t += std::string("       ") + program + " --help | --version\n";
    t += "\n";
    t += "Without --render the viewer opens its two windows and hands the command line to\n";
    t += "the toolkit; with FILE (or --location FILE), a PNG file the program wrote or a\n";
    t += "text file holding its location record, or with the options of a place, both\n";
    t += "windows open at that place, each option given overriding the file's field. With\n";
    t += "--render it draws one picture into the PNG file OUT.png and opens no window.\n";
    t += "--print-location prints the record of FILE, or with --as its place as another\n";
    t += "explorer writes it. The options, with the control window's names and the\n";
    t += "defaults (names of pictures and schemes in capitals or not):\n";
    t += "\n";
    t += helpLines(table, false);
    t += parameterOptions(kinds, false);
    t += "\n";
    t += "With --movie it draws the frames of a zoom from the start-up view down to the\n";
    t += "place the options give, DIR/frame-000001.png and on, keeping the frames that\n";
    t += "are already complete in DIR:\n";
    t += helpLines(table, true);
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
    return manualOptions(kinds, optionTable(kinds));
}

std::string manualOptions(const PictureKinds& kinds, const OptionTable& table)
{
    return manualEntries(table, ManualPart::options) + parameterOptions(kinds, true);
}

std::string manualEntries(const OptionTable& table, ManualPart part)
{
    std::string t;
    for (const OptionRow& row : table)
        if (row.manualpart == part)
            t += row.manual;
    return t;
}
