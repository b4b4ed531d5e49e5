// Location files: a record found in a PNG file or read from a text file, and every kind of file
// that holds none refused with one line, without blocking and without reading more than a
// record may hold.
#include "canvas/PngStream.h"
#include "places/LocationFile.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

const char* const record = "format = 1\npicture = sierpinski\norder = 3\n";

LocationSchema schema() { return {{{"mandelbrot", {"gradient"}}, {"sierpinski", {"order"}}}}; }

// A 3 x 2 image with the given text chunks.
std::string writePng(const std::string& path, const std::vector<PngStream::TextChunk>& texts)
{
    unsigned char rows[3 * 2 * 4] = {};
    FILE* file = fopen(path.c_str(), "wb");
    EXPECT_TRUE(file);
    PngStream png;
    EXPECT_TRUE(png.setTextChunks(texts));
    EXPECT_EQ(png.open(file, 3, 2, 1), SaveResult::written);
    EXPECT_EQ(png.write(rows, 2), SaveResult::written);
    EXPECT_EQ(png.finish(), SaveResult::written);
    if (file)
        fclose(file);
    return contents(path);
}

}  // namespace

TEST(LocationFile, ReadsTheRecordOfAPngFileAndOfATextFile)
{
    Folder folder;
    const std::string png = folder.file("place.png"), text = folder.file("place.txt");
    writePng(png, {{"Comment", "not this"}, {LocationRecord::keyword, record}});
    writeFile(text, record);
    for (const std::string& path : {png, text}) {
        Location place;
        std::vector<std::string> warnings;
        std::string error;
        ASSERT_TRUE(LocationFile::read(path, schema(), place, warnings, error)) << error;
        EXPECT_EQ(place.picture, "sierpinski");
        ASSERT_EQ(place.parameters.size(), 1u);
        EXPECT_EQ(place.parameters[0].second, "3");
    }
}

// The record sits before the image data, and the reader stops at it: a file whose image is
// damaged or cut after the record still gives its place.
TEST(LocationFile, ReadsTheRecordOfAPngFileDamagedOnlyAfterIt)
{
    Folder folder;
    const std::string sound = writePng(folder.file("sound.png"), {{LocationRecord::keyword, record}});
    std::string damaged = sound;
    damaged[sound.size() - 20] ^= 1;  // inside the image data
    const std::pair<const char*, std::string> files[] = {
        {"cut.png", sound.substr(0, sound.size() - 12)},
        {"damaged.png", damaged},
        {"cut inside the image.png", sound.substr(0, sound.size() - 30)},
    };
    for (const auto& f : files) {
        writeFile(folder.file(f.first), f.second);
        std::string text, error;
        EXPECT_TRUE(LocationFile::readText(folder.file(f.first), text, error)) << f.first << error;
        EXPECT_EQ(text, record) << f.first;
    }
}

TEST(LocationFile, RefusesEveryFileWithoutARecordInOneLine)
{
    Folder folder;
    const std::string sound =
        writePng(folder.file("sound.png"), {{"Comment", "before"}, {LocationRecord::keyword, record}});
    writePng(folder.file("plain.png"), {});
    // The signature and IHDR take 8 + 25 bytes; the comment's chunk follows.
    const size_t comment = 33;
    writeFile(folder.file("cut.png"), sound.substr(0, comment + 10));
    std::string damaged = sound;
    damaged[comment + 12] ^= 1;  // inside the comment, before the record
    writeFile(folder.file("damaged.png"), damaged);
    writeFile(folder.file("huge.txt"), "format = 1\ncenter = " + std::string(10 << 20, '1'));
    writeFile(folder.file("empty"), "");
    mkdir(folder.file("folder.png").c_str(), 0755);
    ASSERT_EQ(mkfifo(folder.file("pipe").c_str(), 0600), 0);

    struct Case {
        std::string path;
        const char* error;
    } cases[] = {
        {folder.file("absent.png"), "it cannot be opened (No such file or directory)"},
        {folder.file("folder.png"), "it is a folder, not a file"},
        {"/dev/null", "it is a device or a pipe, not a regular file"},
        {"/dev/zero", "it is a device or a pipe, not a regular file"},
        {folder.file("pipe"), "it is a device or a pipe, not a regular file"},
        {folder.file("plain.png"), "the PNG file holds no location record"},
        {folder.file("cut.png"), "a chunk's length runs past the end of the PNG file"},
        {folder.file("damaged.png"), "a chunk of the PNG file is damaged (its CRC does not match)"},
        {folder.file("huge.txt"), "the record is longer than 98304 bytes"},
        {folder.file("empty"), "no format line: this is not a location record"},
    };
    for (const Case& c : cases) {
        Location place;
        std::vector<std::string> warnings;
        std::string error;
        EXPECT_FALSE(LocationFile::read(c.path, schema(), place, warnings, error)) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
}
