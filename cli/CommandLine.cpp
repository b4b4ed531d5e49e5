// The command line's reading by the option table, each kind's checks and messages, and the step
// that hands a checked render to the pictures.
#include "cli/CommandLine.h"

#include "canvas/CanvasView.h"
#include "canvas/Decimal.h"
#include "canvas/MpfrNumber.h"
#include "canvas/PrintableName.h"
#include "canvas/ViewArithmetic.h"
#include "places/LocationFile.h"
#include "cli/OptionList.h"
#include "cli/OptionTable.h"

#include <assert.h>
#include <string.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

const char* const program = "fractal-viewer";

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// The values of the options given, as text, by option name; the last of a repeated option
// counts.
using Given = std::map<std::string, std::vector<std::string>>;

// The row an argument names: "--name" or "--name=value"; null when it names none.
const OptionRow* rowOf(const OptionTable& table, const char* arg)
{
    if (strncmp(arg, "--", 2) != 0)
        return nullptr;
    for (const OptionRow& row : table) {
        const size_t n = row.name.size();
        if (strncmp(arg + 2, row.name.c_str(), n) == 0 && (arg[2 + n] == 0 || arg[2 + n] == '='))
            return &row;
    }
    return nullptr;
}

// A picture's parameter takes one value, which its own table checks.
OptionRow parameterRow(const std::string& name)
{
    OptionRow row;
    row.name = name;
    return row;
}

// Takes the values of the option at argv[i] into values and moves i onto its last one; false
// with the message in error when it is short of them. The last value of lastoptional is taken
// when an argument that is no option follows and, with numbersonly, reads as a number.
bool takeValues(int argc, const char* const* argv, int& i, const OptionRow& o, bool numbersonly,
                std::vector<std::string>& values, std::string& error)
{
    const std::string arg = argv[i];
    const size_t equals = arg.find('=');
    const std::string option = arg.substr(0, equals);
    values.clear();
    const int required = o.values - (o.lastoptional ? 1 : 0);
    if (equals != std::string::npos) {
        if (required != 1) {
            error = option + " takes its " + o.what + " as separate arguments";
            return false;
        }
        values.push_back(arg.substr(equals + 1));
        return true;
    }
    if (i + required >= argc) {
        error = o.values == 1 ? option + " needs a value"
                              : option + " needs " + o.what + ": " + o.placeholders;
        return false;
    }
    for (int v = 0; v < required; ++v)
        values.push_back(argv[++i]);
    if (o.lastoptional && i + 1 < argc && strncmp(argv[i + 1], "--", 2) != 0) {
        double number = 0;
        if (!numbersonly || Decimal::read(argv[i + 1], number) != Decimal::Read::notanumber)
            values.push_back(argv[++i]);
    }
    return true;
}

// The name of the picture's parameter that the argument ("--name" or "--name=value") gives;
// empty when it gives none.
std::string parameterOption(const char* arg, const std::vector<std::string>& parameters)
{
    if (strncmp(arg, "--", 2) != 0)
        return "";
    const std::string text = arg + 2;
    const std::string name = text.substr(0, text.find('='));
    return std::find(parameters.begin(), parameters.end(), name) != parameters.end() ? name : "";
}

// The row an argument names among the table's rows that the line takes (taken), else as a
// picture's parameter, which is made in parameter; null when it names neither.
const OptionRow* optionOf(const OptionTable& table, const char* arg,
                          const std::vector<std::string>& parameters,
                          const std::function<bool(const OptionRow&)>& taken, OptionRow& parameter)
{
    const OptionRow* o = rowOf(table, arg);
    if (o && taken(*o))
        return o;
    const std::string name = parameterOption(arg, parameters);
    if (name.empty())
        return nullptr;
    parameter = parameterRow(name);
    return &parameter;
}

// Reads the options of the rows that stand on the line into given; false with the message in
// error on the first one that is unknown or short of values.
bool collect(int argc, const char* const* argv, const OptionTable& table,
             const std::vector<std::string>& parameters, bool movie, Given& given,
             std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.compare(0, 2, "--") != 0) {
            error = "unexpected argument " + quoted(arg);
            return false;
        }
        OptionRow parameter;
        const OptionRow* o = optionOf(
            table, argv[i], parameters,
            [movie](const OptionRow& row) {
                return row.kind != OptionKind::reply && (row.use != OptionUse::movie || movie);
            },
            parameter);
        if (!o) {
            error = "unknown option " + quoted(arg.substr(0, arg.find('=')));
            return false;
        }
        if (!takeValues(argc, argv, i, *o, false, given[o->name], error))
            return false;
    }
    return true;
}

// Reads the place's options of a window's line (those of a drawing that name no action, and
// the picture's parameters) into given and marks them and their values as the program's;
// every other argument stays the toolkit's. A last value that may be left out is taken only
// when it reads as a number, so that the viewer's file after "--span W" stays the file.
bool collectPlace(int argc, const char* const* argv, const OptionTable& table,
                  const std::vector<std::string>& parameters, std::vector<bool>& own,
                  Given& given, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        if (own[i])
            continue;
        OptionRow parameter;
        const OptionRow* o = optionOf(
            table, argv[i], parameters,
            [](const OptionRow& row) {
                return row.use == OptionUse::drawing && row.action == CommandLine::Action::window;
            },
            parameter);
        if (!o)
            continue;
        const int first = i;
        if (!takeValues(argc, argv, i, *o, true, given[o->name], error))
            return false;
        for (int k = first; k <= i; ++k)
            own[k] = true;
    }
    return true;
}

// Checks an option's values as its kind asks; false with the message in error.
bool check(const OptionRow& row, const std::vector<std::string>& texts, const PictureSet& set,
           const CommandLine& c, OptionValue& v, std::string& error)
{
    const std::string option = "--" + row.name;
    v.texts = texts;
    switch (row.kind) {
    case OptionKind::reply:
        return true;
    case OptionKind::name:
        if (texts[0].empty()) {
            error = option + ": the " + row.what + " is empty";
            return false;
        }
        return true;
    case OptionKind::picture:
        v.whole = set.find(texts[0]);
        if (v.whole < 0) {
            error = option + ": " + quoted(texts[0]) + " is not one of";
            for (int i = 0; i < PictureSet::count; ++i)
                error += std::string(i == 0 ? " " : ", ") + set.kinds[i].name;
            return false;
        }
        return true;
    case OptionKind::whole: {
        const Decimal::Read r = Decimal::readWhole(texts[0], row.lowest, row.highest, v.whole);
        if (r != Decimal::Read::ok) {
            error = option + ": " + Decimal::describeWhole(r, texts[0], row.lowest, row.highest);
            return false;
        }
        return true;
    }
    case OptionKind::decimals:
    case OptionKind::positives:
        for (const std::string& text : texts) {
            MpfrNumber number(64);
            const Decimal::Read r = Decimal::read(text, number);
            if (r != Decimal::Read::ok) {
                error = option + ": " + Decimal::describe(r, text);
                return false;
            }
            if (row.kind == OptionKind::positives && !(number > 0.0)) {
                error = option + ": " + Decimal::quoted(text) + " is not above 0";
                return false;
            }
        }
        return true;
    case OptionKind::range:
        return parseRange(texts[0], c.frames, v.range, error);
    case OptionKind::choice:
        for (size_t i = 0; i < row.choices.size(); ++i)
            if (texts[0] == row.choices[i]) {
                v.whole = (long)i;
                return true;
            }
        error = option + ": " + quoted(texts[0]) + " is not one of";
        for (size_t i = 0; i < row.choices.size(); ++i)
            error += (i == 0 ? " " : ", ") + row.choices[i];
        return false;
    }
    return false;
}

// Checks each option given in the table's order, which a range's frames rely on, and takes it
// into the command line, the picture's parameters last; false with the message in error.
bool takeGiven(const OptionTable& table, const std::vector<std::string>& parameters,
               const Given& given, const PictureSet& defaults, CommandLine& c)
{
    for (const OptionRow& row : table) {
        auto texts = given.find(row.name);
        if (texts == given.end() || row.use == OptionUse::anywhere)
            continue;
        OptionValue v;
        if (!check(row, texts->second, defaults, c, v, c.error))
            return false;
        if (row.target)
            row.target(c, v);
    }
    for (const std::string& name : parameters)
        if (given.count(name))
            c.place.parameters.push_back({name, given.at(name)[0]});
    return true;
}

// True when a view over the rectangle, at the given size, has ordered corners and finite
// scales, both as given and as fitted to the size's ratio.
bool drawable(const ViewRect& v, int width, int height)
{
    for (bool fit : {false, true}) {
        const ViewMapping view = ViewMapping::fitted(v, width, height, fit);
        if (!ViewArithmetic::drawable(view.view, view.xscale, view.yscale))
            return false;
    }
    return true;
}

std::string sizeText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// The steps of a drawing's reading after its options' own checks, in order, each false with the
// message in error; the steps after readPicture draw on the index it finds. With a location
// file's record, its fields stand where no option gives one; for the window, the record alone
// gives the place, drawn for the drawing window at start-up.
class RenderReader {
public:
    RenderReader(CommandLine& c, PictureSet& defaults, const OptionTable& table)
        : given(c.place), defaults(defaults), table(table), r(c.request), error(c.error)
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

    bool read() { return readPicture() && optionsApply() && readSize() && readParameters(); }

private:
    const Place::Options& given;
    PictureSet& defaults;
    const OptionTable& table;
    RenderRequest& r;
    std::string& error;
    int picture = 0;  // the index of the request's picture in the set
    const Location* record = nullptr;
    std::string recordfile;
    bool window = false;
    bool filefault = false;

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
    // The parameter's value as the line gives it; null when it gives none.
    const std::string* parameter(const std::string& name) const
    {
        for (const auto& p : given.parameters)
            if (p.first == name)
                return &p.second;
        return nullptr;
    }
    // The record's parameters are its picture's.
    bool recordApplies() const { return record && record->picture == defaults.kinds[picture].name; }

    bool readPicture()
    {
        if (record)
            picture = defaults.find(record->picture);
        if (!given.picture.empty())
            picture = defaults.find(given.picture);
        picture = std::max(picture, 0);
        r.place.picture = defaults.kinds[picture].name;
        return true;
    }

    // An option of another picture's parameter is a mistake, not something to ignore.
    bool optionsApply()
    {
        const PictureKinds& kinds = defaults.kinds;
        for (const auto& p : given.parameters) {
            if (parameterOf(kinds[picture], p.first))
                continue;
            std::vector<std::string> owners;
            for (const PictureKind& k : kinds)
                if (parameterOf(k, p.first))
                    owners.push_back(k.name);
            return fail("--" + p.first + " applies to " + joinedWithAnd(owners) +
                        " only, not to " + kinds[picture].name);
        }
        return true;
    }

    // The corners as doubles for their checks and for the request; the view itself is read at
    // the precision it needs.
    bool readView()
    {
        r.view = defaults[picture].defaultView();
        if (given.corners.empty())
            return true;
        if (!given.centre.empty() || !given.span.empty())
            return fail("--view: give either the corners or --center and --span");
        double* corners[4] = {&r.view.x1, &r.view.y1, &r.view.x2, &r.view.y2};
        for (int v = 0; v < 4; ++v) {
            const std::string& text = given.corners[v];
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

    // A reason of the place's, told as the command line's: "height: ..." as "--height: ...",
    // as each field's option has its name.
    std::string asOption(std::string why) const
    {
        for (const OptionRow& row : table)
            if (why.compare(0, row.name.size() + 2, row.name + ": ") == 0) {
                why = "--" + why;
                break;
            }
        const std::string height = LocationRecord::heightkey, give = "; give the " + height;
        if (why.size() > give.size() && why.compare(why.size() - give.size(), give.size(), give) == 0)
            why.replace(why.size() - give.size(), give.size(), "; give --" + height);
        return why;
    }

    bool readSize()
    {
        if (!readView())
            return false;
        bool exact = false;
        Location fields;
        Picture& p = defaults[picture];
        Place::Drawing& drawing = r.place.drawing;
        std::string why;
        if (!Place::merge(record, given, fields, exact, why))
            return fail(asOption(why));
        const bool placed =
            window ? Place::forWindow(fields, exact, p, Place::startwidth, Place::startheight,
                                      drawing, why)
                   : Place::work(fields, exact, p, drawing, why);
        // The line's own options describe the view, or the record alone does.
        const bool own = !record || given.placed();
        if (!placed)
            return own ? fail(asOption(why)) : failFile(why);
        // The viewer draws one sample a pixel; a render or a movie the sub-pixels of its own.
        if (!window && fields.samples > 1) {
            r.place.samples = fields.samples;
            if (!Place::sampledDrawing(drawing, fields.samples, p, r.place.subpixels, why))
                return own || given.samples > 0 ? fail(asOption(why)) : failFile(why);
        }
        if (given.corners.empty()) {
            // The picture's default view as it stands, or the view the place gives.
            if (record || !given.centre.empty() || !given.span.empty())
                r.view = drawing.view;
            return true;
        }
        // A picture that draws in doubles shows the rectangle as given and as fitted.
        return p.deepZoom() || drawable(r.view, drawing.width, drawing.height) ||
               fail("--view: this rectangle cannot be drawn at " +
                    sizeText(drawing.width, drawing.height) +
                    " pixels: it is too small or too large for double precision");
    }

    // Every parameter of the picture, given, the record's, or its default.
    bool readParameters()
    {
        const Picture& p = defaults[picture];
        for (const Parameter& row : defaults.kinds[picture].parameters) {
            double v = row.get(p);
            std::string why;
            if (const std::string* text = parameter(row.name)) {
                if (!row.parse(p, *text, v, why))
                    return fail(std::string("--") + row.name + ": " + why);
            } else if (recordApplies()) {
                for (const auto& field : record->parameters)
                    if (field.first == row.name && !row.parse(p, field.second, v, why))
                        return failFile(std::string(row.name) + ": " + why);
            }
            r.place.parameters[row.name] = v;
        }
        return true;
    }
};

// The actions a line names: its first reply, and the first option of each other action.
struct LineActions {
    const OptionRow* reply = nullptr;
    std::vector<const OptionRow*> rows;

    LineActions(int argc, const char* const* argv, const OptionTable& table)
    {
        for (int i = 1; i < argc; ++i) {
            const OptionRow* row = rowOf(table, argv[i]);
            if (!row || row->action == CommandLine::Action::window)
                continue;
            if (row->kind == OptionKind::reply) {
                if (argv[i] == "--" + row->name && !reply)
                    reply = row;
            } else if (std::find(rows.begin(), rows.end(), row) == rows.end()) {
                rows.push_back(row);
            }
        }
    }
    // The option of that action on the line; null when there is none.
    const OptionRow* named(CommandLine::Action a) const
    {
        for (const OptionRow* row : rows)
            if (row->action == a)
                return row;
        return nullptr;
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

// The file's place in the format of --as into recordtext, drawn as a render of the file alone
// draws it; a place the format cannot hold makes the file a bad one.
void printAs(CommandLine& c, PictureSet& defaults, const OptionTable& table)
{
    RenderReader reader(c, defaults, table);
    reader.withRecord(&c.record, c.locationfile, false);
    if (!reader.read()) {
        c.action = CommandLine::Action::badfile;
        return;
    }
    const Place& drawn = c.request.place;
    const bool deep = defaults[defaults.find(drawn.picture)].deepZoom();
    std::string why;
    if (!ExplorerPlaces::write(LocationFile::explorerPlace(c.record, drawn,
                                                           deep ? &drawn.drawing.precise : nullptr),
                               *c.printas, c.recordtext, why)) {
        c.action = CommandLine::Action::badfile;
        c.error = printableName(c.locationfile) + ": " + why;
    }
}

// Settles a line that names a reply, or actions that do not go together: true with the
// command's action (a usage error with its message in error); false when the line is read on.
bool settledByReply(const LineActions& actions, const OptionTable& table, CommandLine& c)
{
    using Action = CommandLine::Action;
    const OptionRow* reply = actions.reply;
    // Help and version win over everything; a movie goes with no other action, as its frames
    // are all it writes.
    if (reply && (reply->action == Action::help || reply->action == Action::version)) {
        c.action = reply->action;
        return true;
    }
    if (const OptionRow* movie = actions.named(Action::movie))
        for (const OptionRow& row : table)
            if (row.action != Action::window && row.action != Action::movie &&
                ((reply && reply->action == row.action) || actions.named(row.action))) {
                c.action = Action::usage;
                c.error = "--" + movie->name + " and --" + row.name + " do not go together";
                return true;
            }
    if (reply) {
        c.action = reply->action;
        return true;
    }
    return false;
}

// The options of --print-location's own stand on its line only; false with the message in
// error on one that stands without it.
bool printOptionsWithPrint(int argc, const char* const* argv, const OptionTable& table,
                           const OptionRow* print, std::string& error)
{
    for (int i = 1; i < argc && !print; ++i) {
        const OptionRow* row = rowOf(table, argv[i]);
        if (row && row->use == OptionUse::print) {
            error = "--" + row->name + " goes with --print-location only";
            return false;
        }
    }
    return true;
}

// Takes the options that stand on any line, the window's too, each with one value, and marks
// them and their values as the program's: the window hands the line without them to the
// toolkit. With --print-location, its file and its own options alone count. False with the
// message in c.error.
bool takeAnywhere(int argc, const char* const* argv, const OptionTable& table,
                  const OptionRow* print, const PictureSet& defaults, std::vector<bool>& own,
                  CommandLine& c)
{
    for (int i = 1; i < argc; ++i) {
        const OptionRow* row = rowOf(table, argv[i]);
        if (!row || (row->use != OptionUse::anywhere && row->use != OptionUse::print) ||
            row->kind == OptionKind::reply)
            continue;
        const char* attached = strchr(argv[i], '=');
        if (!attached && i + 1 >= argc) {
            c.error = "--" + row->name + " needs a value";
            return false;
        }
        own[i] = true;
        const std::string text = attached ? attached + 1 : argv[++i];
        own[i] = true;
        if (print && row != print && row->use != OptionUse::print)
            continue;
        OptionValue v;
        if (!check(*row, {text}, defaults, c, v, c.error))
            return false;
        if (row->target)
            row->target(c, v);
    }
    return true;
}

// The viewer's file: the last of the arguments the place leaves, when it is no option and no
// toolkit switch's value; 0 when there is none.
int viewerFile(int argc, const char* const* argv, const std::vector<bool>& own)
{
    int last = argc - 1;
    while (last > 0 && own[last])
        --last;
    int before = last - 1;
    while (before > 0 && own[before])
        --before;
    return last > 0 && argv[last][0] != '-' && (before < 1 || !takesValue(argv[before])) ? last
                                                                                         : 0;
}

// Reads the place of the line's location file; false with the command a bad file's.
bool readLocationFile(const PictureKinds& kinds, CommandLine& c)
{
    std::string why;
    if (LocationFile::readText(c.locationfile, c.recordtext, why) &&
        LocationFile::readPlace(c.recordtext, locationSchema(kinds), c.record, c.warnings, why))
        return true;
    c.action = CommandLine::Action::badfile;
    c.error = printableName(c.locationfile) + ": " + why;
    return false;
}

// The window's line: the arguments that are the toolkit's, and the place that the file and the
// place's options give, worked out before any window opens.
void readWindow(int argc, const std::vector<bool>& own, const OptionTable& table,
                const std::vector<std::string>& parameters, const Given& placegiven,
                PictureSet& defaults, CommandLine& c)
{
    using Action = CommandLine::Action;
    for (int i = 1; i < argc; ++i)
        if (!own[i])
            c.toolkitarguments.push_back(i);
    const Location* record = c.locationfile.empty() ? nullptr : &c.record;
    if (!record && placegiven.empty())
        return;
    if (!takeGiven(table, parameters, placegiven, defaults, c)) {
        c.action = Action::usage;
        return;
    }
    // Without options of the line's own only the file can be wrong.
    c.opensplace = true;
    RenderReader reader(c, defaults, table);
    reader.withRecord(record, c.locationfile, true);
    if (!reader.read())
        c.action =
            reader.fileAtFault() || placegiven.empty() ? Action::badfile : Action::usage;
}

// A render's or a movie's line: every option checked and taken, and the place that they and the
// location file give.
void readDrawing(int argc, const char* const* argv, const OptionTable& table,
                 const std::vector<std::string>& parameters, bool movie, PictureSet& defaults,
                 CommandLine& c)
{
    using Action = CommandLine::Action;
    Given given;
    if (!collect(argc, argv, table, parameters, movie, given, c.error) ||
        !takeGiven(table, parameters, given, defaults, c)) {
        c.action = Action::usage;
        return;
    }
    if (movie && c.range.last == 0)
        c.range = {1, c.frames};
    RenderReader reader(c, defaults, table);
    reader.withRecord(c.locationfile.empty() ? nullptr : &c.record, c.locationfile, false);
    const bool read = reader.read();
    c.action = read                  ? (movie ? Action::movie : Action::render)
               : reader.fileAtFault() ? Action::badfile
                                      : Action::usage;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv, const PictureKinds& kinds)
{
    return parseCommandLine(argc, argv, kinds, optionTable(kinds));
}

CommandLine parseCommandLine(int argc, const char* const* argv, const PictureKinds& kinds,
                             const OptionTable& table)
{
    using Action = CommandLine::Action;
    CommandLine c;
    PictureSet defaults(kinds);
    const LineActions actions(argc, argv, table);
    if (settledByReply(actions, table, c))
        return c;
    const OptionRow* print = actions.named(Action::print);
    const bool movie = actions.named(Action::movie) != nullptr;
    const bool drawing = !print && (actions.named(Action::render) || movie);
    const bool window = !drawing && !print;
    const std::vector<std::string> parameters = parameterNames(kinds);
    std::vector<bool> own(argc, false);
    // The window's place, given by the options of a drawing's place.
    Given placegiven;
    if (!printOptionsWithPrint(argc, argv, table, print, c.error) ||
        !takeAnywhere(argc, argv, table, print, defaults, own, c) ||
        (window && !collectPlace(argc, argv, table, parameters, own, placegiven, c.error))) {
        c.action = Action::usage;
        return c;
    }
    const int file = window && c.locationfile.empty() ? viewerFile(argc, argv, own) : 0;
    if (file > 0) {
        c.locationfile = argv[file];
        own[file] = true;
    }
    if (!c.locationfile.empty()) {
        if (!readLocationFile(kinds, c))
            return c;
        if (print) {
            c.action = Action::print;
            if (c.printas)
                printAs(c, defaults, table);
            return c;
        }
    }
    if (drawing)
        readDrawing(argc, argv, table, parameters, movie, defaults, c);
    else
        readWindow(argc, own, table, parameters, placegiven, defaults, c);
    return c;
}

LocationSchema locationSchema(const PictureKinds& kinds)
{
    LocationSchema schema;
    for (const PictureKind& k : kinds) {
        LocationSchema::Picture p = {k.name, {}};
        for (const Parameter& row : k.parameters) {
            p.parameters.push_back(row.name);
            if (row.mayBeMissing())
                p.optional.push_back(row.name);
        }
        schema.pictures.push_back(p);
    }
    return schema;
}

std::string versionText()
{
    return Place::programVersion() + "\n";
}

namespace {

// The text a reply prints on standard output; none for the actions that print none there.
std::optional<std::string> replyText(const CommandLine& command, const PictureKinds& kinds)
{
    using Action = CommandLine::Action;
    switch (command.action) {
    case Action::help:
        return usageText(kinds);
    case Action::version:
        return versionText();
    case Action::manual:
        return manualOptions(kinds);
    case Action::values:
        return manualValues();
    case Action::manualreplies:
        return manualEntries(optionTable(kinds), ManualPart::replies);
    case Action::manualmovie:
        return manualEntries(optionTable(kinds), ManualPart::movie);
    case Action::print:
        return command.recordtext;
    default:
        return std::nullopt;
    }
}

}  // namespace

int printReply(const CommandLine& command, FILE* out, FILE* err, const PictureKinds& kinds)
{
    if (const std::optional<std::string> text = replyText(command, kinds)) {
        fputs(text->c_str(), out);
        return 0;
    }
    if (command.action == CommandLine::Action::badfile) {
        fprintf(err, "%s: %s\n", program, command.error.c_str());
        return rendernotwritten;
    }
    assert(command.action == CommandLine::Action::usage);
    fprintf(err, "%s: %s\n%s", program, command.error.c_str(), usageText(kinds).c_str());
    return badcommandline;
}

bool parseRange(const std::string& text, int frames, FrameRange& range, std::string& error)
{
    // A sign of the first number's own would stand where the dash does.
    const size_t dash = text.find('-', 1);
    long ends[2] = {0, 0};
    bool within = true;
    for (int k = 0; k < 2; ++k) {
        const std::string end = dash == std::string::npos ? ""
                                : k == 0 ? text.substr(0, dash) : text.substr(dash + 1);
        const bool digits = !end.empty() && isdigit((unsigned char)end[0]);
        const Decimal::Read r = digits ? Decimal::readWhole(end, 1, frames, ends[k])
                                       : Decimal::Read::notanumber;
        if (r == Decimal::Read::outofrange) {
            within = false;
        } else if (r != Decimal::Read::ok) {
            error = "--range: '" + text + "' is not two frame numbers A-B";
            return false;
        }
    }
    if (!within || ends[0] > ends[1]) {
        error = "--range: " + text + " is not a range within 1-" + std::to_string(frames);
        return false;
    }
    range.first = (int)ends[0];
    range.last = (int)ends[1];
    return true;
}
