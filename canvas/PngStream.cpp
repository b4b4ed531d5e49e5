// The banded PNG writer: rows are cut into pieces of a fixed size, each piece is filtered and
// deflated on its own thread as a part of one zlib stream, and the parts reach the file in order.
#include "canvas/PngStream.h"

#include <assert.h>
#include <errno.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using Result = SaveResult;

const int bytesperpixel = 4;
// Deflate looks back at most this far; a piece starts with the filtered bytes before it as its
// dictionary, so the pieces compress as one stream would.
const size_t window = 32768;
// Raw bytes a piece aims at. Smaller pieces spread a narrow image over more threads; larger ones
// waste less on the context each piece filters again and on the flush markers between them.
const size_t piecebytes = 512 * 1024;
const int level = 9;
// libpng's choice for filtered rows, with its memory level.
const int strategy = Z_FILTERED;
const int memlevel = 8;

// How long a wait for an encoder goes before the interrupter is asked again.
const std::chrono::milliseconds pollwait(2);

// zlib's state at level 9 with a 32 KiB window and memory level 8: 256 KiB and a little more.
const size_t zlibstate = 300 * 1024;

// The rows before a piece that its filters and its dictionary read: the 32 KiB of filtered rows
// and the raw row above the first of them.
int contextRows(size_t rowbytes)
{
    return (int)((window + rowbytes) / (rowbytes + 1)) + 1;
}

// The rows of a piece: about piecebytes, and no fewer than its context.
int pieceRows(size_t rowbytes)
{
    return std::max(contextRows(rowbytes), (int)((piecebytes + rowbytes - 1) / rowbytes));
}

// PNG filter types, the byte in front of every filtered row.
enum Filter : unsigned char { none = 0, sub = 1, up = 2, average = 3, paeth = 4 };

void putBigEndian(unsigned char* p, unsigned long v)
{
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

// A filtered byte's distance from zero when read as signed: the smaller the sum over a row, the
// better the row usually compresses (libpng's heuristic).
unsigned long cost(const unsigned char* p, size_t n)
{
    unsigned long sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += (unsigned)abs((signed char)p[i]);
    return sum;
}

// Per-thread room for the four computed filters of one row.
struct Scratch {
    std::vector<unsigned char> rows[4];
};

// Filters row (n bytes) against prior, the raw row above it, with the filter whose bytes cost
// least; writes the filter type and the bytes to out (n + 1 bytes). Ties go to the lower type.
// Each filter is a loop of its own, which the compiler turns into vector code.
void filterRow(const unsigned char* row, const unsigned char* prior, size_t n, unsigned char* out,
               Scratch& scratch)
{
    const size_t bpp = bytesperpixel;
    unsigned char* s = scratch.rows[0].data();
    unsigned char* u = scratch.rows[1].data();
    unsigned char* a = scratch.rows[2].data();
    unsigned char* p = scratch.rows[3].data();
    // The first pixel has nothing on its left: sub keeps it, average halves the byte above, and
    // the Paeth predictor of (0, b, 0) is b.
    for (size_t i = 0; i < bpp; ++i) {
        s[i] = row[i];
        a[i] = (unsigned char)(row[i] - (prior[i] >> 1));
        p[i] = (unsigned char)(row[i] - prior[i]);
    }
    for (size_t i = 0; i < n; ++i)
        u[i] = (unsigned char)(row[i] - prior[i]);
    for (size_t i = bpp; i < n; ++i)
        s[i] = (unsigned char)(row[i] - row[i - bpp]);
    for (size_t i = bpp; i < n; ++i)
        a[i] = (unsigned char)(row[i] - ((row[i - bpp] + prior[i]) >> 1));
    for (size_t i = bpp; i < n; ++i) {
        // The predictor's distances from left, above and upper left, without the sum itself.
        int left = row[i - bpp], above = prior[i], corner = prior[i - bpp];
        int pa = abs(above - corner), pb = abs(left - corner), pc = abs(left + above - 2 * corner);
        int predicted = pa <= pb && pa <= pc ? left : pb <= pc ? above : corner;
        p[i] = (unsigned char)(row[i] - predicted);
    }
    const unsigned char* candidates[5] = {row, s, u, a, p};
    int best = none;
    unsigned long bestcost = cost(row, n);
    for (int f = sub; f <= paeth; ++f) {
        unsigned long c = cost(candidates[f], n);
        if (c < bestcost) {
            bestcost = c;
            best = f;
        }
    }
    out[0] = (unsigned char)best;
    memcpy(out + 1, candidates[best], n);
}

// One piece of the image: its rows with the context before them, and what the encoder made.
struct Piece {
    long sequence = 0;
    // Raw rows: context rows first, then the piece's own.
    std::vector<unsigned char> raw;
    int context = 0;
    int rows = 0;
    // The context begins at the image's first row, so its first row is filtered against zeros;
    // otherwise the first context row only serves as the row above the next.
    bool top = false;
    bool last = false;

    std::vector<unsigned char> filtered;
    std::vector<unsigned char> out;  // raw deflate data, ending on a byte boundary
    size_t outsize = 0;
    uLong adler = 1;    // of the piece's own filtered bytes
    size_t length = 0;  // of the piece's own filtered bytes
    Result status = Result::written;
    bool done = false;
};

Result deflatePiece(Piece& piece, const unsigned char* dictionary, size_t dictsize,
                    const unsigned char* data, size_t size)
{
    z_stream z;
    memset(&z, 0, sizeof z);
    // Raw deflate: the zlib header and the Adler-32 trailer are the file's, not the piece's.
    int code = deflateInit2(&z, level, Z_DEFLATED, -15, memlevel, strategy);
    if (code != Z_OK)
        return code == Z_MEM_ERROR ? Result::outofmemory : Result::encoderfailed;
    Result result = Result::written;
    if (dictsize > 0 && deflateSetDictionary(&z, dictionary, (uInt)dictsize) != Z_OK)
        result = Result::encoderfailed;
    // Every piece but the last ends with a sync flush: an empty stored block that leaves the
    // stream open on a byte boundary, where the next piece's data can follow.
    int flush = piece.last ? Z_FINISH : Z_SYNC_FLUSH;
    try {
        piece.out.resize(deflateBound(&z, size) + 64);
    } catch (const std::bad_alloc&) {
        result = Result::outofmemory;
    }
    z.next_in = (Bytef*)data;
    z.avail_in = (uInt)size;
    size_t produced = 0;
    while (result == Result::written) {
        z.next_out = piece.out.data() + produced;
        z.avail_out = (uInt)(piece.out.size() - produced);
        code = deflate(&z, flush);
        produced = piece.out.size() - z.avail_out;
        if (code == Z_STREAM_ERROR) {
            result = Result::encoderfailed;
        } else if (flush == Z_FINISH ? code == Z_STREAM_END
                                     : z.avail_out > 0 && z.avail_in == 0) {
            break;
        } else if (z.avail_out == 0) {
            // The bound leaves out the flush markers; a little more room is all they take.
            try {
                piece.out.resize(piece.out.size() + 4096);
            } catch (const std::bad_alloc&) {
                result = Result::outofmemory;
            }
        } else {
            result = Result::encoderfailed;  // room left, yet no end: zlib is stuck
        }
    }
    deflateEnd(&z);
    piece.outsize = produced;
    return result;
}

// A whole piece, on an encoder thread: filters the rows (and the context the dictionary needs),
// then deflates them.
Result encodePiece(Piece& piece, size_t rowbytes, const unsigned char* zeros, Scratch& scratch)
{
    const size_t filteredbytes = rowbytes + 1;
    const int skip = piece.top ? 0 : 1;
    const int contextfiltered = piece.context - skip;
    const size_t total = (size_t)(contextfiltered + piece.rows);
    try {
        piece.filtered.resize(total * filteredbytes);
    } catch (const std::bad_alloc&) {
        return Result::outofmemory;
    }
    for (size_t i = 0; i < total; ++i) {
        size_t r = i + skip;
        const unsigned char* row = piece.raw.data() + r * rowbytes;
        const unsigned char* prior = r == 0 ? zeros : row - rowbytes;
        filterRow(row, prior, rowbytes, piece.filtered.data() + i * filteredbytes, scratch);
    }
    const size_t contextbytes = (size_t)contextfiltered * filteredbytes;
    const size_t dictsize = std::min(window, contextbytes);
    const unsigned char* data = piece.filtered.data() + contextbytes;
    piece.length = (size_t)piece.rows * filteredbytes;
    piece.adler = adler32_z(adler32(0, nullptr, 0), data, piece.length);
    return deflatePiece(piece, data - dictsize, dictsize, data, piece.length);
}

}  // namespace

struct PngStream::State {
    FILE* file = nullptr;
    int width = 0, height = 0;
    size_t rowbytes = 0;
    int contextrows = 0;  // rows before a piece that its filters and dictionary read
    int piecerows = 0;
    size_t inflight = 0;  // sealed pieces not yet written, at most
    int given = 0;        // rows taken so far
    int written = 0;      // rows in the file
    Result failure = Result::written;
    int error = 0;
    bool finished = false;
    uLong adler = 1;  // of all filtered bytes written so far
    std::unique_ptr<Piece> current;
    std::vector<std::unique_ptr<Piece>> spare;
    std::vector<unsigned char> zeros;
    std::vector<PngStream::TextChunk> texts;
    Interrupter* interrupter = nullptr;
    long sealed = 0;  // pieces handed to the encoders

    // Shared with the encoder threads, under the mutex.
    std::mutex mutex;
    std::condition_variable wake;   // a piece to encode, or the end
    std::condition_variable ready;  // a piece encoded
    std::deque<std::unique_ptr<Piece>> queue;
    long headsequence = 0;  // of the queue's first piece
    long taken = 0;         // pieces an encoder has started
    bool stopping = false;
    std::vector<std::thread> threads;

    ~State() { stop(); }

    Result fail(Result r, int e = 0)
    {
        if (failure == Result::written) {
            failure = r;
            error = e;
        }
        return failure;
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& t : threads)
            t.join();
        threads.clear();
    }

    void work()
    {
        Scratch scratch;
        bool scratchready = false;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || taken < headsequence + (long)queue.size(); });
            if (stopping)
                return;
            Piece* piece = queue[(size_t)(taken - headsequence)].get();
            ++taken;
            lock.unlock();
            Result r = Result::outofmemory;
            try {
                if (!scratchready) {
                    for (std::vector<unsigned char>& row : scratch.rows)
                        row.resize(rowbytes);
                    scratchready = true;
                }
            } catch (const std::bad_alloc&) {
            }
            if (scratchready)
                r = encodePiece(*piece, rowbytes, zeros.data(), scratch);
            lock.lock();
            piece->status = r;
            piece->done = true;
            ready.notify_all();
        }
    }

    bool put(const void* data, size_t size)
    {
        if (failure != Result::written)
            return false;
        if (fwrite(data, 1, size, file) != size) {
            fail(Result::writefailed, errno);
            return false;
        }
        return true;
    }

    bool putChunk(const char* type, const unsigned char* prefix, size_t prefixsize,
                  const unsigned char* data, size_t size, const unsigned char* suffix,
                  size_t suffixsize)
    {
        unsigned char head[8];
        putBigEndian(head, (unsigned long)(prefixsize + size + suffixsize));
        memcpy(head + 4, type, 4);
        // zlib takes a null buffer as a request for the starting value, so empty parts are
        // left out.
        uLong crc = crc32_z(crc32(0, nullptr, 0), head + 4, 4);
        if (prefixsize > 0)
            crc = crc32_z(crc, prefix, prefixsize);
        if (size > 0)
            crc = crc32_z(crc, data, size);
        if (suffixsize > 0)
            crc = crc32_z(crc, suffix, suffixsize);
        unsigned char tail[4];
        putBigEndian(tail, crc);
        return put(head, 8) && (prefixsize == 0 || put(prefix, prefixsize)) &&
               (size == 0 || put(data, size)) && (suffixsize == 0 || put(suffix, suffixsize)) &&
               put(tail, 4);
    }

    // One piece as an IDAT chunk; the first carries the zlib header, the last the checksum.
    void emit(const Piece& piece)
    {
        // Deflate with a 32 KiB window (CINFO 7); level class 3, the highest; no dictionary.
        static const unsigned char header[2] = {0x78, 0xDA};
        adler = adler32_combine(adler, piece.adler, (z_off_t)piece.length);
        unsigned char checksum[4];
        putBigEndian(checksum, adler);
        bool first = piece.sequence == 0;
        if (putChunk("IDAT", header, first ? 2 : 0, piece.out.data(), piece.outsize, checksum,
                     piece.last ? 4 : 0))
            written += piece.rows;
    }

    // Waits, with the lock held, until the piece is encoded; false when the interrupter said
    // stop first. The interrupter is asked without the lock, which the encoders need.
    bool waitFor(const Piece* piece, std::unique_lock<std::mutex>& lock)
    {
        if (!interrupter) {
            ready.wait(lock, [piece] { return piece->done; });
            return true;
        }
        while (!ready.wait_for(lock, pollwait, [piece] { return piece->done; })) {
            lock.unlock();
            const bool stop = interrupter->check();
            lock.lock();
            if (stop)
                return false;
        }
        return true;
    }

    // Writes the encoded pieces at the head of the queue; waits for the head while the queue
    // is full, or until it is empty when all is set.
    void drain(bool all)
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!queue.empty()) {
            Piece* head = queue.front().get();
            if (!head->done) {
                if (!all && queue.size() < inflight)
                    return;
                if (!waitFor(head, lock)) {
                    lock.unlock();
                    fail(Result::cancelled);
                    return;
                }
            }
            std::unique_ptr<Piece> piece = std::move(queue.front());
            queue.pop_front();
            ++headsequence;
            lock.unlock();
            if (piece->status != Result::written)
                fail(piece->status);
            else
                emit(*piece);
            spare.push_back(std::move(piece));
            lock.lock();
        }
    }

    // A piece to fill, with the context rows after the given one (none for the first).
    std::unique_ptr<Piece> newPiece(const Piece* before)
    {
        std::unique_ptr<Piece> piece;
        if (!spare.empty()) {
            piece = std::move(spare.back());
            spare.pop_back();
        } else {
            piece.reset(new Piece);
        }
        piece->raw.resize((size_t)(contextrows + piecerows) * rowbytes);
        piece->rows = 0;
        piece->last = false;
        piece->done = false;
        piece->status = Result::written;
        piece->context = 0;
        piece->top = true;
        if (before) {
            int held = before->context + before->rows;
            piece->context = std::min(contextrows, held);
            // The context reaches the top when the rows before this piece all fit in it.
            piece->top = given <= contextrows;
            memcpy(piece->raw.data(),
                   before->raw.data() + (size_t)(held - piece->context) * rowbytes,
                   (size_t)piece->context * rowbytes);
        }
        return piece;
    }

    void seal()
    {
        std::unique_ptr<Piece> piece = std::move(current);
        piece->sequence = sealed++;
        piece->last = given == height;
        if (!piece->last)
            current = newPiece(piece.get());
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(std::move(piece));
        }
        wake.notify_one();
        drain(false);
    }
};

PngStream::PngStream() : state(new State) {}

PngStream::~PngStream() = default;

SaveResult PngStream::open(FILE* file, int width, int height, int threads)
{
    State& s = *state;
    assert(!s.file && !s.finished && s.failure == Result::written);
    if (width < 1 || width > maxside || height < 1 || height > maxside)
        return s.fail(Result::badsize);
    threads = std::max(1, std::min(threads, maxthreads));
    s.width = width;
    s.height = height;
    s.rowbytes = (size_t)width * bytesperpixel;
    s.contextrows = contextRows(s.rowbytes);
    s.piecerows = pieceRows(s.rowbytes);
    s.inflight = 2 * (size_t)threads;

    try {
        s.zeros.assign(s.rowbytes, 0);
        s.current = s.newPiece(nullptr);
    } catch (const std::bad_alloc&) {
        return s.fail(Result::outofmemory);
    }

    if (!file)
        return s.fail(Result::notopened);
    s.file = file;

    static const unsigned char signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    unsigned char header[13];
    putBigEndian(header, (unsigned long)width);
    putBigEndian(header + 4, (unsigned long)height);
    header[8] = 8;   // bits per channel
    header[9] = 6;   // colour type: RGB with alpha
    header[10] = 0;  // deflate
    header[11] = 0;  // the five filter types
    header[12] = 0;  // no interlacing
    if (!s.put(signature, 8) || !s.putChunk("IHDR", nullptr, 0, header, 13, nullptr, 0))
        return s.failure;
    for (const TextChunk& t : s.texts) {
        // Keyword, then no compression, no language tag and no translated keyword.
        std::string prefix = t.keyword + std::string("\0\0\0\0\0", 5);
        if (!s.putChunk("iTXt", (const unsigned char*)prefix.data(), prefix.size(),
                        (const unsigned char*)t.text.data(), t.text.size(), nullptr, 0))
            return s.failure;
    }

    try {
        for (int i = 0; i < threads; ++i)
            s.threads.emplace_back([&s] { s.work(); });
    } catch (const std::system_error&) {
        // Fewer threads only take longer.
    } catch (const std::bad_alloc&) {
    }
    if (s.threads.empty())
        return s.fail(Result::outofmemory);
    return Result::written;
}

bool PngStream::setTextChunks(const std::vector<TextChunk>& chunks)
{
    for (const TextChunk& t : chunks) {
        const std::string& k = t.keyword;
        if (k.empty() || k.size() > 79 || k.front() == ' ' || k.back() == ' ' ||
            k.find("  ") != std::string::npos || t.text.size() > maxtext ||
            t.text.find('\0') != std::string::npos)
            return false;
        for (unsigned char c : k)
            if (!((c >= 32 && c <= 126) || c >= 161))
                return false;
    }
    state->texts = chunks;
    return true;
}

void PngStream::setInterrupter(Interrupter* interrupter) { state->interrupter = interrupter; }

SaveResult PngStream::write(const unsigned char* rows, int count)
{
    State& s = *state;
    if (s.failure != Result::written)
        return s.failure;
    if (!s.file || s.finished)
        return s.fail(Result::notopened);
    if (count < 0 || count > s.height - s.given)
        return s.fail(Result::badsize);
    try {
        while (count > 0 && s.failure == Result::written) {
            Piece& piece = *s.current;
            int n = std::min(count, s.piecerows - piece.rows);
            size_t bytes = (size_t)n * s.rowbytes;
            memcpy(piece.raw.data() + (size_t)(piece.context + piece.rows) * s.rowbytes, rows,
                   bytes);
            piece.rows += n;
            s.given += n;
            rows += bytes;
            count -= n;
            if (piece.rows == s.piecerows || s.given == s.height)
                s.seal();
        }
    } catch (const std::bad_alloc&) {
        s.fail(Result::outofmemory);
    }
    return s.failure;
}

SaveResult PngStream::finish()
{
    State& s = *state;
    if (s.finished)
        return s.failure;
    if (!s.file)
        return s.fail(Result::notopened);
    s.finished = true;
    if (s.given != s.height)
        s.fail(Result::badsize);
    if (s.failure == Result::written) {
        s.drain(true);
        s.putChunk("IEND", nullptr, 0, nullptr, 0, nullptr, 0);
    }
    s.stop();
    // Buffered bytes reach the file only now; a file cut short here was not written.
    if (fflush(s.file) != 0)
        s.fail(Result::writefailed, errno);
    return s.failure;
}

int PngStream::rowsWritten() const { return state->written; }

int PngStream::error() const { return state->error; }

size_t PngStream::bytesPerThread(int width)
{
    const size_t rowbytes = (size_t)std::max(width, 1) * bytesperpixel;
    const size_t rows = (size_t)(contextRows(rowbytes) + pieceRows(rowbytes));
    // A piece holds its raw and its filtered rows, context included, and its deflated bytes,
    // which may come out a little larger than its own rows; two of them wait for each thread.
    const size_t piece =
        rows * rowbytes + rows * (rowbytes + 1) + (size_t)pieceRows(rowbytes) * (rowbytes + 1);
    // The thread's four trial filters of one row, and zlib.
    return 2 * piece + 4 * rowbytes + zlibstate;
}

int PngStream::coreCount()
{
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : (int)std::min<unsigned>(n, maxthreads);
}
