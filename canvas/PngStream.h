// A PNG writer that takes an RGBA image in bands of rows and compresses it on several threads,
// holding a bounded number of rows in memory whatever the image's size.
#ifndef PNGSTREAM_H
#define PNGSTREAM_H

#include <stddef.h>
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas/Interrupter.h"
#include "canvas/SaveResult.h"

class PngStream {
public:
    // The PNG format allows 2^31 - 1 pixels a side; the viewer's exports stop at 16 bits.
    static constexpr int maxside = 65535;
    // Encoder threads a stream runs at most; more than the cores only costs memory.
    static constexpr int maxthreads = 64;

    // A text chunk (iTXt, uncompressed, no language): a keyword of 1 to 79 printable Latin-1
    // characters and a UTF-8 text of at most maxtext bytes.
    struct TextChunk {
        std::string keyword;
        std::string text;
    };
    static constexpr size_t maxtext = 1 << 20;

    PngStream();
    // Stops the encoder threads; an unfinished file stays as far as it was written, for the
    // caller to close and remove.
    ~PngStream();
    PngStream(const PngStream&) = delete;
    PngStream& operator=(const PngStream&) = delete;

    // A stream writes one file, so open is called once. Checks the sides (nothing is written or
    // allocated for a refused size), writes the header into file and starts the encoder threads
    // (threads is clamped to 1 to maxthreads). The file stays the caller's, who opened it and
    // closes it after finish(). The file's bytes depend neither on the thread count nor on the
    // bands.
    // Results: written (for finish: the whole image is in the file, flushed), badsize (a side
    // outside 1 to maxside, or more or fewer rows than the height), outofmemory, encoderfailed,
    // notopened (no file), writefailed (with error()) and cancelled (by the interrupter).
    SaveResult open(FILE* file, int width, int height, int threads);
    // Before open: the text chunks the file carries, written after the header in this order,
    // before the image. False, and none kept, when a keyword or a text is not one a chunk may
    // carry; the image's chunks are the same with or without them.
    bool setTextChunks(const std::vector<TextChunk>& chunks);
    // Before open: asked while the stream waits for its encoders, which may take long for a
    // wide image; a stop ends the stream with the result cancelled. None: the waits run to
    // their end. The interrupter stays the caller's, asked on the thread that writes.
    void setInterrupter(Interrupter* interrupter);
    // Takes the next count rows: width * 4 bytes each (red, green, blue, alpha), one after the
    // other without padding. The rows are copied; the caller may reuse its memory at once.
    // Waits when the encoders are that far behind.
    SaveResult write(const unsigned char* rows, int count);
    // Once every row is given: waits for the encoders, ends the file and flushes it. Ends the
    // stream on a failure too; after a failure every call gives that failure again.
    SaveResult finish();

    // Rows whose compressed data has reached the file, for a progress display.
    int rowsWritten() const;
    // The errno of a failed write; 0 otherwise.
    int error() const;

    // The number of encoder threads that uses every core.
    static int coreCount();
    // The memory one encoder thread of an image of this width holds at most, in bytes: its
    // share of the pieces in flight and its own working memory.
    static size_t bytesPerThread(int width);

private:
    struct State;
    std::unique_ptr<State> state;
};

#endif
