// The export behind "Save PNG": the current picture over the region on show, drawn off-screen
// at a chosen width and written as a PNG file.
#ifndef PNGEXPORT_H
#define PNGEXPORT_H

#include "places/BandedRender.h"

#include <string>

class ExportDialogs;
class FractalCanvas;
class FractalUi;

class PngExport {
public:
    // Drawn and written in bands, an export may have the largest sides of a PNG file the
    // writer makes.
    static const int maxside = BandedRender::maxside;  // pixels
    // An export that takes longer shows its progress, with a way to cancel it.
    static constexpr double progressdelay = 0.5;  // seconds

    // The whole export as the button runs it: size, file chooser, drawing, writing, with the
    // control window's dialogs. A failure is reported on standard error and in an alert.
    static void save(FractalUi& ui);

    // Draws the canvas's current picture over its current view, band by band, at the given
    // width and the drawing window's ratio, and writes it to filename. The file appears only
    // when complete; an existing file of that name stays as it was on any failure and on a
    // cancel. Returns the result as the render gave it, or nopicture, badsize or badname for
    // what is refused before; on a failure the line printed on standard error (without its
    // newline) goes to message when given. An export that takes longer
    // than progressdelay shows its progress through the dialogs, when given, which may
    // cancel it.
    static SaveResult render(FractalCanvas& canvas, double width, const char* filename,
                             std::string* message = nullptr, ExportDialogs* dialogs = nullptr);

    // The export height for a width: the drawing window's height times the width over the
    // window's width. The canvas must have a surface.
    static double exportHeight(const FractalCanvas& canvas, double width);
};

#endif
