// The zoom path in MPFR, the check of a frame already on disk, and the run that draws a range of
// frames through the banded render with its progress.
#include "viewer/Movie.h"

#include "canvas/Decimal.h"
#include "canvas/MpfrNumber.h"
#include "canvas/PngChunks.h"
#include "canvas/PrintableName.h"
#include "canvas/WorkerPool.h"
#include "viewer/BandedRender.h"
#include "viewer/Place.h"
#include "viewer/RenderCommand.h"
#include "viewer/SaveTarget.h"
#include "viewer/StopSignals.h"
#include "pictures/Picture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

const mpfr_rnd_t nearest = MPFR_RNDN;

// The centre and the size of a view along one axis, at the path's precision.
void axisOf(mpfr_srcptr low, mpfr_srcptr high, mpfr_ptr centre, mpfr_ptr size)
{
    mpfr_add(centre, low, high, nearest);
    mpfr_div_2ui(centre, centre, 1, nearest);
    mpfr_sub(size, high, low, nearest);
}

}  // namespace

MoviePath::Axis::Axis(mpfr_srcptr startlow, mpfr_srcptr starthigh, mpfr_srcptr placelow,
                      mpfr_srcptr placehigh, long bits)
    : cs(bits), ss(bits), move(bits), logratio(bits), rest(bits)
{
    MpfrNumber cp(bits), sp(bits);
    axisOf(startlow, starthigh, cs, ss);
    axisOf(placelow, placehigh, cp, sp);
    mpfr_div(rest, sp, ss, nearest);  // s_N
    mpfr_log(logratio, rest, nearest);
    mpfr_ui_sub(rest, 1, rest, nearest);
    mpfr_sub(move, cp, cs, nearest);
}

// The share t = (k - 1) / (N - 1) of the way in the logarithm of the size. The size goes on as
// a double's mantissa with an exponent of its own: within a double's range exactly the nearest
// double, and far below it still the same 53 bits.
ExtendedDouble MoviePath::Axis::frame(long k, long n, mpfr_ptr centre) const
{
    const long bits = cs.precision();
    MpfrNumber s(bits), share(bits);
    mpfr_mul_si(s, logratio, k - 1, nearest);
    mpfr_div_si(s, s, n - 1, nearest);
    mpfr_exp(s, s, nearest);  // s_k
    mpfr_ui_sub(share, 1, s, nearest);
    mpfr_div(share, share, rest, nearest);
    mpfr_mul(centre, move, share, nearest);
    mpfr_add(centre, centre, cs, nearest);
    mpfr_mul(s, ss, s, nearest);
    return toExtended(s);
}

MoviePath::Result MoviePath::make(const PreciseView& s, const PreciseView& p, int frames)
{
    if (frames < 2)
        return Result::toofewframes;
    if (frames > mostframes)
        return Result::toomanyframes;
    const long bits = std::max(s.precision(), p.precision()) + 1;
    MpfrNumber ws(bits), wp(bits), hs(bits), hp(bits);
    mpfr_sub(ws, s.x2(), s.x1(), nearest);
    mpfr_sub(wp, p.x2(), p.x1(), nearest);
    mpfr_sub(hs, s.y2(), s.y1(), nearest);
    mpfr_sub(hp, p.y2(), p.y1(), nearest);
    if (!(mpfr_less_p(wp, ws) && mpfr_less_p(hp, hs)))
        return Result::notdeeper;
    MoviePath t;
    t.start = s;
    t.place = p;
    t.n = frames;
    const long pathbits = std::max(p.precision(), PreciseView::deepbits);
    t.x = Axis(s.x1(), s.x2(), p.x1(), p.x2(), pathbits);
    t.y = Axis(s.y1(), s.y2(), p.y1(), p.y2(), pathbits);
    // The frames between go from the start's corners to the place's and from the start's pixel
    // to the place's: the first and the last of them are the two that could leave the range of
    // a double or pass the zoom floor.
    PreciseView v;
    for (int k : {2, frames - 1})
        if (k < frames && !t.frame(k, v))
            return Result::unreachable;
    *this = std::move(t);
    return Result::made;
}

bool MoviePath::frame(int k, PreciseView& v) const
{
    if (k <= 1) {
        v = start;
        return true;
    }
    if (k >= n) {
        v = place;
        return true;
    }
    const long bits = x.cs.precision();
    MpfrNumber cx(bits), cy(bits);
    const ExtendedDouble w = x.frame(k, n, cx), h = y.frame(k, n, cy);
    return v.setCentred(cx, cy, w, h, place.width(), place.height(), place.keepAspect());
}

PreciseView MoviePath::frame(int k) const
{
    PreciseView v;
    if (!frame(k, v))
        return PreciseView();
    return v;
}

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
                                           record.size(), text) == PngChunks::Result::found;
    fclose(f);
    return found && text == record;
}

namespace {

// "3 h 05 min", "12 min 40 s", "7 s".
std::string duration(double seconds)
{
    long s = (long)std::ceil(std::max(seconds, 0.0));
    char text[48];
    if (s >= 3600)
        snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s / 60 % 60);
    else if (s >= 60)
        snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    else
        snprintf(text, sizeof text, "%ld s", s);
    return text;
}

}  // namespace

// Frames done of the range and the time left, from the pace of the frames drawn in this run
// (the drawn shares of those under way counted). On a terminal one line rewritten in place,
// after a second; otherwise a line every interval seconds. The lanes report through one lock.
class MovieProgress {
public:
    static constexpr double delay = ProgressLine::delay;  // seconds
    static constexpr double interval = 5;                 // seconds
    static constexpr double terminalinterval = 0.25;      // seconds

    MovieProgress(FILE* out, bool terminal, const std::string& folder, int total, int done,
                  int lanes, double (*now)())
        : out(out), terminal(terminal), folder(printableName(folder)), total(total), done(done),
          shown(terminal ? delay : 0, now), current(lanes, 0.0)
    {
    }
    void progress(int lane, double share)
    {
        std::lock_guard<std::mutex> hold(lock);
        current[lane] = std::min(std::max(share, 0.0), 1.0);
        show();
    }
    void frameDone(int lane)
    {
        std::lock_guard<std::mutex> hold(lock);
        ++done;
        ++drawn;
        current[lane] = 0;
        show();
    }
    // After the run: where it ended, once any line was shown.
    void finish()
    {
        std::lock_guard<std::mutex> hold(lock);
        if (printed)
            fprintf(out, "%sfractal-viewer: %s: %d of %d frames%s\n", terminal ? "\r" : "",
                    folder.c_str(), done, total, terminal ? "                    " : "");
        fflush(out);
    }

private:
    FILE* out;
    bool terminal;
    std::string folder;
    int total, done;
    ProgressDelay shown;
    int drawn = 0;
    std::vector<double> current;  // of each lane's frame
    bool printed = false;
    std::mutex lock;

    void show()
    {
        if (!shown.tick(terminal ? terminalinterval : interval))
            return;
        printed = true;
        double under = 0;
        for (double c : current)
            under += c;
        std::string left;
        const double work = drawn + under;
        if (work > 0)
            left = ", " + duration(shown.elapsed() / work * (total - done - under)) + " left";
        fprintf(out, "%sfractal-viewer: %s: %d of %d frames%s%s", terminal ? "\r" : "",
                folder.c_str(), done, total, left.c_str(), terminal ? "   " : "\n");
    }
};

namespace {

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
    ~FrameLock()
    {
        if (fd < 0)
            return;
        struct flock all = region(0, 0);
        if (fcntl(fd, F_SETLK, &all) == 0)
            unlink(path.c_str());
        close(fd);
    }

    // busy: holder is the process that holds a frame of the range (0 when its file system does
    // not tell); failed: error is the errno.
    Result take(const std::string& folder, const FrameRange& range)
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

    pid_t holder = 0;
    int error = 0;

private:
    std::string path;
    int fd = -1;

    static struct flock region(off_t start, off_t length)
    {
        struct flock l;
        memset(&l, 0, sizeof l);
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        l.l_start = start;
        l.l_len = length;
        return l;
    }
    Result release(Result r)
    {
        close(fd);
        fd = -1;
        return r;
    }
};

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

enum class ScanResult { done, stopped, failed };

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

}  // namespace

namespace {

// What the lanes share: the frames to draw in order, the next one to take, and how the run ends.
struct Lanes {
    Lanes(const MovieJob& job, const std::vector<int>& todo, MovieProgress& progress,
          const StopSignals& signals)
        : job(job), todo(todo), progress(progress), signals(signals)
    {
    }
    const MovieJob& job;
    const std::vector<int>& todo;
    MovieProgress& progress;
    const StopSignals& signals;
    std::atomic<size_t> next{0};
    // Set by the first failure: every lane drops its frame and takes no further one.
    std::atomic<bool> halt{false};
    std::mutex lock;
    MovieResult result = MovieResult::complete;
    size_t dropped = (size_t)-1;  // the first frame, in the order of todo, not drawn
    int failed = 0;               // the frame that could not be written
    BandedRender::Outcome failure;

    // A frame's progress for the display, and the stop for the drawing.
    class Watcher : public BandedRender::Watcher {
    public:
        Watcher(Lanes& lanes, int lane) : lanes(lanes), lane(lane) {}
        void progress(double share) override { lanes.progress.progress(lane, share); }
        bool cancelled() override { return lanes.signals.requested() || lanes.halt; }

    private:
        Lanes& lanes;
        int lane;
    };

    void drawLane(int lane, WorkerPool* pool)
    {
        const int w = job.path.frame(1).width(), h = job.path.frame(1).height();
        Watcher watcher(*this, lane);
        for (size_t at; !halt && (at = next++) < todo.size();) {
            const int k = todo[at];
            Place::Drawing drawing;
            drawing.deep = job.path.frame(k);
            drawing.width = w;
            drawing.height = h;
            drawing.view = drawing.deep.rounded();
            drawing.xscale = drawing.deep.xscale();
            drawing.yscale = drawing.deep.yscale();
            BandedRender::Job render = BandedRender::jobOf(job.picture(lane), drawing, &job.place);
            render.pool = pool;
            render.watcher = &watcher;
            const std::string file = frameFile(job.folder, k);
            BandedRender::Outcome out = BandedRender::render(render, file.c_str());
            if (out.result == SaveResult::written) {
                progress.frameDone(lane);
                continue;
            }
            std::lock_guard<std::mutex> hold(lock);
            halt = true;
            dropped = std::min(dropped, at);
            // The first failure is the one told; the frames the other lanes dropped for it
            // were cancelled, not failed.
            if (out.result == SaveResult::cancelled) {
                if (result == MovieResult::complete)
                    result = MovieResult::stopped;
            } else if (result != MovieResult::failed) {
                result = MovieResult::failed;
                failed = k;
                failure = out;
            }
            return;
        }
    }
};

}  // namespace

int movieLanes(int threads, int width, int height)
{
    if ((long)width * height > lanepixels)
        return 1;
    return std::max(1, std::min(threads / lanethreads, mostlanes));
}

namespace {

// The frames of the range to draw, the deepest first: those without a complete file. Refuses a
// folder that holds frames past the movie's last (a video made of the folder would go on into
// another zoom) or a name of the range that a frame cannot take, before anything is removed;
// then removes the range's temporary files, which the lock tells are a dead run's. Only the
// frames with a file have their record worked out, which takes long at depth: past a second
// the check shows its progress.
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
            frameComplete(frameFile(job.folder, k), frameRecord(job.place, job.path.frame(k),
                                                                job.deep));
        line.progress((double)(i + 1) / files.size());
    }
    line.finish();
    for (int k = job.range.last; k >= job.range.first; --k)
        if (!complete[(size_t)(k - job.range.first)])
            todo.push_back(k);
    return ScanResult::done;
}

}  // namespace

MovieResult runMovie(const MovieJob& job, FILE* err)
{
    if (!folderWritable(job.folder, err))
        return MovieResult::failed;
    StopSignals signals;
    FrameLock lock;
    switch (lock.take(job.folder, job.range)) {
    case FrameLock::Result::held:
        break;
    case FrameLock::Result::busy:
        if (lock.holder > 0)
            fprintf(err, "fractal-viewer: %s: process %d is drawing frames of this range\n",
                    job.folder.c_str(), (int)lock.holder);
        else
            fprintf(err, "fractal-viewer: %s: another process is drawing frames of this range\n",
                    job.folder.c_str());
        return MovieResult::failed;
    default:
        fprintf(err, "fractal-viewer: %s/%s cannot be locked (%s)\n", job.folder.c_str(),
                FrameLock::name, strerror(lock.error));
        return MovieResult::failed;
    }
    std::vector<int> todo;
    switch (checkFrames(job, signals, todo, err)) {
    case ScanResult::done:
        break;
    case ScanResult::stopped:
        return MovieResult::stopped;
    default:
        return MovieResult::failed;
    }
    const int total = job.range.last - job.range.first + 1;
    // No more lanes than frames; each lane a share of the threads.
    const int lanes = (int)std::max<size_t>(1, std::min((size_t)job.lanes, todo.size()));
    MovieProgress progress(err, job.terminal, job.folder, total, total - (int)todo.size(), lanes,
                           job.now ? job.now : ProgressDelay::monotonicSeconds);
    std::vector<std::unique_ptr<WorkerPool>> pools;
    for (int i = 0; i < lanes; ++i)
        pools.emplace_back(new WorkerPool(std::max(1, (job.threads + i) / lanes)));

    // SDL counts the surfaces that share a pixel format and frees the format with the last one,
    // under a spinlock of its own that the thread sanitizer cannot see: one surface held for
    // the run keeps the lanes from allocating and freeing it on their threads.
    SDL_Surface* format = lanes > 1 ? BandedRender::makeSurface(1, 1) : nullptr;

    // The deepest frames first: the first file is the place itself, to look at while the rest
    // are drawn.
    Lanes shared(job, todo, progress, signals);
    std::vector<std::thread> threads;
    for (int i = 1; i < lanes; ++i) {
        try {
            threads.emplace_back(&Lanes::drawLane, &shared, i, pools[i].get());
        } catch (const std::system_error&) {
            break;  // fewer lanes only take longer
        }
    }
    shared.drawLane(0, pools[0].get());
    for (std::thread& t : threads)
        t.join();
    SDL_FreeSurface(format);
    progress.finish();

    switch (shared.result) {
    case MovieResult::stopped:
        fprintf(err, "fractal-viewer: %s: stopped at frame %d; the same command goes on\n",
                printableName(job.folder).c_str(), todo[shared.dropped]);
        break;
    case MovieResult::failed:
        fprintf(err, "fractal-viewer: frame %d could not be written to %s: %s\n", shared.failed,
                printableName(frameFile(job.folder, shared.failed)).c_str(),
                describe(shared.failure).c_str());
        break;
    default:
        break;
    }
    return shared.result;
}

#include "pictures/PictureSet.h"

namespace {

int usage(const std::string& error, FILE* err)
{
    CommandLine c;
    c.action = CommandLine::Action::usage;
    c.error = error;
    return printReply(c, nullptr, err);
}

}  // namespace

int runMovieCommand(const CommandLine& c, FILE* err)
{
    const RenderRequest& r = c.request;
    const Place::Drawing& d = r.place.drawing;
    const int threads = WorkerPool::configuredThreads();
    const int lanes = movieLanes(threads, d.width, d.height);
    // Each lane's pictures, made anew for every frame.
    std::vector<std::unique_ptr<PictureSet>> sets(lanes);
    auto fresh = [&](int lane) -> Picture& {
        sets[lane].reset(new PictureSet);
        return r.place.applyTo(*sets[lane]);
    };
    Picture& picture = fresh(0);
    const bool fit = picture.keepsAspect();
    // The start as the viewer opens with it, the place as the render would draw it.
    PreciseView start, place;
    start.setView(picture.defaultView(), d.width, d.height, fit);
    if (picture.deepZoom())
        place = d.deep;
    else
        place.assign(d.view, d.width, d.height, fit);

    MovieJob job;
    switch (job.path.make(start, place, c.frames)) {
    case MoviePath::Result::made:
        break;
    case MoviePath::Result::notdeeper:
        return usage("--movie: the place is not deeper than the start-up view", err);
    case MoviePath::Result::unreachable:
        return usage("--movie: the frames toward the place cannot be drawn", err);
    default:
        return usage("--frames: outside 2 to " + std::to_string(MoviePath::mostframes), err);
    }
    job.folder = r.output;
    job.range = c.range;
    job.lanes = lanes;
    job.picture = fresh;
    job.threads = threads;
    job.place = r.place.record(*sets[0]);
    job.deep = picture.deepZoom();
    job.terminal = isatty(fileno(err)) == 1;
    return runMovie(job, err) == MovieResult::complete ? renderwritten : rendernotwritten;
}
