// The location record's text: the key = value lines and their bounds, the record's keys, what it
// refuses with one line and what it warns about, and a record written and read back.
#include "places/Location.h"
#include "places/Record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The six pictures' names and parameter keys, as the command line spells them.
LocationSchema sixPictures()
{
    return {{{"mandelbrot", {"scheme", "gradient", "norm"}},
             {"feigenbaum", {}},
             {"mira", {"a", "b", "iterations", "offset"}},
             {"hfractal", {"order"}},
             {"pythagoras", {"order"}},
             {"sierpinski", {"order"}}}};
}

const char* const deepRecord =
    "# fractal-viewer location\n"
    "format = 1\n"
    "program = fractal-viewer 1.0.0\n"
    "picture = mandelbrot\n"
    "scheme = Test Gradient\n"
    "gradient = 5000\n"
    "norm = 1000\n"
    "width = 800\n"
    "height = 600\n"
    "precision = 1035\n"
    "center = -0.1011 0.9563\n"
    "span = 1e-300 7.5e-301\n"
    "view = -0.1011 0.9563 -0.1011 0.9563\n";

struct Read {
    bool ok;
    Location place;
    std::vector<std::string> warnings;
    std::string error;
};

Read readRecord(const std::string& text)
{
    Read r;
    r.ok = LocationRecord::read(text, sixPictures(), r.place, r.warnings, r.error);
    return r;
}

}  // namespace

TEST(Record, ReadsKeyValueLinesAndSkipsCommentsAndBlanks)
{
    std::vector<Record::Field> fields;
    std::string error;
    ASSERT_TRUE(Record::parse("# title\r\n\n  width =  800 \r\n\tscheme=Test Gradient\n"
                              "empty =\nlast-key2 = a = b",
                              fields, error))
        << error;
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].key, "width");
    EXPECT_EQ(fields[0].value, "800");
    EXPECT_EQ(fields[0].line, 3);
    EXPECT_EQ(fields[1].value, "Test Gradient");
    EXPECT_EQ(fields[2].value, "");
    EXPECT_EQ(fields[3].key, "last-key2");
    EXPECT_EQ(fields[3].value, "a = b");
}

TEST(Record, RefusesOtherTextWithTheLineItIsOn)
{
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"format = 1\nno equals sign\n", "line 2 is not of the form key = value"},
        {"= value\n", "line 1 is not of the form key = value"},
        {"Width = 1\n", "line 1 is not of the form key = value"},
        {"9lives = 1\n", "line 1 is not of the form key = value"},
        {"wid th = 1\n", "line 1 is not of the form key = value"},
        {std::string(Record::maxkey + 1, 'k') + " = 1\n", "line 1 is not of the form key = value"},
        {"a = 1\nb = 2\na = 3\n", "line 3 gives a a second time"},
        {"a = 1\nb = t\x01xt\n", "line 2 holds a control character or a byte beyond ASCII"},
        {"a = caf\xc3\xa9\n", "line 1 holds a control character or a byte beyond ASCII"},
        {std::string("a = 1\0", 6), "line 1 holds a control character or a byte beyond ASCII"},
        {"center = " + std::string(10 << 20, '1') + " 0\n",
         "the record is longer than 98304 bytes"},
    };
    for (const Case& c : cases) {
        std::vector<Record::Field> fields;
        std::string error;
        EXPECT_FALSE(Record::parse(c.text, fields, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

TEST(LocationRecord, ReadsEveryField)
{
    Read r = readRecord(deepRecord);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.warnings.empty()) << r.warnings[0];
    const Location& p = r.place;
    EXPECT_EQ(p.program, "fractal-viewer 1.0.0");
    EXPECT_EQ(p.picture, "mandelbrot");
    std::vector<std::pair<std::string, std::string>> parameters = {
        {"scheme", "Test Gradient"}, {"gradient", "5000"}, {"norm", "1000"}};
    EXPECT_EQ(p.parameters, parameters);
    EXPECT_EQ(p.width, 800);
    EXPECT_EQ(p.height, 600);
    EXPECT_EQ(p.precision, 1035);
    EXPECT_EQ(p.centre[0], "-0.1011");
    EXPECT_EQ(p.centre[1], "0.9563");
    EXPECT_EQ(p.span[0], "1e-300");
    EXPECT_EQ(p.span[1], "7.5e-301");
    EXPECT_EQ(p.corners[3], "0.9563");
}

TEST(LocationRecord, WrittenRecordOfEveryPictureReadsBack)
{
    for (const LocationSchema::Picture& picture : sixPictures().pictures) {
        Location place;
        place.program = "fractal-viewer 1.0.0";
        place.picture = picture.name;
        for (size_t k = 0; k < picture.parameters.size(); ++k)
            place.parameters.push_back({picture.parameters[k], std::to_string(k * 7 + 1)});
        place.width = 1024;
        place.height = 77;
        place.precision = 53;
        place.centre[0] = "-0.5";
        place.centre[1] = "0.25";
        place.span[0] = "3.5";
        place.span[1] = "2.625";
        const char* corners[4] = {"-2.25", "-1.0625", "1.25", "1.5625"};
        for (int i = 0; i < 4; ++i)
            place.corners[i] = corners[i];
        const std::string text = LocationRecord::write(place);
        EXPECT_EQ(text.rfind("# fractal-viewer location\nformat = 1\n", 0), 0u) << text;
        Read r = readRecord(text);
        ASSERT_TRUE(r.ok) << picture.name << ": " << r.error;
        EXPECT_TRUE(r.warnings.empty()) << picture.name << ": " << r.warnings[0];
        EXPECT_EQ(LocationRecord::write(r.place), text);
    }
}

// A supersampled image records its samples after its size; a plain one writes the record of
// before, without the key, and a record without it reads as plain.
TEST(LocationRecord, SamplesStandInTheRecordOnlyAboveOne)
{
    Read plain = readRecord(deepRecord);
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_EQ(plain.place.samples, 1);
    EXPECT_EQ(LocationRecord::write(plain.place), deepRecord);

    std::string text = deepRecord;
    text.insert(text.find("precision = "), "samples = 8\n");
    Read sampled = readRecord(text);
    ASSERT_TRUE(sampled.ok) << sampled.error;
    EXPECT_TRUE(sampled.warnings.empty()) << sampled.warnings[0];
    EXPECT_EQ(sampled.place.samples, 8);
    EXPECT_EQ(LocationRecord::write(sampled.place), text);
}

TEST(LocationRecord, WarnsOfUnknownAndMissingKeysAndGoesOn)
{
    Read r = readRecord("format = 1\npicture = Mira\nzoom = 12\na = 0.5\nscheme = Red\n"
                        "view = -1 -1 1 1\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.place.picture, "mira");
    std::vector<std::string> warnings = {
        "line 3: unknown key 'zoom' ignored",
        "line 5: scheme is not a parameter of mira, ignored",
        "the record gives no b, iterations, offset, width, height, precision: defaults are used"};
    EXPECT_EQ(r.warnings, warnings);
    EXPECT_EQ(r.place.corners[2], "1");
    EXPECT_FALSE(r.place.hasCentre());

    r = readRecord("format = 1\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.place.picture, "mandelbrot");
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0], "the record gives no picture, scheme, gradient, norm, width, height, "
                             "precision, center, span: defaults are used");
}

TEST(LocationRecord, RefusesAWrongValueWithOneLine)
{
    auto with = [](const std::string& key, const std::string& value) {
        std::string text = deepRecord;
        size_t at = text.find("\n" + key + " = ");
        size_t end = text.find('\n', at + 1);
        return text.substr(0, at + 1) + key + " = " + value + text.substr(end);
    };
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"width = 800\n", "no format line: this is not a location record"},
        {with("format", "2"), "the record is of format '2'; this program reads format 1"},
        {with("format", "1.0"), "the record is of format '1.0'; this program reads format 1"},
        {with("picture", "julia"),
         "picture: 'julia' is not one of mandelbrot, feigenbaum, mira, hfractal, pythagoras, "
         "sierpinski"},
        {with("gradient", ""), "gradient: the value is missing"},
        {with("width", "0"), "width: 0 is outside 1 to 65535"},
        {with("width", "65536"), "width: 65536 is outside 1 to 65535"},
        {with("height", "-3"), "height: -3 is outside 1 to 65535"},
        {with("height", "6e2"), "height: '6e2' is not a whole number"},
        {with("width", "99999999999999999999999"),
         "width: 99999999999999999999999 is outside 1 to 65535"},
        {with("width", "9223372036854775808"),
         "width: 9223372036854775808 is outside 1 to 65535"},
        {with("precision", "52"), "precision: 52 is outside 53 to 33800"},
        {with("precision", "40000"), "precision: 40000 is outside 53 to 33800"},
        {with("center", "1"), "center: needs two numbers: RE IM"},
        {with("center", "1 2 3"), "center: needs two numbers: RE IM"},
        {with("center", "0x1 2"), "center: '0x1' is not a number"},
        {with("center", "nan 2"), "center: 'nan' is not a number"},
        {with("center", "1e999 0"), "center: '1e999' is beyond the range of a double"},
        {with("center", std::string(13000, '5') + " 0"),
         "center: '5555555555555555555555555555555555555555...' is longer than 12000 characters"},
        {with("span", ""), "span: needs one or two numbers: W [H]"},
        {with("span", "1 2 3"), "span: needs one or two numbers: W [H]"},
        {with("view", "1 2 3"), "view: needs four numbers: X1 Y1 X2 Y2"},
        {with("view", "1 2 3 x"), "view: 'x' is not a number"},
        {with("view", "1 2 3 4e"), "view: '4e' is not a number"},
        {with("span", "1e-999999999999"), "span: '1e-999999999999' is too small for a double"},
        {with("span", "-inf"), "span: '-inf' is not a number"},
        {with("precision", "1e3"), "precision: '1e3' is not a whole number"},
        {with("height", "0x10"), "height: '0x10' is not a whole number"},
        {std::string(deepRecord) + "samples = 0\n", "samples: 0 is outside 1 to 8"},
        {std::string(deepRecord) + "samples = 9\n", "samples: 9 is outside 1 to 8"},
        {std::string(deepRecord) + "samples = x\n", "samples: 'x' is not a whole number"},
        {std::string(deepRecord) + "samples = 2.5\n", "samples: '2.5' is not a whole number"},
        {std::string(deepRecord) + "samples =\n", "samples: '' is not a whole number"},
    };
    for (const Case& c : cases) {
        Read r = readRecord(c.text);
        EXPECT_FALSE(r.ok) << c.error;
        EXPECT_EQ(r.error, c.error);
    }
}

// The edges of what a record's values may be: a sign and leading zeros on a size, the largest
// side, coordinates far below a double's range, which the deep view holds, and zero.
TEST(LocationRecord, TakesValuesAtTheEdges)
{
    std::string text = deepRecord;
    for (const char* line : {"\nwidth = +00800\n", "\nheight = 65535\n",
                             "\ncenter = 0 -1e-400\n", "\nspan = 1e-390 7.5e-391\n"}) {
        const std::string key = std::string(line).substr(0, std::string(line).find(" = "));
        const size_t at = text.find(key + " = ");
        text.replace(at, text.find('\n', at + 1) - at + 1, line);
    }
    Read r = readRecord(text);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.place.width, 800);
    EXPECT_EQ(r.place.height, 65535);
    EXPECT_EQ(r.place.centre[1], "-1e-400");
    EXPECT_EQ(r.place.span[0], "1e-390");
}
