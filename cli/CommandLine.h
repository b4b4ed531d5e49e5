// The program's own command line: a render into a PNG file or a movie without a window, the
// help and the version; anything else belongs to the toolkit.
#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include "pictures/PictureSet.h"
#include "places/ExplorerPlaces.h"
#include "places/Location.h"
#include "places/Place.h"

#include <stdio.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// One render as the command line describes it; every field holds a checked value, the
// picture's default where no option gave one.
struct RenderRequest {
    std::string output;  // the PNG file, or the movie's folder
    // The picture, its parameters (every one of the picture's), and the size and the view worked
    // out at the precision the view needs.
    Place place;
    // The corners as given with --view, else the drawing's view; x1 != x2 and y1 != y2.
    ViewRect view = {0, 0, 0, 0};
};

// The frames a run draws, first to last, both counted.
struct FrameRange {
    int first = 1, last = 0;
};

// "A-B" with 1 <= A <= B <= frames; false with one line in error otherwise.
bool parseRange(const std::string& text, int frames, FrameRange& range, std::string& error);

// The frames of a movie without --frames.
constexpr int defaultframes = 100;

struct CommandLine {
    enum class Action {
        window,   // the windows: the arguments but the place's own go to the toolkit
        render,   // --render: request holds the render
        movie,    // --movie: request holds the frames' place and size, frames and range the rest
        help,     // --help
        version,  // --version
        manual,   // --manual-options, not in the help: the build writes the manual with it
        values,   // --manual-values, not in the help: the numbers the manual's text states
        manualreplies,  // --manual-replies, not in the help: the manual's options on their own
        manualmovie,    // --manual-movie, not in the help: the manual's options of a movie
        print,    // --print-location: recordtext holds the record, or the place, to print
        usage,    // a bad command line: error holds one line saying what is wrong
        badfile   // a location file without a sound record: error holds one line on it
    };
    Action action = Action::window;
    // The render, or for the window opened at a location file the place it shows.
    RenderRequest request;
    // The place's options as the line gives them, checked for their form.
    Place::Options place;
    // A movie's frames and the range of them to draw.
    int frames = defaultframes;
    FrameRange range;
    std::string error;
    // The file of --location or --print-location, or the viewer's file, and its record; the
    // record as the file holds it for --print-location.
    std::string locationfile;
    Location record;
    std::string recordtext;
    // The format of --as, in which --print-location prints the file's place; none: the record.
    std::optional<ExplorerPlaces::Format> printas;
    // Lines about the record's keys: those unknown, ignored, and those missing, at defaults.
    std::vector<std::string> warnings;
    // For the window: the indices of the arguments that go to the toolkit, without the
    // location's and the place's own.
    std::vector<int> toolkitarguments;
    // For the window: a location file or the place's options give the place it opens at
    // (request.place); without them it opens at the default view.
    bool opensplace = false;
};

// The largest image side a render accepts, in pixels.
constexpr int maxrenderside = 65535;
// Exit statuses of a render.
constexpr int renderwritten = 0;
constexpr int rendernotwritten = 1;
constexpr int badcommandline = 2;

// Reads argv[1] to argv[argc - 1] with the options of the given pictures. The command line is
// the program's when it holds --render, --movie, --print-location, a location file, the options
// of a place (those of a render but --render itself, which the window opens at) or a reply:
// --help or --version wins over everything else, a movie goes with no other action, and the
// first reply wins over the rest.
CommandLine parseCommandLine(int argc, const char* const* argv,
                             const PictureKinds& kinds = pictureKinds());

// The text of --help, ending with a newline.
std::string usageText(const PictureKinds& kinds = pictureKinds());
// The render's options in the manual's markup (man(7)), ending with a newline.
std::string manualOptions(const PictureKinds& kinds = pictureKinds());
// The numbers the manual states in its text, one "NAME=value" line each, for the build to fill
// in as @NAME@: the record's limit in bytes (RECORD_BYTES), the longest side of an image
// (LONGEST_SIDE), the longest decimal (LONGEST_DECIMAL), the highest precision in bits
// (HIGHEST_PRECISION), the most frames of a movie and its default (MOST_FRAMES, DEFAULT_FRAMES).
std::string manualValues();
// The line of --version, ending with a newline.
std::string versionText();

// For help, version, the manual's options and a usage error: prints the help, the version or
// the options on out, or "fractal-viewer: <error>" and the help on err, and gives the exit
// status (0, or badcommandline for a usage error).
int printReply(const CommandLine& command, FILE* out, FILE* err,
               const PictureKinds& kinds = pictureKinds());

// The pictures' names and their parameters' keys, for a location record.
LocationSchema locationSchema(const PictureKinds& kinds = pictureKinds());

#endif
