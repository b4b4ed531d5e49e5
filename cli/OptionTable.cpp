// The rows of the program's own options: how each is read, checked and taken, and its help and
// manual text.
#include "cli/OptionTable.h"

#include "canvas/Decimal.h"
#include "canvas/PreciseView.h"
#include "cli/Movie.h"
#include "cli/OptionList.h"

namespace {

using Action = CommandLine::Action;

// The manual's term of an option: ".TP" and the option in bold with its placeholders, if any,
// in italics.
std::string manualTerm(const std::string& name, const std::string& placeholders)
{
    if (placeholders.empty())
        return ".TP\n.B \\-\\-" + roff(name) + "\n";
    return ".TP\n.BI \\-\\-" + roff(name) + " \" " + roff(placeholders) + "\"\n";
}

// An option that stands alone: the program answers and ends.
OptionRow reply(const char* name, Action action)
{
    OptionRow row;
    row.name = name;
    row.kind = OptionKind::reply;
    row.use = OptionUse::anywhere;
    row.values = 0;
    row.action = action;
    return row;
}

// A reply the manual lists among the options on their own: what it prints on standard output.
OptionRow describedReply(const char* name, Action action, const std::string& prints)
{
    OptionRow row = reply(name, action);
    row.manual = manualTerm(row.name, "") + "Prints " + prints + " on standard output and ends.\n";
    row.manualpart = ManualPart::replies;
    return row;
}

// A file's or a folder's name into its field of the command line, or of the request.
using NameTarget = std::function<std::string&(CommandLine&)>;

OptionRow named(const char* name, const char* placeholder, const char* what, OptionUse use,
                Action action, NameTarget field)
{
    OptionRow row;
    row.name = name;
    row.kind = OptionKind::name;
    row.use = use;
    row.placeholders = placeholder;
    row.what = what;
    row.action = action;
    row.target = [field](CommandLine& c, const OptionValue& v) { field(c) = v.texts[0]; };
    return row;
}

// The picture's name option, its help and its manual entry.
OptionRow pictureRow(const PictureKinds& kinds)
{
    OptionRow row;
    row.name = LocationRecord::picturekey;
    row.kind = OptionKind::picture;
    row.placeholders = "NAME";
    const std::vector<std::string> names = pictureNames(kinds);
    row.target = [names](CommandLine& c, const OptionValue& v) {
        c.place.picture = c.request.place.picture = names[v.whole];
    };
    row.help = wrapped(names, helpcolumn) + " (" + names[0] + ")";
    row.manual = manualTerm(row.name, row.placeholders);
    for (size_t i = 0; i < names.size(); ++i) {
        if (i + 1 == names.size())
            row.manual += ".B " + names[i] + "\n(" + names[0] + ").\n";
        else if (i + 2 == names.size())
            row.manual += ".B " + names[i] + "\nor\n";
        else
            row.manual += ".BR " + names[i] + " ,\n";
    }
    return row;
}

// An image side in pixels, into its field of the place as text: the place reads it again with
// the record's ratio.
OptionRow side(const char* name, const char* placeholder, std::string Place::Options::*text)
{
    OptionRow row;
    row.name = name;
    row.kind = OptionKind::whole;
    row.placeholders = placeholder;
    row.lowest = 1;
    row.highest = maxrenderside;
    row.target = [text](CommandLine& c, const OptionValue& v) { c.place.*text = v.texts[0]; };
    return row;
}

// Decimals of any length into their field of the place, which reads them at the precision the
// view needs.
OptionRow numbers(const char* name, OptionKind kind, int values, const char* what,
                  const char* placeholders, std::vector<std::string> Place::Options::*texts)
{
    OptionRow row;
    row.name = name;
    row.kind = kind;
    row.values = values;
    row.what = what;
    row.placeholders = placeholders;
    row.target = [texts](CommandLine& c, const OptionValue& v) { c.place.*texts = v.texts; };
    return row;
}

// The default views of the pictures, as the manual lists them.
std::string defaultViews(const PictureKinds& kinds)
{
    std::string t;
    PictureSet pictures(kinds);
    for (int i = 0; i < PictureSet::count; ++i) {
        ViewRect v = pictures[i].defaultView();
        t += std::string(i == 0 ? "\n" : i + 1 == PictureSet::count ? " and\n" : ",\n") +
             roff(number(v.x1) + " " + number(v.y1) + " " + number(v.x2) + " " + number(v.y2)) +
             " for " + roff(kinds[i].prose);
    }
    return t + ".\n";
}

// The fields that a name of a file or a folder goes into: the render's file or the movie's
// folder, and the location file.
std::string& outputField(CommandLine& c) { return c.request.output; }
std::string& locationField(CommandLine& c) { return c.locationfile; }

// The replies: the program answers and ends; those of the build are in neither the help nor the
// manual.
void replyRows(OptionTable& t)
{
    t.push_back(describedReply("help", Action::help, "the usage"));
    t.push_back(describedReply("version", Action::version, "the version"));
    t.push_back(reply("manual-options", Action::manual));
    t.push_back(reply("manual-values", Action::values));
    t.push_back(reply("manual-replies", Action::manualreplies));
    t.push_back(reply("manual-movie", Action::manualmovie));
}

// The actions that draw without a window: a render, a movie and its frames.
void drawingRows(OptionTable& t)
{
    t.push_back(named("render", "OUT.png", "file name", OptionUse::drawing, Action::render,
                      outputField));
    t.push_back(named("movie", "DIR", "folder name", OptionUse::movie, Action::movie,
                      outputField));

    OptionRow frames;
    frames.name = "frames";
    frames.kind = OptionKind::whole;
    frames.use = OptionUse::movie;
    frames.placeholders = "N";
    frames.lowest = 2;
    frames.highest = MoviePath::mostframes;
    frames.target = [](CommandLine& c, const OptionValue& v) { c.frames = (int)v.whole; };
    frames.help = std::to_string(frames.lowest) + " to " + std::to_string(frames.highest) +
                  " frames (" + std::to_string(defaultframes) + ")";
    frames.manual = manualTerm(frames.name, frames.placeholders) + "The number of frames, " +
                    std::to_string(frames.lowest) + " to " + std::to_string(frames.highest) +
                    " (" + std::to_string(defaultframes) + ").\n";
    frames.manualpart = ManualPart::movie;
    t.push_back(frames);

    OptionRow range;
    range.name = "range";
    range.kind = OptionKind::range;
    range.use = OptionUse::movie;
    range.placeholders = "A-B";
    range.target = [](CommandLine& c, const OptionValue& v) { c.range = v.range; };
    range.help = "frames A to B only, 1 <= A <= B <= N (every frame)";
    range.manual =
        manualTerm(range.name, range.placeholders) +
        "Draws frames\n.I A\nto\n.I B\nonly, 1 \\(<=\n.I A\n\\(<=\n.I B\n\\(<=\n.IR N ,\n"
        "with the same\n.B \\-\\-frames\n"
        "and every other option as the whole run: the frames are the same bit for bit,\n"
        "so ranges may run as processes of their own, on one machine or on several.\n";
    range.manualpart = ManualPart::movie;
    t.push_back(range);
}

// The record of a location file printed, as it stands or in another explorer's format.
void printRows(OptionTable& t)
{
    OptionRow print = named("print-location", "FILE", "file name", OptionUse::anywhere,
                            Action::print, locationField);
    print.manual = manualTerm(print.name, print.placeholders) +
                   "Prints the location record of\n.I " + print.placeholders +
                   "\non standard output, as the file holds it, and ends.\n";
    print.manualpart = ManualPart::replies;
    t.push_back(print);

    // The formats of the row's choices, their files' extensions, in the same order.
    static const ExplorerPlaces::Format formats[] = {ExplorerPlaces::Format::kallesFraktaler,
                                                     ExplorerPlaces::Format::fraktaler3,
                                                     ExplorerPlaces::Format::xaos};
    OptionRow as;
    as.name = "as";
    as.kind = OptionKind::choice;
    as.use = OptionUse::print;
    as.choices = {"kfr", "toml", "xpf"};
    as.placeholders = "kfr|toml|xpf";
    as.what = "format";
    as.target = [](CommandLine& c, const OptionValue& v) { c.printas = formats[v.whole]; };
    as.help = "with --print-location: the file's place as Kalles\n"
              "Fraktaler, fraktaler-3 or XaoS write theirs";
    as.manual = ".TP\n.BR \\-\\-as \" kfr | toml | xpf\"\n"
                "With\n.B \\-\\-print\\-location\n"
                "only: prints the file's place instead as Kalles Fraktaler\n.RB ( kfr ),\n"
                "fraktaler\\-3\n.RB ( toml )\nor XaoS\n.RB ( xpf )\nwrite theirs (see\n"
                ".B PLACES OF OTHER EXPLORERS\n"
                "below): the record's centre and span (worked out from its corners at its\n"
                "precision when it gives only those), with as many digits as give the view\n"
                "back here at the record's precision, the\n.B limit\n"
                "(unset: the\n.BR gradient )\n"
                "as the iteration count, and the image's size where the format holds one.\n"
                "XaoS holds its view in doubles: a view deeper than a double holds is refused\n"
                "with status 1, and so is a place of another picture than the Mandelbrot set.\n"
                "Another format name, or\n.B \\-\\-as\n"
                "on a line without\n.BR \\-\\-print\\-location ,\n"
                "is a bad command line.\n";
    as.manualpart = ManualPart::replies;
    t.push_back(as);
}

// The picture and the image's size.
void imageRows(OptionTable& t, const PictureKinds& kinds)
{
    t.push_back(pictureRow(kinds));

    const std::string max = std::to_string(maxrenderside);
    OptionRow width = side(LocationRecord::widthkey, "W", &Place::Options::width);
    width.help = "Width, " + std::to_string(width.lowest) + " to " + max + " pixels (" +
                 std::to_string(Place::defaultwidth) + ")";
    width.manual = manualTerm(width.name, width.placeholders) + "The image width in pixels, " +
                   std::to_string(width.lowest) + " to " + max + " (" +
                   std::to_string(Place::defaultwidth) + ").\n";
    t.push_back(width);

    OptionRow height = side(LocationRecord::heightkey, "H", &Place::Options::height);
    height.help = std::to_string(height.lowest) + " to " + max +
                  " pixels (from the view's ratio; without a\n"
                  "view, 3/4 of the width, as the window opens)";
    height.manual = manualTerm(height.name, height.placeholders) +
                    "The image height in pixels, " + std::to_string(height.lowest) + " to " +
                    max +
                    ".\n"
                    "By default the width times the view's height over its width, without the\n"
                    "fraction, as\n.B Save PNG\ntakes the drawing window's ratio; without\n"
                    ".BR \\-\\-view ,\n.B \\-\\-center\nor a location, three quarters of the "
                    "width, the\nratio of the drawing window as it opens.\n";
    t.push_back(height);

    OptionRow samples;
    samples.name = LocationRecord::sampleskey;
    samples.kind = OptionKind::whole;
    samples.use = OptionUse::files;
    samples.placeholders = "N";
    samples.lowest = 1;
    samples.highest = LocationRecord::maxsamples;
    samples.target = [](CommandLine& c, const OptionValue& v) { c.place.samples = (int)v.whole; };
    const std::string most = std::to_string(samples.highest);
    samples.help = "with --render or --movie: each pixel the mean of N x N\n"
                   "samples, the view drawn N times as wide and high, each\n"
                   "channel rounded to nearest, halves up; 1 to " + most + " (1)";
    samples.manual =
        manualTerm(samples.name, samples.placeholders) +
        "With\n.B \\-\\-render\nor\n.BR \\-\\-movie ,\n"
        "each pixel is the mean of\n.IR N \" x \" N\nsamples, 1 to " + most +
        " (1): the picture is drawn over the same view\n.I N\n"
        "times as wide and as high, and each channel of every block of\n.IR N \" x \" N\n"
        "of its pixels is averaged, rounded to the nearest value, halves up.\n"
        "Every picture is drawn so: the lines of the H\\-fractal, the Pythagoras tree\n"
        "and the Sierpinski triangle and the points of the Feigenbaum diagram and the\n"
        "Mira attractor come out smoothed, each pixel as bright as they cover it, the\n"
        "lines 1/\\fIN\\fP of a pixel wide.\n"
        "The drawing's sides,\n.I N\ntimes the image's, are at most " +
        std::to_string(maxrenderside) +
        " pixels, and its pixel no narrower than\nthe viewer's narrowest.\n"
        "The record keeps the samples; the viewer opens at the place of such a file and\n"
        "draws it, and\n.B Save PNG\nwrites, one sample a pixel.\n";
    t.push_back(samples);
}

// The view: its corners, or its centre and span, or a location file's place.
void viewRows(OptionTable& t, const PictureKinds& kinds)
{
    OptionRow view = numbers(LocationRecord::viewkey, OptionKind::decimals, 4, "four numbers",
                             "X1 Y1 X2 Y2", &Place::Options::corners);
    view.help = "the plane rectangle shown, widened to the image's ratio\n"
                "(the picture's default view)";
    view.manual = manualTerm(view.name, view.placeholders) +
                  "Two opposite corners of the rectangle of the plane to show, in any order;\n"
                  "the rectangle is widened about its centre to the image's ratio.\n"
                  "By default the picture's own view:" +
                  defaultViews(kinds);
    t.push_back(view);

    OptionRow centre = numbers(LocationRecord::centrekey, OptionKind::decimals, 2,
                               "two numbers", "RE IM", &Place::Options::centre);
    centre.help = "the plane point at the image's centre";
    centre.manual = manualTerm(centre.name, centre.placeholders) +
                    "The point of the plane at the image's centre.\n";
    t.push_back(centre);

    OptionRow span = numbers(LocationRecord::spankey, OptionKind::positives, 2,
                             "one or two numbers", "W [H]", &Place::Options::span);
    span.lastoptional = true;
    span.help = "the plane width and height shown about it (the height\n"
                "from the image's ratio); every coordinate a decimal of\n"
                "any length, read at the precision the view needs";
    span.manual = ".TP\n.BR \\-\\-span \" \\fIW\\fP [\\fIH\\fP]\"\n"
                  "The width and the height of the plane shown about the centre; without\n"
                  ".IR H ,\nthe height follows the image's ratio.\n"
                  "The numbers of\n.BR \\-\\-view ,\n.B \\-\\-center\nand\n.B \\-\\-span\n"
                  "are decimals of any length up to " +
                  std::to_string(Decimal::longest) +
                  " characters, read at the precision the\nview needs, down to a pixel of 2^\\" +
                  std::to_string(PreciseView::minpixelexponent) + " for the Mandelbrot set.\n";
    t.push_back(span);

    OptionRow location =
        named("location", "FILE", "file name", OptionUse::anywhere, Action::window, locationField);
    location.help = "the place of a PNG file the program wrote, or of a text\n"
                    "file holding its record; each option given overrides its\n"
                    "field";
    location.manual = manualTerm(location.name, location.placeholders) +
                      "The place of a PNG file the program wrote, or of a text file holding its\n"
                      "location record (see\n.BR \"LOCATION RECORDS\" ):\n"
                      "its picture, parameters, view and size.\n"
                      "Every other option on the line overrides its field; a\n.B \\-\\-width\n"
                      "alone keeps the file's ratio, a poster of the same place.\n"
                      "At the same size the render has the file's pixels.\n";
    t.push_back(location);
}

}  // namespace

OptionTable optionTable(const PictureKinds& kinds)
{
    OptionTable t;
    replyRows(t);
    drawingRows(t);
    printRows(t);
    imageRows(t, kinds);
    viewRows(t, kinds);
    return t;
}
