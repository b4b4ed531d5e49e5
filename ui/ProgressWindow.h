// The small window of a long task: how much of it is done, and a button that ends it; the export's
// "Saving PNG" and the long drawing's, which also says what the drawing is doing.
#ifndef PROGRESSWINDOW_H
#define PROGRESSWINDOW_H

#include <string>

class Fl_Box;
class Fl_Button;
class Fl_Progress;
class Fl_Widget;
class Fl_Window;

class ProgressWindow {
public:
    // The title and the button's label; withtext puts two lines of text above the bar.
    explicit ProgressWindow(const char* title = "Saving PNG", const char* button = "Cancel",
                            bool withtext = false);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // Shows the window, made on the first call, with the share done (0 to 1), and lets the
    // toolkit paint it and hear the button.
    void show(double done);
    // The same with the text (a newline between its two lines), without the toolkit's pass: for
    // a caller that runs it.
    void show(double done, const std::string& text);
    // True once the button was pressed, or the window closed, since the window was shown.
    bool cancelRequested() const { return cancelled; }
    void hide();
    // Keeps the window on show once its task has ended, with the text saying how, and the
    // button, then labelled closebutton, or a close taking it away; the next show() starts over.
    void settle(const std::string& text, const char* closebutton);
    bool shown() const;

private:
    // The button's and the window's: a close by the window manager cancels too, for hidden,
    // the window would leave the export running with no way to stop it. The window stays until
    // the export ends, so that a cancel is not forgotten by the next show. Once settled they
    // take the window away.
    static void cb_cancel(Fl_Widget* o, void* v);
    void showWindow();
    void setDone(double done);

    const char* title;
    const char* buttonlabel;
    bool withtext;
    Fl_Window* window = nullptr;
    Fl_Box* line = nullptr;
    Fl_Progress* bar = nullptr;
    Fl_Button* button = nullptr;
    bool cancelled = false;
    bool settled = false;
    int shownpercent = -1;
    char label[8] = "";
    std::string text;  // the line's, which the box does not copy
};

#endif
