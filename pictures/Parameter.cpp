// Reading and writing a parameter's value as text.
#include "pictures/Parameter.h"

#include "canvas/Decimal.h"

#include <cstdio>
#include <strings.h>

namespace {
std::string quoted(const std::string& text) { return "'" + text + "'"; }
}

bool parseWhole(const std::string& text, long lowest, long highest, int& value,
                std::string& error)
{
    long v = 0;
    const Decimal::Read r = Decimal::readWhole(text, lowest, highest, v);
    if (r != Decimal::Read::ok) {
        error = Decimal::describeWhole(r, text, lowest, highest);
        return false;
    }
    value = (int)v;
    return true;
}

bool parseReal(const std::string& text, double& value, std::string& error)
{
    const Decimal::Read r = Decimal::read(text, value);
    if (r != Decimal::Read::ok) {
        error = Decimal::describe(r, text);
        return false;
    }
    return true;
}

std::vector<std::string> Parameter::choices(const Picture& picture) const
{
    std::vector<std::string> names;
    if (choice)
        for (int i = 0; const char* n = choice(picture, i); ++i)
            names.push_back(n);
    return names;
}

std::string Parameter::format(const Picture& picture, double value) const
{
    switch (kind) {
    case ParameterKind::whole:
        return unset(value)    ? follows
               : chosen(value) ? automatic
                               : std::to_string((int)value);
    case ParameterKind::choice: {
        const char* n = choice(picture, (int)value);
        return n ? n : "";
    }
    default: {
        // 17 significant digits name every double exactly.
        char text[32];
        snprintf(text, sizeof text, "%.17g", value);
        return text;
    }
    }
}

bool Parameter::parse(const Picture& picture, const std::string& text, double& value,
                      std::string& error) const
{
    switch (kind) {
    case ParameterKind::whole: {
        if (follows && text == follows) {
            value = unsetvalue;
            return true;
        }
        if (automatic && text == automatic) {
            value = automaticvalue;
            return true;
        }
        int v = 0;
        if (!parseWhole(text, (long)lowest, (long)highest, v, error))
            return false;
        value = v;
        return true;
    }
    case ParameterKind::real: return parseReal(text, value, error);
    default: {
        std::vector<std::string> names = choices(picture);
        for (size_t i = 0; i < names.size(); ++i)
            if (strcasecmp(text.c_str(), names[i].c_str()) == 0) {
                value = (double)i;
                return true;
            }
        error = quoted(text) + " is not one of";
        for (size_t i = 0; i < names.size(); ++i)
            error += std::string(i == 0 ? " " : ", ") + quoted(names[i]);
        return false;
    }
    }
}
