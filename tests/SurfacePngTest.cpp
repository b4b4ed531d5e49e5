// The PNG writer: what reaches the file, which chunks it holds, and each way the writing fails.
#include "SurfacePng.h"
#include "TestFolder.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <png.h>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

// The surface lock as the program sees it, counted, and refused on request: the only way to
// watch the writer keep its lock balanced and leave the pixels alone after a failed lock.
// Everything else in the test program reaches SDL's own functions through it unchanged.
namespace {
int lockcalls = 0;
int unlockcalls = 0;
bool refuselock = false;
}

extern "C" int SDL_LockSurface(SDL_Surface* s)
{
    static int (*real)(SDL_Surface*) = (int (*)(SDL_Surface*))dlsym(RTLD_NEXT, "SDL_LockSurface");
    ++lockcalls;
    if (refuselock) {
        // A hardware surface whose lock fails has no pixel memory to read.
        s->pixels = 0;
        SDL_SetError("the test refuses the lock");
        return -1;
    }
    return real(s);
}

extern "C" void SDL_UnlockSurface(SDL_Surface* s)
{
    static void (*real)(SDL_Surface*) = (void (*)(SDL_Surface*))dlsym(RTLD_NEXT, "SDL_UnlockSurface");
    ++unlockcalls;
    real(s);
}

namespace {

std::vector<unsigned char> fileBytes(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    int c;
    while ((c = fgetc(f)) != EOF)
        bytes.push_back((unsigned char)c);
    fclose(f);
    return bytes;
}

Uint32 bigEndian32(const unsigned char* p)
{
    return ((Uint32)p[0] << 24) | ((Uint32)p[1] << 16) | ((Uint32)p[2] << 8) | p[3];
}

struct FileChunk {
    std::string type;
    std::vector<unsigned char> data;
};

// The chunks of a PNG file read straight from its bytes; empty when the file is no PNG or is
// cut short.
std::vector<FileChunk> chunksOf(const std::vector<unsigned char>& bytes)
{
    static const unsigned char signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<FileChunk> chunks;
    if (bytes.size() < 8 || !std::equal(signature, signature + 8, bytes.begin()))
        return chunks;
    size_t at = 8;
    while (at + 12 <= bytes.size()) {
        Uint32 length = bigEndian32(&bytes[at]);
        if (at + 12 + length > bytes.size())
            return std::vector<FileChunk>();
        FileChunk c;
        c.type.assign((const char*)&bytes[at + 4], 4);
        c.data.assign(bytes.begin() + at + 8, bytes.begin() + at + 8 + length);
        chunks.push_back(c);
        at += 12 + length;
    }
    if (at != bytes.size())
        return std::vector<FileChunk>();
    return chunks;
}

// Fills an RGBA surface with bytes that differ by column, row and channel, alpha included.
void fillPattern(SDL_Surface* s)
{
    for (int y = 0; y < s->h; ++y) {
        Uint8* row = (Uint8*)s->pixels + y * s->pitch;
        for (int x = 0; x < s->w; ++x)
            for (int c = 0; c < 4; ++c)
                row[x * 4 + c] = (Uint8)(x * 3 + y * 5 + c * 71);
    }
}

}  // namespace

TEST(SurfacePng, RoundTripsEveryByteOfAnRgbaSurface)
{
    Folder folder;
    SDL_Surface* s = makeSurface(800, 600, 32);
    ASSERT_NE(s, nullptr);
    fillPattern(s);
    Surface wrapper;
    wrapper.surface = s;
    std::string path = folder.file("pattern.png");
    ASSERT_EQ(writePng(wrapper, path.c_str()), SaveResult::written);

    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, NULL);
        fclose(f);
        SDL_FreeSurface(s);
        FAIL() << "libpng could not read the file back";
    }
    png_init_io(png, f);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, NULL);
    EXPECT_EQ(png_get_image_width(png, info), 800u);
    EXPECT_EQ(png_get_image_height(png, info), 600u);
    EXPECT_EQ(png_get_bit_depth(png, info), 8);
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(png_get_interlace_type(png, info), PNG_INTERLACE_NONE);
    png_bytepp rows = png_get_rows(png, info);
    int differing = 0;
    for (int y = 0; y < 600; ++y)
        if (memcmp(rows[y], (Uint8*)s->pixels + y * s->pitch, 800 * 4) != 0)
            ++differing;
    EXPECT_EQ(differing, 0) << "rows whose bytes differ from the surface's memory";
    // Spot checks worked out from the pattern: (x * 3 + y * 5 + c * 71) mod 256.
    EXPECT_EQ(rows[0][0], 0);
    EXPECT_EQ(rows[0][3], 213);
    EXPECT_EQ(rows[599][799 * 4 + 1], 87);  // 2397 + 2995 + 71 = 5463 = 21 * 256 + 87
    png_destroy_read_struct(&png, &info, NULL);
    fclose(f);
    SDL_FreeSurface(s);
}

// Signature, IHDR, image data compressed at the highest level, IEND, and nothing else.
TEST(SurfacePng, WritesOnlyTheCriticalChunks)
{
    Folder folder;
    SDL_Surface* s = makeSurface(321, 123, 32);
    ASSERT_NE(s, nullptr);
    fillPattern(s);
    Surface wrapper;
    wrapper.surface = s;
    std::string path = folder.file("chunks.png");
    ASSERT_EQ(writePng(wrapper, path.c_str()), SaveResult::written);
    SDL_FreeSurface(s);

    std::vector<FileChunk> chunks = chunksOf(fileBytes(path));
    ASSERT_GE(chunks.size(), 3u) << "no complete PNG file";
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    for (size_t i = 1; i + 1 < chunks.size(); ++i)
        EXPECT_EQ(chunks[i].type, "IDAT") << "chunk " << i;

    const std::vector<unsigned char>& h = chunks.front().data;
    ASSERT_EQ(h.size(), 13u);
    EXPECT_EQ(bigEndian32(&h[0]), 321u);
    EXPECT_EQ(bigEndian32(&h[4]), 123u);
    EXPECT_EQ(h[8], 8) << "bit depth";
    EXPECT_EQ(h[9], 6) << "colour type RGBA";
    EXPECT_EQ(h[10], 0) << "compression method";
    EXPECT_EQ(h[11], 0) << "filter method";
    EXPECT_EQ(h[12], 0) << "interlace method";

    // The zlib stream's header records the effort: level 9 gives the top level class 3,
    // zlib's default level 6 would give 2.
    ASSERT_GE(chunks[1].data.size(), 2u);
    EXPECT_EQ(chunks[1].data[1] >> 6, 3);
}

TEST(SurfacePng, UnwritablePathGivesFourAndCreatesNothing)
{
    Folder folder;
    SDL_Surface* s = makeSurface(16, 16, 32);
    ASSERT_NE(s, nullptr);
    Surface wrapper;
    wrapper.surface = s;
    FILE* plain = fopen(folder.file("plain").c_str(), "w");
    ASSERT_NE(plain, nullptr);
    fclose(plain);

    const char* paths[] = {"missing/picture.png", "plain/picture.png", ""};
    for (const char* p : paths) {
        std::string path = *p ? folder.file(p) : std::string();
        EXPECT_EQ(writePng(wrapper, path.c_str()), SaveResult::notopened) << "path '" << p << "'";
    }
    std::vector<std::string> names = folder.entries();
    EXPECT_EQ(names, std::vector<std::string>{"plain"});
    struct stat st;
    ASSERT_EQ(stat(folder.file("plain").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    SDL_FreeSurface(s);
}

// A full disk: a large picture fails inside libpng, which jumps out of the encoder, and the
// lock taken for the pixels must be released on that road too; a small one fits the file's
// buffer and fails only when the file is closed, which is no complete file either.
TEST(SurfacePng, FullDiskGivesThree)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no full device to write to";
    struct Case {
        int w, h;
        bool libpngsees;
    } cases[] = {{800, 600, true}, {4, 4, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.w);
        SDL_Surface* s = makeSurface(k.w, k.h, 32);
        ASSERT_NE(s, nullptr);
        fillPattern(s);
        s->flags |= SDL_HWSURFACE;  // so SDL asks for a lock around the pixel access
        Surface wrapper;
        wrapper.surface = s;
        ASSERT_TRUE(wrapper.mustLock());
        lockcalls = unlockcalls = 0;
        testing::internal::CaptureStderr();
        SaveResult result = writePng(wrapper, "/dev/full");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, SaveResult::encoderfailed);
        EXPECT_EQ(err.find("libpng error") != std::string::npos, k.libpngsees) << err;
        EXPECT_EQ(lockcalls, 1);
        EXPECT_EQ(unlockcalls, 1);
        s->flags &= ~SDL_HWSURFACE;
        SDL_FreeSurface(s);
    }
}

TEST(SurfacePng, LocksAndUnlocksOnceWhereSdlAsks)
{
    Folder folder;
    SDL_Surface* s = makeSurface(64, 48, 32);
    ASSERT_NE(s, nullptr);
    fillPattern(s);
    Surface wrapper;
    wrapper.surface = s;
    std::string path = folder.file("locked.png");

    lockcalls = unlockcalls = 0;
    ASSERT_EQ(writePng(wrapper, path.c_str()), SaveResult::written);
    EXPECT_EQ(lockcalls, 0) << "a software surface needs no lock";
    EXPECT_EQ(unlockcalls, 0);

    s->flags |= SDL_HWSURFACE;
    lockcalls = unlockcalls = 0;
    ASSERT_EQ(writePng(wrapper, path.c_str()), SaveResult::written);
    EXPECT_EQ(lockcalls, 1);
    EXPECT_EQ(unlockcalls, 1);
    s->flags &= ~SDL_HWSURFACE;
    SDL_FreeSurface(s);
}

// After a refused lock the pixel memory is gone (null here, so a read would crash the test);
// the writer gives up with 3 and writes no image data.
TEST(SurfacePng, FailedLockGivesThreeWithoutTouchingThePixels)
{
    Folder folder;
    SDL_Surface* s = makeSurface(64, 48, 32);
    ASSERT_NE(s, nullptr);
    void* pixels = s->pixels;
    s->flags |= SDL_HWSURFACE;
    Surface wrapper;
    wrapper.surface = s;
    std::string path = folder.file("unlocked.png");
    lockcalls = unlockcalls = 0;
    refuselock = true;
    testing::internal::CaptureStderr();
    SaveResult result = writePng(wrapper, path.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    refuselock = false;
    s->pixels = pixels;
    s->flags &= ~SDL_HWSURFACE;
    SDL_FreeSurface(s);

    EXPECT_EQ(result, SaveResult::encoderfailed);
    EXPECT_EQ(err, "Can't lock screen: the test refuses the lock\n");
    EXPECT_EQ(lockcalls, 1);
    EXPECT_EQ(unlockcalls, 0) << "a lock that was not taken is not released";
    for (const FileChunk& c : chunksOf(fileBytes(path)))
        EXPECT_NE(c.type, "IDAT");
}

// Rows that are not exactly 4 x width bytes cannot go to the encoder as they are.
TEST(SurfacePngDeathTest, RowLengthOtherThanFourBytesPerPixelStops)
{
    static Uint8 padded[10 * 48];
    struct Case {
        const char* name;
        SDL_Surface* (*make)();
    } cases[] = {
        {"24 bits per pixel", [] { return makeSurface(10, 10, 24); }},
        {"32 bits with padded rows",
         [] {
             return SDL_CreateRGBSurfaceFrom(padded, 10, 10, 32, 48, 0x000000FF, 0x0000FF00,
                                             0x00FF0000, 0xFF000000);
         }},
    };
    Folder folder;
    std::string path = folder.file("never.png");
    for (const Case& c : cases) {
        SDL_Surface* s = c.make();
        ASSERT_NE(s, nullptr) << c.name;
        Surface wrapper;
        wrapper.surface = s;
        EXPECT_DEATH(writePng(wrapper, path.c_str()), "rowbytes == surface->pitch") << c.name;
        SDL_FreeSurface(s);
    }
}
