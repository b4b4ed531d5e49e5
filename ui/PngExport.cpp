// The export behind "Save PNG".
#include "ui/PngExport.h"

#include "ui/FractalUi.h"

void PngExport::save(FractalUi& ui)
{
    (void)ui;
}
