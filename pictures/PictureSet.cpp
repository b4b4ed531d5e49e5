// The table of every picture's parameters, and the set of the six pictures.
#include "pictures/PictureSet.h"

#include <cassert>
#include <strings.h>

namespace {

template <class P, int P::*member>
double getWhole(const Picture& p)
{
    return static_cast<const P&>(p).*member;
}
template <class P, int P::*member>
void setWhole(Picture& p, double v)
{
    static_cast<P&>(p).*member = (int)v;
}
template <class P, double P::*member>
double getReal(const Picture& p)
{
    return static_cast<const P&>(p).*member;
}
template <class P, double P::*member>
void setReal(Picture& p, double v)
{
    static_cast<P&>(p).*member = v;
}

double getScheme(const Picture& p)
{
    const Mandelbrot& m = static_cast<const Mandelbrot&>(p);
    return (double)(m.colormaker - m.colormakers);
}
void setScheme(Picture& p, double v)
{
    Mandelbrot& m = static_cast<Mandelbrot&>(p);
    m.colormaker = &m.colormakers[(int)v];
}
// The rows up to the first without a colour function; the rest of the table is room.
const char* schemeName(const Picture& p, int i)
{
    const Mandelbrot& m = static_cast<const Mandelbrot&>(p);
    const int rows = (int)(sizeof m.colormakers / sizeof m.colormakers[0]);
    for (int k = 0; k <= i; ++k)
        if (k >= rows || !m.colormakers[k].make)
            return nullptr;
    return m.colormakers[i].name;
}

double getColoring(const Picture& p)
{
    return (double)static_cast<const Mandelbrot&>(p).coloring;
}
void setColoring(Picture& p, double v)
{
    static_cast<Mandelbrot&>(p).coloring = (Mandelbrot::Coloring)(int)v;
}
// In the order of Mandelbrot::Coloring.
const char* coloringName(const Picture&, int i)
{
    static const char* const names[] = {"Bands", "Smooth"};
    return i >= 0 && i < 2 ? names[i] : nullptr;
}

// Highest orders whose drawing of the default view at 1600 x 1200 stays under about two
// seconds (measured: 1.0 s, 1.7 s and 0.9 s); the work doubles, for the triangle triples, with
// every further step. Orders below 0 draw nothing; the lower bound only keeps them in an int.
const double lowestorder = -1000;
const double highesthfractalorder = 22;
const double highestpythagorasorder = 22;
const double highestsierpinskiorder = 14;
// Mira's iterations and draw offset: any count an int holds.
const double largestcount = 2147483647;

const FieldPlace orderplace = {85, 75, 150, 25};

template <class P>
Parameter order(double highest)
{
    return {"order", "Order", "N", ParameterKind::whole, lowestorder, highest, 0, nullptr,
            orderplace, FieldUpdate::released, true, getWhole<P, &P::order>,
            setWhole<P, &P::order>, nullptr};
}

static_assert(Mandelbrot::followsgradient == Parameter::unsetvalue,
              "the limit's row follows the gradient while the picture does");
static_assert(Mandelbrot::autolimit == Parameter::automaticvalue,
              "the limit's row is auto while the picture chooses it");

PictureKinds makeKinds()
{
    const ParameterTable mandelbrot = {
        {"scheme", "Color Scheme", "NAME", ParameterKind::choice, 0, 0, 0, nullptr,
         {175, 50, 190, 25}, FieldUpdate::changed, false, getScheme, setScheme, schemeName},
        {"gradient", "Color Gradient Length", "N", ParameterKind::whole, 16,
         Mandelbrot::maxgradientlength, 8, nullptr, {175, 85, 190, 25}, FieldUpdate::released,
         false, getWhole<Mandelbrot, &Mandelbrot::gradientlength>,
         setWhole<Mandelbrot, &Mandelbrot::gradientlength>, nullptr},
        {"norm", "Max Square Norm", "X", ParameterKind::real, 0, 0, 0, nullptr,
         {175, 120, 190, 25}, FieldUpdate::released, false,
         getReal<Mandelbrot, &Mandelbrot::maxsquarenorm>,
         setReal<Mandelbrot, &Mandelbrot::maxsquarenorm>, nullptr},
        {Mandelbrot::limitkey, "Iteration Limit", "N", ParameterKind::whole, Mandelbrot::fewestiterations,
         Mandelbrot::mostiterations, 8, nullptr, {175, 155, 190, 25}, FieldUpdate::released,
         false, getWhole<Mandelbrot, &Mandelbrot::iterationlimit>,
         setWhole<Mandelbrot, &Mandelbrot::iterationlimit>, nullptr, "gradient", "auto"},
        {"coloring", "Coloring", "NAME", ParameterKind::choice, 0, 0, 0,
         "Bands of one colour per escape count, or smooth gradients between them",
         {175, 190, 190, 25}, FieldUpdate::changed, false, getColoring, setColoring, coloringName,
         nullptr, nullptr, true},
    };
    const ParameterTable mira = {
        {"a", "a", "A", ParameterKind::real, 0, 0, 0.0001, "Parameter a of the Mira fractal",
         {115, 45, 110, 25}, FieldUpdate::changed, false, getReal<Mira, &Mira::a>,
         setReal<Mira, &Mira::a>, nullptr},
        {"b", "b", "B", ParameterKind::real, 0, 0, 0.0001, "Parameter b of the Mira fractal",
         {115, 80, 113, 25}, FieldUpdate::changed, false, getReal<Mira, &Mira::b>,
         setReal<Mira, &Mira::b>, nullptr},
        {"iterations", "Iterations", "N", ParameterKind::whole, 0, largestcount, 100,
         "Number of points to draw", {115, 115, 113, 25}, FieldUpdate::changed, true,
         getWhole<Mira, &Mira::iterations>, setWhole<Mira, &Mira::iterations>, nullptr},
        {"offset", "Draw Offset", "N", ParameterKind::whole, 0, largestcount, 100,
         "Start drawing points after this number of iterations", {115, 150, 113, 25},
         FieldUpdate::changed, false, getWhole<Mira, &Mira::drawoffset>,
         setWhole<Mira, &Mira::drawoffset>, nullptr},
    };
    return {
        {"mandelbrot", "Mandelbrot", "the Mandelbrot set", mandelbrot},
        {"feigenbaum", "Feigenbaum", "the Feigenbaum diagram", {}},
        {"mira", "Mira", "the Mira attractor", mira},
        {"hfractal", "H-fractal", "the H-fractal", {order<HFractal>(highesthfractalorder)}},
        {"pythagoras", "Pythagoras tree", "the Pythagoras tree",
         {order<PythagorasTree>(highestpythagorasorder)}},
        {"sierpinski", "Sierpinski triangle", "the Sierpinski triangle",
         {order<Sierpinski>(highestsierpinskiorder)}},
    };
}

}  // namespace

const PictureKinds& pictureKinds()
{
    static const PictureKinds kinds = makeKinds();
    return kinds;
}

PictureSet::PictureSet(const PictureKinds& kinds)
    : kinds(kinds),
      all{&mandelbrot, &feigenbaum, &mira, &hfractal, &pythagorastree, &sierpinski}
{
    assert(kinds.size() == (size_t)count);
}

int PictureSet::find(const std::string& name) const
{
    for (int i = 0; i < count; ++i)
        if (strcasecmp(name.c_str(), kinds[i].name) == 0)
            return i;
    return -1;
}

int PictureSet::indexOf(const Picture* picture) const
{
    for (int i = 0; i < count; ++i)
        if (all[i] == picture)
            return i;
    return -1;
}
