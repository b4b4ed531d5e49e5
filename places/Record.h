// The text form of a location record: "key = value" lines, read strictly and within fixed
// bounds, so that any file, however large or strange, costs a bounded read and one line of
// complaint.
#ifndef RECORD_H
#define RECORD_H

#include <string>
#include <utility>
#include <vector>

namespace Record {

// The longest record read, in bytes: a place 1e-300 wide takes some 3 KB, one at the narrowest
// pixel six numbers of 10200 digits, 62 KB.
constexpr size_t maxbytes = 96 * 1024;
// The longest key, in characters.
constexpr size_t maxkey = 32;

struct Field {
    std::string key;
    std::string value;
    int line;  // from 1
};

// Reads text as lines of "key = value": a key of lower-case letters, digits and hyphens
// beginning with a letter, an equals sign, and a value of printable ASCII, with spaces and tabs
// about both left out. Blank lines and lines beginning with '#' are skipped; a line may end in
// CR LF. False with one line in error (naming the line) for text longer than maxbytes, a line
// of another form, a control character or a byte beyond ASCII, and a key given twice.
bool parse(const std::string& text, std::vector<Field>& fields, std::string& error);

// The lines "key = value", each ending with a newline, after a first line "# <title>".
std::string format(const std::string& title,
                   const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace Record

#endif
