// The view arithmetic of the canvas in MPFR: corner order, keep-aspect fit, scales, zoom-in by
// pixel corners and zoom-out, at a precision that follows the pixel size.
#include "canvas/PreciseView.h"

#include "canvas/CanvasView.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const mpfr_rnd_t nearest = MPFR_RNDN;

// One MPFR number for the length of a computation.
class Scratch {
public:
    explicit Scratch(long bits) { mpfr_init2(v, bits); }
    ~Scratch() { mpfr_clear(v); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    operator mpfr_ptr() { return v; }

private:
    mpfr_t v;
};

bool finite(const ViewRect& r)
{
    return std::isfinite(r.x1) && std::isfinite(r.y1) && std::isfinite(r.x2) && std::isfinite(r.y2);
}

// Every MPFR operation below rounds to nearest into a target of the view's precision: at 53
// bits that is the double operation of the same operands, bit for bit, while no value leaves
// the range of normal doubles.

// x1 + px / xscale, as CanvasView::planeX.
void planeX(mpfr_ptr out, mpfr_srcptr x1, int px, double xscale)
{
    mpfr_set_si(out, px, nearest);
    mpfr_div_d(out, out, xscale, nearest);
    mpfr_add(out, x1, out, nearest);
}

// y2 - py / yscale, as CanvasView::planeY.
void planeY(mpfr_ptr out, mpfr_srcptr y2, int py, double yscale)
{
    mpfr_set_si(out, py, nearest);
    mpfr_div_d(out, out, yscale, nearest);
    mpfr_sub(out, y2, out, nearest);
}

// The pixel a w x h frame of W x H plane units would have: the fit widens the narrower side.
double pixelOf(double W, double H, int w, int h, bool keepaspect)
{
    double pw = std::fabs(W) / w, ph = std::fabs(H) / h;
    return keepaspect ? std::max(pw, ph) : std::min(pw, ph);
}

}  // namespace

PreciseView::PreciseView()
    : bits(doublebits), w(0), h(0), keepaspect(false), xs(0), ys(0), dx0(0), dy0(0)
{
    for (mpfr_t& v : c) {
        mpfr_init2(v, bits);
        mpfr_set_zero(v, 1);
    }
}

PreciseView::PreciseView(const PreciseView& other)
    : bits(other.bits), w(other.w), h(other.h), keepaspect(other.keepaspect), xs(other.xs),
      ys(other.ys), dx0(other.dx0), dy0(other.dy0)
{
    for (int i = 0; i < 4; ++i) {
        mpfr_init2(c[i], bits);
        mpfr_set(c[i], other.c[i], nearest);
    }
}

PreciseView::PreciseView(PreciseView&& other) noexcept : PreciseView()
{
    swap(other);
}

PreciseView& PreciseView::operator=(PreciseView other) noexcept
{
    swap(other);
    return *this;
}

PreciseView::~PreciseView()
{
    for (mpfr_t& v : c)
        mpfr_clear(v);
}

void PreciseView::swap(PreciseView& other) noexcept
{
    for (int i = 0; i < 4; ++i)
        mpfr_swap(c[i], other.c[i]);
    std::swap(bits, other.bits);
    std::swap(w, other.w);
    std::swap(h, other.h);
    std::swap(keepaspect, other.keepaspect);
    std::swap(xs, other.xs);
    std::swap(ys, other.ys);
    std::swap(dx0, other.dx0);
    std::swap(dy0, other.dy0);
}

bool PreciseView::clearsSwitch(double pixel, double magnitude)
{
    return pixel > std::ldexp(magnitude, -switchbits);
}

long PreciseView::precisionFor(double pixel, double magnitude)
{
    if (clearsSwitch(pixel, magnitude))
        return doublebits;
    // A collapsed or undefined pixel makes a view that every operation refuses.
    if (!(pixel > 0) || !std::isfinite(magnitude))
        return deepbits;
    // Exponents rather than the quotient, which overflows for a far centre and a tiny pixel.
    long needed = (long)std::ilogb(magnitude) - std::ilogb(pixel) + 1 + marginbits;
    return std::max(needed, deepbits);
}

bool PreciseView::assign(const ViewRect& r, int w, int h, bool keepaspect)
{
    if (!finite(r))
        return false;
    PreciseView t;
    mpfr_set_d(t.c[0], r.x1, nearest);
    mpfr_set_d(t.c[1], r.y1, nearest);
    mpfr_set_d(t.c[2], r.x2, nearest);
    mpfr_set_d(t.c[3], r.y2, nearest);
    t.w = w;
    t.h = h;
    t.keepaspect = keepaspect;
    t.computeScales();
    t.settle();
    swap(t);
    return true;
}

bool PreciseView::setView(const ViewRect& r, int w, int h, bool keepaspect)
{
    if (!finite(r))
        return false;
    PreciseView t;
    mpfr_set_d(t.c[0], r.x1 < r.x2 ? r.x1 : r.x2, nearest);
    mpfr_set_d(t.c[1], r.y1 < r.y2 ? r.y1 : r.y2, nearest);
    mpfr_set_d(t.c[2], r.x1 < r.x2 ? r.x2 : r.x1, nearest);
    mpfr_set_d(t.c[3], r.y1 < r.y2 ? r.y2 : r.y1, nearest);
    t.w = w;
    t.h = h;
    t.keepaspect = keepaspect;
    t.updateScale();
    swap(t);
    return true;
}

bool PreciseView::setCentred(mpfr_srcptr cx, mpfr_srcptr cy, double planewidth,
                             double planeheight, int w, int h, bool keepaspect)
{
    if (!mpfr_number_p(cx) || !mpfr_number_p(cy) || !(planewidth > 0) || !(planeheight > 0) ||
        !std::isfinite(planewidth) || !std::isfinite(planeheight) || w < 1 || h < 1)
        return false;
    double pixel = pixelOf(planewidth, planeheight, w, h, keepaspect);
    double magnitude = std::max(std::fabs(mpfr_get_d(cx, nearest)), std::fabs(mpfr_get_d(cy, nearest)));
    if (!(pixel >= minpixel) || !std::isfinite(magnitude))
        return false;
    PreciseView t;
    t.setPrecision(precisionFor(pixel, magnitude));
    mpfr_sub_d(t.c[0], cx, planewidth * 0.5, nearest);
    mpfr_sub_d(t.c[1], cy, planeheight * 0.5, nearest);
    mpfr_add_d(t.c[2], cx, planewidth * 0.5, nearest);
    mpfr_add_d(t.c[3], cy, planeheight * 0.5, nearest);
    t.w = w;
    t.h = h;
    t.keepaspect = keepaspect;
    t.updateScale();
    if (!(t.pixelSize() >= minpixel) || !std::isfinite(t.cornerMagnitude()))
        return false;
    swap(t);
    return true;
}

void PreciseView::resize(int neww, int newh)
{
    w = neww;
    h = newh;
    updateScale();
}

double PreciseView::pixelSize() const
{
    if (w < 1 || h < 1)
        return INFINITY;
    return std::min(1 / std::fabs(xs), 1 / std::fabs(ys));
}

double PreciseView::magnitude() const
{
    Scratch t(bits + 1);
    mpfr_add(t, c[0], c[2], nearest);
    double cx = mpfr_get_d(t, nearest) * 0.5;
    mpfr_add(t, c[1], c[3], nearest);
    double cy = mpfr_get_d(t, nearest) * 0.5;
    return std::max(std::fabs(cx), std::fabs(cy));
}

double PreciseView::cornerMagnitude() const
{
    double m = 0;
    for (const mpfr_t& v : c)
        m = std::max(m, std::fabs(mpfr_get_d(v, nearest)));
    return m;
}

void PreciseView::centre(mpfr_t cx, mpfr_t cy) const
{
    mpfr_set_prec(cx, bits + 1);
    mpfr_set_prec(cy, bits + 1);
    mpfr_add(cx, c[0], c[2], nearest);
    mpfr_div_2ui(cx, cx, 1, nearest);
    mpfr_add(cy, c[1], c[3], nearest);
    mpfr_div_2ui(cy, cy, 1, nearest);
}

ViewRect PreciseView::rounded() const
{
    ViewRect r;
    r.x1 = mpfr_get_d(c[0], nearest);
    r.y1 = mpfr_get_d(c[1], nearest);
    r.x2 = mpfr_get_d(c[2], nearest);
    r.y2 = mpfr_get_d(c[3], nearest);
    return r;
}

void PreciseView::setPrecision(long p)
{
    for (mpfr_t& v : c)
        mpfr_prec_round(v, p, nearest);
    bits = p;
}

// w / (x2 - x1) and h / (y2 - y1), as CanvasView::updateScale; then the offsets of pixel (0, 0)
// from the centre.
void PreciseView::computeScales()
{
    if (w < 1 || h < 1) {
        xs = ys = 0;
    } else {
        Scratch t(bits);
        mpfr_sub(t, c[2], c[0], nearest);
        mpfr_d_div(t, (double)w, t, nearest);
        xs = mpfr_get_d(t, nearest);
        mpfr_sub(t, c[3], c[1], nearest);
        mpfr_d_div(t, (double)h, t, nearest);
        ys = mpfr_get_d(t, nearest);
    }
    Scratch cx(bits + 1), cy(bits + 1);
    centre(cx, cy);
    mpfr_sub(cx, c[0], cx, nearest);
    dx0 = mpfr_get_d(cx, nearest);
    mpfr_sub(cy, c[3], cy, nearest);
    dy0 = mpfr_get_d(cy, nearest);
}

// The keep-aspect part of CanvasView::updateScale, operation for operation.
void PreciseView::fit()
{
    const double wd = w, hd = h;
    Scratch W(bits), H(bits), cx(bits), cy(bits), half(bits), other(bits);
    mpfr_sub(W, c[2], c[0], nearest);
    mpfr_sub(H, c[3], c[1], nearest);
    mpfr_add(cx, c[0], c[2], nearest);
    mpfr_mul_d(cx, cx, 0.5, nearest);
    mpfr_add(cy, c[1], c[3], nearest);
    mpfr_mul_d(cy, cy, 0.5, nearest);
    mpfr_div(half, W, H, nearest);
    // A NaN ratio (a collapsed view) compares as not greater, as a double does.
    if (mpfr_cmp_d(half, wd / hd) > 0) {
        mpfr_mul_d(half, W, hd / wd, nearest);  // halfheight = (h / w) * W * 0.5
        mpfr_mul_d(half, half, 0.5, nearest);
        mpfr_mul_d(other, W, 0.5, nearest);
        mpfr_sub(c[0], cx, other, nearest);
        mpfr_sub(c[1], cy, half, nearest);
        mpfr_add(c[2], cx, other, nearest);
        mpfr_add(c[3], cy, half, nearest);
    } else {
        mpfr_div_d(half, H, hd / wd, nearest);  // halfwidth = (H / (h / w)) * 0.5
        mpfr_mul_d(half, half, 0.5, nearest);
        mpfr_mul_d(other, H, 0.5, nearest);
        mpfr_sub(c[0], cx, half, nearest);
        mpfr_sub(c[1], cy, other, nearest);
        mpfr_add(c[2], cx, half, nearest);
        mpfr_add(c[3], cy, other, nearest);
    }
}

// The precision that the pixel size asks for. Down to 53 bits only when the corners rounded to
// doubles still clear the switch; otherwise at least deepbits.
void PreciseView::settle()
{
    if (w < 1 || h < 1) {
        computeScales();
        return;
    }
    long q = precisionFor(pixelSize(), magnitude());
    if (q == bits)
        return;
    if (q == doublebits) {
        PreciseView t(*this);
        t.setPrecision(doublebits);
        t.computeScales();
        if (clearsSwitch(t.pixelSize(), t.magnitude())) {
            swap(t);
            return;
        }
        q = deepbits;
        if (q == bits)
            return;
    }
    setPrecision(q);
    computeScales();
}

// Runs op on a copy. A view held in doubles first runs it at 53 bits, the double arithmetic
// itself, and keeps that result when it clears the switch. Otherwise op runs at the precision
// the estimated pixel needs, and the result settles to the precision its own pixel needs.
template <class Op>
bool PreciseView::apply(double pixelestimate, double magnitude, Op op)
{
    if (bits == doublebits) {
        PreciseView t(*this);
        if (op(t) && (t.w < 1 || t.h < 1 || clearsSwitch(t.pixelSize(), t.magnitude()))) {
            swap(t);
            return true;
        }
    }
    PreciseView t(*this);
    t.setPrecision(std::max({bits, precisionFor(pixelestimate, magnitude), deepbits}));
    if (!op(t))
        return false;
    t.settle();
    swap(t);
    return true;
}

void PreciseView::updateScale()
{
    if (w < 1 || h < 1) {
        xs = ys = 0;
        return;
    }
    ViewRect r = rounded();
    apply(pixelOf(r.x2 - r.x1, r.y2 - r.y1, w, h, keepaspect), cornerMagnitude(),
          [](PreciseView& t) {
              if (t.keepaspect)
                  t.fit();
              t.computeScales();
              return true;
          });
}

bool PreciseView::zoomIn(int startx, int starty, int endx, int endy)
{
    if (w < 1 || h < 1)
        return false;
    double W = ((double)endx - startx) / xs, H = ((double)endy - starty) / ys;
    return apply(pixelOf(W, H, w, h, keepaspect), cornerMagnitude(), [&](PreciseView& t) {
        Scratch ax(t.bits), ay(t.bits), bx(t.bits), by(t.bits);
        planeX(ax, t.c[0], startx, t.xs);
        planeY(ay, t.c[3], starty, t.ys);
        planeX(bx, t.c[0], endx, t.xs);
        planeY(by, t.c[3], endy, t.ys);
        // CanvasView::setView's order: the second of an unordered (NaN) pair goes first.
        bool xless = mpfr_less_p(ax, bx), yless = mpfr_less_p(ay, by);
        mpfr_set(t.c[0], xless ? ax : bx, nearest);
        mpfr_set(t.c[1], yless ? ay : by, nearest);
        mpfr_set(t.c[2], xless ? bx : ax, nearest);
        mpfr_set(t.c[3], yless ? by : ay, nearest);
        if (t.keepaspect)
            t.fit();
        t.computeScales();
        return mpfr_greater_p(t.c[2], t.c[0]) && mpfr_greater_p(t.c[3], t.c[1]) &&
               std::isfinite(t.xs) && std::isfinite(t.ys) && t.pixelSize() >= minpixel;
    });
}

bool PreciseView::zoomOut()
{
    if (w < 1 || h < 1)
        return false;
    return apply(pixelSize() * 2.5, cornerMagnitude(), [](PreciseView& t) {
        const double wd = t.w, hd = t.h;
        Scratch W(t.bits), cx(t.bits), cy(t.bits), half(t.bits), halfheight(t.bits);
        mpfr_add(cx, t.c[0], t.c[2], nearest);
        mpfr_mul_d(cx, cx, 0.5, nearest);
        mpfr_add(cy, t.c[1], t.c[3], nearest);
        mpfr_mul_d(cy, cy, 0.5, nearest);
        mpfr_sub(W, t.c[2], t.c[0], nearest);
        mpfr_mul_d(W, W, 2.5, nearest);
        mpfr_mul_d(halfheight, W, hd, nearest);  // (h * W / w) * 0.5
        mpfr_div_d(halfheight, halfheight, wd, nearest);
        mpfr_mul_d(halfheight, halfheight, 0.5, nearest);
        mpfr_mul_d(half, W, 0.5, nearest);
        mpfr_sub(t.c[0], cx, half, nearest);
        mpfr_sub(t.c[1], cy, halfheight, nearest);
        mpfr_add(t.c[2], cx, half, nearest);
        mpfr_add(t.c[3], cy, halfheight, nearest);
        // Past the range of a double the view could not be shown or widened again.
        if (!std::isfinite(t.cornerMagnitude()))
            return false;
        if (t.keepaspect)
            t.fit();
        t.computeScales();
        return true;
    });
}
