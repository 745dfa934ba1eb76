#include "process.h"

#include <windows.h>

// A standard handle that the caller left invalid is cleared, so that no text is written
// through a handle value that a file opened later may come to hold; the texts meant for
// it are then skipped. Windows has no signals for full files or broken pipes: such
// writes fail and are handled where they are made.
void prepareProcess() {
    const DWORD standardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (DWORD which : standardHandles) {
        HANDLE handle = GetStdHandle(which);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
            continue;
        }
        SetLastError(NO_ERROR);
        if (GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
            SetStdHandle(which, nullptr);
        }
    }
}
