// The program's own command line: a render into a PNG file without a window, the help and the
// version; anything else belongs to the toolkit.
#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include "pictures/Picture.h"

#include <stdio.h>

#include <string>

class Mandelbrot;
class Feigenbaum;
class Mira;
class HFractal;
class PythagorasTree;
class Sierpinski;

enum class PictureName { mandelbrot, feigenbaum, mira, hfractal, pythagoras, sierpinski };

// One render as the command line describes it; every field holds a checked value, the
// picture's default where no option gave one. The fields of the other pictures hold their
// defaults and are not used.
struct RenderRequest {
    std::string output;  // the PNG file
    PictureName picture = PictureName::mandelbrot;
    int width = 800;   // pixels, 1 to maxside
    int height = 800;  // pixels, 1 to maxside; from the view's ratio unless given
    ViewRect view = {0, 0, 0, 0};  // corners as given, x1 != x2 and y1 != y2
    // Mandelbrot
    int scheme = 0;  // row of Mandelbrot::colormakers
    int gradientlength = 0;
    double maxsquarenorm = 0;
    // Mira
    double a = 0, b = 0;
    int iterations = 0;
    int drawoffset = 0;
    // H-fractal, Pythagoras tree, Sierpinski triangle: the order of the chosen one (0 for the
    // other pictures)
    int order = 0;
};

struct CommandLine {
    enum class Action {
        window,   // no option of the program's: the arguments go to the toolkit unchanged
        render,   // --render: request holds the render
        help,     // --help
        version,  // --version
        usage     // a bad command line: error holds one line saying what is wrong
    };
    Action action = Action::window;
    RenderRequest request;
    std::string error;
};

// The largest image side a render accepts, in pixels.
constexpr int maxrenderside = 65535;
// Exit statuses of a render.
constexpr int renderwritten = 0;
constexpr int rendernotwritten = 1;
constexpr int badcommandline = 2;

// Reads argv[1] to argv[argc - 1]. The command line is the program's when it holds --render,
// --help or --version; the first of --help and --version wins over everything else.
CommandLine parseCommandLine(int argc, const char* const* argv);

// The text of --help, ending with a newline.
std::string usageText();
// The line of --version, ending with a newline.
std::string versionText();

// For help, version and a usage error: prints the help or the version on out, or
// "fractal-viewer: <error>" and the help on err, and gives the exit status (0, or
// badcommandline for a usage error).
int printReply(const CommandLine& command, FILE* out, FILE* err);

// Sets the request's parameters on its picture (the other pictures keep theirs) and gives the
// picture to draw. The view and the size are the caller's.
Picture& applyRequest(const RenderRequest& request, Mandelbrot& mandelbrot, Feigenbaum& feigenbaum,
                      Mira& mira, HFractal& hfractal, PythagorasTree& pythagorastree,
                      Sierpinski& sierpinski);

#endif
