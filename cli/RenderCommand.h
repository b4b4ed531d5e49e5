// The command line's render: one picture into a PNG file without a window, its progress on
// standard error.
#ifndef RENDERCOMMAND_H
#define RENDERCOMMAND_H

#include "places/BandedRender.h"
#include "cli/CommandLine.h"
#include "places/ProgressDelay.h"

#include <cstdio>
#include <string>

// The progress of a render, shown once it has taken longer than delay: on a terminal one line
// rewritten in place at every percent, during a band's drawing too (a deep orbit's minutes),
// otherwise a line then and at each further quarter of the bands written.
class ProgressLine : public BandedRender::Watcher {
public:
    static constexpr double delay = 1.0;  // seconds

    // now is the clock the delay is measured on; the render starts with the object. doing
    // comes before the file's name in each line.
    ProgressLine(FILE* out, bool terminal, const std::string& filename,
                 double (*now)() = ProgressDelay::monotonicSeconds,
                 const char* doing = "rendering");
    void progress(double done) override;
    // On a terminal alone, where the line is rewritten: elsewhere a render that fails in its
    // drawing says so in its one line.
    void drawingProgress(double done) override;
    // After the render: ends the line on a terminal, when one was shown.
    void finish();

private:
    FILE* out;
    bool terminal;
    std::string filename;
    const char* doing;
    ProgressDelay shown;
    int lastpercent = -1;
    int lastquarter = -1;
};

// Renders the request into its file. Gives renderwritten, or rendernotwritten after one line on
// err that says why; one of the StopSignals cancels it.
int runRender(const RenderRequest& request, FILE* err);

#endif
