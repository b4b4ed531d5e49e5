// The options that the pictures' tables give the command line, and the lists and the pieces of
// text its messages, help and manual are made of.
#ifndef OPTIONLIST_H
#define OPTIONLIST_H

#include "pictures/PictureSet.h"

#include <string>
#include <vector>

// "one", "one and two", "one, two and three".
std::string joinedWithAnd(const std::vector<std::string>& items);

// Every parameter's name once, in the order of the kinds and their tables.
std::vector<std::string> parameterNames(const PictureKinds& kinds);

// The kind's parameter of that name; null when it has none.
const Parameter* parameterOf(const PictureKind& kind, const std::string& name);

// The pictures' names in the order of the set.
std::vector<std::string> pictureNames(const PictureKinds& kinds);

// Where the help's descriptions begin, and its last column: it fits a terminal of 80.
constexpr size_t helpcolumn = 22;
constexpr size_t lastcolumn = 79;
// "one, two, three or four", broken before the 80th column with a bare newline; the list
// starts at column.
std::string wrapped(const std::vector<std::string>& items, size_t column);
// The text with each line after the first indented to the help's column.
std::string indented(const std::string& text);
// A help line: the option with its placeholders, then its description from the help's column
// (on the next line when the option reaches it), ending with a newline.
std::string helpEntry(const std::string& option, const std::string& description);

// Text for the manual: its hyphens are minus signs, as in option names and numbers.
std::string roff(const std::string& text);
// A number as the help and the manual show it: %g.
std::string number(double v);

#endif
