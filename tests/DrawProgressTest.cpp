// The phases a Mandelbrot drawing tells and its one share of the whole: in order, never going
// back, ending at 1; the phases of a new deep orbit at a deep view, the pixels alone at a
// shallow one.
#include "BigNumber.h"
#include "TestSurfaces.h"
#include "canvas/PreciseView.h"
#include "canvas/WorkerPool.h"
#include "pictures/Mandelbrot.h"
#include "pictures/Nucleus.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Phase = DrawProgress::Phase;

// Every phase and share a drawing tells, in order.
struct Told {
    Phase phase;
    double done;
};
class RecordedProgress : public DrawProgress {
public:
    void reach(Phase phase, double done) override
    {
        DrawProgress::reach(phase, done);
        told.push_back({phase, this->done()});
    }
    std::vector<Told> told;
};

// An interrupter that says stop once the progress has reached the phase.
class StopIn : public Interrupter {
public:
    StopIn(const DrawProgress& progress, Phase phase) : Interrupter(0), progress(progress), phase(phase) {}
    bool poll() override { return progress.phase() == phase; }

private:
    const DrawProgress& progress;
    Phase phase;
};

// The phases in the order they were first told.
std::vector<Phase> phasesOf(const std::vector<Told>& told)
{
    std::vector<Phase> phases;
    for (const Told& t : told)
        if (phases.empty() || phases.back() != t.phase)
            phases.push_back(t.phase);
    return phases;
}

void expectRising(const std::vector<Told>& told)
{
    for (size_t i = 1; i < told.size(); ++i)
        ASSERT_GE(told[i].done, told[i - 1].done) << "at " << i;
}

// 1.6e-32 wide beside the minibrot of period 8007, which lies inside the view: at a limit of
// 100000 the search finds its period, Newton's method its nucleus, and its cycle of 8008
// iterates takes the bilinear steps.
PreciseView minibrotView(int w, int h)
{
    const long bits = 400;
    Big cx(bits, "-0.743643887037158704752191506114774"), cy(bits, "0.131825904205311970493132056385139");
    EXPECT_EQ(findNucleus(cx, cy, 8007, ExtendedDouble(1e-60), nullptr), NucleusResult::Found);
    const double width = 1.6e-32;
    mpfr_add_d(cx, cx, 0.1 * width, MPFR_RNDN);
    mpfr_add_d(cy, cy, 0.07 * width, MPFR_RNDN);
    PreciseView view;
    EXPECT_TRUE(view.setCentred(cx, cy, width, width * 0.75, w, h, true));
    return view;
}

class DrawProgressTest : public testing::Test {
protected:
    void TearDown() override { SDL_FreeSurface(s); }
    SDL_Surface* s = makeSurface(64, 48, 32);
    RecordedProgress progress;
};

}  // namespace

// A new orbit at the deep view tells the orbit, the nucleus, the steps and the pixels in that
// order on any pool, its share rising to 1; the next drawing, which keeps the orbit and its
// steps, tells the pixels alone, from 0 again.
TEST_F(DrawProgressTest, DeepViewTellsEveryPhaseInOrder)
{
    const PreciseView v = minibrotView(s->w, s->h);
    for (int threads : {0, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        WorkerPool pool(threads);
        Mandelbrot m;
        m.gradientlength = 100000;
        CanvasView t = preciseTarget(s, v);
        t.pool = threads ? &pool : &DrawContext::callingThread();
        t.progress = &progress;
        progress.told.clear();
        m.draw(t);
        ASSERT_TRUE(m.reference().cycle());
        EXPECT_EQ(phasesOf(progress.told),
                  (std::vector<Phase>{Phase::orbit, Phase::nucleus, Phase::steps, Phase::pixels}));
        expectRising(progress.told);
        EXPECT_EQ(progress.told.front().done, 0);
        EXPECT_EQ(progress.done(), 1);
        EXPECT_EQ(progress.phase(), Phase::pixels);
        // The orbit's phase moves on its own way, not in one jump at its end.
        int inorbit = 0;
        for (const Told& told : progress.told)
            inorbit += told.phase == Phase::orbit && told.done > 0 && told.done < 0.5;
        EXPECT_GT(inorbit, 10);

        progress.told.clear();
        m.draw(t);
        EXPECT_EQ(m.reference().computed(), 1);
        EXPECT_EQ(phasesOf(progress.told), std::vector<Phase>{Phase::pixels});
        expectRising(progress.told);
        EXPECT_EQ(progress.done(), 1);
    }
}

// A shallow view tells the pixels alone, from 0 to 1.
TEST_F(DrawProgressTest, ShallowViewTellsThePixelsAlone)
{
    Mandelbrot m;
    const ViewRect v = m.defaultView();
    CanvasView t;
    t.surface = s;
    t.keepaspect = true;
    t.setView(v.x1, v.y1, v.x2, v.y2);
    t.progress = &progress;
    m.draw(t);
    EXPECT_EQ(phasesOf(progress.told), std::vector<Phase>{Phase::pixels});
    expectRising(progress.told);
    EXPECT_EQ(progress.told.front().done, 0);
    EXPECT_EQ(progress.done(), 1);
}

// A stop in a phase leaves the progress there, short of the whole: what a window shows of a
// drawing that was stopped.
TEST_F(DrawProgressTest, StopLeavesThePhaseItCameIn)
{
    const PreciseView v = minibrotView(s->w, s->h);
    for (Phase phase : {Phase::orbit, Phase::nucleus, Phase::pixels}) {
        SCOPED_TRACE(DrawProgress::name(phase));
        Mandelbrot m;
        m.gradientlength = 100000;
        StopIn stop(progress, phase);
        CanvasView t = preciseTarget(s, v);
        t.interrupter = &stop;
        t.progress = &progress;
        m.draw(t);
        EXPECT_TRUE(stop.interrupted());
        EXPECT_EQ(progress.phase(), phase);
        EXPECT_LT(progress.done(), 1);
    }
}
