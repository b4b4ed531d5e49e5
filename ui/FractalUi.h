// The control window "Fractal Control": tab pages that pick the picture and edit its parameters.
#ifndef FRACTALUI_H
#define FRACTALUI_H

#include "viewer/FractalCanvas.h"
#include "ui/ExportDialogs.h"
#include "ui/HeldKeys.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>
#include <cassert>

class FractalUi : public CanvasListener {
public:
    // The model behind the drawing window; opened and drawn once before the control window.
    FractalCanvas canvas;
    ExportDialogs* dialogs;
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
    // Keys typed into the control window while it is inactive, handed over afterwards.
    HeldKeys heldkeys;

    // The canvas asks the given interrupter, or by default its own event pump, whether to stop,
    // and draws on the given pool, or by default on the calling thread alone; the export talks
    // to the person through the given dialogs, or by default the toolkit's.
    explicit FractalUi(Interrupter* interrupter = nullptr, ExportDialogs* dialogs = nullptr,
                       WorkerPool* pool = nullptr);
    ~FractalUi() override;
    void syncControls();

    // The widget callbacks: each static half finds the FractalUi through the user data it was
    // given and forwards to its member half.
    static void cb_controlwindow(Fl_Window* o, void* v);
    static void cb_tabs(Fl_Tabs* o, void* v);
    void cb_tabs_i(Fl_Tabs* o, void* v);
    static void cb_subtabs(Fl_Tabs* o, void* v);
    void cb_subtabs_i(Fl_Tabs* o, void* v);
    static void cb_schemechoice(Fl_Choice* o, void* v);
    void cb_schemechoice_i(Fl_Choice* choice, void* v);
    static void cb_gradientinput(Fl_Value_Input* o, void* v);
    void cb_gradientinput_i(Fl_Value_Input* o, void* v);
    static void cb_norminput(Fl_Value_Input* o, void* v);
    void cb_norminput_i(Fl_Value_Input* o, void* v);
    static void cb_ainput(Fl_Value_Input* o, void* v);
    void cb_ainput_i(Fl_Value_Input* o, void* v);
    static void cb_binput(Fl_Value_Input* o, void* v);
    void cb_binput_i(Fl_Value_Input* o, void* v);
    static void cb_iterationsinput(Fl_Value_Input* o, void* v);
    void cb_iterationsinput_i(Fl_Value_Input* o, void* v);
    static void cb_offsetinput(Fl_Value_Input* o, void* v);
    void cb_offsetinput_i(Fl_Value_Input* o, void* v);
    static void cb_hfractalinput(Fl_Value_Input* o, void* v);
    void cb_hfractalinput_i(Fl_Value_Input* o, void* v);
    static void cb_pythagorasinput(Fl_Value_Input* o, void* v);
    void cb_pythagorasinput_i(Fl_Value_Input* o, void* v);
    static void cb_sierpinskiinput(Fl_Value_Input* o, void* v);
    void cb_sierpinskiinput_i(Fl_Value_Input* o, void* v);
    static void cb_savebutton(Fl_Button* o, void* v);
    void cb_savebutton_i(Fl_Button* o, void* v);
    static void cb_redrawbutton(Fl_Button* o, void* v);
    void cb_redrawbutton_i(Fl_Button* o, void* v);
    static void cb_widthinput(Fl_Value_Input* o, void* v);
    void cb_widthinput_i(Fl_Value_Input* o, void* v);

    // Around every drawing: the control window takes no input while a picture draws. The
    // keyboard focus and the text cursor come back afterwards, so typing goes on in its field.
    void drawingStarted() override;
    void drawingEnded() override;
    // The drawing window's new width becomes the export width.
    void canvasWidthChanged(int w) override;

private:
    // The picture a tab page stands for, for "Simpler Fractals" that of its inner page on show;
    // the current one for an unknown page.
    Picture& tabPicture(Fl_Tabs* o, void* v);
    // A whole number clamped to the input's range into an int member; the input shows it back.
    static void storeWhole(Fl_Value_Input* o, int& member);

    ToolkitDialogs toolkitdialogs;
    Fl_Widget* savedfocus;  // held the keyboard focus when the drawing began
    int savedposition, savedmark;  // its text cursor and mark, when it is a text field
};

// The assertion names this header, its line and the expression.
inline void FractalUi::cb_schemechoice_i(Fl_Choice* choice, void*)
{
    Mandelbrot& mandelbrot = canvas.mandelbrot;
    assert(choice->value() < (int)mandelbrot.numcolormakers);
    assert(choice->value() >= 0);
    mandelbrot.colormaker = &mandelbrot.colormakers[choice->value()];
    canvas.redraw();
}

#endif
