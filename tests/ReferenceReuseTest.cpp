// The orbit a picture holds: which views it serves, and a zoom sequence that keeps it while it
// holds the point, against the direct iteration.
#include "BigNumber.h"
#include "DeepTests.h"
#include "PerturbationColumns.h"
#include "canvas/PreciseView.h"
#include "pictures/PerturbationCounter.h"
#include "pictures/ReferenceCache.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {


}  // namespace

// A zoom sequence from a view centred on the preperiodic point near -0.1011 + 0.9563 i, each
// rubber band holding the first view's centre a third of the way in from its corner: the orbit of that centre serves
// every frame until the zoom has grown past the bits it carries beyond the first view's need
// (2^30: kept; 2^34: a new orbit), then a band that leaves the point out and a zoom-out. Every
// frame's counts agree with the direct iteration.
TEST(ReferenceReuse, ZoomSequenceKeepsTheOrbitWhileItHoldsThePoint)
{
    Big cx(400, "-0.10109636384562216103"), cy(400, "0.95628651080914150077");
    newton(cx, cy, 4, 1, 400);
    const int w = 128, h = 95, n = 3000;
    PreciseView view;
    ASSERT_TRUE(view.setCentred(cx, cy, 1e-30, 0.75e-30, w, h, true));
    ReferenceCache cache;
    ASSERT_EQ(cache.prepare(view, n, threshold, nullptr), ReferenceOrbit::Result::Complete);
    Big firstx(64), firsty(64);
    view.centre(firstx, firsty);

    enum class Step { Hold, Leave, Out };
    const struct {
        Step step;
        int factor;  // of the zoom-in
        long computed;
    } steps[] = {
        {Step::Hold, 2, 1},   {Step::Hold, 4, 1},   {Step::Hold, 8, 1},   {Step::Hold, 16, 1},
        {Step::Hold, 16, 1},  {Step::Hold, 16, 1},  {Step::Hold, 16, 1},  {Step::Hold, 16, 1},
        {Step::Hold, 16, 1},  {Step::Hold, 16, 2},  {Step::Leave, 4, 3},  {Step::Out, 0, 3},
    };
    int zoom = 0;
    for (const auto& st : steps) {
        zoom += st.step == Step::Hold ? (int)std::log2(st.factor) : 0;
        SCOPED_TRACE(testing::Message() << "zoomed in 2^" << zoom << ", step " << (int)st.step);
        // Where the first centre lies on the current view.
        const PixelOffsets at = PixelOffsets::from(view, firstx, firsty);
        const double px = -at.dx0 * at.xscale, py = at.dy0 * at.yscale;
        const int bw = w / std::max(st.factor, 1), bh = h / std::max(st.factor, 1);
        if (st.step == Step::Hold) {
            const int x0 = (int)std::lround(px - bw / 3.0), y0 = (int)std::lround(py - bh / 3.0);
            ASSERT_TRUE(view.zoomIn(x0, y0, x0 + bw, y0 + bh));
        } else if (st.step == Step::Leave) {
            const int x0 = px < w / 2 ? w - bw : 0;
            ASSERT_TRUE(view.zoomIn(x0, 0, x0 + bw, bh));
        } else {
            ASSERT_TRUE(view.zoomOut());
        }
        ASSERT_EQ(cache.prepare(view, n, threshold, nullptr), ReferenceOrbit::Result::Complete);
        EXPECT_EQ(cache.computed(), st.computed);
        std::vector<int> counts((size_t)w * h);
        ASSERT_TRUE(columnBlock(cache.orbit(), cache.offsets(view), h, 0, w, counts.data(), nullptr));
        std::set<int> distinct(counts.begin(), counts.end());
        EXPECT_GE(distinct.size(), 10u) << "a frame without structure tests nothing";
        DirectSamples direct = viewSamples(view, n, 100);
        const Agreement a = reportAgreement(direct, counts, "zoom step", "zoom");
        EXPECT_LE(a.differ, 100 / 100);
        EXPECT_EQ(a.differ, a.byrounding);
    }
}

// The orbit held serves a view only for its own limit and threshold, with its point inside the
// view and at no fewer bits than the view needs.
TEST(ReferenceReuse, HeldOrbitServesOnlyViewsItSuits)
{
    Big cx(400, "-0.10109636384562216103"), cy(400, "0.95628651080914150077");
    newton(cx, cy, 4, 1, 400);
    PreciseView first;
    ASSERT_TRUE(first.setCentred(cx, cy, 1e-40, 0.75e-40, 64, 47, true));
    ReferenceCache cache;
    EXPECT_FALSE(cache.suits(first, 500, threshold)) << "nothing held yet";
    ASSERT_EQ(cache.prepare(first, 500, threshold, nullptr), ReferenceOrbit::Result::Complete);
    Big centrex(64), centrey(64);
    first.centre(centrex, centrey);
    EXPECT_EQ(mpfr_cmp(cache.x(), centrex), 0);
    EXPECT_EQ(mpfr_cmp(cache.y(), centrey), 0);
    EXPECT_EQ(cache.precision(), first.precision() + 1 + ReferenceOrbit::extraBits(500) + ReferenceCache::headroombits);

    PreciseView beside, deeper, muchdeeper;
    Big bx(400);
    mpfr_add_d(bx, cx, 0.7e-40, nearest);
    ASSERT_TRUE(beside.setCentred(bx, cy, 1e-40, 0.75e-40, 64, 47, true));
    ASSERT_TRUE(deeper.setCentred(cx, cy, 1e-49, 0.75e-49, 64, 47, true));
    ASSERT_TRUE(muchdeeper.setCentred(cx, cy, 1e-52, 0.75e-52, 64, 47, true));
    PreciseView wider = first;
    ASSERT_TRUE(wider.zoomOut());
    const struct {
        const char* name;
        const PreciseView& view;
        int n;
        double maxsquarenorm;
        bool suits;
    } cases[] = {
        {"the same view", first, 500, threshold, true},
        {"another limit", first, 501, threshold, false},
        {"another threshold", first, 500, 4.0, false},
        {"a view beside, without the point", beside, 500, threshold, false},
        {"2^29 deeper", deeper, 500, threshold, true},
        {"2^39 deeper, beyond the bits held", muchdeeper, 500, threshold, false},
        {"zoomed out", wider, 500, threshold, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cache.suits(c.view, c.n, c.maxsquarenorm), c.suits) << c.name;

    int asked = 0;
    EXPECT_EQ(cache.prepare(muchdeeper, 500, threshold, [&] { return ++asked > 0; }),
              ReferenceOrbit::Result::Stopped);
    EXPECT_FALSE(cache.suits(first, 500, threshold)) << "a stopped orbit is not held";
}
