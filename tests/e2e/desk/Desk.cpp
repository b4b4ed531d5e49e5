// The places of the desktop tests' windows.
#include "Desk.h"

const std::vector<std::string> deskplaces = {"-geometry", "+1400+0"};
