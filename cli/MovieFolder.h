// A movie's folder: the name and the check of each frame's file, the lock that holds a run's
// range of frames against the other runs, and the check of what the folder already holds.
#ifndef MOVIEFOLDER_H
#define MOVIEFOLDER_H

#include "canvas/PreciseView.h"
#include "cli/CommandLine.h"
#include "places/Location.h"

#include <fcntl.h>
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

class StopSignals;
struct MovieJob;

// The file of frame k in the folder: folder/frame-000042.png.
std::string frameFile(const std::string& folder, int k);

// The record a frame's file carries: the place's picture and parameters with the frame's view
// and size, at the frame's precision when deep, else as doubles.
std::string frameRecord(const Location& place, const PreciseView& frame, bool deep);
// True when the file is a whole PNG file (every chunk's checksum right, up to IEND) whose
// location record is exactly record.
bool frameComplete(const std::string& file, const std::string& record);

// The frames of a run held against the other runs in its folder: a write lock (fcntl's, which
// NFS carries too) on the bytes first to last of the folder's lock file, so that runs of
// disjoint ranges go on side by side while one whose range overlaps is refused. The lock ends
// with its process, however that ends: a temporary file of the range found while it is held was
// left by a run that is gone.
class FrameLock {
public:
    static constexpr const char* name = ".fractal-viewer.lock";
    enum class Result { held, busy, failed };

    FrameLock() = default;
    FrameLock(const FrameLock&) = delete;
    FrameLock& operator=(const FrameLock&) = delete;
    // Removes the file once no run holds any part of it.
    ~FrameLock();

    // busy: holder is the process that holds a frame of the range (0 when its file system does
    // not tell); failed: error is the errno.
    Result take(const std::string& folder, const FrameRange& range);

    pid_t holder = 0;
    int error = 0;

private:
    std::string path;
    int fd = -1;

    static struct flock region(off_t start, off_t length);
    Result release(Result r);
};

// Takes the lock of the range; false after one line on err that names the holder or the error.
bool lockRange(FrameLock& lock, const std::string& folder, const FrameRange& range, FILE* err);

// One line on err when no frame can be written into the folder.
bool folderWritable(const std::string& folder, FILE* err);

enum class ScanResult { done, stopped, failed };

// The frames of the range to draw, the deepest first: those without a complete file. Refuses a
// folder that holds frames past the movie's last (a video made of the folder would go on into
// another zoom) or a name of the range that a frame cannot take, before anything is removed;
// then removes the range's temporary files, which the lock tells are a dead run's. Only the
// frames with a file have their record worked out, which takes long at depth: past a second
// the check shows its progress.
ScanResult checkFrames(const MovieJob& job, const StopSignals& signals, std::vector<int>& todo,
                       FILE* err);

#endif
