// One parameter of a picture as every place that shows or takes it sees it: the control field,
// the command-line option and its help line, the manual and a saved location.
#ifndef PARAMETER_H
#define PARAMETER_H

#include "pictures/Picture.h"

#include <string>
#include <vector>

enum class ParameterKind {
    whole,  // an int within [lowest, highest]
    real,   // any finite double
    choice  // one of the picture's names, held as its index
};

// When a control field hands its value to the picture: at every change (each keystroke), or
// once, on Enter or when the field is left.
enum class FieldUpdate { changed, released };

// A control field's rectangle, in window pixels.
struct FieldPlace {
    int x, y, w, h;
};

struct Parameter {
    const char* name;         // the command-line option without its dashes, lower case
    const char* label;        // the control field's label, also in the help
    const char* placeholder;  // the value's name in the help: N, X, NAME
    ParameterKind kind;
    double lowest, highest;   // whole numbers only
    double step;              // the field's step per drag or arrow key; 0 keeps the toolkit's
    const char* tooltip;      // null for none
    FieldPlace place;
    FieldUpdate update;
    bool stretches;  // the field its page stretches when the window grows
    // The value on a picture of the table's own kind. Whole numbers and choices are held as
    // exact doubles; set takes only values that parse or the field's clamp let through.
    double (*get)(const Picture& picture);
    void (*set)(Picture& picture, double value);
    // Choices only: the name of choice i, null past the last.
    const char* (*choice)(const Picture& picture, int i);
    // Whole numbers only, null for none: the name of another row of the table, whose value this
    // one takes while it holds unsetvalue, its start. The name is its text too; a record leaves
    // an unset value out, and one without it misses nothing.
    const char* follows = nullptr;
    static constexpr double unsetvalue = 0;
    // Whole numbers only, null for none: the word for automaticvalue, a value the picture
    // chooses for each view itself.
    const char* automatic = nullptr;
    static constexpr double automaticvalue = -1;

    // Whether the row follows another one and holds the value that does.
    bool unset(double value) const { return follows && value == unsetvalue; }
    // Whether the row holds the value the picture chooses.
    bool chosen(double value) const { return automatic && value == automaticvalue; }
    // A record leaves the row out at value 0, its default, and one without it takes 0 in
    // silence: a record at the default is then the record of a table without the row.
    bool optional = false;

    // Whether a record leaves the value out: an unset one, or an optional row's default.
    bool leftOut(double value) const { return unset(value) || (optional && value == 0); }
    // Whether a record may lack the row.
    bool mayBeMissing() const { return follows || optional; }

    // The names of a choice, in order.
    std::vector<std::string> choices(const Picture& picture) const;
    // The value as text that parse reads back to the same double: a whole number in decimals,
    // a real with 17 significant digits, a choice by its name.
    std::string format(const Picture& picture, double value) const;
    // Text to a value of this parameter; false, with one line saying why (without the
    // parameter's name), for text out of range or not of its kind. Choice names ignore case.
    bool parse(const Picture& picture, const std::string& text, double& value,
               std::string& error) const;
};

using ParameterTable = std::vector<Parameter>;

// Decimal's readers with their refusal as one line, as the parameters and the command line give
// it. The line names the text and, for a whole number, the range, without saying whose value
// it is. The bounds of a whole number lie within an int's.
bool parseWhole(const std::string& text, long lowest, long highest, int& value,
                std::string& error);
bool parseReal(const std::string& text, double& value, std::string& error);

#endif
