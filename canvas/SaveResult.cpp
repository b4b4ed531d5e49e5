// The words for each way a save can end.
#include "canvas/SaveResult.h"

#include "canvas/PngStream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string describe(const SaveError& e)
{
    auto withError = [](const char* what, const char* error) {
        return std::string(what) + " (" + error + ")";
    };
    switch (e.result) {
    case SaveResult::written:
        return "it was written";
    case SaveResult::cancelled:
        return "the render was cancelled";
    case SaveResult::nopicture:
        return "there is no picture to draw";
    case SaveResult::badsize:
        return "there is no picture, or the size is outside 1 to " +
               std::to_string(PngStream::maxside) + " pixels a side";
    case SaveResult::badname:
        if (e.error == EISDIR)
            return "that is the name of a folder";
        return "no file name was given, or that is the name of a folder";
    case SaveResult::notempfile:
        return withError("no file can be created in its folder", strerror(e.error));
    case SaveResult::nosurface: {
        char text[80];
        snprintf(text, sizeof text, "no off-screen surface of %d x %d pixels could be made",
                 e.surfacewidth, e.surfaceheight);
        return withError(text, e.sdlerror.c_str());
    }
    case SaveResult::nolock:
        return "the off-screen surface could not be locked";
    case SaveResult::notopened:
        return "there was no file to write into";
    case SaveResult::outofmemory:
        return "there was not enough memory for the PNG encoder";
    case SaveResult::notstored:
        return withError("the file could not be stored", strerror(e.error));
    case SaveResult::notrenamed:
        return withError("the finished file could not take this name", strerror(e.error));
    case SaveResult::isdevice:
        return "that is a device, not a file";
    case SaveResult::ispipe:
        return "that is a pipe (FIFO), not a file";
    case SaveResult::issocket:
        return "that is a socket, not a file";
    case SaveResult::notwritable:
        return withError("the file may not be written", strerror(e.error));
    case SaveResult::badlink:
        return withError("it is a symbolic link that leads to no folder", strerror(e.error));
    case SaveResult::notdrawn:
        return describe(e.failure);
    case SaveResult::encoderfailed:
    case SaveResult::writefailed:
        break;
    }
    const char* failed = "the PNG encoder failed while writing the file";
    // A full disk or a file size limit: the failed write's errno says which.
    if (e.result == SaveResult::writefailed && e.error != 0)
        return withError(failed, strerror(e.error));
    return failed;
}
