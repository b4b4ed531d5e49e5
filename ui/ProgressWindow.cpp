// The progress window: a bar with the percentage done, a button that ends the task and, for a
// drawing, a line that says what it does.
#include "ui/ProgressWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Window.H>
#include <cstdio>

namespace {
// Pixels of the two lines of text above the bar.
const int lineheight = 30;

bool modifier(int key)
{
    return key == FL_Shift_L || key == FL_Shift_R || key == FL_Control_L || key == FL_Control_R ||
           key == FL_Alt_L || key == FL_Alt_R || key == FL_Meta_L || key == FL_Meta_R ||
           key == FL_Caps_Lock;
}

// The window takes the keyboard from the canvas when it comes up under a window manager, so a
// key typed into it does what one typed on the canvas would: end the task, as the button does.
// The keys that only change another's meaning, pressed on their own, leave it running.
class KeyedWindow : public Fl_Window {
public:
    KeyedWindow(int w, int h, const char* title) : Fl_Window(w, h, title) {}
    Fl_Button* button = nullptr;

    int handle(int event) override
    {
        if (event == FL_KEYBOARD && button && !modifier(Fl::event_key())) {
            button->do_callback();
            return 1;
        }
        return Fl_Window::handle(event);
    }
};
}

ProgressWindow::ProgressWindow(const char* title, const char* button, bool withtext)
    : title(title), buttonlabel(button), withtext(withtext)
{
}

ProgressWindow::~ProgressWindow()
{
    delete window;
}

void ProgressWindow::showWindow()
{
    if (window == nullptr) {
        const int top = withtext ? lineheight + 5 : 0;
        KeyedWindow* keyed = new KeyedWindow(300, 75 + top, title);
        window = keyed;
        if (withtext) {
            line = new Fl_Box(10, 5, 280, lineheight);
            line->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
            line->labelsize(12);
        }
        bar = new Fl_Progress(10, 10 + top, 280, 25);
        bar->minimum(0);
        bar->maximum(100);
        bar->selection_color(FL_BLUE);
        bar->labelsize(12);
        button = new Fl_Button(210, 42 + top, 80, 25, buttonlabel);
        button->callback(cb_cancel, this);
        keyed->button = button;
        window->end();
        window->callback(cb_cancel, this);
        // Above the control window, which is inactive during the export, yet not modal: the
        // drawing window still takes the click or key that interrupts the drawing.
        window->set_non_modal();
    }
    if (!window->shown() || settled) {
        cancelled = false;
        settled = false;
        shownpercent = -1;
        button->label(buttonlabel);
        window->show();
    }
}

void ProgressWindow::setDone(double done)
{
    int percent = done <= 0 ? 0 : done >= 1 ? 100 : (int)(done * 100);
    if (percent != shownpercent) {
        shownpercent = percent;
        snprintf(label, sizeof label, "%d%%", percent);
        bar->value((float)percent);
        bar->label(label);
    }
}

void ProgressWindow::show(double done)
{
    showWindow();
    setDone(done);
    Fl::check();
}

void ProgressWindow::show(double done, const std::string& words)
{
    showWindow();
    setDone(done);
    if (line && words != text) {
        text = words;
        line->label(text.c_str());
    }
}

void ProgressWindow::settle(const std::string& words, const char* closebutton)
{
    if (!shown())
        return;
    settled = true;
    if (line) {
        text = words;
        line->label(text.c_str());
    }
    button->label(closebutton);
}

bool ProgressWindow::shown() const
{
    return window && window->shown();
}

void ProgressWindow::hide()
{
    settled = false;
    if (window)
        window->hide();
}

void ProgressWindow::cb_cancel(Fl_Widget*, void* v)
{
    ProgressWindow* w = (ProgressWindow*)v;
    if (w->settled)
        w->hide();
    else
        w->cancelled = true;
}
