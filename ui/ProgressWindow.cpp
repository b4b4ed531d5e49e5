// The export's progress window: a bar with the percentage saved and a Cancel button.
#include "ui/ProgressWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Window.H>
#include <cstdio>

ProgressWindow::~ProgressWindow()
{
    delete window;
}

void ProgressWindow::show(double done)
{
    if (window == nullptr) {
        window = new Fl_Window(300, 75, "Saving PNG");
        bar = new Fl_Progress(10, 10, 280, 25);
        bar->minimum(0);
        bar->maximum(100);
        bar->selection_color(FL_BLUE);
        bar->labelsize(12);
        Fl_Button* cancel = new Fl_Button(210, 42, 80, 25, "Cancel");
        cancel->callback(cb_cancel, this);
        window->end();
        window->callback(cb_cancel, this);
        // Above the control window, which is inactive during the export, yet not modal: the
        // drawing window still takes the click or key that interrupts the drawing.
        window->set_non_modal();
    }
    if (!window->shown()) {
        cancelled = false;
        shownpercent = -1;
        window->show();
    }
    int percent = done <= 0 ? 0 : done >= 1 ? 100 : (int)(done * 100);
    if (percent != shownpercent) {
        shownpercent = percent;
        snprintf(label, sizeof label, "%d%%", percent);
        bar->value((float)percent);
        bar->label(label);
    }
    Fl::check();
}

void ProgressWindow::hide()
{
    if (window)
        window->hide();
}

void ProgressWindow::cb_cancel(Fl_Widget*, void* v)
{
    ((ProgressWindow*)v)->cancelled = true;
}
