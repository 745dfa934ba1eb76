/*
 * Keeps the process's single state record and releases it at exit: the hashes stop first, then
 * both streams close, and only then are the buffers given to them freed.
 */
#include "run_state.h"

RunState processState;

bool closeRunStream(ByteStream*& stream) {
    ByteStream* open = stream;
    stream = nullptr;
    return open == nullptr || closeStream(open);
}

void releaseAtExit() {
    RunState& state = processState;
    state.hashes.reset();
    closeRunStream(state.inputStream);
    closeRunStream(state.outputStream);
    removeReplacement(state.replacement, state.outputStream);
    delete[] state.readBuffer.data();
    state.readBuffer = {};
    delete[] state.writeBuffer.data();
    state.writeBuffer = {};
    releasePieceList(state.pieces);
}
