// The record's lines: split, checked byte by byte, keys unique.
#include "places/Record.h"

#include <set>

namespace Record {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

bool keyChar(char c, bool first)
{
    return (c >= 'a' && c <= 'z') || (!first && ((c >= '0' && c <= '9') || c == '-'));
}

std::string trimmed(const std::string& s, size_t from, size_t to)
{
    while (from < to && blank(s[from]))
        ++from;
    while (to > from && blank(s[to - 1]))
        --to;
    return s.substr(from, to - from);
}

std::string lineText(int line) { return "line " + std::to_string(line); }

}  // namespace

bool parse(const std::string& text, std::vector<Field>& fields, std::string& error)
{
    fields.clear();
    if (text.size() > maxbytes) {
        error = "the record is longer than " + std::to_string(maxbytes) + " bytes";
        return false;
    }
    std::set<std::string> seen;
    int line = 0;
    for (size_t start = 0; start < text.size();) {
        ++line;
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r')
            --stop;
        for (size_t i = start; i < stop; ++i) {
            unsigned char c = (unsigned char)text[i];
            if ((c < ' ' && c != '\t') || c >= 127) {
                error = lineText(line) + " holds a control character or a byte beyond ASCII";
                return false;
            }
        }
        const std::string content = trimmed(text, start, stop);
        start = end + 1;
        if (content.empty() || content[0] == '#')
            continue;
        size_t equals = content.find('=');
        std::string key = equals == std::string::npos ? "" : trimmed(content, 0, equals);
        bool iskey = !key.empty() && key.size() <= maxkey;
        for (size_t i = 0; iskey && i < key.size(); ++i)
            iskey = keyChar(key[i], i == 0);
        if (!iskey) {
            error = lineText(line) + " is not of the form key = value";
            return false;
        }
        if (!seen.insert(key).second) {
            error = lineText(line) + " gives " + key + " a second time";
            return false;
        }
        fields.push_back({key, trimmed(content, equals + 1, content.size()), line});
    }
    return true;
}

std::string format(const std::string& title,
                   const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string text = "# " + title + "\n";
    for (const auto& f : fields)
        text += f.first + " = " + f.second + "\n";
    return text;
}

}  // namespace Record
