// How saving a picture as a PNG file ended: one result that the encoder, the banded render and
// the export pass up unchanged, and the one description of it.
#ifndef SAVERESULT_H
#define SAVERESULT_H

#include "canvas/DrawFailure.h"

#include <string>

enum class SaveResult {
    written,        // the whole image is in the file
    cancelled,      // the person cancelled it, or the program is closing
    nopicture,      // no picture, or no drawing window to take the export's ratio from
    badsize,        // a side outside the sizes a file can have, or rows beyond or short of them
    badname,        // no file name, or the name of a folder (error EISDIR)
    notempfile,     // nothing can be created in the target's folder
    nosurface,      // an off-screen surface could not be made
    nolock,         // an off-screen surface could not be locked
    notopened,      // no file to write into
    outofmemory,    // no memory (or no thread) for the encoder
    encoderfailed,  // the encoder failed
    writefailed,    // writing the file failed, a full disk for instance
    notstored,      // the finished file could not be synced to the disk
    notrenamed,     // the finished file could not take the target's name
    isdevice,       // the target is a device, not a file
    ispipe,         // the target is a FIFO
    issocket,       // the target is a socket
    notwritable,    // the target is a file the user may not write
    badlink,        // the target is a symbolic link that leads to no folder, or in a loop
    notdrawn        // the picture could not be drawn, for the reason in the failure
};

// A save's result with what explains it.
struct SaveError {
    SaveResult result = SaveResult::written;
    int error = 0;  // the errno of a failed file operation
    int surfacewidth = 0, surfaceheight = 0;  // of a surface that could not be made
    std::string sdlerror;                     // SDL's text then
    DrawFailure failure;                      // of a picture that could not be drawn
};

// Why a save failed, in words for a person: "no file can be created in its folder (No such
// file or directory)".
std::string describe(const SaveError& e);

#endif
