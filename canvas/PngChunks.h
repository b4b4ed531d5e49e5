// A reader of a PNG file's chunks that finds one text chunk, checking the file's structure on
// the way, with memory bounded by the text it looks for whatever the file holds.
#ifndef PNGCHUNKS_H
#define PNGCHUNKS_H

#include <cstdio>
#include <string>

namespace PngChunks {

enum class Result {
    found,
    absent,      // a sound PNG file without such a text chunk
    notpng,      // no PNG signature, or no IHDR chunk first
    truncated,   // the file ends before its IEND chunk, or inside a chunk's header
    pastend,     // a chunk's length runs past the end of the file
    badcrc,      // a chunk's CRC does not match its bytes
    toolarge,    // the text chunk is longer than the reader takes
    badtext,     // the text chunk is compressed or malformed
    readfailed   // the system refused a read
};

// The eight bytes every PNG file starts with.
bool hasSignature(const unsigned char* bytes, size_t size);

// How far a walk reads: to the IEND chunk, which tells a complete file from a cut one, or only
// up to the text chunk, which a reader of the text alone needs (a file of gigabytes whose text
// follows its IHDR is read in microseconds, not seconds).
enum class Reach { wholefile, totext };

// Walks the chunks of file, which holds size bytes and is read from its start (the signature
// included), up to its IEND chunk, or with Reach::totext up to the first iTXt chunk with the
// keyword: every chunk's length must lie within the file and the CRC of every chunk read must
// match. Gives the text of that chunk, when it holds at most maxtext bytes, uncompressed; other
// chunks are read through a small buffer and not kept.
Result findText(FILE* file, long long size, const std::string& keyword, size_t maxtext,
                std::string& text, Reach reach = Reach::wholefile);

// Why the file was refused, for a person: "a chunk's CRC does not match its bytes".
std::string describe(Result r);

}  // namespace PngChunks

#endif
