#include "write_door.h"

#include "overwrite_question.h"
#include "process.h"
#include "text_streams.h"
#include "writing_streams.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace {

// What the look before the question found at the name.
struct Seen {
    NameLook look = NameLook::Free;
    FileIdentity file;
};

DoorOutcome answered(DoorAnswer answer, RunFileRole runFile = RunFileRole::None) {
    return {answer, runFile};
}

// Which of the run's files a file is.
RunFileRole runFileOf(const WriteRequest& request, const FileIdentity& file,
                      const OpenedFile* opened) {
    return whichRunFile(request.runFiles, file, opened);
}

// What stands at a taken name is looked at first, so that one of the run's files is
// refused without a question; a name that is free again by now needs none.
DoorOutcome askAbout(const WriteRequest& request, const Seen& seen) {
    if (seen.look == NameLook::Free) {
        return answered(DoorAnswer::Ready);
    }
    if (seen.look == NameLook::File) {
        const RunFileRole runFile = runFileOf(request, seen.file, nullptr);
        if (runFile != RunFileRole::None) {
            return answered(DoorAnswer::RunFile, runFile);
        }
    }
    if (request.notice.stream == TextStream::Output) {
        outPrintf(request.notice.format, request.path);
    } else {
        errPrintf(request.notice.format, request.path);
    }
    switch (askContinue()) {
    case PromptAnswer::No:
    case PromptAnswer::Terminate:
        return answered(DoorAnswer::Declined);
    case PromptAnswer::All:
        return answered(DoorAnswer::ReadyAll);
    case PromptAnswer::Yes:
        break;
    }
    return answered(DoorAnswer::Ready);
}

// Whether the file opened after the question is the one the question was about: the
// same file, or, where a name that led to no file was asked about, still none that can
// be told (a device).
bool isTheFileAsked(const Seen& seen, const OpenedFile& opened) {
    switch (seen.look) {
    case NameLook::Free:
        return true;
    case NameLook::TakenByNoFile:
        return !opened.identityKnown;
    case NameLook::File:
        return !opened.identityKnown || sameFile(opened.identity, seen.file);
    }
    return false;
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

// The open file is compared with the run's files, then with the file asked about, and
// only then emptied. `asked` is the door's answer so far, Ready or ReadyAll.
DoorOutcome admit(const WriteRequest& request, const Seen& seen, DoorOutcome asked,
                  ByteStream*& stream) {
    const OpenedFile& opened = openedFileOf(stream);
    if (opened.identityKnown) {
        const RunFileRole runFile = runFileOf(request, opened.identity, &opened);
        if (runFile != RunFileRole::None) {
            withdraw(request.path, stream);
            return answered(DoorAnswer::RunFile, runFile);
        }
    }
    if (!isTheFileAsked(seen, opened) || !emptyStream(stream)) {
        closeStream(stream);
        stream = nullptr;
        return answered(DoorAnswer::CannotOpen);
    }
    return asked;
}

// The new file of a replacement: a short name of its own in the target's folder,
// "build-XXXXXX.tmp", that does not grow with the target's; another one is tried while
// the name is taken.
constexpr std::string_view temporaryStem = "build-";
constexpr std::string_view temporaryEnd = ".tmp";
constexpr std::size_t temporaryMarks = 6;

std::uint64_t mixBits(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDU;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53U;
    value ^= value >> 33;
    return value;
}

void writeTemporaryMarks(char* marks, std::uint64_t seed) {
    constexpr char symbols[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::uint64_t bits = mixBits(seed);
    for (std::size_t i = 0; i < temporaryMarks; ++i) {
        marks[i] = symbols[bits % 36];
        bits /= 36;
    }
}

DoorOutcome createTemporaryBeside(Replacement& replacement, DoorOutcome asked,
                                  ByteStream*& stream) {
    const std::string_view folder = directoryPart(replacement.target.get());
    const std::size_t length =
        folder.size() + temporaryStem.size() + temporaryMarks + temporaryEnd.size();
    std::unique_ptr<char[]> path(new (std::nothrow) char[length + 1]);
    if (path == nullptr) {
        return answered(DoorAnswer::OutOfMemory);
    }
    char* at = std::copy(folder.begin(), folder.end(), path.get());
    at = std::copy(temporaryStem.begin(), temporaryStem.end(), at);
    char* marks = at;
    at = std::copy(temporaryEnd.begin(), temporaryEnd.end(), at + temporaryMarks);
    *at = '\0';
    // Where the name is taken (another run, a file left by a power cut), another one.
    const auto seed = static_cast<std::uint64_t>(monotonicMilliseconds()) ^
                      (static_cast<std::uint64_t>(clockSeconds()) << 20) ^
                      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&length));
    constexpr int attempts = 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        writeTemporaryMarks(marks, seed + static_cast<std::uint64_t>(attempt));
        switch (createTemporaryForWriting(path.get(), stream)) {
        case CreateOutcome::Created:
            replacement.temporaryFile = openedFileOf(stream).identity;
            replacement.temporary = std::move(path);
            setRemovedAtSignal(replacement.temporary.get());
            return asked;
        case CreateOutcome::Failed:
            return answered(DoorAnswer::CannotOpen);
        case CreateOutcome::Exists:
            break;
        }
    }
    return answered(DoorAnswer::CannotOpen);
}

// A regular file to be replaced: asked about, then opened as it is and closed again, to
// be sure that it is the file asked about, that the run may write it, and that it is
// none of the run's files; nothing of it changes.
DoorOutcome checkReplacedFile(const WriteRequest& request, const Seen& seen,
                              Replacement& replacement) {
    DoorOutcome asked = answered(DoorAnswer::Ready);
    if (request.ask) {
        asked = askAbout(request, seen);
        if (!isReady(asked)) {
            return asked;
        }
    } else if (const RunFileRole runFile = runFileOf(request, seen.file, nullptr);
               runFile != RunFileRole::None) {
        return answered(DoorAnswer::RunFile, runFile);
    }
    ByteStream* existing = openExistingForWriting(replacement.target.get());
    if (existing == nullptr) {
        return answered(DoorAnswer::CannotOpen);
    }
    const OpenedFile opened = openedFileOf(existing);
    closeStream(existing);
    if (opened.identityKnown) {
        const RunFileRole runFile = runFileOf(request, opened.identity, &opened);
        if (runFile != RunFileRole::None) {
            return answered(DoorAnswer::RunFile, runFile);
        }
    }
    if (!isTheFileAsked(seen, opened)) {
        return answered(DoorAnswer::CannotOpen);
    }
    replacement.asked = opened.identityKnown ? opened.identity : seen.file;
    return asked;
}

} // namespace

DoorOutcome openToWrite(const WriteRequest& request, ByteStream*& stream) {
    stream = nullptr;
    if (!request.takenAtStart) {
        switch (createForWriting(request.path, stream, request.identifyCreated)) {
        case CreateOutcome::Created:
            return admit(request, Seen{}, answered(DoorAnswer::Ready), stream);
        case CreateOutcome::Failed:
            return answered(DoorAnswer::CannotOpen);
        case CreateOutcome::Exists:
            break;
        }
    }
    Seen seen;
    DoorOutcome asked = answered(DoorAnswer::Ready);
    if (request.ask) {
        seen.look = lookAtName(request.path, seen.file);
        asked = askAbout(request, seen);
        if (!isReady(asked)) {
            return asked;
        }
    }
    stream = openForWriting(request.path);
    if (stream == nullptr) {
        return answered(DoorAnswer::CannotOpen);
    }
    return admit(request, seen, asked, stream);
}

DoorOutcome openToReplace(const WriteRequest& request, Replacement& replacement,
                          ByteStream*& stream) {
    stream = nullptr;
    replacement.target = pathLedTo(request.path);
    if (replacement.target == nullptr) {
        return answered(DoorAnswer::OutOfMemory);
    }
    Seen seen;
    seen.look = lookAtName(replacement.target.get(), seen.file);
    // A device, a FIFO or a link that leads nowhere is written as it is, or refused, as
    // by openToWrite.
    if (seen.look == NameLook::TakenByNoFile ||
        (seen.look == NameLook::File && !isRegularFile(replacement.target.get()))) {
        replacement.target.reset();
        return openToWrite(request, stream);
    }
    replacement.targetWasFree = seen.look == NameLook::Free;
    DoorOutcome asked = answered(DoorAnswer::Ready);
    if (!replacement.targetWasFree) {
        asked = checkReplacedFile(request, seen, replacement);
        if (!isReady(asked)) {
            return asked;
        }
    }
    return createTemporaryBeside(replacement, asked, stream);
}

PlaceOutcome putInPlace(Replacement& replacement, ByteStream*& stream,
                        std::unique_ptr<char[]>& kept) {
    ByteStream* file = stream;
    stream = nullptr;
    const char* target = replacement.target.get();
    if (!closeKeptTemporary(file, replacement.targetWasFree ? nullptr : target)) {
        return PlaceOutcome::WriteFailed;
    }
    FileIdentity now;
    const NameLook look = lookAtName(target, now);
    const bool unchanged = replacement.targetWasFree
                               ? look == NameLook::Free
                               : look == NameLook::File && sameFile(now, replacement.asked);
    const bool placed =
        unchanged && renameOnto(replacement.temporary.get(), target, replacement.targetWasFree);
    setRemovedAtSignal(nullptr);
    if (placed) {
        replacement.temporary.reset();
        return PlaceOutcome::Done;
    }
    kept = std::move(replacement.temporary);
    return PlaceOutcome::Kept;
}

void removeReplacement(Replacement& replacement, ByteStream*& stream) {
    if (replacement.temporary == nullptr) {
        return;
    }
    if (stream != nullptr) {
        closeStream(stream);
        stream = nullptr;
    }
    setRemovedAtSignal(nullptr);
    FileIdentity now;
    if (lookAtName(replacement.temporary.get(), now) == NameLook::File &&
        sameFile(now, replacement.temporaryFile)) {
        removeFile(replacement.temporary.get());
    }
    replacement.temporary.reset();
}
