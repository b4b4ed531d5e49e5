// The alert of a failed start, on the toolkit's own message window.
#include "ui/StartAlert.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/x.H>
#include <cstring>

bool takeAlertOption(int& argc, char** argv)
{
    if (argc < 2 || strcmp(argv[1], alertoption) != 0)
        return false;
    for (int i = 1; i < argc; ++i)
        argv[i] = argv[i + 1];
    --argc;
    return true;
}

void showStartAlert(const std::string& text)
{
    // Opened here, a display that is not there ends nothing: the toolkit's own opening would
    // end the process through Fl::fatal.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    fl_open_display(display);
    fl_message_title("Fractal Viewer");
    // The toolkit's loop runs until the Close button or the window manager's close.
    fl_alert("%s", text.c_str());
}
