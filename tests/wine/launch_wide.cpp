// Starts a program with a wide command line whose words may hold any UTF-16 units, lone
// surrogates among them, written here as \uXXXX; ends with the child's exit code, or 100
// when it cannot be started.
// Usage: launch_wide.exe "COMMAND LINE"
#include <windows.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 100;
    }
    std::wstring line;
    for (const char* c = argv[1]; *c != '\0'; ++c) {
        if (c[0] == '\\' && c[1] == 'u') {
            const std::string digits(c + 2, 4);
            line.push_back(static_cast<wchar_t>(std::strtoul(digits.c_str(), nullptr, 16)));
            c += 5;
        } else {
            line.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
        }
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process) == FALSE) {
        return 100;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return static_cast<int>(code);
}
