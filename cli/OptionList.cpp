// The parameter options of the command line and the lists and pieces its texts are built from.
#include "cli/OptionList.h"

#include <algorithm>
#include <cstdio>

std::string joinedWithAnd(const std::vector<std::string>& items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

std::vector<std::string> parameterNames(const PictureKinds& kinds)
{
    std::vector<std::string> names;
    for (const PictureKind& k : kinds)
        for (const Parameter& p : k.parameters)
            if (std::find(names.begin(), names.end(), p.name) == names.end())
                names.push_back(p.name);
    return names;
}

const Parameter* parameterOf(const PictureKind& kind, const std::string& name)
{
    for (const Parameter& p : kind.parameters)
        if (name == p.name)
            return &p;
    return nullptr;
}

std::vector<std::string> pictureNames(const PictureKinds& kinds)
{
    std::vector<std::string> names;
    for (const PictureKind& k : kinds)
        names.push_back(k.name);
    return names;
}

std::string wrapped(const std::vector<std::string>& items, size_t column)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        std::string item =
            items[i] + (i + 2 < items.size() ? "," : i + 1 < items.size() ? " or" : "");
        if (column + item.size() > lastcolumn) {
            text += "\n";
            column = helpcolumn;
        } else if (i > 0) {
            text += " ";
            ++column;
        }
        text += item;
        column += item.size();
    }
    return text;
}

std::string indented(const std::string& text)
{
    const std::string indent(helpcolumn, ' ');
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\n')
            out += indent;
    }
    return out;
}

std::string helpEntry(const std::string& option, const std::string& description)
{
    std::string column = "  " + option;
    column += column.size() < helpcolumn ? std::string(helpcolumn - column.size(), ' ')
                                         : "\n" + std::string(helpcolumn, ' ');
    return column + indented(description) + "\n";
}

std::string roff(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '-' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::string number(double v)
{
    char text[32];
    snprintf(text, sizeof text, "%g", v);
    return text;
}
