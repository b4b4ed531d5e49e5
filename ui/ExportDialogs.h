// The person's part of an export: the file chooser, the question before a file is replaced and
// the alert of a failure.
#ifndef EXPORTDIALOGS_H
#define EXPORTDIALOGS_H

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
};

// The toolkit's own dialogs.
class ToolkitDialogs : public ExportDialogs {
public:
    bool chooseFile(std::string& filename) override;
    bool confirmReplace(const char* filename) override;
    void alert(const char* message) override;
};

#endif
