// Text chunks in the banded writer's files, and the chunk reader that finds them again and
// refuses damaged files: each damage made by hand in a sound file.
#include "canvas/PngChunks.h"
#include "canvas/PngStream.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

const char* const keyword = "fractal-viewer test";

unsigned long bigEndian(const Bytes& b, size_t at)
{
    return ((unsigned long)(unsigned char)b[at] << 24) |
           ((unsigned long)(unsigned char)b[at + 1] << 16) |
           ((unsigned long)(unsigned char)b[at + 2] << 8) | (unsigned long)(unsigned char)b[at + 3];
}

void putBigEndian(Bytes& b, size_t at, unsigned long v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = (char)(v >> (24 - 8 * k));
}

struct Chunk {
    size_t at;  // of its length field
    std::string type;
    size_t length;
};

// The chunks of a sound file, in order.
std::vector<Chunk> chunksOf(const Bytes& file)
{
    std::vector<Chunk> chunks;
    for (size_t at = 8; at + 12 <= file.size();) {
        size_t length = bigEndian(file, at);
        chunks.push_back({at, file.substr(at + 4, 4), length});
        at += 12 + length;
    }
    return chunks;
}

// Gives the chunk at `at` a CRC that matches its bytes again.
void reseal(Bytes& file, const Chunk& c)
{
    uLong crc = crc32(0, (const Bytef*)file.data() + c.at + 4, (uInt)(4 + c.length));
    putBigEndian(file, c.at + 8 + c.length, crc);
}

// A small image with a pattern of colours, written through the stream with the given chunks.
Bytes writeImage(const std::string& path, const std::vector<PngStream::TextChunk>& texts)
{
    const int w = 37, h = 23;
    std::vector<unsigned char> rows((size_t)w * h * 4);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = (unsigned char)(i * 7 + i / 148);
    FILE* file = fopen(path.c_str(), "wb");
    EXPECT_TRUE(file);
    PngStream png;
    EXPECT_TRUE(png.setTextChunks(texts));
    EXPECT_EQ(png.open(file, w, h, 2), SaveResult::written);
    EXPECT_EQ(png.write(rows.data(), h), SaveResult::written);
    EXPECT_EQ(png.finish(), SaveResult::written);
    if (file)
        fclose(file);
    return contents(path);
}

PngChunks::Result findIn(const std::string& path, std::string& text, size_t maxtext = 1000,
                         PngChunks::Reach reach = PngChunks::Reach::wholefile)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return PngChunks::Result::readfailed;
    fseek(f, 0, SEEK_END);
    long long size = ftell(f);
    rewind(f);
    PngChunks::Result r = PngChunks::findText(f, size, keyword, maxtext, text, reach);
    fclose(f);
    return r;
}

}  // namespace

TEST(PngStreamText, ChunksComeBeforeTheImageAndLeaveItsBytesAsTheyWere)
{
    Folder folder;
    Bytes plain = writeImage(folder.file("plain.png"), {});
    const std::string text = "format = 1\nwidth = 37\n";
    Bytes marked = writeImage(folder.file("marked.png"),
                              {{"other words", "first"}, {keyword, text}});
    std::vector<Chunk> chunks = chunksOf(marked);
    ASSERT_GE(chunks.size(), 5u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "iTXt");
    EXPECT_EQ(chunks[2].type, "iTXt");
    EXPECT_EQ(chunks[3].type, "IDAT");
    // Without the text chunks the file is the plain one, byte for byte.
    Bytes stripped = marked;
    stripped.erase(chunks[1].at, chunks[3].at - chunks[1].at);
    EXPECT_EQ(stripped, plain);

    // libpng reads both texts, uncompressed international ones.
    FILE* f = fopen(folder.file("marked.png").c_str(), "rb");
    ASSERT_TRUE(f);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::pair<std::string, std::string>> texts;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        png_textp t;
        int n = png_get_text(png, info, &t, nullptr);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(t[i].compression, PNG_ITXT_COMPRESSION_NONE);
            texts.push_back({t[i].key, std::string(t[i].text, t[i].itxt_length)});
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], std::make_pair(std::string("other words"), std::string("first")));
    EXPECT_EQ(texts[1], std::make_pair(std::string(keyword), text));
}

TEST(PngStreamText, RefusesWhatAChunkCannotCarry)
{
    const std::vector<PngStream::TextChunk> refused[] = {
        {{"", "text"}},
        {{std::string(80, 'k'), "text"}},
        {{" leading", "text"}},
        {{"trailing ", "text"}},
        {{"two  spaces", "text"}},
        {{"line\nbreak", "text"}},
        {{"fine", std::string("nul\0inside", 10)}},
        {{"fine", std::string(PngStream::maxtext + 1, 'x')}},
        {{"fine", "text"}, {"", "second"}},
    };
    for (const auto& chunks : refused) {
        PngStream png;
        EXPECT_FALSE(png.setTextChunks(chunks)) << chunks.back().keyword;
    }
    PngStream png;
    EXPECT_TRUE(png.setTextChunks({{std::string(79, 'k'), std::string(PngStream::maxtext, 'x')}}));
}

TEST(PngChunks, FindsTheTextOfItsKeywordInASoundFile)
{
    Folder folder;
    const std::string path = folder.file("marked.png");
    Bytes marked = writeImage(path, {{"fractal-viewer", "not this"}, {keyword, "this one"}});
    std::string text;
    EXPECT_EQ(findIn(path, text), PngChunks::Result::found);
    EXPECT_EQ(text, "this one");

    // Bytes after the end chunk are not the file's business.
    writeFile(path, marked + "trailing bytes");
    EXPECT_EQ(findIn(path, text), PngChunks::Result::found);

    writeImage(path, {{"fractal-viewer", "not this"}});
    EXPECT_EQ(findIn(path, text), PngChunks::Result::absent);
    writeImage(path, {{keyword, ""}});
    text = "before";
    EXPECT_EQ(findIn(path, text), PngChunks::Result::found);
    EXPECT_EQ(text, "");
}

// The whole walk refuses every damage; the walk to the text only those up to the text's chunk.
TEST(PngChunks, RefusesEachDamageWithItsOwnReason)
{
    Folder folder;
    const std::string path = folder.file("damaged.png");
    const Bytes sound = writeImage(path, {{keyword, "format = 1\n"}});
    const std::vector<Chunk> chunks = chunksOf(sound);
    ASSERT_EQ(chunks.size(), 4u);  // IHDR, iTXt, one IDAT for so few rows, IEND

    using R = PngChunks::Result;
    struct Case {
        const char* what;
        Bytes (*damage)(Bytes, const std::vector<Chunk>&);
        R result;
        R totext;  // of the walk up to the text
    };
    // Each damage as a function of the sound file and its chunks.
    const Case cases[] = {
        {"empty file", [](Bytes, const std::vector<Chunk>&) { return Bytes(); }, R::notpng,
         R::notpng},
        {"half a signature", [](Bytes b, const std::vector<Chunk>&) { return b.substr(0, 4); },
         R::notpng, R::notpng},
        {"text, not a PNG file",
         [](Bytes, const std::vector<Chunk>&) { return Bytes("format = 1\nwidth = 9\n"); },
         R::notpng, R::notpng},
        {"signature only", [](Bytes b, const std::vector<Chunk>&) { return b.substr(0, 8); },
         R::truncated, R::truncated},
        {"cut inside IHDR's header",
         [](Bytes b, const std::vector<Chunk>&) { return b.substr(0, 12); }, R::truncated,
         R::truncated},
        {"cut inside IHDR",
         [](Bytes b, const std::vector<Chunk>& c) { return b.substr(0, c[0].at + 20); },
         R::pastend, R::pastend},
        {"cut right after IHDR",
         [](Bytes b, const std::vector<Chunk>& c) { return b.substr(0, c[1].at); },
         R::truncated, R::truncated},
        {"cut inside the text",
         [](Bytes b, const std::vector<Chunk>& c) { return b.substr(0, c[1].at + 20); },
         R::pastend, R::pastend},
        {"cut inside the image data",
         [](Bytes b, const std::vector<Chunk>& c) { return b.substr(0, c[2].at + 20); },
         R::pastend, R::found},
        {"cut right after the text",
         [](Bytes b, const std::vector<Chunk>& c) { return b.substr(0, c[2].at); },
         R::truncated, R::found},
        {"no end chunk",
         [](Bytes b, const std::vector<Chunk>& c) { return b.substr(0, c[3].at); },
         R::truncated, R::found},
        {"end chunk without its CRC",
         [](Bytes b, const std::vector<Chunk>&) { return b.substr(0, b.size() - 2); },
         R::pastend, R::found},
        {"length beyond the file",
         [](Bytes b, const std::vector<Chunk>& c) {
             putBigEndian(b, c[2].at, 0x7FFFFFF0ul);
             return b;
         },
         R::pastend, R::found},
        {"text's length beyond the file",
         [](Bytes b, const std::vector<Chunk>& c) {
             putBigEndian(b, c[1].at, (unsigned long)b.size());
             return b;
         },
         R::pastend, R::pastend},
        {"IHDR's length beyond the file",
         [](Bytes b, const std::vector<Chunk>& c) {
             putBigEndian(b, c[0].at, 0x7FFFFFF0ul);
             return b;
         },
         R::pastend, R::pastend},
        {"length beyond the format's bound",
         [](Bytes b, const std::vector<Chunk>& c) {
             putBigEndian(b, c[1].at, 0xFFFFFFFFul);
             return b;
         },
         R::pastend, R::pastend},
        {"a byte of IHDR changed",
         [](Bytes b, const std::vector<Chunk>& c) {
             b[c[0].at + 8 + 3] ^= 1;
             return b;
         },
         R::badcrc, R::badcrc},
        {"a byte of the image changed",
         [](Bytes b, const std::vector<Chunk>& c) {
             b[c[2].at + 8 + c[2].length / 2] ^= 1;
             return b;
         },
         R::badcrc, R::found},
        {"a byte of the text changed",
         [](Bytes b, const std::vector<Chunk>& c) {
             b[c[1].at + 8 + c[1].length - 2] ^= 0x20;
             return b;
         },
         R::badcrc, R::badcrc},
        {"a chunk type that is no name",
         [](Bytes b, const std::vector<Chunk>& c) {
             b[c[2].at + 5] = '#';
             return b;
         },
         R::badcrc, R::found},
        {"first chunk not IHDR",
         [](Bytes b, const std::vector<Chunk>& c) {
             memcpy(&b[c[0].at + 4], "IHDX", 4);
             reseal(b, c[0]);
             return b;
         },
         R::notpng, R::notpng},
        {"compressed text",
         [](Bytes b, const std::vector<Chunk>& c) {
             b[c[1].at + 8 + strlen(keyword) + 1] = 1;
             reseal(b, c[1]);
             return b;
         },
         R::badtext, R::badtext},
        {"text without its language tag's null",
         [](Bytes b, const std::vector<Chunk>& c) {
             Bytes chunk = b.substr(c[1].at, 12 + c[1].length);
             // keyword, null, two flags: then the text runs on with no null for the tag
             Bytes data = Bytes(keyword) + Bytes("\0\0\0", 3) + "no nulls here";
             Bytes fixed(8, '\0');
             putBigEndian(fixed, 0, data.size());
             memcpy(&fixed[4], "iTXt", 4);
             fixed += data + Bytes(4, '\0');
             b.replace(c[1].at, chunk.size(), fixed);
             reseal(b, {c[1].at, "iTXt", data.size()});
             return b;
         },
         R::badtext, R::badtext},
    };
    for (const Case& c : cases) {
        writeFile(path, c.damage(sound, chunks));
        std::string text;
        EXPECT_EQ(findIn(path, text), c.result) << c.what;
        EXPECT_FALSE(PngChunks::describe(c.result).empty());
        EXPECT_EQ(findIn(path, text, 1000, PngChunks::Reach::totext), c.totext) << c.what;
        if (c.totext == R::found) {
            EXPECT_EQ(text, "format = 1\n") << c.what;
        }
    }

    // A text longer than the reader takes is refused, however long it is, without being kept.
    writeImage(path, {{keyword, std::string(5000, '7')}});
    std::string text;
    EXPECT_EQ(findIn(path, text, 4999), R::toolarge);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(findIn(path, text, 4999, PngChunks::Reach::totext), R::toolarge);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(findIn(path, text, 5000), R::found);
}

// The walk up to the text checks every chunk before it: a damaged chunk there is refused
// however sound the rest is, and a sound one is passed over to the text behind it.
TEST(PngChunks, WalkToTheTextChecksEveryChunkBeforeIt)
{
    Folder folder;
    const std::string path = folder.file("two.png");
    const Bytes sound = writeImage(path, {{"other words", "first"}, {keyword, "this one"}});
    const std::vector<Chunk> chunks = chunksOf(sound);
    ASSERT_EQ(chunks[2].type, "iTXt");
    const Chunk& before = chunks[1];
    using R = PngChunks::Result;
    struct Case {
        const char* what;
        Bytes bytes;
        R result;
    };
    Bytes changed = sound;
    changed[before.at + 8 + 2] ^= 1;
    Bytes longer = sound;
    putBigEndian(longer, before.at, (unsigned long)sound.size());
    Bytes misnamed = sound;
    misnamed[before.at + 6] = '#';
    const Case cases[] = {
        {"sound", sound, R::found},
        {"a byte of the chunk before changed", changed, R::badcrc},
        {"its length beyond the file", longer, R::pastend},
        {"its type no name", misnamed, R::badcrc},
        {"cut inside it", sound.substr(0, before.at + 14), R::pastend},
        {"the rest gone", sound.substr(0, chunks[3].at), R::found},
    };
    for (const Case& c : cases) {
        writeFile(path, c.bytes);
        std::string text;
        EXPECT_EQ(findIn(path, text, 1000, PngChunks::Reach::totext), c.result) << c.what;
        if (c.result == R::found) {
            EXPECT_EQ(text, "this one") << c.what;
        }
    }
}
