// From a place's text to pixels: the size first, from the view's rough extent in doubles, then the
// corners at the precision that size asks for, fitted as the canvas fits them.
#include "places/Place.h"

#include "canvas/CanvasView.h"
#include "canvas/Decimal.h"
#include "canvas/MpfrNumber.h"
#include "canvas/ViewArithmetic.h"
#include "canvas/ViewText.h"
#include "pictures/Picture.h"
#include "pictures/PictureSet.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>

#ifndef FRACTAL_VERSION
#error "FRACTAL_VERSION must name the version of the program"
#endif

void Place::Drawing::usePrecise()
{
    ViewMapping m;
    m.set(precise);
    view = m.view;
    xscale = m.xscale;
    yscale = m.yscale;
}

namespace {

using LocationRecord::centrekey;
using LocationRecord::heightkey;
using LocationRecord::spankey;
using LocationRecord::viewkey;
using LocationRecord::widthkey;

// Bits a record's precision may lie above what its view needs; the program's own records
// hold exactly what it needs, or the least deep precision where a double would nearly do.
const long guardbits = 64;

// Bits a number is read with to size the view: its own digits and a margin, so that the
// difference of two close corners keeps its leading bits.
long roughBits(const std::string& text) { return 64 + Decimal::bitsOfDigits(text); }

bool readRough(const char* field, const std::string& text, MpfrNumber& out, std::string& error)
{
    Decimal::Read r = Decimal::read(text, out);
    if (r != Decimal::Read::ok) {
        error = std::string(field) + ": " + Decimal::describe(r, text);
        return false;
    }
    return true;
}

// The view's texts: the centre and span (the span's height may be empty), or the corners.
struct ViewTexts {
    bool bycorners = false;
    std::string centre[2], span[2], corners[4];
};

// The view's extent with an exponent of its own, for views far below a double's range: width W,
// height H (NaN when the span has no height) and the larger coordinate of its centre.
struct Extent {
    ExtendedDouble W = NAN, H = NAN, magnitude = NAN;
};

bool extentOf(const ViewTexts& t, Extent& e, std::string& error)
{
    if (t.bycorners) {
        long bits = 0;
        for (const std::string& c : t.corners)
            bits = std::max(bits, roughBits(c));
        MpfrNumber x1(bits), y1(bits), x2(bits), y2(bits), d(bits);
        if (!readRough(viewkey, t.corners[0], x1, error) ||
            !readRough(viewkey, t.corners[1], y1, error) ||
            !readRough(viewkey, t.corners[2], x2, error) ||
            !readRough(viewkey, t.corners[3], y2, error))
            return false;
        mpfr_sub(d, x2, x1, MPFR_RNDN);
        e.W = abs(toExtended(d));
        mpfr_sub(d, y2, y1, MPFR_RNDN);
        e.H = abs(toExtended(d));
        mpfr_add(d, x1, x2, MPFR_RNDN);
        const ExtendedDouble cx = toExtended(d) * ExtendedDouble(0.5);
        mpfr_add(d, y1, y2, MPFR_RNDN);
        const ExtendedDouble cy = toExtended(d) * ExtendedDouble(0.5);
        e.magnitude = ViewArithmetic::larger(abs(cx), abs(cy));
        if (!(e.W > ExtendedDouble(0.0)) || !(e.H > ExtendedDouble(0.0))) {
            error = std::string(viewkey) + ": the corners must differ in x and in y";
            return false;
        }
        return true;
    }
    MpfrNumber cx(roughBits(t.centre[0])), cy(roughBits(t.centre[1])), w(roughBits(t.span[0]));
    if (!readRough(centrekey, t.centre[0], cx, error) ||
        !readRough(centrekey, t.centre[1], cy, error) || !readRough(spankey, t.span[0], w, error))
        return false;
    e.W = toExtended(w);
    e.magnitude = ViewArithmetic::larger(abs(toExtended(cx)), abs(toExtended(cy)));
    if (!t.span[1].empty()) {
        MpfrNumber h(roughBits(t.span[1]));
        if (!readRough(spankey, t.span[1], h, error))
            return false;
        e.H = toExtended(h);
    }
    const ExtendedDouble zero(0.0);
    if (!(e.W > zero) || (!t.span[1].empty() && !(e.H > zero))) {
        error = std::string(spankey) + ": the width and the height must be above 0";
        return false;
    }
    return true;
}

std::string sizeText(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// The line for a height out of range that a ratio gave, in whole pixels or NaN.
std::string heightRefused(const char* ratio, double pixels)
{
    char text[64];
    snprintf(text, sizeof text, "%.6g", pixels);
    return std::string(heightkey) + ": " + ratio + " gives " + text +
           " pixels at this width, outside 1 to " + std::to_string(LocationRecord::maxside) +
           "; give the height";
}

// A side from the command line's text, within 1 to maxside.
bool readSide(const char* name, const std::string& text, int& side, std::string& error)
{
    long v = 0;
    const Decimal::Read r = Decimal::readWhole(text, 1, LocationRecord::maxside, v);
    if (r != Decimal::Read::ok) {
        error = std::string(name) + ": " + Decimal::describeWhole(r, text, 1, LocationRecord::maxside);
        return false;
    }
    side = (int)v;
    return true;
}

// The view's texts of the place: its corners alone, or its centre and span with what it leaves
// out taken from the picture's default view.
ViewTexts textsOf(const Location& f, Picture& picture)
{
    ViewTexts t;
    if (f.hasCorners() && !f.hasCentre() && !f.hasSpan()) {
        t.bycorners = true;
        std::copy(f.corners, f.corners + 4, t.corners);
        return t;
    }
    ViewRect d = picture.defaultView();
    MpfrNumber x1(53), y1(53), x2(53), y2(53);
    mpfr_set_d(x1, std::min(d.x1, d.x2), MPFR_RNDN);
    mpfr_set_d(y1, std::min(d.y1, d.y2), MPFR_RNDN);
    mpfr_set_d(x2, std::max(d.x1, d.x2), MPFR_RNDN);
    mpfr_set_d(y2, std::max(d.y1, d.y2), MPFR_RNDN);
    ViewText::Texts dt = ViewText::describe(x1, y1, x2, y2);
    for (int i = 0; i < 2; ++i) {
        t.centre[i] = f.hasCentre() ? f.centre[i] : dt.centre[i];
        t.span[i] = f.hasSpan() ? f.span[i] : dt.span[i];
    }
    return t;
}

// The image's height when the place gives none: as Save PNG takes the drawing window's ratio,
// the view's ratio; without a view (or a span's height), the window's at start-up.
bool heightOf(bool viewgiven, const Extent& e, int w, int& h, std::string& error)
{
    double height = viewgiven && isfinite(e.H)
                        ? (e.H * ExtendedDouble(w) / e.W).toDouble()
                        : (double)Place::startheight * w / Place::startwidth;
    if (!(height >= 1 && height < LocationRecord::maxside + 1.0)) {
        error = heightRefused("the view's ratio", std::trunc(height));
        return false;
    }
    h = (int)height;
    return true;
}

// A span without a height takes the image's ratio.
void spanHeightOf(ViewTexts& t, Extent& e, int w, int h)
{
    MpfrNumber W(roughBits(t.span[0])), H(roughBits(t.span[0]));
    Decimal::read(t.span[0], W);
    mpfr_mul_si(H, W, h, MPFR_RNDN);
    mpfr_div_si(H, H, w, MPFR_RNDN);
    t.span[1] = Decimal::shortest(H);
    e.H = toExtended(H);
}

// The corners at the precision the record gives, which its centre and span were written for;
// within what the view needs and a margin, so that a record can neither make a view too coarse
// to draw nor one that costs far more bits than it shows. A picture that draws in doubles has
// the limits of a double's view instead, checked once the view is made.
bool precisionOf(const ViewTexts& t, const Extent& e, long recorded, bool deep, int w, int h,
                 bool keep, long& p, std::string& error)
{
    p = PreciseView::doublebits;
    if (!deep)
        return true;
    // The pixel of the rectangle as given, and as fitted: both within the viewer's limits.
    const ExtendedDouble pixel = ViewArithmetic::pixelOf(e.W, e.H, w, h, keep);
    if (pixel < PreciseView::minPixel() ||
        ViewArithmetic::pixelOf(e.W, e.H, w, h, false) < PreciseView::minPixel()) {
        error = std::string(t.bycorners ? viewkey : spankey) +
                ": the view is narrower than the narrowest pixel the viewer zooms to (2^" +
                std::to_string(PreciseView::minpixelexponent) + ")";
        return false;
    }
    const long needed = PreciseView::precisionFor(pixel, e.magnitude);
    p = recorded > 0 ? std::max(needed, std::min(recorded, needed + guardbits)) : needed;
    return true;
}

bool cornersOf(const ViewTexts& t, long p, MpfrNumber* c[4], std::string& error)
{
    if (t.bycorners) {
        for (int i = 0; i < 4; ++i)
            if (!readRough(viewkey, t.corners[i], *c[i], error))
                return false;
        return true;
    }
    mpfr_ptr corners[4] = {*c[0], *c[1], *c[2], *c[3]};
    return ViewText::corners(t.centre, t.span, p, corners, error);
}

// The drawing of a precise view: exact takes the corners as written, without a new fit.
bool preciseDrawing(MpfrNumber* const c[4], bool exact, bool keep, Place::Drawing& out,
                 std::string& error)
{
    const int w = out.width, h = out.height;
    bool ok = exact ? out.precise.assign(*c[0], *c[1], *c[2], *c[3], w, h, keep)
                    : out.precise.setView(*c[0], *c[1], *c[2], *c[3], w, h, keep);
    out.usePrecise();
    // The rounded corners of a precise view may coincide, and its rounded scales be infinite;
    // the corners must only be finite.
    const ViewRect& r = out.view;
    const bool finite = std::isfinite(r.x1) && std::isfinite(r.x2) && std::isfinite(r.y1) &&
                        std::isfinite(r.y2) && isfinite(out.precise.extendedXscale()) &&
                        isfinite(out.precise.extendedYscale());
    if (!ok || out.precise.extendedPixelSize() < PreciseView::minPixel() || !finite) {
        error = "the view cannot be drawn at " + sizeText(w, h) +
                " pixels: it reaches beyond the range of a double";
        return false;
    }
    return true;
}

// The drawing of a view in doubles; a record's view (exact) stands as written: its corners are
// ordered and fitted already.
bool doubleDrawing(MpfrNumber* const c[4], bool exact, bool keep, Place::Drawing& out,
                   std::string& error)
{
    const ViewRect r = {c[0]->toDouble(), c[1]->toDouble(), c[2]->toDouble(), c[3]->toDouble()};
    const ViewMapping v = ViewMapping::fitted(r, out.width, out.height, keep && !exact);
    if (!ViewArithmetic::drawable(v.view, v.xscale, v.yscale)) {
        error = std::string(viewkey) + ": this rectangle cannot be drawn at " +
                sizeText(out.width, out.height) +
                " pixels: it is too small or too large for double precision";
        return false;
    }
    out.view = v.view;
    out.xscale = v.xscale;
    out.yscale = v.yscale;
    return true;
}

}  // namespace

bool Place::work(const Location& f, bool exact, Picture& picture, Drawing& out, std::string& error)
{
    const bool keep = picture.keepsAspect();
    ViewTexts t = textsOf(f, picture);
    Extent e;
    if (!extentOf(t, e, error))
        return false;
    const int w = f.width > 0 ? f.width : defaultwidth;
    int h = f.height;
    if (h == 0 && !heightOf(f.hasSpan() || f.hasCorners(), e, w, h, error))
        return false;
    if (!t.bycorners && t.span[1].empty())
        spanHeightOf(t, e, w, h);
    long p = 0;
    if (!precisionOf(t, e, f.precision, picture.deepZoom(), w, h, keep, p, error))
        return false;
    MpfrNumber x1(p), y1(p), x2(p), y2(p);
    MpfrNumber* c[4] = {&x1, &y1, &x2, &y2};
    if (!cornersOf(t, p, c, error))
        return false;
    out.width = w;
    out.height = h;
    return picture.deepZoom() ? preciseDrawing(c, exact, keep, out, error)
                              : doubleDrawing(c, exact, keep, out, error);
}

bool Place::forWindow(const Location& record, bool exact, Picture& picture, int w, int h,
                      Drawing& out, std::string& error)
{
    Location f = record;
    exact = exact && f.width == w && f.height == h;
    f.width = w;
    f.height = h;
    return work(f, exact, picture, out, error);
}

void Place::describe(const PreciseView* precise, const ViewRect& view, int w, int h, Location& out)
{
    ViewText::Texts t;
    if (precise) {
        t = ViewText::describe(precise->x1(), precise->y1(), precise->x2(), precise->y2());
        out.precision = precise->precision();
    } else {
        MpfrNumber x1(53), y1(53), x2(53), y2(53);
        mpfr_set_d(x1, view.x1, MPFR_RNDN);
        mpfr_set_d(y1, view.y1, MPFR_RNDN);
        mpfr_set_d(x2, view.x2, MPFR_RNDN);
        mpfr_set_d(y2, view.y2, MPFR_RNDN);
        t = ViewText::describe(x1, y1, x2, y2);
        out.precision = PreciseView::doublebits;
    }
    out.width = w;
    out.height = h;
    for (int i = 0; i < 2; ++i) {
        out.centre[i] = t.centre[i];
        out.span[i] = t.span[i];
    }
    for (int i = 0; i < 4; ++i)
        out.corners[i] = t.corners[i];
}

bool Place::sampledDrawing(const Drawing& d, int samples, Picture& picture, Drawing& out,
                           std::string& error)
{
    const std::string key = LocationRecord::sampleskey;
    // Both sides are at most maxside, and samples at most maxsamples: the products fit an int.
    if (samples < 1 || samples > LocationRecord::maxsamples || d.width < 1 || d.height < 1 ||
        d.width > LocationRecord::maxside || d.height > LocationRecord::maxside) {
        error = key + ": " + std::to_string(samples) + " samples a side of " +
                sizeText(d.width, d.height) + " pixels cannot be drawn";
        return false;
    }
    const int w = d.width * samples, h = d.height * samples;
    if (w > LocationRecord::maxside || h > LocationRecord::maxside) {
        error = key + ": " + std::to_string(samples) + " samples a side of " +
                sizeText(d.width, d.height) + " pixels draw " + sizeText(w, h) + ", beyond " +
                std::to_string(LocationRecord::maxside) + " pixels a side";
        return false;
    }
    Location f;
    describe(picture.deepZoom() ? &d.precise : nullptr, d.view, d.width, d.height, f);
    f.width = w;
    f.height = h;
    std::string why;
    if (!work(f, true, picture, out, why)) {
        error = key + ": " + std::to_string(samples) + " samples a side: " + why;
        return false;
    }
    return true;
}

bool Place::merge(const Location* record, const Options& options, Location& out, bool& exact,
           std::string& error)
{
    Location f = record ? *record : Location();
    const Options& o = options;
    const bool picture = !o.picture.empty(), width = !o.width.empty(),
               height = !o.height.empty(), view = o.corners.size() == 4,
               centre = o.centre.size() == 2, span = !o.span.empty();
    exact = record && !picture && !width && !height && !view && !centre && !span;
    if (picture && o.picture != f.picture) {
        f.picture = o.picture;
        // Another picture's parameters are not this one's.
        f.parameters.clear();
    }
    if (width) {
        const int old = f.width;
        if (!readSide(widthkey, o.width, f.width, error))
            return false;
        // A poster of the same place: the height keeps the record's image ratio. Both sides
        // are at most maxside, so their product fits in 64 bits.
        if (!height && old > 0 && f.height > 0) {
            const int64_t poster = (int64_t)f.height * f.width / old;
            if (poster > LocationRecord::maxside) {
                error = heightRefused("the record's image ratio", (double)poster);
                return false;
            }
            f.height = std::max((int)poster, 1);
        }
    }
    if (height && !readSide(heightkey, o.height, f.height, error))
        return false;
    // A rectangle of the line's own gives the height its ratio, as it does without a record.
    if (view) {
        for (int i = 0; i < 4; ++i)
            f.corners[i] = o.corners[i];
        for (int i = 0; i < 2; ++i)
            f.centre[i] = f.span[i] = "";
        f.precision = 0;
        if (!height)
            f.height = 0;
    }
    if (centre) {
        f.centre[0] = o.centre[0];
        f.centre[1] = o.centre[1];
        f.precision = 0;
    }
    if (span) {
        f.span[0] = o.span[0];
        f.span[1] = o.span.size() > 1 ? o.span[1] : "";
        f.precision = 0;
        if (o.span.size() > 1 && !height)
            f.height = 0;
    }
    // The corners only stand in for a missing centre and span.
    if (centre || span)
        for (std::string& c : f.corners)
            c.clear();
    if (o.samples > 0)
        f.samples = o.samples;
    for (const auto& given : o.parameters) {
        bool replaced = false;
        for (auto& p : f.parameters)
            if (p.first == given.first) {
                p.second = given.second;
                replaced = true;
            }
        if (!replaced)
            f.parameters.push_back(given);
    }
    out = f;
    return true;
}

Place Place::of(const PictureSet& pictures, int index, const Drawing& drawing)
{
    Place place;
    place.picture = pictures.kinds[index].name;
    const Picture& p = pictures[index];
    for (const Parameter& row : pictures.kinds[index].parameters)
        place.parameters[row.name] = row.get(p);
    place.drawing = drawing;
    return place;
}

Picture& Place::applyTo(PictureSet& pictures) const
{
    const int i = pictures.find(picture);
    assert(i >= 0);
    Picture& p = pictures[i];
    for (const Parameter& row : pictures.kinds[i].parameters) {
        auto given = parameters.find(row.name);
        if (given != parameters.end())
            row.set(p, given->second);
    }
    return p;
}

Location Place::record(const PictureSet& pictures) const
{
    const int i = pictures.find(picture);
    assert(i >= 0);
    Location place;
    place.program = programVersion();
    place.picture = pictures.kinds[i].name;
    place.samples = samples;
    const Picture& p = pictures[i];
    for (const Parameter& row : pictures.kinds[i].parameters) {
        auto given = parameters.find(row.name);
        const double v = given != parameters.end() ? given->second : row.get(p);
        // A record without the row reads back as unset, or at the row's default.
        if (!row.leftOut(v))
            place.parameters.push_back({row.name, row.format(p, v)});
    }
    return place;
}

std::string Place::programVersion()
{
    return std::string("fractal-viewer ") + FRACTAL_VERSION;
}
