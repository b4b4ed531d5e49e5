// The export behind "Save PNG".
#include "ui/FractalUi.h"
