// How far a drawing has come: the phase it is in and one share of the whole that only grows.
#ifndef DRAWPROGRESS_H
#define DRAWPROGRESS_H

// Written by a drawing on the thread that asks its interrupter, and read there by whoever that
// interrupter polls, so it needs no lock.
class DrawProgress {
public:
    // none: the drawing has told nothing yet (a picture without phases).
    enum class Phase { none, orbit, nucleus, steps, pixels };

    virtual ~DrawProgress() = default;

    // At the start of every drawing.
    void start()
    {
        current = Phase::none;
        share = 0;
    }
    // The drawing is in phase with done (0 to 1) of the whole behind it; a smaller share than
    // one told before leaves the share as it was.
    virtual void reach(Phase phase, double done)
    {
        current = phase;
        if (done > share)
            share = done > 1 ? 1 : done;
    }
    Phase phase() const { return current; }
    double done() const { return share; }

    // The phase's name for a person: "reference orbit", "nucleus", "steps", "pixels"; "drawing"
    // for none.
    static const char* name(Phase phase);

private:
    Phase current = Phase::none;
    double share = 0;
};

// One phase of a drawing as a span of its whole: from + (to - from) * s of the whole is done when
// s of the phase is. Without a progress to tell (none), telling costs nothing.
struct PhaseMeter {
    DrawProgress* progress = nullptr;
    DrawProgress::Phase phase = DrawProgress::Phase::none;
    double from = 0, to = 1;

    // s of the phase done, 0 to 1 (outside it, the nearer end).
    void at(double s) const
    {
        if (progress)
            progress->reach(phase, from + (to - from) * (s < 0 ? 0 : s > 1 ? 1 : s));
    }
    // The same progress in another phase, over the share a to b of this one's span.
    PhaseMeter part(DrawProgress::Phase p, double a, double b) const
    {
        return {progress, p, from + (to - from) * a, from + (to - from) * b};
    }
};

#endif
