// The README's gallery: each image kept in doc/gallery is what its place in data/places draws.
#include "TestFolder.h"
#include "TestPng.h"
#include "TestProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> galleryPlaces()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(SOURCE_DIR "/data/places"))
        if (entry.path().extension() == ".txt")
            names.push_back(entry.path().stem().string());
    return names;
}

}  // namespace

// Drawn again from its record, each place gives the kept image's pixels, and the kept image holds
// that record: the gallery shows what the program makes today. After a change that moves pixels
// on purpose, scripts/gallery.sh draws the gallery again.
TEST(Gallery, EachImageIsWhatItsPlaceDraws)
{
    const std::vector<std::string> names = galleryPlaces();
    ASSERT_FALSE(names.empty());
    Folder folder;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string record = SOURCE_DIR "/data/places/" + name + ".txt";
        const std::string kept = SOURCE_DIR "/doc/gallery/" + name + ".png";
        const std::string drawn = folder.file((name + ".png").c_str());
        const ProgramRun render = run({"--render", drawn, "--location", record}, 120);
        // A slow build may show the render's progress on standard error.
        ASSERT_EQ(render.status, 0) << render.err;
        const DecodedPng want = decodePng(kept), got = decodePng(drawn);
        ASSERT_EQ(want.problem, "");
        ASSERT_EQ(got.problem, "");
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_TRUE(got.pixels == want.pixels) << "run scripts/gallery.sh to draw it again";
        const ProgramRun printed = run({"--print-location", kept});
        EXPECT_EQ(printed.status, 0);
        EXPECT_EQ(printed.out, contents(record));
    }
}
