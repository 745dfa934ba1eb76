// The state of the process, in one record, and the clean-up that releases it at exit.
#pragma once

#include "byte_stream.h"
#include "hash_line.h"
#include "piece_list.h"
#include "run_settings.h"
#include "write_door.h"

#include <span>

// What the run holds from start-up to the end of the process. The programs fill it; the
// modules they call take the parts they use as parameters.
struct RunState {
    RunSettings settings;
    // The two streams change roles between the programs. split: the source and the piece
    // being written; build: the piece being read and the destination. Whoever closes one
    // sets it back to nullptr at once (closeRunStream).
    ByteStream* inputStream = nullptr;
    ByteStream* outputStream = nullptr;
    // halfBuffer bytes each, allocated once by the run (the read buffer first), freed
    // only at exit: the input stream reads through the one, the output stream writes
    // through the other.
    std::span<unsigned char> readBuffer;
    std::span<unsigned char> writeBuffer;
    PieceList pieces;
    // build's destination under "/verifica": the new file the join goes into until it
    // takes the destination's place, removed on every other end of the run.
    Replacement replacement;
    // "/verifica": the hashes fed by the copies, stopped before a fatal text (fatalExit).
    OwnedHashLine hashes;
    // What a run still owes to tell before a fatal text (build's verdicts of the pieces
    // joined, told as their digests come); run once by fatalExit, nullptr when nothing.
    void (*beforeFatalText)() = nullptr;
};

// The one instance: the program's entry hands it to the run, and the clean-up at exit
// and fatalExit read it.
extern RunState processState;

// Closes a stream of the state and clears its variable first, so that nothing closes it
// twice; false when the close failed (writing: the last buffered bytes could not be
// written). A variable already cleared is true.
bool closeRunStream(ByteStream*& stream);

// Runs once at the end of the process: stops the hash line, closes what is still open,
// removes a replacement's new file that was not kept, frees the buffers and the piece
// list of processState.
void releaseAtExit();
