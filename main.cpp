// The program entry: the command line's own replies and render, or the two windows and the loop
// that serves them.
#include "canvas/PrintableName.h"
#include "canvas/WorkerPool.h"
#include "cli/CommandLine.h"
#include "viewer/EventHandler.h"
#include "cli/Movie.h"
#include "cli/RenderCommand.h"
#include "ui/FractalUi.h"
#include "ui/QuitSignals.h"
#include "ui/StartAlert.h"

#include <FL/Fl.H>
#include <SDL/SDL.h>
#include <X11/Xlib.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// The toolkit ends the process through this when the X server goes away. The exit handlers
// must not run then: SDL_Quit would wait for events from the lost display for ever.
static void fatalError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
    fflush(stdout);
    _exit(1);
}

// The server can also go while the first picture is drawn, before the toolkit has put its own
// handler in place; Xlib's default one would end the process through exit() and so SDL_Quit.
static int displayLost(Display*)
{
    fatalError("X I/O error");
    return 0;
}

// The reply as printReply gives it, and for a failure its first line in an alert as well.
static int replyWithAlert(const CommandLine& command)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* errors = open_memstream(&text, &size);
    if (!errors)
        return printReply(command, stdout, stderr);
    int status = printReply(command, stdout, errors);
    fclose(errors);
    const std::string reply(text, size);
    free(text);
    fputs(reply.c_str(), stderr);
    if (status != 0)
        showStartAlert(reply.substr(0, reply.find('\n')));
    return status;
}

int main(int argc, char** argv)
{
    // A log or a pipe sees every diagnostic line as soon as it is printed, in order.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    setvbuf(stderr, nullptr, _IONBF, 0);
    const bool alert = takeAlertOption(argc, argv);

    CommandLine command = parseCommandLine(argc, argv);
    for (const std::string& w : command.warnings)
        fprintf(stderr, "fractal-viewer: %s: %s\n", printableName(command.locationfile).c_str(),
                w.c_str());
    switch (command.action) {
    case CommandLine::Action::window:
        break;
    case CommandLine::Action::render:
        // Off-screen surfaces only: no display is opened, and none is needed. The pictures'
        // report lines are the windows' business; a render's only output is its file, and its
        // progress and failure on standard error.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (!freopen("/dev/null", "w", stdout))
            fclose(stdout);
        return runRender(command.request, stderr);
    case CommandLine::Action::movie:
        // A movie, like a render, draws off-screen only and writes nothing on standard output.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (!freopen("/dev/null", "w", stdout))
            fclose(stdout);
        return runMovieCommand(command, stderr);
    default:
        return alert ? replyWithAlert(command) : printReply(command, stdout, stderr);
    }
    Fl::fatal = fatalError;
    XSetIOErrorHandler(displayLost);

    // The click that gives the drawing window the focus starts a selection like any other, as
    // the SDL 1.2 programs of old behaved; SDL 2 beneath the compatibility layer would drop it.
    setenv("SDL_MOUSE_FOCUS_CLICKTHROUGH", "1", 0);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        return 1;
    }
    atexit(SDL_Quit);
    // FRACTAL_THREADS=1 draws on this thread alone.
    WorkerPool pool(WorkerPool::configuredThreads());

    // A quit of either window stops what draws and comes back here through the loop, so the
    // windows and the workers end before SDL_Quit runs.
    FractalUi ui(nullptr, nullptr, &pool);
    // Without a drawing surface there is nothing to show.
    if (ui.canvas.screen.surface == 0)
        return 1;
    // The toolkit takes the command line without the place's own arguments.
    std::vector<char*> toolkit = {argv[0]};
    for (int i : command.toolkitarguments)
        toolkit.push_back(argv[i]);
    toolkit.push_back(nullptr);
    int toolkitargc = (int)toolkit.size() - 1;
    if (command.opensplace) {
        // A place may take long to draw: both windows are up first, and the control window
        // stays served while it draws.
        ui.controlwindow->show(toolkitargc, toolkit.data());
        ui.openAt(command.request.place);
    } else {
        ui.canvas.redraw();
        ui.controlwindow->show(toolkitargc, toolkit.data());
    }

    QuitSignals signals;
    EventHandler handler;
    for (;;) {
        Fl::check();
        SDL_Event event;
        while (SDL_PollEvent(&event) > 0)
            if (handler.handle(ui.canvas, event))
                return 0;
        SDL_Delay(100);
    }
}
