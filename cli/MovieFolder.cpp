// A movie's folder: the frames' files and their check, the lock of a run's range, and the scan
// that finds the frames to draw and the leftovers to remove.
#include "cli/MovieFolder.h"

#include "canvas/PngChunks.h"
#include "canvas/PrintableName.h"
#include "pictures/PictureSet.h"
#include "cli/Movie.h"
#include "places/Place.h"
#include "cli/RenderCommand.h"
#include "places/SaveTarget.h"
#include "cli/StopSignals.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// The name of frame k's file in its folder: frame-000042.png.
std::string frameName(int k)
{
    char name[32];
    snprintf(name, sizeof name, "frame-%06d.png", k);
    return name;
}

}  // namespace

std::string frameFile(const std::string& folder, int k)
{
    return folder + "/" + frameName(k);
}

std::string frameRecord(const Location& place, const PreciseView& frame, bool deep)
{
    Location record = place;
    Place::describe(deep ? &frame : nullptr, frame.rounded(), frame.width(), frame.height(),
                    record);
    return LocationRecord::write(record);
}

namespace {

// Whether a frame's file holds the record asked for: a value the picture chooses for each view
// ("limit = auto") stands for the whole number the file recorded when it was drawn.
bool sameRecord(const std::string& found, const std::string& asked)
{
    if (found == asked)
        return true;
    for (const PictureKind& kind : pictureKinds())
        for (const Parameter& row : kind.parameters) {
            if (!row.automatic)
                continue;
            const std::string line = "\n" + std::string(row.name) + " = ";
            const size_t at = asked.find(line + row.automatic + "\n");
            if (at == std::string::npos || found.compare(0, at + line.size(), asked, 0,
                                                         at + line.size()) != 0)
                continue;
            size_t end = at + line.size();
            while (end < found.size() && isdigit((unsigned char)found[end]))
                ++end;
            const std::string rest = asked.substr(at + line.size() + strlen(row.automatic));
            if (end > at + line.size() && found.compare(end, std::string::npos, rest) == 0)
                return true;
        }
    return false;
}

// The digits a chosen value may take beyond its word's.
const size_t chosendigits = 16;

}  // namespace

bool frameComplete(const std::string& file, const std::string& record)
{
    // Not blocking: a FIFO or a device put in the file's place would otherwise hold the open
    // for ever, and only a regular file is read.
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    FILE* f = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "rb") : nullptr;
    if (!f) {
        close(fd);
        return false;
    }
    std::string text;
    // A record longer than the one asked for cannot be it.
    const bool found = PngChunks::findText(f, (long long)st.st_size, LocationRecord::keyword,
                                           record.size() + chosendigits, text) ==
                       PngChunks::Result::found;
    fclose(f);
    return found && sameRecord(text, record);
}

FrameLock::~FrameLock()
{
    if (fd < 0)
        return;
    struct flock all = region(0, 0);
    if (fcntl(fd, F_SETLK, &all) == 0)
        unlink(path.c_str());
    close(fd);
}

FrameLock::Result FrameLock::take(const std::string& folder, const FrameRange& range)
{
    path = folder + "/" + name;
    // A run that ends removes the file: a lock taken on the file it removed holds nothing,
    // so the lock must be on the file that has the name, tried again a few times.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = errno;
            return Result::failed;
        }
        struct stat own, named;
        if (fstat(fd, &own) != 0) {
            error = errno;
            return release(Result::failed);
        }
        if (!S_ISREG(own.st_mode)) {
            error = EINVAL;
            return release(Result::failed);
        }
        struct flock mine = region(range.first, range.last - range.first + 1);
        if (fcntl(fd, F_SETLK, &mine) != 0) {
            if (errno != EACCES && errno != EAGAIN) {
                error = errno;
                return release(Result::failed);
            }
            struct flock other = mine;
            if (fcntl(fd, F_GETLK, &other) == 0 && other.l_type != F_UNLCK) {
                holder = other.l_pid;
                return release(Result::busy);
            }
        } else if (stat(path.c_str(), &named) == 0 && named.st_dev == own.st_dev &&
                   named.st_ino == own.st_ino) {
            return Result::held;
        }
        release(Result::failed);
    }
    error = EAGAIN;
    return Result::failed;
}


struct flock FrameLock::region(off_t start, off_t length)
{
    struct flock l;
    memset(&l, 0, sizeof l);
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = start;
    l.l_len = length;
    return l;
}

FrameLock::Result FrameLock::release(Result r)
{
    close(fd);
    fd = -1;
    return r;
}

bool lockRange(FrameLock& lock, const std::string& folder, const FrameRange& range, FILE* err)
{
    switch (lock.take(folder, range)) {
    case FrameLock::Result::held:
        return true;
    case FrameLock::Result::busy:
        if (lock.holder > 0)
            fprintf(err, "fractal-viewer: %s: process %d is drawing frames of this range\n",
                    folder.c_str(), (int)lock.holder);
        else
            fprintf(err, "fractal-viewer: %s: another process is drawing frames of this range\n",
                    folder.c_str());
        return false;
    default:
        fprintf(err, "fractal-viewer: %s/%s cannot be locked (%s)\n", folder.c_str(),
                FrameLock::name, strerror(lock.error));
        return false;
    }
}

namespace {

// The frame number of a name frame-NNNNNN.png (six digits, 0 to 999999), and what follows
// ".png"; -1 for any other name.
int frameOfName(const char* name, const char*& rest)
{
    if (strncmp(name, "frame-", 6) != 0)
        return -1;
    int k = 0;
    for (int i = 6; i < 12; ++i) {
        if (!isdigit((unsigned char)name[i]))
            return -1;
        k = k * 10 + (name[i] - '0');
    }
    if (strncmp(name + 12, ".png", 4) != 0)
        return -1;
    rest = name + 16;
    return k;
}

// What one pass over the folder finds: the frames of the range with an entry of their name, the
// temporary files of the range's frames, and the lowest frame past the movie's last.
struct FolderScan {
    std::vector<int> named;
    std::vector<std::string> leftovers;
    int past = 0;  // 0: none
};


// Reads the folder's names once, opening nothing but the folder. Between the names the stop is
// asked: a folder may hold a million of them.
ScanResult scanFolder(const std::string& folder, const FrameRange& range, int frames,
                      const StopSignals& signals, FolderScan& scan, FILE* err)
{
    DIR* d = opendir(folder.c_str());
    if (!d) {
        fprintf(err, "fractal-viewer: the folder %s cannot be read (%s)\n", folder.c_str(),
                strerror(errno));
        return ScanResult::failed;
    }
    ScanResult result = ScanResult::done;
    for (;;) {
        // readdir tells its failure only through errno.
        errno = 0;
        const dirent* e = readdir(d);
        if (!e)
            break;
        if (signals.requested()) {
            result = ScanResult::stopped;
            break;
        }
        const char* rest = nullptr;
        const int k = frameOfName(e->d_name, rest);
        if (k < 1)
            continue;
        if (*rest == 0 && k > frames && (scan.past == 0 || k < scan.past))
            scan.past = k;
        if (k < range.first || k > range.last)
            continue;
        if (*rest == 0)
            scan.named.push_back(k);
        else if (SaveTarget::isTemporaryName(e->d_name, frameName(k)))
            scan.leftovers.push_back(e->d_name);
    }
    if (result == ScanResult::done && errno != 0) {
        fprintf(err, "fractal-viewer: the folder %s cannot be read (%s)\n", folder.c_str(),
                strerror(errno));
        result = ScanResult::failed;
    }
    closedir(d);
    return result;
}

// What a frame's name stands for in the folder: a file to check, or nothing to keep (no
// entry, or a link to nothing, which the frame's file replaces). Anything else a frame could
// not take the place of, or (a FIFO, a device) would block the check, and is told by name.
enum class FrameEntry { file, none, other };

FrameEntry entryOf(const std::string& file, FILE* err)
{
    struct stat st;
    if (lstat(file.c_str(), &st) != 0)
        return FrameEntry::none;
    if (S_ISLNK(st.st_mode) && stat(file.c_str(), &st) != 0)
        return FrameEntry::none;
    if (S_ISREG(st.st_mode))
        return FrameEntry::file;
    const char* kind = S_ISFIFO(st.st_mode)                          ? "a FIFO"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                       : S_ISSOCK(st.st_mode)                        ? "a socket"
                       : S_ISDIR(st.st_mode)                         ? "a folder"
                                                                     : "not a file";
    fprintf(err, "fractal-viewer: %s is %s, where a frame's file goes\n", file.c_str(), kind);
    return FrameEntry::other;
}

}  // namespace

// One line on err when no frame can be written into the folder.
bool folderWritable(const std::string& folder, FILE* err)
{
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        fprintf(err, "fractal-viewer: no folder %s (%s)\n", printableName(folder).c_str(),
                strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        fprintf(err, "fractal-viewer: %s is not a folder\n", printableName(folder).c_str());
        return false;
    }
    std::string probe = folder + "/.frame-XXXXXX";
    int fd = mkstemp(&probe[0]);
    if (fd < 0) {
        fprintf(err, "fractal-viewer: no frame can be written into %s (%s)\n",
                printableName(folder).c_str(), strerror(errno));
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

ScanResult checkFrames(const MovieJob& job, const StopSignals& signals, std::vector<int>& todo,
                       FILE* err)
{
    FolderScan scan;
    const ScanResult listed =
        scanFolder(job.folder, job.range, job.path.frames(), signals, scan, err);
    if (listed == ScanResult::stopped)
        fprintf(err, "fractal-viewer: %s: stopped at frame %d; the same command goes on\n",
                job.folder.c_str(), job.range.last);
    if (listed != ScanResult::done)
        return listed;
    if (scan.past > 0) {
        fprintf(err, "fractal-viewer: %s is past the last frame, %d: the folder holds another "
                     "movie\n", frameFile(job.folder, scan.past).c_str(), job.path.frames());
        return ScanResult::failed;
    }
    std::vector<int> files;
    std::sort(scan.named.begin(), scan.named.end(), std::greater<int>());
    for (int k : scan.named) {
        switch (entryOf(frameFile(job.folder, k), err)) {
        case FrameEntry::file:
            files.push_back(k);
            break;
        case FrameEntry::none:
            break;
        case FrameEntry::other:
            return ScanResult::failed;
        }
    }
    for (const std::string& name : scan.leftovers)
        unlink((job.folder + "/" + name).c_str());

    // On the system's clock: job.now times the drawing, whose progress is told from its start.
    ProgressLine line(err, job.terminal, job.folder, ProgressDelay::monotonicSeconds,
                      "checking the frames in");
    std::vector<bool> complete((size_t)(job.range.last - job.range.first + 1), false);
    for (size_t i = 0; i < files.size(); ++i) {
        const int k = files[i];
        if (signals.requested()) {
            line.finish();
            fprintf(err, "fractal-viewer: %s: stopped at frame %d; the same command goes on\n",
                    job.folder.c_str(), k);
            return ScanResult::stopped;
        }
        complete[(size_t)(k - job.range.first)] =
            frameComplete(frameFile(job.folder, k), frameRecord(job.record, job.path.frame(k),
                                                                job.deep));
        line.progress((double)(i + 1) / files.size());
    }
    line.finish();
    for (int k = job.range.last; k >= job.range.first; --k)
        if (!complete[(size_t)(k - job.range.first)])
            todo.push_back(k);
    return ScanResult::done;
}

