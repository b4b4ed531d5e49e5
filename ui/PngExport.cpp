// The export behind "Save PNG": size checks, the file chooser, the off-screen drawing, and a
// temporary file that takes the chosen name only once it is complete.
#include "ui/PngExport.h"

#include "ui/FractalUi.h"
#include "viewer/EventPump.h"

#include "canvas/PreciseView.h"

#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/filename.H>
#include <FL/fl_ask.H>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Prints the failure line on standard error and hands it to the caller; returns the result.
PngExport::Result fail(std::string* message, PngExport::Result result, const char* filename, const std::string& reason)
{
    std::string line = filename ? "Couldn't save PNG file \"" + std::string(filename) + "\": "
                                : std::string("Couldn't save a PNG file: ");
    line += reason;
    fprintf(stderr, "%s\n", line.c_str());
    if (message)
        *message = line;
    return result;
}

const char* const noscreen = "the drawing window has no surface to take the size from";

// True when a side, truncated to whole pixels, lies in 1 to maxside; false for NaN too.
bool fitsSide(double side)
{
    return side >= 1 && side < PngExport::maxside + 1;
}

std::string sizeReason(double width, double height)
{
    char text[160];
    snprintf(text, sizeof text,
             "%.6g x %.6g pixels is outside the size an export can have (1 to %d pixels a side)",
             trunc(width), trunc(height), PngExport::maxside);
    return text;
}

std::string withError(const char* what, const char* error)
{
    return std::string(what) + " (" + error + ")";
}

// Draws the canvas's picture into a new w x h RGBA surface and writes it to path.
PngExport::Result drawAndWrite(FractalCanvas& canvas, int w, int h, const char* path, bool& interrupted,
                 std::string& reason)
{
    SDL_Surface* s =
        SDL_CreateRGBSurface(0, w, h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
    if (!s) {
        fprintf(stderr, "Couldn't set %dx%dx24 video mode: %s\n", w, h, SDL_GetError());
        char text[80];
        snprintf(text, sizeof text, "no off-screen surface of %d x %d pixels could be made", w, h);
        reason = withError(text, SDL_GetError());
        return PngExport::Result::nosurface;
    }
    fprintf(stderr, "Got SDL software surface: %dx%dx%d - %d\n", s->w, s->h,
            s->format->BitsPerPixel, s->format->BytesPerPixel);

    CanvasView view;
    view.surface = s;
    view.keepaspect = canvas.picture->keepsAspect();
    view.pool = canvas.pool;
    // A deep view is refitted at its own precision, so that the file holds what a window of
    // this size would show.
    PreciseView deep;
    if (canvas.precise) {
        deep = canvas.deepViewAt(w, h, view.keepaspect);
        view.precise = &deep;
        view.view = deep.rounded();
        view.xscale = deep.xscale();
        view.yscale = deep.yscale();
    } else {
        ViewRect v = canvas.view;
        view.setView(v.x1, v.y1, v.x2, v.y2);
    }

    PngExport::Result result = PngExport::Result::written;
    // After a failed lock the pixels may not be there: nothing is drawn or written then.
    if (!view.lock()) {
        reason = "the off-screen surface could not be locked";
        result = PngExport::Result::nolock;
    } else {
        // The screen's interrupter stops the export too; a drawing that never asks it leaves
        // it as this start put it. The screen's workers draw it.
        view.interrupter = canvas.interrupter;
        view.pool = canvas.pool;
        view.startDrawing();
        {
            // A click on the canvas while the chooser was open waits for the event loop; only
            // input that comes once the drawing runs may cut it short.
            QueueSetAside earlier;
            canvas.picture->draw(view);
        }
        interrupted = view.interrupter && view.interrupter->interrupted();
        view.unlock();

        PngResult code = view.writePng(path);
        if (code != PngResult::written) {
            result = PngExport::Result::writefailed;
            if (code == PngResult::notopened)
                reason = withError("the file could not be opened for writing", strerror(errno));
            else if (code == PngResult::outofmemory)
                reason = "there was not enough memory for the PNG encoder";
            else
                reason = "the PNG encoder failed while writing the file";
        }
    }
    SDL_FreeSurface(s);
    return result;
}

// The permissions that a file created the ordinary way would get; mkstemp's are owner-only.
mode_t newFileMode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The bytes reach the disk before the name does, so a crash leaves the old file or the new
// one; a file system without fsync (EINVAL) has nothing to flush.
bool finishFile(int fd)
{
    return (fsync(fd) == 0 || errno == EINVAL) && fchmod(fd, newFileMode()) == 0;
}

// The chooser's own handling of its name field completes names, switches its list to every
// folder the text passes through and rewrites the text meanwhile: a path typed key by key came
// out as a jumble. The field keeps what is typed or pasted; Enter takes it as the name, or opens
// it when it names a folder, and a click on the folder bar above the field opens that folder.
struct NameField {
    Fl_File_Chooser* chooser;
    Fl_Widget* ok;

    static void changed(Fl_Widget* w, void* v)
    {
        NameField& f = *(NameField*)v;
        const char* name = ((Fl_Input*)w)->value();
        bool folder = name[0] && fl_filename_isdir(name);
        bool enter = Fl::event() == FL_KEYBOARD &&
                     (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter);
        if (folder && (enter || Fl::event() == FL_RELEASE)) {
            f.chooser->directory(name);
            return;
        }
        if (enter && name[0]) {
            f.chooser->hide();
            return;
        }
        if (name[0] && !folder)
            f.ok->activate();
        else
            f.ok->deactivate();
    }
};

// The chooser's name field and its OK button, found in its window.
void findNameField(Fl_Group* g, Fl_Input*& field, Fl_Widget*& ok)
{
    for (int i = 0; i < g->children(); ++i) {
        Fl_Widget* w = g->child(i);
        if (!field)
            field = dynamic_cast<Fl_File_Input*>(w);
        if (!ok && dynamic_cast<Fl_Return_Button*>(w))
            ok = w;
        if (Fl_Group* inner = w->as_group())
            findNameField(inner, field, ok);
    }
}

}  // namespace

double PngExport::exportHeight(const FractalCanvas& canvas, double width)
{
    double screenw = (unsigned)canvas.surface->w;
    double screenh = (unsigned)canvas.surface->h;
    return screenh * width / screenw;
}

PngExport::Result PngExport::render(FractalCanvas& canvas, double width, const char* filename,
                      std::string* message)
{
    if (canvas.picture == nullptr)
        return Result::nopicture;
    if (canvas.surface == nullptr)
        return fail(message, Result::nopicture, filename, noscreen);
    double height = exportHeight(canvas, width);
    // Checked on the doubles: a size too large for an int must not reach the conversion.
    if (!fitsSide(width) || !fitsSide(height))
        return fail(message, Result::badsize, filename, sizeReason(width, height));
    if (filename == nullptr || *filename == 0)
        return fail(message, Result::badname, nullptr, "no file name was given");
    struct stat st;
    if (stat(filename, &st) == 0 && S_ISDIR(st.st_mode))
        return fail(message, Result::badname, filename, "that is the name of a folder");

    // The picture goes to a new file beside the target, which takes the target's name only when
    // complete: a failure on the way leaves an existing file of that name as it was.
    std::string temp = std::string(filename) + ".tmp-XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0)
        return fail(message, Result::notempfile, filename,
                    withError("no file can be created in its folder", strerror(errno)));

    canvas.deactivateUi();
    std::string reason;
    bool interrupted = false;
    Result result = drawAndWrite(canvas, (int)width, (int)height, temp.c_str(), interrupted, reason);
    if (result == Result::written && !finishFile(fd)) {
        result = Result::writefailed;
        reason = withError("the file could not be stored", strerror(errno));
    }
    close(fd);
    if (result == Result::written && rename(temp.c_str(), filename) != 0) {
        result = Result::notrenamed;
        reason = withError("the finished file could not take this name", strerror(errno));
    }
    if (result != Result::written)
        unlink(temp.c_str());
    canvas.activateUi();

    if (result != Result::written)
        return fail(message, result, filename, reason);
    if (interrupted)
        fprintf(stderr, "PNG file \"%s\" holds a partial picture: its drawing was interrupted\n",
                filename);
    return Result::written;
}

void PngExport::save(FractalUi& ui)
{
    FractalCanvas& canvas = ui.canvas;
    ExportDialogs& dialogs = *ui.dialogs;
    double width = ui.widthinput->value();
    if (canvas.picture == nullptr)
        return;
    std::string message;
    if (canvas.surface == nullptr) {
        fail(&message, Result::nopicture, nullptr, noscreen);
        dialogs.alert(message.c_str());
        return;
    }
    double height = exportHeight(canvas, width);
    printf("PNG Resolution: %f x %f\n", width, height);
    // Refused before the chooser opens: nobody picks a file name for nothing.
    if (!fitsSide(width) || !fitsSide(height)) {
        fail(&message, Result::badsize, nullptr, sizeReason(width, height));
        dialogs.alert(message.c_str());
        return;
    }

    std::string filename;
    if (!dialogs.chooseFile(filename))
        return;
    struct stat st;
    if (lstat(filename.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
        !dialogs.confirmReplace(filename.c_str()))
        return;
    if (render(canvas, width, filename.c_str(), &message) != Result::written)
        dialogs.alert(message.c_str());
}

bool ToolkitDialogs::chooseFile(std::string& filename)
{
    Fl_File_Chooser chooser(nullptr, "PNG Files (*.png)", Fl_File_Chooser::CREATE,
                            "Select PNG Filename");
    NameField typed = {&chooser, nullptr};
    Fl_Input* field = nullptr;
    findNameField(chooser.newButton->window(), field, typed.ok);
    if (field && typed.ok) {
        field->callback(NameField::changed, &typed);
        field->when(FL_WHEN_CHANGED | FL_WHEN_ENTER_KEY_ALWAYS);
    }
    chooser.show();
    // The chooser is modal: the control window takes no input meanwhile.
    while (chooser.shown())
        Fl::wait();
    const char* name = chooser.value(1);
    if (name == nullptr)
        return false;
    filename = name;
    return true;
}

bool ToolkitDialogs::confirmReplace(const char* filename)
{
    return fl_choice("The file \"%s\" already exists.\nReplace it?", "Cancel", "Replace", nullptr,
                     filename) == 1;
}

void ToolkitDialogs::alert(const char* message)
{
    fl_alert("%s", message);
}
