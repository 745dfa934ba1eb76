// The one door every file the programs write goes through: a piece, the reminder, the
// destination. A free name is created as a new file, with no question; a taken one is
// looked at, asked about, then opened as it is. The open file is compared with the files
// of the run it must not be, and only then emptied, so that a name that has come to
// denote one of them meanwhile loses nothing.
#pragma once

#include "byte_stream.h"
#include "file_system.h"
#include "run_settings.h"

// What the caller says of the file it wants written.
struct WriteRequest {
    const char* path = nullptr;
    // The name denoted a file when the run began: no creation is tried.
    bool takenAtStart = false;
    // The run's mode: no question with OverwriteAll. When the answer is kept, All sets it.
    OverwriteMode* overwrite = nullptr;
    bool keepAnswer = false;
    // Writes the notice that stands before the question ("... già esistente!").
    void (*notice)(const char* path) = nullptr;
    // Whether a file is one of the run's files that this one must not be: asked of the file
    // at the name before a question (opened is nullptr), and of the open file before it
    // is emptied. `context` is the caller's own.
    bool (*isRunFile)(void* context, const FileIdentity& file, const OpenedFile* opened) = nullptr;
    void* context = nullptr;
    // Whether a file created new is identified (createForWriting): one whose identity is
    // left untold is not compared (it can be none of the run's files), and the caller
    // records it as it needs.
    bool identifyCreated = true;
};

enum class DoorOutcome {
    Ready,      // open and empty: the stream is set
    RunFile,    // one of the run's files: left as it was
    Declined,   // the answer was No or Terminate
    CannotOpen, // it could not be created, opened or emptied
};

// Opens the file of the request into `stream`, which is nullptr unless Ready. A file that
// the door created and then found to be one of the run's files is removed again.
DoorOutcome openToWrite(const WriteRequest& request, ByteStream*& stream);
