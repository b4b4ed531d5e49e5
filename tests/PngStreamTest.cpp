// The banded PNG writer: its files decode to the rows it was given, equal those of the
// whole-surface writer, do not depend on threads or bands, and every failure is reported.
#include "canvas/PngStream.h"
#include "SurfacePng.h"
#include "pictures/Mandelbrot.h"
#include "TestFolder.h"
#include "TestPng.h"
#include "TestSurfaces.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <png.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Result = SaveResult;
using ByteVector = std::vector<unsigned char>;

ByteVector readBytes(const std::string& path)
{
    ByteVector bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    unsigned char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
}

unsigned long bigEndian(const unsigned char* p)
{
    return ((unsigned long)p[0] << 24) | ((unsigned long)p[1] << 16) | ((unsigned long)p[2] << 8) |
           p[3];
}

// The filter type of every row: the IDAT chunks' data inflated, every (4 w + 1)th byte.
std::vector<int> filterTypes(const std::string& path, int width)
{
    ByteVector file = readBytes(path);
    ByteVector stream;
    for (size_t at = 8; at + 12 <= file.size();) {
        size_t length = bigEndian(&file[at]);
        if (at + 12 + length > file.size())
            break;
        if (memcmp(&file[at + 4], "IDAT", 4) == 0)
            stream.insert(stream.end(), file.begin() + at + 8, file.begin() + at + 8 + length);
        at += 12 + length;
    }
    ByteVector raw;
    z_stream z = {};
    inflateInit(&z);
    z.next_in = stream.data();
    z.avail_in = (uInt)stream.size();
    unsigned char buffer[65536];
    int code;
    do {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        code = inflate(&z, Z_NO_FLUSH);
        raw.insert(raw.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    } while (code == Z_OK);
    inflateEnd(&z);
    std::vector<int> types;
    for (size_t at = 0; at < raw.size(); at += (size_t)width * 4 + 1)
        types.push_back(raw[at]);
    return types;
}

// Rows that each filter type suits best, in turn, then noise: zeros (none), a ramp along the
// row (sub), the row above again (up), each byte the mean of its left and upper neighbours
// (average), each byte the Paeth prediction from them plus a step that changes every pixel
// (Paeth), and bytes of a pseudo-random sequence. Alpha varies like the colours.
ByteVector pattern(int w, int h)
{
    const size_t rowbytes = (size_t)w * 4;
    ByteVector p(rowbytes * h);
    unsigned seed = 12345;
    for (int y = 0; y < h; ++y) {
        unsigned char* row = &p[y * rowbytes];
        const unsigned char* above = y > 0 ? row - rowbytes : nullptr;
        for (size_t i = 0; i < rowbytes; ++i) {
            int left = i >= 4 ? row[i - 4] : 0;
            int up = above ? above[i] : 0;
            int corner = above && i >= 4 ? above[i - 4] : 0;
            switch (y % 6) {
            case 0: row[i] = 0; break;
            case 1: row[i] = (unsigned char)(i / 4 * 3 + i % 4 * 50 + y); break;
            case 2: row[i] = (unsigned char)up; break;
            case 3: row[i] = (unsigned char)((left + up) / 2); break;
            case 4: {
                int pred = left + up - corner;
                int pa = abs(pred - left), pb = abs(pred - up), pc = abs(pred - corner);
                int paeth = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
                row[i] = (unsigned char)(paeth + (i / 4) % 3);
                break;
            }
            default:
                seed = seed * 1103515245u + 12345u;
                row[i] = (unsigned char)(seed >> 16);
                break;
            }
        }
    }
    return p;
}

// A file opened for writing by name, as the stream's owner opens it, closed at the end of its
// scope (or by close()).
struct OutFile {
    FILE* file;
    explicit OutFile(const std::string& path) : file(fopen(path.c_str(), "wb")) {}
    ~OutFile() { close(); }
    void close()
    {
        if (file)
            fclose(file);
        file = nullptr;
    }
};

// Writes the image in bands of the given height (the last one shorter) through a stream; the
// stream's errno goes to error when given.
Result writeBands(const std::string& path, const ByteVector& image, int w, int h, int band, int threads,
                  int* error = nullptr)
{
    OutFile out(path);
    PngStream stream;
    Result r = stream.open(out.file, w, h, threads);
    const size_t rowbytes = (size_t)w * 4;
    for (int y = 0; y < h && r == Result::written; y += band)
        r = stream.write(&image[y * rowbytes], std::min(band, h - y));
    Result f = stream.finish();
    if (error)
        *error = stream.error();
    return r == Result::written ? f : r;
}

// The same image through the whole-surface writer.
SaveResult writeSurface(const std::string& path, const ByteVector& image, int w, int h)
{
    SDL_Surface* s = makeSurface(w, h, 32);
    if (!s)
        return SaveResult::outofmemory;
    for (int y = 0; y < h; ++y)
        memcpy((Uint8*)s->pixels + y * s->pitch, &image[(size_t)y * w * 4], (size_t)w * 4);
    Surface wrapper;
    wrapper.surface = s;
    SaveResult code = writePng(wrapper, path.c_str());
    SDL_FreeSurface(s);
    return code;
}

}  // namespace

// Sizes from one pixel to several pieces of a narrow and of a wide image, in bands of one row,
// an odd number of rows and the whole image, on one to more threads than cores.
TEST(PngStream, DecodesLikeTheSurfaceWriterForAnyBandsAndThreads)
{
    struct Size {
        int w, h;
    } sizes[] = {{1, 1}, {3, 2}, {257, 1500}, {3, 50000}, {4097, 300}};
    const int bands[] = {1, 7, 1 << 30};
    const int threads[] = {1, 2, 3, 16};
    Folder folder;
    for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.w << " x " << size.h);
        ByteVector image = pattern(size.w, size.h);
        std::string reference = folder.file("surface.png");
        ASSERT_EQ(writeSurface(reference, image, size.w, size.h), SaveResult::written);
        DecodedPng expected = decodePng(reference);
        ASSERT_EQ(expected.pixels, image) << expected.problem;

        ByteVector first;
        for (int band : bands) {
            for (int t : threads) {
                SCOPED_TRACE(testing::Message() << "bands of " << band << ", " << t << " threads");
                std::string path = folder.file("stream.png");
                ASSERT_EQ(writeBands(path, image, size.w, size.h, std::min(band, size.h), t),
                          Result::written);
                DecodedPng d = decodePng(path);
                EXPECT_EQ(d.problem, "");
                EXPECT_EQ(d.width, (unsigned)size.w);
                EXPECT_EQ(d.height, (unsigned)size.h);
                EXPECT_TRUE(d.pixels == expected.pixels) << "decoded pixels differ";
                ByteVector bytes = readBytes(path);
                if (first.empty())
                    first = bytes;
                EXPECT_TRUE(bytes == first) << "the file's bytes changed";
            }
        }
    }
}

// The widest image: a piece holds few rows, and the dictionary is the tail of one row.
TEST(PngStream, WidestImageAcrossPiecesDecodesExactly)
{
    const int w = PngStream::maxside, h = 9;
    ByteVector image = pattern(w, h);
    Folder folder;
    std::string path = folder.file("wide.png");
    ASSERT_EQ(writeBands(path, image, w, h, 2, 3), Result::written);
    DecodedPng d = decodePng(path);
    EXPECT_EQ(d.problem, "");
    EXPECT_EQ(d.width, (unsigned)w);
    EXPECT_TRUE(d.pixels == image) << "decoded pixels differ";
}

// Each filter the writer computes is checked by the decoder, so each must be picked somewhere.
TEST(PngStream, PicksEachFilterTypeWhereItSuits)
{
    const int w = 64, h = 12;
    ByteVector image = pattern(w, h);
    Folder folder;
    std::string path = folder.file("filters.png");
    ASSERT_EQ(writeBands(path, image, w, h, h, 1), Result::written);
    EXPECT_EQ(decodePng(path).pixels, image);
    std::vector<int> types = filterTypes(path, w);
    ASSERT_EQ(types.size(), (size_t)h);
    // Rows 0, 1, 2, 3 and 4 of each group of six suit none, sub, up, average and Paeth.
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(types[y], y) << "row " << y;
    EXPECT_EQ(std::set<int>(types.begin(), types.end()), (std::set<int>{0, 1, 2, 3, 4}));
}

// A second decoder, ImageMagick's, reads the file without a complaint and gets the same bytes.
TEST(PngStream, ImageMagickReadsTheSamePixels)
{
    if (system("command -v stream >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's stream is not installed";
    const int w = 1031, h = 700;
    ByteVector image = pattern(w, h);
    Folder folder;
    std::string path = folder.file("magick.png");
    ASSERT_EQ(writeBands(path, image, w, h, 64, 4), Result::written);
    std::string raw = folder.file("pixels.rgba");
    std::string errors = folder.file("errors.txt");
    std::string command = "stream -map rgba -storage-type char '" + path + "' '" + raw + "' 2>'" +
                          errors + "'";
    EXPECT_EQ(system(command.c_str()), 0);
    ByteVector complaint = readBytes(errors);
    EXPECT_EQ(std::string(complaint.begin(), complaint.end()), "");
    EXPECT_TRUE(readBytes(raw) == image) << "ImageMagick's pixels differ";
}

// The Mandelbrot set in its default view, as the export draws it.
ByteVector mandelbrotImage(int w, int h)
{
    ByteVector image;
    SDL_Surface* s = makeSurface(w, h, 32);
    if (!s)
        return image;
    Mandelbrot m;
    TestSeams seams;
    TestView target(seams, s, m);
    {
        PumpSwap quiet{seams};
        m.draw(target.view);
    }
    image.resize((size_t)w * h * 4);
    for (int y = 0; y < h; ++y)
        memcpy(&image[(size_t)y * w * 4], (Uint8*)s->pixels + y * s->pitch, (size_t)w * 4);
    SDL_FreeSurface(s);
    return image;
}

// Four rows of noise, over and over: after the first rows everything is a copy of
// what lies within deflate's reach, so each piece compresses to almost nothing only when it
// starts with the rows before it as its dictionary.
ByteVector repeatedNoise(int w, int h)
{
    const size_t period = (size_t)w * 4 * 4;
    ByteVector image((size_t)w * 4 * h);
    unsigned seed = 99;
    for (size_t i = 0; i < image.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        image[i] = i < period ? (unsigned char)(seed >> 16) : image[i - period];
    }
    return image;
}

// Pictures compress about as well as through libpng at the same level: the filter choice and
// each piece's dictionary work. The zlib header names the highest level.
TEST(PngStream, CompressesLikeLibpng)
{
    struct Case {
        const char* name;
        int w, h;
        ByteVector (*make)(int w, int h);
    } cases[] = {{"the Mandelbrot set", 1600, 1200, mandelbrotImage},
                 {"repeated noise", 1024, 1280, repeatedNoise}};
    Folder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteVector image = c.make(c.w, c.h);
        ASSERT_EQ(image.size(), (size_t)c.w * c.h * 4);
        std::string libpng = folder.file("libpng.png"), banded = folder.file("banded.png");
        ASSERT_EQ(writeSurface(libpng, image, c.w, c.h), SaveResult::written);
        ASSERT_EQ(writeBands(banded, image, c.w, c.h, 100, 4), Result::written);
        ByteVector bytes = readBytes(banded);
        size_t reference = readBytes(libpng).size();
        EXPECT_LT(bytes.size(), reference + reference / 50) << "libpng: " << reference;
        // The first IDAT's data follows the signature, the IHDR chunk, its length and type.
        ASSERT_GT(bytes.size(), 43u);
        EXPECT_EQ(bytes[41], 0x78) << "deflate with a 32 KiB window";
        EXPECT_EQ(bytes[42] >> 6, 3) << "the zlib header's level class";
        EXPECT_TRUE(decodePng(banded).pixels == image);
    }
}

// Sides outside 1 to 65535 are refused before anything is written into the file.
TEST(PngStream, RefusesSidesOutsideTheRangeWithoutWritingTheFile)
{
    struct Case {
        int w, h;
    } cases[] = {{0, 1}, {1, 0}, {65536, 1}, {1, 65536}, {-1, 5}, {5, -1}, {1 << 30, 1 << 30}};
    Folder folder;
    std::string path = folder.file("refused.png");
    for (const Case& c : cases) {
        OutFile out(path);
        PngStream stream;
        EXPECT_EQ(stream.open(out.file, c.w, c.h, 2), Result::badsize) << c.w << " x " << c.h;
        unsigned char row[16] = {};
        EXPECT_EQ(stream.write(row, 1), Result::badsize);
        EXPECT_EQ(stream.finish(), Result::badsize);
        out.close();
        EXPECT_EQ(readBytes(path).size(), 0u) << c.w << " x " << c.h;
    }
}

// More rows than the height, a negative count, or too few rows at the end fail the stream.
TEST(PngStream, RowsBeyondOrShortOfTheHeightFail)
{
    const int w = 5, h = 4;
    ByteVector image = pattern(w, h + 1);
    Folder folder;
    struct Case {
        const char* name;
        int first, second;  // rows in two writes
        Result written, finished;
    } cases[] = {
        {"one row too many", h, 1, Result::badsize, Result::badsize},
        {"all at once and one more", h + 1, 0, Result::badsize, Result::badsize},
        {"a negative count", -1, 0, Result::badsize, Result::badsize},
        {"one row short", h - 1, 0, Result::written, Result::badsize},
        {"exactly the height", h - 1, 1, Result::written, Result::written},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PngStream stream;
        std::string path = folder.file("rows.png");
        OutFile out(path);
        ASSERT_EQ(stream.open(out.file, w, h, 2), Result::written);
        Result r = stream.write(image.data(), c.first);
        if (r == Result::written)
            r = stream.write(&image[std::max(c.first, 0) * w * 4], c.second);
        EXPECT_EQ(r, c.written);
        EXPECT_EQ(stream.finish(), c.finished);
        EXPECT_EQ(stream.finish(), c.finished) << "a second finish";
        out.close();
        EXPECT_EQ(decodePng(path).problem == "", c.finished == Result::written);
    }
}

// No file, a full disk with a small and a large image, and a file that may not grow: each is
// reported with its errno.
TEST(PngStream, ReportsEachFailureOfTheFile)
{
    Folder folder;
    ByteVector image = pattern(500, 400);
    {
        PngStream stream;
        EXPECT_EQ(stream.open(nullptr, 4, 4, 1), Result::notopened);
        unsigned char row[16] = {};
        EXPECT_EQ(stream.write(row, 1), Result::notopened);
        EXPECT_EQ(stream.finish(), Result::notopened);
    }

    if (access("/dev/full", W_OK) == 0) {
        // The small one fails only when the file is closed, the large one on the way.
        const int heights[] = {1, 400};
        for (int h : heights) {
            SCOPED_TRACE(h);
            OutFile full("/dev/full");
            PngStream stream;
            ASSERT_EQ(stream.open(full.file, 500, h, 3), Result::written);
            Result r = stream.write(image.data(), h);
            Result f = stream.finish();
            EXPECT_EQ(r == Result::written ? f : r, Result::writefailed);
            EXPECT_EQ(f, Result::writefailed);
            EXPECT_EQ(stream.error(), ENOSPC);
        }
    }

    // The file may not grow past 4 KiB.
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    small.rlim_cur = 4096;
    void (*oldhandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int error = 0;
    Result r = writeBands(folder.file("limited.png"), image, 500, 400, 50, 2, &error);
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, oldhandler);
    EXPECT_EQ(r, Result::writefailed);
    EXPECT_EQ(error, EFBIG);
}

// A stream given up half way stops its threads and leaves an incomplete file behind.
TEST(PngStream, AbandonedStreamEndsAndLeavesNoValidFile)
{
    const int w = 800, h = 600;
    ByteVector image = pattern(w, h);
    Folder folder;
    std::string path = folder.file("abandoned.png");
    {
        OutFile out(path);
        PngStream stream;
        ASSERT_EQ(stream.open(out.file, w, h, 16), Result::written);
        ASSERT_EQ(stream.write(image.data(), h / 2), Result::written);
        EXPECT_LE(stream.rowsWritten(), h / 2);
    }
    EXPECT_NE(decodePng(path).problem, "");
}
