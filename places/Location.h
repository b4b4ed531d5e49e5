// A place in one of the pictures as a location record holds it: the picture, its parameters,
// the view and the image's size, in the text a PNG file carries or a text file holds.
#ifndef LOCATION_H
#define LOCATION_H

#include <string>
#include <utility>
#include <vector>

// What the record's reader knows of the pictures: their names and their parameters' keys.
struct LocationSchema {
    struct Picture {
        std::string name;
        std::vector<std::string> parameters;
        // Those of them a record may leave out without a warning.
        std::vector<std::string> optional = {};
    };
    std::vector<Picture> pictures;  // the first one is the default picture
};

// Every value as the record's text, checked for its form and range; the parameters are
// checked by the picture's own table when they are set, the view once its precision is known.
struct Location {
    // The format of the records this program writes and reads.
    static constexpr int format = 1;

    std::string program;  // the writer's name and version; empty when the record has none
    std::string picture;  // a picture of the schema, as the schema spells it
    // The picture's parameters the record gives, by key, in the schema's order.
    std::vector<std::pair<std::string, std::string>> parameters;
    int width = 0, height = 0;  // pixels, 1 to 65535; 0 when the record has none
    // Each pixel the mean of samples x samples sub-pixels, 1 to LocationRecord::maxsamples; a
    // record without the key has 1, and one of 1 leaves it out.
    int samples = 1;
    long precision = 0;         // bits of the corners; 0 when the record has none
    // The view: its centre and plane width and height, or (without them) its corners.
    std::string centre[2];   // re, im; empty when the record has none
    std::string span[2];     // width, height; the height empty: from the image's ratio
    std::string corners[4];  // x1, y1, x2, y2; empty when the record has none

    bool hasCentre() const { return !centre[0].empty(); }
    bool hasSpan() const { return !span[0].empty(); }
    bool hasCorners() const { return !corners[0].empty(); }
};

namespace LocationRecord {

// The keyword of the PNG text chunk that holds the record.
extern const char* const keyword;
// The keys of a record's fields besides the picture's parameters; the command line's options
// that override the fields carry their names, and the messages on a field begin with them.
extern const char* const picturekey;
extern const char* const widthkey;
extern const char* const heightkey;
extern const char* const centrekey;
extern const char* const spankey;
extern const char* const viewkey;
extern const char* const sampleskey;

// The largest image side a record gives, in pixels.
constexpr int maxside = 65535;
// The most sub-pixels a side of a pixel: 64 samples of 8 bits sum to 14 bits.
constexpr int maxsamples = 8;

// Reads a record. False with one line in error for a record that is malformed, of another
// format, or with a value of the wrong form or out of range. Keys it does not know are left out,
// each with a line in warnings; the keys the picture has and the record lacks are named in one
// line there too.
bool read(const std::string& text, const LocationSchema& schema, Location& out,
          std::vector<std::string>& warnings, std::string& error);

// The record of a place whose fields are all given (the span's height too).
std::string write(const Location& place);

}  // namespace LocationRecord

#endif
