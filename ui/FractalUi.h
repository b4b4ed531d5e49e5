// The control window "Fractal Control": tab pages that pick the picture and edit its parameters.
#ifndef FRACTALUI_H
#define FRACTALUI_H

#include "places/Place.h"
#include "viewer/FractalCanvas.h"
#include "ui/ExportDialogs.h"
#include "ui/HeldKeys.h"
#include "ui/ProgressWindow.h"
#include "places/ProgressDelay.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>
#include <cassert>
#include <vector>

// A tab page of the control window, as FractalUi.cpp lays them out.
struct TabPage;

class FractalUi : public CanvasListener {
public:
    // The model behind the drawing window; opened before the control window, undrawn.
    FractalCanvas canvas;
    ExportDialogs* dialogs;
    Fl_Window* controlwindow = nullptr;
    Fl_Tabs* tabs = nullptr;
    Fl_Tabs* subtabs = nullptr;
    Fl_Button* savebutton = nullptr;
    Fl_Value_Input* widthinput = nullptr;
    // Keys typed into the control window while it is inactive, handed over afterwards.
    HeldKeys heldkeys;

    // The canvas asks the given interrupter, or by default its own event pump, whether to stop,
    // and draws on the given pool, or by default on the calling thread alone; the export talks
    // to the person through the given dialogs, or by default the toolkit's. The pages carry a
    // field for every parameter of the given kinds.
    explicit FractalUi(Interrupter* interrupter = nullptr, ExportDialogs* dialogs = nullptr,
                       WorkerPool* pool = nullptr, const PictureKinds& kinds = pictureKinds());
    ~FractalUi() override;
    void syncControls();
    // The fields show the pictures' parameters.
    void showValues();
    // Shows the place of a location file as the command line worked it out for the window: its
    // picture with its parameters over its view, the picture's page and fields on show.
    void openAt(const Place& place);
    // The field of a picture's parameter, by their names; null for none.
    Fl_Widget* field(const char* picture, const char* parameter) const;

    // The widget callbacks: each static half finds the FractalUi through the user data it was
    // given and forwards to its member half.
    static void cb_controlwindow(Fl_Window* o, void* v);
    static void cb_tabs(Fl_Tabs* o, void* v);
    void cb_tabs_i(Fl_Tabs* o, void* v);
    static void cb_subtabs(Fl_Tabs* o, void* v);
    void cb_subtabs_i(Fl_Tabs* o, void* v);
    // The Mandelbrot set's colour scheme.
    static void cb_schemechoice(Fl_Choice* o, void* v);
    void cb_schemechoice_i(Fl_Choice* choice, void* v);
    // Every other choice field: each writes the parameter of its field.
    static void cb_choice(Fl_Choice* o, void* v);
    void cb_choice_i(Fl_Choice* o, void* v);
    // Every field of a whole number, and of a real: each writes the parameter of its field.
    static void cb_wholeinput(Fl_Value_Input* o, void* v);
    void cb_wholeinput_i(Fl_Value_Input* o, void* v);
    static void cb_realinput(Fl_Value_Input* o, void* v);
    void cb_realinput_i(Fl_Value_Input* o, void* v);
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
    // A drawing that could not be made is shown in an alert.
    void drawingFailed(const std::string& message) override;
    // A drawing that has run longer than drawingdelay shows its phase, its share done, the
    // view's width and the iteration limit in the "Drawing Progress" window, whose Stop button
    // stops it as a key on the canvas does. The window goes when the drawing ends, but for one
    // stopped before its pixels: that one says so until it is closed or the next drawing starts.
    bool drawingPolled(const DrawProgress& progress) override;
    static constexpr double drawingdelay = 1.0;  // seconds
    // The text of the drawing window: the phase, then the view's width in the plane and, for
    // the Mandelbrot set, its iteration limit.
    std::string drawingLine(DrawProgress::Phase phase) const;

private:
    // A field of a picture's page and the parameter it edits.
    struct Field {
        Fl_Widget* widget;
        Picture* picture;
        const Parameter* parameter;
    };
    // Every parameter field, in the order of the pages and of the pictures' tables.
    std::vector<Field> fields;

    // The tab bars, their pages and on each picture's page the fields of its parameters.
    void buildPages();
    Fl_Group* buildPage(const TabPage& page, Fl_Tabs* bar);
    void addField(const Parameter& row, Picture& picture, Fl_Group* page);
    // Save PNG, the export's width and Redraw, below the pages.
    void buildExportRow();
    // The field that is this widget.
    const Field& fieldOf(const Fl_Widget* widget) const;
    // The picture a tab page stands for, for "Simpler Fractals" that of its inner page on show;
    // the current one for an unknown page.
    Picture& tabPicture(Fl_Tabs* o, void* v);

    ToolkitDialogs toolkitdialogs;
    ProgressWindow drawingwindow{"Drawing Progress", "Stop", true};
    ProgressDelay drawingshown{drawingdelay};  // from the start of the drawing that runs
    DrawProgress::Phase shownphase = DrawProgress::Phase::none;
    double showndone = 0;
    std::string drawingline;  // of shownphase
    Fl_Widget* savedfocus = nullptr;  // held the keyboard focus when the drawing began
    int savedposition = 0, savedmark = 0;  // its text cursor and mark, when it is a text field
};

// The assertion names this header, its line and the expression.
inline void FractalUi::cb_schemechoice_i(Fl_Choice* choice, void*)
{
    Mandelbrot& mandelbrot = canvas.pictures.mandelbrot;
    assert(choice->value() < (int)mandelbrot.numcolormakers);
    assert(choice->value() >= 0);
    mandelbrot.colormaker = &mandelbrot.colormakers[choice->value()];
    canvas.redraw();
}

#endif
