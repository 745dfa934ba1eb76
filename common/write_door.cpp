#include "write_door.h"

#include "overwrite_question.h"

namespace {

// The name is taken: what stands there is looked at first, so that one of the run's
// files is refused without a question. A name that is free again by now needs none.
DoorOutcome askAboutTakenName(const WriteRequest& request) {
    FileIdentity now;
    const NameLook look = lookAtName(request.path, now);
    if (look == NameLook::Free) {
        return DoorOutcome::Ready;
    }
    if (look == NameLook::File && request.isRunFile(request.context, now, nullptr)) {
        return DoorOutcome::RunFile;
    }
    request.notice(request.path);
    const PromptAnswer answer = askContinue();
    if (answer == PromptAnswer::No || answer == PromptAnswer::Terminate) {
        return DoorOutcome::Declined;
    }
    if (answer == PromptAnswer::All && request.keepAnswer) {
        *request.overwrite = OverwriteMode::OverwriteAll;
    }
    return DoorOutcome::Ready;
}

// A file created here and refused is removed, unless its name has come to denote another
// file meanwhile.
void withdraw(const char* path, ByteStream*& stream) {
    const OpenedFile opened = openedFileOf(stream);
    closeStream(stream);
    stream = nullptr;
    FileIdentity now;
    if (opened.created && lookAtName(path, now) == NameLook::File &&
        sameFile(now, opened.identity)) {
        removeFile(path);
    }
}

DoorOutcome admit(const WriteRequest& request, ByteStream*& stream) {
    const OpenedFile& opened = openedFileOf(stream);
    if (opened.identityKnown && request.isRunFile(request.context, opened.identity, &opened)) {
        withdraw(request.path, stream);
        return DoorOutcome::RunFile;
    }
    if (!emptyStream(stream)) {
        closeStream(stream);
        stream = nullptr;
        return DoorOutcome::CannotOpen;
    }
    return DoorOutcome::Ready;
}

} // namespace

DoorOutcome openToWrite(const WriteRequest& request, ByteStream*& stream) {
    stream = nullptr;
    if (!request.takenAtStart) {
        switch (createForWriting(request.path, stream, request.identifyCreated)) {
        case CreateOutcome::Created:
            return admit(request, stream);
        case CreateOutcome::Failed:
            return DoorOutcome::CannotOpen;
        case CreateOutcome::Exists:
            break;
        }
    }
    if (*request.overwrite != OverwriteMode::OverwriteAll) {
        const DoorOutcome asked = askAboutTakenName(request);
        if (asked != DoorOutcome::Ready) {
            return asked;
        }
    }
    stream = openForWriting(request.path);
    if (stream == nullptr) {
        return DoorOutcome::CannotOpen;
    }
    return admit(request, stream);
}
