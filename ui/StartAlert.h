// The alert that tells a person who started the viewer from the desktop, with no terminal to
// read, why it could not start.
#ifndef STARTALERT_H
#define STARTALERT_H

#include <string>

// What the desktop entry passes first, before the file it opens: a command line that cannot
// start the viewer is then shown in an alert as well as on standard error. Not in the help: a
// person at a terminal reads standard error.
constexpr const char* alertoption = "--alert-errors";

// Takes alertoption off the front of argv (argc shrinks, argv[argc] stays null); true when it
// was there.
bool takeAlertOption(int& argc, char** argv);

// Shows the text in an alert window titled "Fractal Viewer" and returns once the person has
// closed it; returns at once when no display can be opened.
void showStartAlert(const std::string& text);

#endif
