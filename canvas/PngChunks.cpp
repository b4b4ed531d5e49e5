// The chunk walk: lengths against the file's size, CRCs through zlib, the text chunk kept.
#include "canvas/PngChunks.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace PngChunks {

namespace {

const unsigned char signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// The PNG format's bound on a chunk's length.
const unsigned long longestchunk = 0x7FFFFFFFul;
// The bytes of other chunks pass through a buffer of this size.
const size_t readbuffer = 64 * 1024;
// Room kept for a text chunk's language tag and translated keyword, with their nulls, beyond
// its keyword and its text; longer ones make the chunk too long to keep.
const size_t taggingroom = 2 + 2 * 80;

unsigned long bigEndian(const unsigned char* p)
{
    return ((unsigned long)p[0] << 24) | ((unsigned long)p[1] << 16) |
           ((unsigned long)p[2] << 8) | (unsigned long)p[3];
}

// Reads exactly n bytes; false at the end of the file or on an error (told apart by ferror).
bool readAll(FILE* f, unsigned char* p, size_t n) { return fread(p, 1, n, f) == n; }

Result failedRead(FILE* f) { return ferror(f) ? Result::readfailed : Result::truncated; }

// The text of an iTXt chunk's data when it carries the keyword uncompressed: keyword, null,
// compression flag and method, language tag and null, translated keyword and null, text.
Result textOf(const std::vector<unsigned char>& data, const std::string& keyword,
              std::string& text, bool& ours)
{
    const char* p = (const char*)data.data();
    const size_t n = data.size();
    const void* nul = memchr(p, 0, n);
    ours = nul && (size_t)((const char*)nul - p) == keyword.size() &&
           memcmp(p, keyword.data(), keyword.size()) == 0;
    if (!ours)
        return Result::absent;
    size_t i = keyword.size() + 1;
    if (n - i < 2 || p[i] != 0 || p[i + 1] != 0)
        return Result::badtext;  // compressed, or cut short
    i += 2;
    for (int strings = 0; strings < 2; ++strings) {
        const void* end = memchr(p + i, 0, n - i);
        if (!end)
            return Result::badtext;
        i = (size_t)((const char*)end - p) + 1;
    }
    if (memchr(p + i, 0, n - i))
        return Result::badtext;
    text.assign(p + i, n - i);
    return Result::found;
}

}  // namespace

bool hasSignature(const unsigned char* bytes, size_t size)
{
    return size >= sizeof signature && memcmp(bytes, signature, sizeof signature) == 0;
}

Result findText(FILE* file, long long size, const std::string& keyword, size_t maxtext,
                std::string& text, Reach reach)
{
    unsigned char head[8];
    if (!readAll(file, head, sizeof head))
        return ferror(file) ? Result::readfailed : Result::notpng;
    if (!hasSignature(head, sizeof head))
        return Result::notpng;
    long long at = 8;
    // The keyword is compared within the chunk's first bytes, so a text chunk too long to keep
    // is told apart from others by those alone.
    const size_t keywordroom = keyword.size() + 1;
    std::vector<unsigned char> buffer(readbuffer);
    std::vector<unsigned char> data;
    bool first = true;
    Result outcome = Result::absent;
    for (;;) {
        if (size - at < 8)
            return at == size ? Result::truncated : failedRead(file);
        if (!readAll(file, head, 8))
            return failedRead(file);
        at += 8;
        const unsigned long length = bigEndian(head);
        const char* type = (const char*)head + 4;
        for (int k = 0; k < 4; ++k)
            if (!((type[k] >= 'A' && type[k] <= 'Z') || (type[k] >= 'a' && type[k] <= 'z')))
                return first ? Result::notpng : Result::badcrc;
        if (first && memcmp(type, "IHDR", 4) != 0)
            return Result::notpng;
        first = false;
        if (length > longestchunk || (long long)length + 4 > size - at)
            return Result::pastend;
        uLong crc = crc32_z(crc32(0, nullptr, 0), head + 4, 4);
        const bool candidate = outcome == Result::absent && memcmp(type, "iTXt", 4) == 0;
        // A candidate's bytes are kept up to the most a wanted chunk may hold.
        const size_t keep =
            candidate ? (size_t)std::min<unsigned long>(length, maxtext + keywordroom + taggingroom)
                      : 0;
        data.clear();
        unsigned long left = length;
        while (left > 0) {
            size_t n = (size_t)std::min<unsigned long>(left, buffer.size());
            if (!readAll(file, buffer.data(), n))
                return failedRead(file);
            crc = crc32_z(crc, buffer.data(), n);
            if (data.size() < keep)
                data.insert(data.end(), buffer.data(),
                            buffer.data() + std::min(n, keep - data.size()));
            left -= n;
        }
        unsigned char tail[4];
        if (!readAll(file, tail, 4))
            return failedRead(file);
        at += (long long)length + 4;
        if (bigEndian(tail) != crc)
            return Result::badcrc;
        if (candidate) {
            bool ours = false;
            Result r = textOf(data, keyword, text, ours);
            if (ours) {
                if (data.size() < length || (r == Result::found && text.size() > maxtext)) {
                    text.clear();
                    r = Result::toolarge;
                }
                outcome = r;
                if (reach == Reach::totext)
                    return outcome;
            }
        }
        if (memcmp(type, "IEND", 4) == 0)
            return outcome;
    }
}

std::string describe(Result r)
{
    switch (r) {
    case Result::found: return "the text was found";
    case Result::absent: return "the PNG file holds no such text";
    case Result::notpng: return "it is not a PNG file";
    case Result::truncated: return "the PNG file is cut short";
    case Result::pastend: return "a chunk's length runs past the end of the PNG file";
    case Result::badcrc: return "a chunk of the PNG file is damaged (its CRC does not match)";
    case Result::toolarge: return "the text is too long";
    case Result::badtext: return "the text chunk is compressed or malformed";
    default: return "the file could not be read";
    }
}

}  // namespace PngChunks
