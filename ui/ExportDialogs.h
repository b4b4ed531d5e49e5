// The person's part of an export: the file chooser, the question before a file is replaced, the
// progress of a long export and the alert of a failure.
#ifndef EXPORTDIALOGS_H
#define EXPORTDIALOGS_H

#include "ui/ProgressWindow.h"

#include <string>

class ExportDialogs {
public:
    virtual ~ExportDialogs() = default;
    // Runs the file chooser; false on cancel.
    virtual bool chooseFile(std::string& filename) = 0;
    // True when the existing file of that name may be replaced.
    virtual bool confirmReplace(const char* filename) = 0;
    // Shows a failure in front of the control window.
    virtual void alert(const char* message) = 0;
    // A long export's progress: shows the share done (0 to 1) and a way to cancel, or updates
    // them. Nothing by default.
    virtual void showProgress(double /*done*/) {}
    // True once the person asked to cancel the export whose progress is on show.
    virtual bool cancelRequested() { return false; }
    // The export is over: its progress goes.
    virtual void endProgress() {}
};

// The toolkit's own dialogs.
class ToolkitDialogs : public ExportDialogs {
public:
    bool chooseFile(std::string& filename) override;
    bool confirmReplace(const char* filename) override;
    void alert(const char* message) override;
    void showProgress(double done) override { progress.show(done); }
    bool cancelRequested() override { return progress.cancelRequested(); }
    void endProgress() override { progress.hide(); }

private:
    ProgressWindow progress;
};

#endif
