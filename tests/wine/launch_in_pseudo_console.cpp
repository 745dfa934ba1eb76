// Starts a command line in a console of its own, a pseudo console made here, as Explorer
// gives one to a program it starts: nobody else is attached to it. What the console
// shows is written to standard output when the child has ended.
// Usage: launch_in_pseudo_console.exe MODE "COMMAND LINE"
//   key         the child must show the request for a key and wait: a key is typed then
//   none        the child must end with no key typed and never show the request
//   redirected  as none, with the child's standard input and output on files (NUL, and
//               "redirected.txt" in the current folder)
// Ends with the child's exit code; 100 when it cannot be started, 101 when it did not
// wait in the key mode, 102 when it waited in another mode or did not end after the key.
#include <windows.h>

#include <cstring>
#include <string>

namespace {

const char request[] = "Premere un tasto per chiudere la finestra...";
constexpr DWORD patienceMs = 60000;

CRITICAL_SECTION shownLock;
std::string shown; // what the console has written so far
HANDLE requestSeen = nullptr;

DWORD WINAPI readConsoleOutput(void* pipe) {
    char block[4096];
    DWORD got = 0;
    while (ReadFile(static_cast<HANDLE>(pipe), block, sizeof block, &got, nullptr) != FALSE &&
           got > 0) {
        EnterCriticalSection(&shownLock);
        shown.append(block, got);
        if (shown.find(request) != std::string::npos) {
            SetEvent(requestSeen);
        }
        LeaveCriticalSection(&shownLock);
    }
    return 0;
}

} // namespace

// Inside the pseudo console: starts the command line on the console's own handles, then
// leaves the console, so that the command is alone in it; ends with the command's code.
int startAlone(char* commandLine) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE input =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inheritable, OPEN_EXISTING, 0, nullptr);
    HANDLE output =
        CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inheritable, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION child{};
    if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
        CreateProcessA(nullptr, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &child) == FALSE) {
        return 100;
    }
    CloseHandle(input);
    CloseHandle(output);
    FreeConsole();
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    return static_cast<int>(code);
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--alone") == 0) {
        return startAlone(argv[2]);
    }
    if (argc != 3) {
        return 100;
    }
    const std::string mode = argv[1];
    HANDLE launcherOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    InitializeCriticalSection(&shownLock);
    requestSeen = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE inputRead = nullptr;
    HANDLE inputWrite = nullptr;
    HANDLE outputRead = nullptr;
    HANDLE outputWrite = nullptr;
    HPCON console = nullptr;
    if (CreatePipe(&inputRead, &inputWrite, nullptr, 0) == FALSE ||
        CreatePipe(&outputRead, &outputWrite, nullptr, 0) == FALSE ||
        FAILED(CreatePseudoConsole(COORD{200, 50}, inputRead, outputWrite, 0, &console))) {
        return 100;
    }
    HANDLE reader = CreateThread(nullptr, 0, readConsoleOutput, outputRead, 0, nullptr);

    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::string attributeMemory(size, '\0');
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeMemory.data());
    if (InitializeProcThreadAttributeList(attributes, 1, 0, &size) == FALSE ||
        UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console,
                                  sizeof console, nullptr, nullptr) == FALSE) {
        return 100;
    }
    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = attributes;
    BOOL inherit = FALSE;
    if (mode == "redirected") {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput =
            CreateFileA("NUL", GENERIC_READ, 0, &inheritable, OPEN_EXISTING, 0, nullptr);
        startup.StartupInfo.hStdOutput =
            CreateFileA("redirected.txt", GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                        CREATE_ALWAYS, 0, nullptr);
        startup.StartupInfo.hStdError = startup.StartupInfo.hStdOutput;
        inherit = TRUE;
    }
    // The command is started alone in the console by a second launcher, unless its
    // handles are files.
    std::string commandLine = argv[2];
    if (mode != "redirected") {
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        commandLine = std::string("\"") + self + "\" --alone \"" + argv[2] + "\"";
    }
    PROCESS_INFORMATION child{};
    if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, inherit,
                       EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo,
                       &child) == FALSE) {
        return 100;
    }

    int verdict = 0;
    if (mode == "key") {
        HANDLE events[2] = {requestSeen, child.hProcess};
        DWORD first = WaitForMultipleObjects(2, events, FALSE, patienceMs);
        if (first != WAIT_OBJECT_0 || WaitForSingleObject(child.hProcess, 0) != WAIT_TIMEOUT) {
            verdict = 101;
        } else {
            DWORD written = 0;
            WriteFile(inputWrite, "x", 1, &written, nullptr);
            verdict = WaitForSingleObject(child.hProcess, patienceMs) == WAIT_OBJECT_0 ? 0 : 102;
        }
    } else if (WaitForSingleObject(child.hProcess, patienceMs) != WAIT_OBJECT_0 ||
               WaitForSingleObject(requestSeen, 0) == WAIT_OBJECT_0) {
        verdict = 102;
    }
    if (verdict != 0) {
        TerminateProcess(child.hProcess, 1);
        WaitForSingleObject(child.hProcess, INFINITE);
    }
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);

    // The console is closed once the child is gone; its last output reaches the pipe.
    ClosePseudoConsole(console);
    CloseHandle(outputWrite);
    WaitForSingleObject(reader, patienceMs);
    EnterCriticalSection(&shownLock);
    DWORD written = 0;
    WriteFile(launcherOutput, shown.data(), static_cast<DWORD>(shown.size()), &written, nullptr);
    LeaveCriticalSection(&shownLock);
    return verdict != 0 ? verdict : static_cast<int>(code);
}
