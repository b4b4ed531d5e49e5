// The escaping of control characters in the file names that messages show.
#include "canvas/PrintableName.h"

#include <cstdio>

std::string printableName(const std::string& name)
{
    std::string shown;
    shown.reserve(name.size());
    for (char c : name) {
        const unsigned char byte = (unsigned char)c;
        if (byte >= 0x20 && byte != 0x7f) {
            shown += c;
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        }
    }
    return shown;
}
