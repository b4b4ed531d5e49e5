// One place in one of the pictures (the picture, its parameter values, the image's size and the
// view) as the command line, the viewer, the export, the record and the movie share it, worked
// out from the fields a location record and the command line give, at the precision the view
// needs.
#ifndef PLACE_H
#define PLACE_H

#include "canvas/PreciseView.h"
#include "canvas/ViewRect.h"
#include "places/Location.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class Picture;
class PictureSet;

struct Place {
    // The drawing window's size at start-up: an image without a height of its own or a view to
    // take it from has this ratio, as Save PNG at start-up writes it.
    static constexpr int startwidth = 800, startheight = 600;
    // The width of an image that is given none.
    static constexpr int defaultwidth = 800;

    struct Drawing {
        int width = 0, height = 0;  // pixels, 1 to LocationRecord::maxside
        // The view fitted to the size (or taken as it was written), with its scales.
        ViewRect view = {0, 0, 0, 0};
        double xscale = 0, yscale = 0;
        // For a picture that zooms deep: the same view at its own precision, which view and the
        // scales are the rounding of.
        PreciseView precise;

        // view and the scales from the precise view, through the one rounding a mapping makes.
        void usePrecise();
    };

    // Works out the drawing of the picture at the place: the width given or defaultwidth; the
    // height given, or from the ratio of the view given (the centre's span, or the corners), or
    // without one from the start-up window's; the view from the centre and the span, else from
    // the corners, else the picture's default, a missing centre or span taken from the default
    // view and a missing span height from the image's ratio. With exact, the view is taken at
    // the recorded precision over the recorded size without a new fit: a record reproduces its
    // image to the pixel. False, with one line in error, when a value makes no view or no image.
    static bool work(const Location& fields, bool exact, Picture& picture, Drawing& out,
                     std::string& error);

    // The drawing of a record's place in a window of w x h pixels: with exact (the fields stand
    // as the record wrote them, as merge tells), the record's view as it was written when its
    // image had that size; fitted to the window otherwise.
    static bool forWindow(const Location& record, bool exact, Picture& picture, int w, int h,
                          Drawing& out, std::string& error);

    // Fills in the record's view and size from a drawing of w x h pixels: the precise view at its
    // precision, or (none) the double view at 53 bits.
    static void describe(const PreciseView* precise, const ViewRect& view, int w, int h,
                         Location& out);

    // The drawing of the same view over samples times d's width and height, as a record of that
    // size with d's view draws it: the sub-pixels of an image supersampled from d. False, with
    // one line in error, when a side would pass LocationRecord::maxside or the view cannot be
    // drawn at that size.
    static bool sampledDrawing(const Drawing& d, int samples, Picture& picture, Drawing& out,
                               std::string& error);

    // The fields a command line gives a place, as text; each empty when not given.
    struct Options {
        std::string picture;
        std::string width, height;
        std::vector<std::string> corners;  // x1 y1 x2 y2
        std::vector<std::string> centre;   // re im
        std::vector<std::string> span;     // w, or w h
        std::vector<std::pair<std::string, std::string>> parameters;  // by the picture's keys
        int samples = 0;  // 1 to LocationRecord::maxsamples; 0: not given

        // True when a field but the parameters is given.
        bool placed() const
        {
            return !picture.empty() || !width.empty() || !height.empty() || !corners.empty() ||
                   !centre.empty() || !span.empty();
        }
    };

    // The fields of a record (none: an empty place) with the command line's options over them; a
    // width without a height keeps the record's image ratio, as Save PNG keeps the window's. exact
    // tells whether the record's view and size stand as they are, so that work() takes them
    // without a new fit. False, with one line in error, for a side that is no whole number within
    // 1 to LocationRecord::maxside, given or kept from the record's ratio.
    static bool merge(const Location* record, const Options& options, Location& out,
                      bool& exact, std::string& error);

    // A picture's name as its kind spells it.
    std::string picture = "mandelbrot";
    // The picture's parameters by key; one left out keeps the picture's own value.
    std::map<std::string, double> parameters;
    // The image's size and the view, fitted to it.
    Drawing drawing;
    // Each pixel the mean of samples x samples sub-pixels, drawn over subpixels (with samples
    // above 1).
    int samples = 1;
    Drawing subpixels;

    // The place of the picture of the set at index as it stands, over drawing.
    static Place of(const PictureSet& pictures, int index, const Drawing& drawing);
    // Sets the parameters on the picture of the set (the other pictures keep theirs) and gives
    // that picture.
    Picture& applyTo(PictureSet& pictures) const;
    // The record's picture, parameters (as the command line spells them) and samples and the
    // program's version; the view and the size are the render's to fill in.
    Location record(const PictureSet& pictures) const;
    // The program's name and version, as a record names its writer and --version tells.
    static std::string programVersion();
};

#endif
