// Construction of the control window and the callbacks that turn its input into model changes.
#include "ui/FractalUi.h"

FractalUi::FractalUi()
    : controlwindow(0), tabs(0), schemechoice(0), gradientinput(0), norminput(0), ainput(0),
      binput(0), iterationsinput(0), offsetinput(0), subtabs(0), hfractalinput(0),
      pythagorasinput(0), sierpinskiinput(0), savebutton(0), widthinput(0), savedfocus(0)
{
    controlwindow = new Fl_Window(385, 235, "Fractal Control");
    controlwindow->user_data(this);
    controlwindow->labelsize(12);
    widthinput = new Fl_Value_Input(48, 200, 69, 25, "Width");
    widthinput->range(256, 2147483647);
    widthinput->step(32);
    syncControls();
    controlwindow->end();
}

void FractalUi::syncControls()
{
    ui = this;
    widthinput->value(800);
}

void FractalUi::deactivateControls()
{
    controlwindow->deactivate();
}

void FractalUi::activateControls()
{
    controlwindow->activate();
}

void FractalUi::showCanvasWidth(int w)
{
    widthinput->value(w);
}
