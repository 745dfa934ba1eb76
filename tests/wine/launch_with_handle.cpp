// Starts a command line with all three standard handles set to one value that is no
// handle of the child's: 0 for none, or any other number. Ends with the child's exit
// code, or 100 when it cannot be started.
// Usage: launch_with_handle.exe HEX "COMMAND LINE"
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        return 100;
    }
    auto value = reinterpret_cast<HANDLE>(std::strtoull(argv[1], nullptr, 16));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = value;
    startup.hStdOutput = value;
    startup.hStdError = value;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, argv[2], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process) == FALSE) {
        return 100;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return static_cast<int>(code);
}
