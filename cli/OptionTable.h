// The table of the command line's own options, from which it is read and its help and manual
// list are written; the pictures' parameters add their options from their own tables.
#ifndef OPTIONTABLE_H
#define OPTIONTABLE_H

#include "cli/CommandLine.h"

#include <functional>
#include <string>
#include <vector>

// What an option's values are, and so how they are checked.
enum class OptionKind {
    reply,      // no value: the program answers and ends
    name,       // the name of a file or a folder, not empty
    picture,    // one of the pictures' names
    whole,      // a whole number within lowest to highest
    decimals,   // decimals of any length
    positives,  // decimals of any length, each above 0
    range,      // frames A-B within 1 to the movie's frames
    choice      // one of the row's choices
};

// Where an option may stand: on any line (the window's too), on a line that draws (a render or
// a movie), on a movie's line only, on a line of --print-location only, or on a line that
// writes files (a render or a movie, not the window's).
enum class OptionUse { anywhere, drawing, movie, print, files };

// Where the manual describes an option: in the list of a drawing's options, with the parameters
// after it; among the replies that stand on their own; or under the zoom movies.
enum class ManualPart { options, replies, movie };

// A value as its kind has checked it.
struct OptionValue {
    std::vector<std::string> texts;  // as given
    // whole: the number; picture: its index in the set; choice: its index in the choices
    long whole = 0;
    FrameRange range;                // range: the frames
};

struct OptionRow {
    std::string name;  // without its dashes
    OptionKind kind = OptionKind::name;
    OptionUse use = OptionUse::drawing;
    int values = 1;             // the arguments it takes
    bool lastoptional = false;  // the last value is taken when an argument not an option follows
    std::string placeholders;   // the values' names: "X1 Y1 X2 Y2"
    std::string what;           // for the messages: "four numbers", "file name"
    long lowest = 0, highest = 0;  // whole: the range
    std::vector<std::string> choices;  // choice: the names taken
    // The line's action the option names (reply and the actions' own options); window: none.
    CommandLine::Action action = CommandLine::Action::window;
    // Takes the checked value into the command line.
    std::function<void(CommandLine&, const OptionValue&)> target;
    // Its description in the help, lines apart by '\n', after the option and its placeholders;
    // empty: not in the list.
    std::string help;
    // Its entry in the manual's markup (man(7)), ending with a newline; empty: not in the list.
    std::string manual;
    ManualPart manualpart = ManualPart::options;
};
using OptionTable = std::vector<OptionRow>;

// The program's options, in the order of their checks, the help and the manual.
OptionTable optionTable(const PictureKinds& kinds = pictureKinds());

// parseCommandLine, usageText and manualOptions over the given table.
CommandLine parseCommandLine(int argc, const char* const* argv, const PictureKinds& kinds,
                             const OptionTable& table);
std::string usageText(const PictureKinds& kinds, const OptionTable& table);
std::string manualOptions(const PictureKinds& kinds, const OptionTable& table);
// The entries of the rows of that part, in the table's order; those of ManualPart::options
// without the parameters that manualOptions adds.
std::string manualEntries(const OptionTable& table, ManualPart part);

#endif
