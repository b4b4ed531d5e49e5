// The control window "Fractal Control": tab pages that pick the picture and edit its parameters.
#ifndef FRACTALUI_H
#define FRACTALUI_H

#include "canvas/FractalCanvas.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>

class FractalUi : public FractalCanvas {
public:
    Fl_Window* controlwindow;
    Fl_Tabs* tabs;
    Fl_Choice* schemechoice;
    Fl_Value_Input* gradientinput;
    Fl_Value_Input* norminput;
    Fl_Value_Input* ainput;
    Fl_Value_Input* binput;
    Fl_Value_Input* iterationsinput;
    Fl_Value_Input* offsetinput;
    Fl_Tabs* subtabs;
    Fl_Value_Input* hfractalinput;
    Fl_Value_Input* pythagorasinput;
    Fl_Value_Input* sierpinskiinput;
    Fl_Button* savebutton;
    Fl_Value_Input* widthinput;

    FractalUi();
    void syncControls();

    // Around every drawing: the control window takes no input while a picture draws.
    void deactivateControls();
    void activateControls();
    // The drawing window's new width becomes the export width.
    void showCanvasWidth(int w);

private:
    Fl_Widget* savedfocus;
};

#endif
