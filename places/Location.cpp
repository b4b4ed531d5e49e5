// The location record's keys, their checks and the record's text.
#include "places/Location.h"

#include "canvas/Decimal.h"
#include "canvas/MpfrNumber.h"
#include "canvas/ViewText.h"
#include "places/Record.h"

#include <algorithm>
#include <strings.h>

namespace LocationRecord {

const char* const keyword = "fractal-viewer location";

const char* const picturekey = "picture";
const char* const widthkey = "width";
const char* const heightkey = "height";
const char* const centrekey = "center";
const char* const spankey = "span";
const char* const viewkey = "view";
const char* const sampleskey = "samples";

namespace {

// The record's own keys, which no option overrides.
const char* const formatkey = "format";
const char* const programkey = "program";
const char* const precisionkey = "precision";

std::string quoted(const std::string& text) { return Decimal::quoted(text); }

// A whole number in [low, high].
bool readWhole(const std::string& key, const std::string& text, long low, long high, long& value,
               std::string& error)
{
    const Decimal::Read r = Decimal::readWhole(text, low, high, value);
    if (r != Decimal::Read::ok) {
        error = key + ": " + Decimal::describeWhole(r, text, low, high);
        return false;
    }
    return true;
}

// Numbers separated by blanks, as many as [least, most]; each one a decimal of a coordinate.
bool readNumbers(const std::string& key, const std::string& text, int least, int most,
                 const char* shape, std::string* out, std::string& error)
{
    // One word more than the most is enough to tell that there are too many.
    std::vector<std::string> words;
    for (size_t i = 0; i < text.size() && (int)words.size() <= most;) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    if ((int)words.size() < least || (int)words.size() > most) {
        error = key + ": needs " + shape;
        return false;
    }
    // Read at a few bits only: the form and the range are all that is checked here.
    MpfrNumber v(64);
    for (size_t k = 0; k < words.size(); ++k) {
        Decimal::Read r = Decimal::read(words[k], v);
        if (r != Decimal::Read::ok) {
            error = key + ": " + Decimal::describe(r, words[k]);
            return false;
        }
        out[k] = words[k];
    }
    return true;
}

const LocationSchema::Picture* pictureNamed(const LocationSchema& schema, const std::string& name)
{
    for (const LocationSchema::Picture& p : schema.pictures)
        if (strcasecmp(p.name.c_str(), name.c_str()) == 0)
            return &p;
    return nullptr;
}

bool isParameterOf(const LocationSchema::Picture& p, const std::string& key)
{
    for (const std::string& k : p.parameters)
        if (k == key)
            return true;
    return false;
}

bool isParameterOfAny(const LocationSchema& schema, const std::string& key)
{
    for (const LocationSchema::Picture& p : schema.pictures)
        if (isParameterOf(p, key))
            return true;
    return false;
}

}  // namespace

namespace {

// One record's reading, step by step in the record's order; each step false with the message in
// error. The keys the picture has and the record lacks gather in missing.
class Reader {
public:
    Reader(const std::vector<Record::Field>& fields, const LocationSchema& schema,
           std::string& error)
        : fields(fields), schema(schema), error(error)
    {
    }

    bool read(Location& out, std::vector<std::string>& warnings)
    {
        if (!readFormat() || !readPicture() || !readParameters() || !readSize() || !readView())
            return false;
        warnUnknown(warnings);
        warnMissing(warnings);
        out = place;
        return true;
    }

private:
    const std::vector<Record::Field>& fields;
    const LocationSchema& schema;
    std::string& error;
    Location place;
    std::vector<std::string> missing;
    const LocationSchema::Picture* picture = nullptr;

    const Record::Field* field(const char* key) const
    {
        for (const Record::Field& f : fields)
            if (f.key == key)
                return &f;
        return nullptr;
    }
    bool fail(const std::string& message)
    {
        error = message;
        return false;
    }

    bool readFormat()
    {
        const Record::Field* format = field(formatkey);
        if (!format)
            return fail("no format line: this is not a location record");
        if (format->value != std::to_string(Location::format))
            return fail("the record is of format " + quoted(format->value) +
                        "; this program reads format " + std::to_string(Location::format));
        return !schema.pictures.empty() || fail("no pictures to place");
    }

    bool readPicture()
    {
        picture = &schema.pictures[0];
        if (const Record::Field* f = field(picturekey)) {
            picture = pictureNamed(schema, f->value);
            if (!picture) {
                std::string names;
                for (const LocationSchema::Picture& p : schema.pictures)
                    names += (&p == &schema.pictures[0] ? " " : ", ") + p.name;
                return fail(std::string(picturekey) + ": " + quoted(f->value) + " is not one of" +
                            names);
            }
        } else {
            missing.push_back(picturekey);
        }
        place.picture = picture->name;
        // The writer's version is for a person; a record written by hand needs none.
        if (const Record::Field* f = field(programkey))
            place.program = f->value;
        return true;
    }

    bool readParameters()
    {
        for (const std::string& key : picture->parameters) {
            if (const Record::Field* f = field(key.c_str())) {
                if (f->value.empty())
                    return fail(key + ": the value is missing");
                place.parameters.push_back({key, f->value});
            } else if (std::find(picture->optional.begin(), picture->optional.end(), key) ==
                       picture->optional.end()) {
                missing.push_back(key);
            }
        }
        return true;
    }

    // The image's sides and the corners' precision.
    bool readSize()
    {
        long whole = 0;
        for (const char* key : {widthkey, heightkey}) {
            const Record::Field* f = field(key);
            if (!f) {
                missing.push_back(key);
                continue;
            }
            if (!readWhole(key, f->value, 1, maxside, whole, error))
                return false;
            (key == widthkey ? place.width : place.height) = (int)whole;
        }
        if (const Record::Field* f = field(precisionkey)) {
            if (!readWhole(precisionkey, f->value, ViewText::lowestprecision,
                           ViewText::highestprecision, whole, error))
                return false;
            place.precision = whole;
        } else {
            missing.push_back(precisionkey);
        }
        // Records from before supersampling have none, and a plain image writes none.
        if (const Record::Field* f = field(sampleskey)) {
            if (!readWhole(sampleskey, f->value, 1, maxsamples, whole, error))
                return false;
            place.samples = (int)whole;
        }
        return true;
    }

    bool readView()
    {
        const Record::Field* centre = field(centrekey);
        const Record::Field* span = field(spankey);
        const Record::Field* view = field(viewkey);
        if (centre && !readNumbers(centrekey, centre->value, 2, 2, "two numbers: RE IM",
                                   place.centre, error))
            return false;
        if (span && !readNumbers(spankey, span->value, 1, 2, "one or two numbers: W [H]",
                                 place.span, error))
            return false;
        if (view && !readNumbers(viewkey, view->value, 4, 4, "four numbers: X1 Y1 X2 Y2",
                                 place.corners, error))
            return false;
        // The corners stand in for a centre and a span that are both missing.
        if (!view || centre || span) {
            if (!centre)
                missing.push_back(centrekey);
            if (!span)
                missing.push_back(spankey);
        }
        return true;
    }

    void warnUnknown(std::vector<std::string>& warnings) const
    {
        static const char* const common[] = {formatkey, programkey, picturekey, widthkey,
                                             heightkey, precisionkey, centrekey, spankey, viewkey,
                                             sampleskey};
        for (const Record::Field& f : fields) {
            bool known = isParameterOf(*picture, f.key);
            for (const char* k : common)
                known = known || f.key == k;
            if (known)
                continue;
            if (isParameterOfAny(schema, f.key))
                warnings.push_back("line " + std::to_string(f.line) + ": " + f.key +
                                   " is not a parameter of " + picture->name + ", ignored");
            else
                warnings.push_back("line " + std::to_string(f.line) + ": unknown key " +
                                   quoted(f.key) + " ignored");
        }
    }

    void warnMissing(std::vector<std::string>& warnings) const
    {
        if (missing.empty())
            return;
        std::string list;
        for (const std::string& k : missing)
            list += (list.empty() ? "" : ", ") + k;
        warnings.push_back("the record gives no " + list + ": defaults are used");
    }
};

}  // namespace

bool read(const std::string& text, const LocationSchema& schema, Location& out,
          std::vector<std::string>& warnings, std::string& error)
{
    std::vector<Record::Field> fields;
    return Record::parse(text, fields, error) && Reader(fields, schema, error).read(out, warnings);
}

std::string write(const Location& place)
{
    std::vector<std::pair<std::string, std::string>> fields = {
        {formatkey, std::to_string(Location::format)},
        {programkey, place.program},
        {picturekey, place.picture},
    };
    for (const auto& p : place.parameters)
        fields.push_back(p);
    fields.push_back({widthkey, std::to_string(place.width)});
    fields.push_back({heightkey, std::to_string(place.height)});
    if (place.samples > 1)
        fields.push_back({sampleskey, std::to_string(place.samples)});
    fields.push_back({precisionkey, std::to_string(place.precision)});
    fields.push_back({centrekey, place.centre[0] + " " + place.centre[1]});
    fields.push_back({spankey, place.span[0] + " " + place.span[1]});
    fields.push_back({viewkey, place.corners[0] + " " + place.corners[1] + " " + place.corners[2] +
                                   " " + place.corners[3]});
    return Record::format(keyword, fields);
}

}  // namespace LocationRecord
