// The view arithmetic of the canvas in MPFR: corner order, keep-aspect fit, scales, zoom-in by
// pixel corners and zoom-out, at a precision that follows the pixel size.
#include "canvas/PreciseView.h"

#include "canvas/ViewArithmetic.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const mpfr_rnd_t nearest = MPFR_RNDN;
const long doubleprecision = 53;

// Every corner a number within the range of a double, where a view can be shown.
bool finiteCorners(mpfr_srcptr x1, mpfr_srcptr y1, mpfr_srcptr x2, mpfr_srcptr y2)
{
    for (mpfr_srcptr v : {x1, y1, x2, y2})
        if (!mpfr_number_p(v) || !std::isfinite(mpfr_get_d(v, MpfrNumber::nearest)))
            return false;
    return true;
}

bool finite(const ViewRect& r)
{
    return std::isfinite(r.x1) && std::isfinite(r.y1) && std::isfinite(r.x2) && std::isfinite(r.y2);
}

// The value exactly, at a double's precision.
MpfrNumber exactly(const ExtendedDouble& v)
{
    MpfrNumber n(v.mantissa(), doubleprecision);
    if (!v.isZero() && isfinite(v))
        mpfr_mul_2si(n, n, v.exponent(), nearest);
    return n;
}

}  // namespace

PreciseView::PreciseView()
    : bits(doublebits), w(0), h(0), keepaspect(false), xs(0), ys(0), dx0(0), dy0(0),
      c{MpfrNumber(0.0, doublebits), MpfrNumber(0.0, doublebits), MpfrNumber(0.0, doublebits),
        MpfrNumber(0.0, doublebits)}
{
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

void PreciseView::swap(PreciseView& other) noexcept
{
    c.x1.swap(other.c.x1);
    c.y1.swap(other.c.y1);
    c.x2.swap(other.c.x2);
    c.y2.swap(other.c.y2);
    std::swap(bits, other.bits);
    std::swap(w, other.w);
    std::swap(h, other.h);
    std::swap(keepaspect, other.keepaspect);
    std::swap(xs, other.xs);
    std::swap(ys, other.ys);
    std::swap(dx0, other.dx0);
    std::swap(dy0, other.dy0);
}

bool PreciseView::clearsSwitch(const ExtendedDouble& pixel, const ExtendedDouble& magnitude)
{
    return !(pixel < ExtendedDouble(doublepixel)) &&
           pixel > magnitude * ExtendedDouble(std::ldexp(1.0, -switchbits));
}

long PreciseView::precisionFor(const ExtendedDouble& pixel, const ExtendedDouble& magnitude)
{
    if (clearsSwitch(pixel, magnitude))
        return doublebits;
    // A collapsed or undefined pixel makes a view that every operation refuses.
    if (!(pixel > ExtendedDouble(0.0)) || !isfinite(pixel) || !isfinite(magnitude))
        return deepbits;
    // A centre at 0 needs no bits beyond the pixel's own.
    const long top = magnitude.isZero() ? (long)pixel.exponent() : (long)magnitude.exponent();
    long needed = top - pixel.exponent() + 1 + marginbits;
    return std::max(needed, deepbits);
}

bool PreciseView::assign(const ViewRect& r, int w, int h, bool keepaspect)
{
    if (!finite(r))
        return false;
    return assign(MpfrNumber(r.x1, doublebits), MpfrNumber(r.y1, doublebits),
                  MpfrNumber(r.x2, doublebits), MpfrNumber(r.y2, doublebits), w, h, keepaspect);
}

bool PreciseView::setView(const ViewRect& r, int w, int h, bool keepaspect)
{
    if (!finite(r))
        return false;
    return setView(MpfrNumber(r.x1, doublebits), MpfrNumber(r.y1, doublebits),
                   MpfrNumber(r.x2, doublebits), MpfrNumber(r.y2, doublebits), w, h, keepaspect);
}

bool PreciseView::assign(mpfr_srcptr x1, mpfr_srcptr y1, mpfr_srcptr x2, mpfr_srcptr y2, int w,
                         int h, bool keepaspect)
{
    if (!finiteCorners(x1, y1, x2, y2))
        return false;
    PreciseView t;
    t.bits = (long)mpfr_get_prec(x1);
    t.c = {copyOf(x1), copyOf(y1), copyOf(x2), copyOf(y2)};
    t.w = w;
    t.h = h;
    t.keepaspect = keepaspect;
    t.computeScales();
    t.settle();
    swap(t);
    return true;
}

bool PreciseView::setView(mpfr_srcptr x1, mpfr_srcptr y1, mpfr_srcptr x2, mpfr_srcptr y2, int w,
                          int h, bool keepaspect)
{
    if (!finiteCorners(x1, y1, x2, y2))
        return false;
    PreciseView t;
    t.bits = (long)mpfr_get_prec(x1);
    ViewArithmetic::setOrdered(t.c, copyOf(x1), copyOf(y1), copyOf(x2), copyOf(y2));
    t.w = w;
    t.h = h;
    t.keepaspect = keepaspect;
    t.updateScale();
    swap(t);
    return true;
}

bool PreciseView::setCentred(mpfr_srcptr cx, mpfr_srcptr cy, const ExtendedDouble& planewidth,
                             const ExtendedDouble& planeheight, int w, int h, bool keepaspect)
{
    const ExtendedDouble zero(0.0);
    if (!mpfr_number_p(cx) || !mpfr_number_p(cy) || !(planewidth > zero) ||
        !(planeheight > zero) || !isfinite(planewidth) || !isfinite(planeheight) || w < 1 || h < 1)
        return false;
    const ExtendedDouble pixel = ViewArithmetic::pixelOf(planewidth, planeheight, w, h, keepaspect);
    const ExtendedDouble magnitude =
        ViewArithmetic::larger(abs(toExtended(cx)), abs(toExtended(cy)));
    if (pixel < minPixel() || !std::isfinite(mpfr_get_d(cx, nearest)) ||
        !std::isfinite(mpfr_get_d(cy, nearest)))
        return false;
    PreciseView t;
    t.setPrecision(precisionFor(pixel, magnitude));
    const MpfrNumber halfwidth = exactly(planewidth * ExtendedDouble(0.5)),
                     halfheight = exactly(planeheight * ExtendedDouble(0.5));
    mpfr_sub(t.c.x1, cx, halfwidth, nearest);
    mpfr_sub(t.c.y1, cy, halfheight, nearest);
    mpfr_add(t.c.x2, cx, halfwidth, nearest);
    mpfr_add(t.c.y2, cy, halfheight, nearest);
    t.w = w;
    t.h = h;
    t.keepaspect = keepaspect;
    t.updateScale();
    if (t.extendedPixelSize() < minPixel() || !ViewArithmetic::finiteCorners(t.c))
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

ExtendedDouble PreciseView::extendedPixelSize() const
{
    if (w < 1 || h < 1)
        return INFINITY;
    const ExtendedDouble one(1.0), px = one / abs(xs), py = one / abs(ys);
    return py < px ? py : px;
}

ExtendedDouble PreciseView::magnitude() const
{
    MpfrNumber t(bits + 1);
    mpfr_add(t, c.x1, c.x2, nearest);
    const ExtendedDouble cx = toExtended(t) * ExtendedDouble(0.5);
    mpfr_add(t, c.y1, c.y2, nearest);
    const ExtendedDouble cy = toExtended(t) * ExtendedDouble(0.5);
    return ViewArithmetic::larger(abs(cx), abs(cy));
}

ExtendedDouble PreciseView::cornerMagnitude() const
{
    ExtendedDouble m(0.0);
    for (const MpfrNumber* v : {&c.x1, &c.y1, &c.x2, &c.y2})
        m = ViewArithmetic::larger(m, abs(toExtended(*v)));
    return m;
}

void PreciseView::centre(mpfr_t cx, mpfr_t cy) const
{
    mpfr_set_prec(cx, bits + 1);
    mpfr_set_prec(cy, bits + 1);
    mpfr_add(cx, c.x1, c.x2, nearest);
    mpfr_div_2ui(cx, cx, 1, nearest);
    mpfr_add(cy, c.y1, c.y2, nearest);
    mpfr_div_2ui(cy, cy, 1, nearest);
}

MpfrNumber PreciseView::planeX(int px) const
{
    return ViewArithmetic::planeX(c, px, xs);
}

MpfrNumber PreciseView::planeY(int py) const
{
    return ViewArithmetic::planeY(c, py, ys);
}

ViewRect PreciseView::rounded() const
{
    return {c.x1.toDouble(), c.y1.toDouble(), c.x2.toDouble(), c.y2.toDouble()};
}

void PreciseView::setPrecision(long p)
{
    for (MpfrNumber* v : {&c.x1, &c.y1, &c.x2, &c.y2})
        v->setPrecision(p);
    bits = p;
}

// The scales of the double view; then the offsets of pixel (0, 0) from the centre.
void PreciseView::computeScales()
{
    if (w < 1 || h < 1)
        xs = ys = 0;
    else
        ViewArithmetic::scales(c, w, h, xs, ys);
    MpfrNumber cx(bits + 1), cy(bits + 1);
    centre(cx, cy);
    mpfr_sub(cx, c.x1, cx, nearest);
    dx0 = toExtended(cx);
    mpfr_sub(cy, c.y2, cy, nearest);
    dy0 = toExtended(cy);
}

// The precision that the pixel size asks for. Down to 53 bits only when the corners rounded to
// doubles still clear the switch; otherwise at least deepbits.
void PreciseView::settle()
{
    if (w < 1 || h < 1) {
        computeScales();
        return;
    }
    long q = precisionFor(extendedPixelSize(), magnitude());
    if (q == bits)
        return;
    if (q == doublebits) {
        PreciseView t(*this);
        t.setPrecision(doublebits);
        t.computeScales();
        if (clearsSwitch(t.extendedPixelSize(), t.magnitude())) {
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
bool PreciseView::apply(const ExtendedDouble& pixelestimate, const ExtendedDouble& magnitude,
                        Op op)
{
    if (bits == doublebits) {
        PreciseView t(*this);
        if (op(t) && (t.w < 1 || t.h < 1 || clearsSwitch(t.extendedPixelSize(), t.magnitude()))) {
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

// The keep-aspect fit, then the scales.
void PreciseView::fitAndScale()
{
    if (keepaspect)
        ViewArithmetic::fit(c, w, h);
    computeScales();
}

void PreciseView::updateScale()
{
    if (w < 1 || h < 1) {
        xs = ys = 0;
        return;
    }
    // The estimate from the corners rounded to doubles while the pixel lies in a double's
    // range, so that such views take the precision they always took; below that the rounded
    // corners coincide, and the corners themselves give it.
    ExtendedDouble pixel =
        ViewArithmetic::pixelOf(toExtended(c.x2 - c.x1), toExtended(c.y2 - c.y1), w, h, keepaspect);
    if (!(pixel < ExtendedDouble(doublepixel))) {
        const ViewRect r = rounded();
        pixel = ViewArithmetic::pixelOf(r.x2 - r.x1, r.y2 - r.y1, w, h, keepaspect);
    }
    apply(pixel, cornerMagnitude(),
          [](PreciseView& t) {
              t.fitAndScale();
              return true;
          });
}

bool PreciseView::zoomIn(int startx, int starty, int endx, int endy)
{
    if (w < 1 || h < 1)
        return false;
    const ExtendedDouble W = ExtendedDouble((double)endx - startx) / xs,
                         H = ExtendedDouble((double)endy - starty) / ys;
    const ExtendedDouble pixel = ViewArithmetic::pixelOf(W, H, w, h, keepaspect);
    return apply(pixel, cornerMagnitude(), [&](PreciseView& t) {
        ViewArithmetic::zoomIn(t.c, t.xs, t.ys, startx, starty, endx, endy);
        t.fitAndScale();
        return ViewArithmetic::open(t.c, t.xs, t.ys) && !(t.extendedPixelSize() < minPixel());
    });
}

bool PreciseView::zoomOut()
{
    if (w < 1 || h < 1)
        return false;
    return apply(extendedPixelSize() * ExtendedDouble(2.5), cornerMagnitude(), [](PreciseView& t) {
        ViewArithmetic::zoomOut(t.c, t.w, t.h);
        if (!ViewArithmetic::finiteCorners(t.c))
            return false;
        t.fitAndScale();
        return true;
    });
}
