// The probe of an image, the test of a limit and the choice held for the same image.
#include "pictures/LimitChoice.h"

#include "canvas/CanvasView.h"

#include <algorithm>

std::vector<LimitChoice::Group> LimitChoice::probe(int w, int h)
{
    std::vector<Group> groups;
    if (w <= 0 || h <= 0)
        return groups;
    const int columns = std::min(w, probecolumns);
    const int rows = std::min(h, grouprows);
    const int downs = std::min(probegroups, std::max(1, h / grouprows));
    for (int i = 0; i < columns; ++i) {
        // Centres of equal shares, in 64 bits: a side is at most 65535.
        const int x = (int)((2LL * i + 1) * w / (2 * columns));
        for (int j = 0; j < downs; ++j) {
            const int middle = (int)((2LL * j + 1) * h / (2 * downs));
            const int first = std::min(std::max(0, middle - rows / 2), h - rows);
            groups.push_back({x, first, rows});
        }
    }
    return groups;
}

LimitChoice::Verdict LimitChoice::judge(const std::vector<int>& counts, int limit)
{
    long long escaped = 0, quarter = 0, half = 0;  // below the limit, in [L/4, L/2), in [L/2, L)
    for (int c : counts) {
        escaped += c < limit;
        quarter += c >= limit / 4 && c < limit / 2;
        half += c >= limit / 2 && c < limit;
    }
    if (escaped == 0 && !counts.empty())
        return Verdict::NoEscape;
    if (half == 0)
        return Verdict::Suits;
    if (half >= quarter)
        return Verdict::Higher;
    // The bands from the limit to reach times it, each of twice the counts of the one before,
    // at the rate of the last two.
    const double rate = (double)half / (double)quarter;
    double band = (double)half, turned = 0;
    for (int width = 2; width <= reach; width *= 2) {
        band *= rate;
        turned += band;
    }
    return margin * turned <= turnedshare * (double)counts.size() ? Verdict::Suits
                                                                  : Verdict::Higher;
}

bool LimitChoice::holds(const CanvasView& image, double maxsquarenorm) const
{
    const bool isdeep = image.precise && !image.precise->doubleSuffices();
    if (chosen == 0 || isdeep != deep || image.imageWidth() != w || image.imageHeight() != h ||
        maxsquarenorm != norm)
        return false;
    if (!deep)
        return image.view.x1 == view.x1 && image.view.y1 == view.y1 &&
               image.view.x2 == view.x2 && image.view.y2 == view.y2 &&
               image.xscale == xscaleheld && image.yscale == yscaleheld;
    const PreciseView& p = *image.precise;
    return p.precision() == precise.precision() && mpfr_equal_p(p.x1(), precise.x1()) &&
           mpfr_equal_p(p.y1(), precise.y1()) && mpfr_equal_p(p.x2(), precise.x2()) &&
           mpfr_equal_p(p.y2(), precise.y2());
}

void LimitChoice::hold(const CanvasView& image, double maxsquarenorm, int limit)
{
    deep = image.precise && !image.precise->doubleSuffices();
    if (deep)
        precise = *image.precise;
    view = image.view;
    xscaleheld = image.xscale;
    yscaleheld = image.yscale;
    w = image.imageWidth();
    h = image.imageHeight();
    norm = maxsquarenorm;
    chosen = limit;
}
