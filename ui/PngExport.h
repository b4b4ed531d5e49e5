// The export behind "Save PNG": the current picture over the region on show, drawn off-screen
// at a chosen width and written as a PNG file.
#ifndef PNGEXPORT_H
#define PNGEXPORT_H

class FractalUi;

class PngExport {
public:
    // The whole export as the button runs it: file chooser, drawing, writing.
    static void save(FractalUi& ui);
};

#endif
