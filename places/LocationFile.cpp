// Opening a location file without blocking on a pipe or a device, and telling a PNG file from a
// text file by its first bytes.
#include "places/LocationFile.h"

#include "canvas/PngChunks.h"
#include "pictures/Mandelbrot.h"
#include "places/ExplorerPlaces.h"
#include "places/Record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace LocationFile {

namespace {

// Closes the stream, and with it the descriptor, on every way out.
struct Stream {
    FILE* f = nullptr;
    ~Stream()
    {
        if (f)
            fclose(f);
    }
};

}  // namespace

bool readText(const std::string& path, std::string& text, std::string& error)
{
    // A FIFO would block an ordinary open until a writer came; non-blocking, it opens at once
    // and is then refused for what it is.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("it cannot be opened (") + strerror(errno) + ")";
        return false;
    }
    Stream s;
    s.f = fdopen(fd, "rb");
    if (!s.f) {
        close(fd);
        error = std::string("it cannot be read (") + strerror(errno) + ")";
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        error = std::string("it cannot be read (") + strerror(errno) + ")";
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "it is a folder, not a file";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "it is a device or a pipe, not a regular file";
        return false;
    }
    // Reads of a regular file never block; back to ordinary reads for the rest.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    unsigned char head[8];
    size_t n = fread(head, 1, sizeof head, s.f);
    if (PngChunks::hasSignature(head, n)) {
        rewind(s.f);
        // The record stands before the image data: the chunks after it are not read.
        PngChunks::Result r =
            PngChunks::findText(s.f, (long long)st.st_size, LocationRecord::keyword,
                                Record::maxbytes, text, PngChunks::Reach::totext);
        switch (r) {
        case PngChunks::Result::found: return true;
        case PngChunks::Result::absent:
            error = "the PNG file holds no location record";
            return false;
        case PngChunks::Result::toolarge:
            error = "the PNG file's location record is longer than " +
                    std::to_string(Record::maxbytes) + " bytes";
            return false;
        case PngChunks::Result::badtext:
            error = "the PNG file's location record is compressed or malformed";
            return false;
        default:
            error = PngChunks::describe(r);
            return false;
        }
    }
    // A text file: one byte more than a record may hold tells that it is too long.
    std::vector<char> buffer(Record::maxbytes + 1);
    memcpy(buffer.data(), head, n);
    size_t total = n;
    while (total < buffer.size()) {
        size_t got = fread(buffer.data() + total, 1, buffer.size() - total, s.f);
        if (got == 0)
            break;
        total += got;
    }
    if (ferror(s.f)) {
        error = std::string("it cannot be read (") + strerror(errno) + ")";
        return false;
    }
    text.assign(buffer.data(), total);
    return true;
}

namespace {

// An explorer's iteration count is the limit; a limit left unset is the gradient's length.
const char* const limitkey = Mandelbrot::limitkey;
const char* const gradientkey = "gradient";

// The explorer's place as the program's record holds it: the Mandelbrot set of the schema, its
// centre and span as the file's digits give them, and the image's size where the file has one.
bool fromExplorer(const ExplorerPlaces::Place& place, const LocationSchema& schema,
                  Location& out, std::string& error)
{
    const LocationSchema::Picture* picture = nullptr;
    for (const LocationSchema::Picture& p : schema.pictures)
        if (strcasecmp(p.name.c_str(), place.picture.c_str()) == 0)
            picture = &p;
    if (!picture) {
        error = "there is no picture " + place.picture;
        return false;
    }
    Location l;
    l.picture = picture->name;
    l.centre[0] = place.centre[0];
    l.centre[1] = place.centre[1];
    l.span[0] = place.span[0];
    l.span[1] = place.span[1];
    l.width = place.width;
    l.height = place.height;
    if (place.iterations > 0 && std::find(picture->parameters.begin(), picture->parameters.end(),
                                          limitkey) != picture->parameters.end())
        l.parameters.push_back({limitkey, std::to_string(place.iterations)});
    out = l;
    return true;
}

}  // namespace

bool readPlace(const std::string& text, const LocationSchema& schema, Location& out,
               std::vector<std::string>& warnings, std::string& error)
{
    ExplorerPlaces::Format format;
    if (!ExplorerPlaces::recognise(text, format))
        return LocationRecord::read(text, schema, out, warnings, error);
    ExplorerPlaces::Place place;
    if (!ExplorerPlaces::read(text, format, place, error) ||
        !fromExplorer(place, schema, out, error))
        return false;
    warnings.insert(warnings.end(), place.warnings.begin(), place.warnings.end());
    return true;
}

ExplorerPlaces::Place explorerPlace(const Location& record, const Place& drawn,
                                    const PreciseView* precise)
{
    Location view = record;
    if (!record.hasCentre() || !record.hasSpan() || record.span[1].empty())
        Place::describe(precise, drawn.drawing.view, drawn.drawing.width, drawn.drawing.height,
                        view);
    ExplorerPlaces::Place out;
    out.picture = drawn.picture;
    for (int k = 0; k < 2; ++k) {
        out.centre[k] = view.centre[k];
        out.span[k] = view.span[k];
    }
    const auto limit = drawn.parameters.find(limitkey);
    const auto gradient = drawn.parameters.find(gradientkey);
    // An unset or auto limit gives the gradient's length: a record holds the limit it chose.
    if (limit != drawn.parameters.end() && limit->second >= Mandelbrot::fewestiterations)
        out.iterations = (long)limit->second;
    else if (gradient != drawn.parameters.end())
        out.iterations = (long)gradient->second;
    out.width = drawn.drawing.width;
    out.height = drawn.drawing.height;
    return out;
}

bool read(const std::string& path, const LocationSchema& schema, Location& out,
          std::vector<std::string>& warnings, std::string& error)
{
    std::string text;
    return readText(path, text, error) && readPlace(text, schema, out, warnings, error);
}

}  // namespace LocationFile
