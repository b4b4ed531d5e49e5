// A file name as the program's messages show it, with its control characters escaped.
#ifndef PRINTABLENAME_H
#define PRINTABLENAME_H

#include <string>

// The name with each control character (bytes below 0x20, and 0x7f) written out as \n, \t, \r
// or \xHH, so that a name cannot break a message's line or send a terminal its escapes. Every
// other byte, UTF-8 and the backslash among them, stays as it is: a name without control
// characters is shown unchanged.
std::string printableName(const std::string& name);

#endif
