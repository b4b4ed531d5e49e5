// The command line's options, their checks and messages, and the step that hands a checked
// render to the pictures.
#include "viewer/CommandLine.h"

#include "canvas/CanvasView.h"
#include "canvas/Decimal.h"
#include "canvas/MpfrNumber.h"
#include "canvas/PrintableName.h"
#include "viewer/LocationFile.h"
#include "viewer/OptionList.h"

#include <assert.h>
#include <string.h>

#include <algorithm>
#include <cmath>

#ifndef FRACTAL_VERSION
#error "FRACTAL_VERSION must name the version of the program"
#endif

namespace {

const char* const program = "fractal-viewer";

// The options of every render; the pictures' parameters add one option each.
struct Option {
    const char* name;  // without its dashes
    int values;        // the arguments it takes
    const char* many;  // for more than one value: what they are, and their names
    const char* placeholders;
    bool lastoptional = false;  // the last value is taken when an argument not an option follows
};
const Option renderoptions[] = {
    {"render", 1, nullptr, nullptr},
    {"picture", 1, nullptr, nullptr},
    {"width", 1, nullptr, nullptr},
    {"height", 1, nullptr, nullptr},
    {"view", 4, "four numbers", "X1 Y1 X2 Y2"},
    {"center", 2, "two numbers", "RE IM"},
    {"span", 2, "one or two numbers", "W [H]", true},
    {"location", 1, nullptr, nullptr},
};
const Option parameteroption = {nullptr, 1, nullptr, nullptr};
// The options that name a location file; --print-location stands alone, as --help does.
const char* const locationoption = "--location";
const char* const printoption = "--print-location";

// The options of the program's own that end the command line's reading where they stand.
struct Reply {
    const char* option;
    CommandLine::Action action;
};
const Reply replies[] = {
    {"--help", CommandLine::Action::help},
    {"--version", CommandLine::Action::version},
    {"--manual-options", CommandLine::Action::manual},
    {"--manual-values", CommandLine::Action::values},
};

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// The values of the options given, as text, by option name; the last of a repeated option
// counts.
using Given = std::map<std::string, std::vector<std::string>>;

const Option* optionOf(const std::string& name, const std::vector<std::string>& parameters)
{
    for (const Option& o : renderoptions)
        if (name == o.name)
            return &o;
    for (const std::string& p : parameters)
        if (name == p)
            return &parameteroption;
    return nullptr;
}

// Reads the options into given; false with the message in error on the first one that is
// unknown or short of values.
bool collect(int argc, const char* const* argv, const PictureKinds& kinds, Given& given,
             std::string& error)
{
    const std::vector<std::string> parameters = parameterNames(kinds);
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.compare(0, 2, "--") != 0) {
            error = "unexpected argument " + quoted(arg);
            return false;
        }
        size_t equals = arg.find('=');
        bool attached = equals != std::string::npos;
        std::string name = arg.substr(2, attached ? equals - 2 : std::string::npos);
        std::string option = "--" + name;
        const Option* o = optionOf(name, parameters);
        if (!o) {
            error = "unknown option " + quoted(option);
            return false;
        }
        std::vector<std::string>& values = given[name];
        values.clear();
        const int required = o->values - (o->lastoptional ? 1 : 0);
        if (attached) {
            if (required != 1) {
                error = option + " takes its " + o->many + " as separate arguments";
                return false;
            }
            values.push_back(arg.substr(equals + 1));
            continue;
        }
        if (i + required >= argc) {
            error = o->values == 1 ? option + " needs a value"
                                   : option + " needs " + o->many + ": " + o->placeholders;
            return false;
        }
        for (int v = 0; v < required; ++v)
            values.push_back(argv[++i]);
        if (o->lastoptional && i + 1 < argc && strncmp(argv[i + 1], "--", 2) != 0)
            values.push_back(argv[++i]);
    }
    return true;
}

// True when a view over the rectangle, at the given size, has ordered corners and finite
// scales, both as given and as fitted to the size's ratio.
bool drawable(const ViewRect& v, int width, int height)
{
    for (bool fit : {false, true}) {
        const ViewMapping view = ViewMapping::fitted(v, width, height, fit);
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

// The steps of a render's reading, in order, each false with the message in error; the
// steps after readPicture draw on the index it finds. With a location file's record, its
// fields stand where no option gives one; for the window, the record alone gives the place,
// drawn for the drawing window at start-up.
class RenderReader {
public:
    RenderReader(const Given& given, PictureSet& defaults, RenderRequest& r, std::string& error)
        : given(given), defaults(defaults), r(r), error(error)
    {
    }
    // The file's record, its name for the messages, and whether the place is the window's.
    void withRecord(const Location* place, const std::string& file, bool forwindow)
    {
        record = place;
        recordfile = file;
        window = forwindow;
    }
    // After a failed read: whether the file's record is at fault rather than the options.
    bool fileAtFault() const { return filefault; }

    bool read()
    {
        return readOutput() && readPicture() && optionsApply() && readSize() && readParameters();
    }

private:
    const Given& given;
    PictureSet& defaults;
    RenderRequest& r;
    std::string& error;
    int picture = 0;  // the index of the request's picture in the set
    const Location* record = nullptr;
    std::string recordfile;
    bool window = false;
    bool filefault = false;

    bool has(const char* name) const { return given.count(name) != 0; }
    const std::string& value(const char* name, int v = 0) const { return given.at(name)[v]; }
    bool fail(const std::string& message)
    {
        error = message;
        return false;
    }
    bool failFile(const std::string& message)
    {
        filefault = true;
        return fail(printableName(recordfile) + ": " + message);
    }
    // A whole number of an option, within [lowest, highest].
    bool whole(const char* name, long lowest, long highest, int& v)
    {
        std::string why;
        return parseWhole(value(name), lowest, highest, v, why) ||
               fail(std::string("--") + name + ": " + why);
    }
    // The record's parameters are its picture's.
    bool recordApplies() const { return record && record->picture == defaults.kinds[picture].name; }

    bool readOutput()
    {
        if (window)
            return true;
        r.output = value("render");
        return !r.output.empty() || fail("--render: the file name is empty");
    }

    bool readPicture()
    {
        if (record)
            picture = defaults.find(record->picture);
        if (has("picture")) {
            picture = defaults.find(value("picture"));
            if (picture < 0) {
                std::string message = "--picture: " + quoted(value("picture")) + " is not one of";
                for (int i = 0; i < PictureSet::count; ++i)
                    message += std::string(i == 0 ? " " : ", ") + defaults.kinds[i].name;
                return fail(message);
            }
        }
        picture = std::max(picture, 0);
        r.picture = defaults.kinds[picture].name;
        return true;
    }

    // An option of another picture's parameter is a mistake, not something to ignore.
    bool optionsApply()
    {
        const PictureKinds& kinds = defaults.kinds;
        for (const std::string& name : parameterNames(kinds)) {
            if (!given.count(name) || parameterOf(kinds[picture], name))
                continue;
            std::vector<std::string> owners;
            for (const PictureKind& k : kinds)
                if (parameterOf(k, name))
                    owners.push_back(k.name);
            return fail("--" + name + " applies to " + joinedWithAnd(owners) + " only, not to " +
                        kinds[picture].name);
        }
        return true;
    }

    // The corners as doubles for their checks and for the request; the view itself is read at
    // the precision it needs.
    bool readView()
    {
        r.view = defaults[picture].defaultView();
        if (!has("view"))
            return true;
        if (has("center") || has("span"))
            return fail("--view: give either the corners or --center and --span");
        double* corners[4] = {&r.view.x1, &r.view.y1, &r.view.x2, &r.view.y2};
        for (int v = 0; v < 4; ++v) {
            const std::string& text = value("view", v);
            const Decimal::Read read = Decimal::read(text, *corners[v]);
            // A picture that zooms deep reads its corners again at the precision they need,
            // where a corner nearer zero than a double holds is a corner like any other.
            if (read == Decimal::Read::toosmall && defaults[picture].deepZoom())
                *corners[v] = 0;
            else if (read != Decimal::Read::ok)
                return fail("--view: " + Decimal::describe(read, text));
        }
        const double spanx = fabs(r.view.x2 - r.view.x1), spany = fabs(r.view.y2 - r.view.y1);
        return (std::isfinite(spanx) && std::isfinite(spany)) ||
               fail("--view: the rectangle is too large for double precision");
    }

    // --center and --span: decimals of any length, checked for their form here.
    bool readCentreAndSpan()
    {
        for (const char* name : {"center", "span"}) {
            if (!has(name))
                continue;
            for (const std::string& text : given.at(name)) {
                MpfrNumber number(64);
                Decimal::Read read = Decimal::read(text, number);
                if (read != Decimal::Read::ok)
                    return fail(std::string("--") + name + ": " + Decimal::describe(read, text));
                if (name[0] == 's' && !(number > 0.0))
                    return fail("--span: " + Decimal::quoted(text) + " is not above 0");
            }
        }
        return true;
    }

    // A reason of the place's, told as the command line's: "height: ..." as "--height: ...".
    std::string asOption(std::string why) const
    {
        for (const char* field : {"view: ", "center: ", "span: ", "width: ", "height: "})
            if (why.compare(0, strlen(field), field) == 0)
                why = "--" + why;
        const std::string give = "; give the height";
        if (why.size() > give.size() && why.compare(why.size() - give.size(), give.size(), give) == 0)
            why.replace(why.size() - give.size(), give.size(), "; give --height");
        return why;
    }

    bool readSize()
    {
        if (has("width") && !whole("width", 1, maxrenderside, r.width))
            return false;
        if (has("height") && !whole("height", 1, maxrenderside, r.height))
            return false;
        if (!readView() || !readCentreAndSpan())
            return false;
        Place::Options options;
        for (const char* name : {"picture", "width", "height", "view", "center", "span"})
            if (has(name))
                options[name] = given.at(name);
        bool exact = false;
        Location fields;
        Picture& p = defaults[picture];
        std::string why;
        if (!Place::merge(record, options, {}, fields, exact, why))
            return fail(asOption(why));
        const bool placed =
            window ? Place::forWindow(fields, p, Place::startwidth, Place::startheight, r.drawing,
                                      why)
                   : Place::work(fields, exact, p, r.drawing, why);
        // The line's own options describe the view, or the record alone does.
        const bool own = !window && (!record || !options.empty());
        if (!placed)
            return own ? fail(asOption(why)) : failFile(why);
        r.width = r.drawing.width;
        r.height = r.drawing.height;
        if (!has("view")) {
            // The picture's default view as it stands, or the view the place gives.
            if (record || has("center") || has("span"))
                r.view = r.drawing.view;
            return true;
        }
        // A picture that draws in doubles shows the rectangle as given and as fitted.
        return p.deepZoom() || drawable(r.view, r.width, r.height) ||
               fail("--view: this rectangle cannot be drawn at " + sizeText(r.width, r.height) +
                    " pixels: it is too small or too large for double precision");
    }

    // Every parameter of the picture, given, the record's, or its default.
    bool readParameters()
    {
        const Picture& p = defaults[picture];
        for (const Parameter& row : defaults.kinds[picture].parameters) {
            double v = row.get(p);
            std::string why;
            if (has(row.name)) {
                if (!row.parse(p, value(row.name), v, why))
                    return fail(std::string("--") + row.name + ": " + why);
            } else if (recordApplies()) {
                for (const auto& field : record->parameters)
                    if (field.first == row.name && !row.parse(p, field.second, v, why))
                        return failFile(std::string(row.name) + ": " + why);
            }
            r.parameters[row.name] = v;
        }
        return true;
    }
};

// True when the argument before a last one that is no option takes it as its value: an option
// of the program's or a toolkit switch, but for those of FLTK's that stand alone.
bool takesValue(const char* previous)
{
    if (previous[0] != '-')
        return false;
    for (const char* alone : {"-iconic", "-kbd", "-nokbd", "-tooltips", "-notooltips", "-dnd",
                              "-nodnd"})
        if (strcmp(previous, alone) == 0)
            return false;
    return true;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv, const PictureKinds& kinds)
{
    CommandLine c;
    bool render = false;
    std::string print;
    // The arguments of the location's own, which the toolkit does not see.
    std::vector<bool> own(argc, false);
    for (int i = 1; i < argc; ++i) {
        for (const Reply& reply : replies)
            if (strcmp(argv[i], reply.option) == 0) {
                c.action = reply.action;
                return c;
            }
        if (strcmp(argv[i], "--render") == 0 || strncmp(argv[i], "--render=", 9) == 0)
            render = true;
        for (const char* option : {locationoption, printoption}) {
            const size_t n = strlen(option);
            if (strncmp(argv[i], option, n) != 0 || (argv[i][n] != 0 && argv[i][n] != '='))
                continue;
            if (argv[i][n] == 0 && i + 1 >= argc) {
                c.action = CommandLine::Action::usage;
                c.error = std::string(option) + " needs a value";
                return c;
            }
            own[i] = true;
            const std::string file = argv[i][n] == '=' ? argv[i] + n + 1 : argv[++i];
            own[i] = true;
            if (file.empty()) {
                c.action = CommandLine::Action::usage;
                c.error = std::string(option) + ": the file name is empty";
                return c;
            }
            (option == printoption ? print : c.locationfile) = file;
        }
    }
    // The viewer's file: a last argument that is no option and no toolkit switch's value.
    if (!render && print.empty() && c.locationfile.empty() && argc > 1 &&
        argv[argc - 1][0] != '-' && (argc == 2 || !takesValue(argv[argc - 2]))) {
        c.locationfile = argv[argc - 1];
        own[argc - 1] = true;
    }
    if (!print.empty())
        c.locationfile = print;
    if (!c.locationfile.empty()) {
        std::string why;
        if (!LocationFile::readText(c.locationfile, c.recordtext, why) ||
            !LocationRecord::read(c.recordtext, locationSchema(kinds), c.record, c.warnings,
                                  why)) {
            c.action = CommandLine::Action::badfile;
            c.error = printableName(c.locationfile) + ": " + why;
            return c;
        }
        if (!print.empty()) {
            c.action = CommandLine::Action::print;
            return c;
        }
    }
    const Location* record = c.locationfile.empty() ? nullptr : &c.record;
    Given given;
    PictureSet defaults(kinds);
    RenderReader reader(given, defaults, c.request, c.error);
    if (!render) {
        for (int i = 1; i < argc; ++i)
            if (!own[i])
                c.toolkitarguments.push_back(i);
        if (!record)
            return c;
        // The window's place, worked out before any window opens: only the file can be wrong.
        reader.withRecord(record, c.locationfile, true);
        if (!reader.read())
            c.action = CommandLine::Action::badfile;
        return c;
    }
    reader.withRecord(record, c.locationfile, false);
    bool read = collect(argc, argv, kinds, given, c.error) && reader.read();
    c.action = read                  ? CommandLine::Action::render
               : reader.fileAtFault() ? CommandLine::Action::badfile
                                      : CommandLine::Action::usage;
    return c;
}

LocationSchema locationSchema(const PictureKinds& kinds)
{
    LocationSchema schema;
    for (const PictureKind& k : kinds) {
        LocationSchema::Picture p = {k.name, {}};
        for (const Parameter& row : k.parameters)
            p.parameters.push_back(row.name);
        schema.pictures.push_back(p);
    }
    return schema;
}

Location placeOf(const PictureSet& pictures, int index)
{
    Location place;
    place.program = std::string(program) + " " + FRACTAL_VERSION;
    place.picture = pictures.kinds[index].name;
    const Picture& p = pictures[index];
    for (const Parameter& row : pictures.kinds[index].parameters)
        place.parameters.push_back({row.name, row.format(p, row.get(p))});
    return place;
}

std::string versionText()
{
    return std::string(program) + " " + FRACTAL_VERSION + "\n";
}

int printReply(const CommandLine& command, FILE* out, FILE* err, const PictureKinds& kinds)
{
    switch (command.action) {
    case CommandLine::Action::help:
        fputs(usageText(kinds).c_str(), out);
        return 0;
    case CommandLine::Action::version:
        fputs(versionText().c_str(), out);
        return 0;
    case CommandLine::Action::manual:
        fputs(manualOptions(kinds).c_str(), out);
        return 0;
    case CommandLine::Action::values:
        fputs(manualValues().c_str(), out);
        return 0;
    case CommandLine::Action::print:
        fputs(command.recordtext.c_str(), out);
        return 0;
    case CommandLine::Action::badfile:
        fprintf(err, "%s: %s\n", program, command.error.c_str());
        return rendernotwritten;
    default:
        assert(command.action == CommandLine::Action::usage);
        fprintf(err, "%s: %s\n%s", program, command.error.c_str(), usageText(kinds).c_str());
        return badcommandline;
    }
}

Picture& applyRequest(const RenderRequest& r, PictureSet& pictures)
{
    int i = pictures.find(r.picture);
    assert(i >= 0);
    Picture& picture = pictures[i];
    for (const Parameter& row : pictures.kinds[i].parameters) {
        auto given = r.parameters.find(row.name);
        if (given != r.parameters.end())
            row.set(picture, given->second);
    }
    return picture;
}
