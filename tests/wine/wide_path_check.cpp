// The paths the Windows layer hands to the wide API, checked under Wine: names converted
// from UTF-8, short paths as they were given, long ones in their full \\?\ form. A plain
// program (no test framework is built for Windows): it prints each failure and ends with
// 1 when there was one.
#include "wide_text.h"

#include <cstdio>
#include <string>

#include <windows.h>

namespace {

int failures = 0;

void expect(bool holds, const char* what) {
    if (!holds) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

std::wstring pathOf(const std::string& name, bool& made) {
    WidePath path;
    made = makeWidePath(name.c_str(), path);
    return made ? std::wstring(path.text) : std::wstring();
}

std::wstring currentFolder() {
    wchar_t folder[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
    std::wstring text(folder, length);
    if (!text.empty() && text.back() != L'\\') {
        text += L'\\';
    }
    return text;
}

} // namespace

int main() {
    bool made = false;
    expect(pathOf("short.txt", made) == L"short.txt" && made, "a short name stays as it is");
    expect(pathOf("citt\xC3\xA0.01", made) == L"citt\u00E0.01", "UTF-8 becomes UTF-16");
    expect(pathOf("\xD0\x94\xE6\x96\x87", made) == L"\u0414\u6587", "Cyrillic and CJK");
    expect(pathOf("NUL", made) == L"NUL", "a device name stays as it is");
    pathOf("bad\xFF", made);
    expect(!made, "a name that is no UTF-8 is refused");

    const std::string a(150, 'a');
    const std::string b(150, 'b');
    const std::wstring wa(150, L'a');
    const std::wstring wb(150, L'b');
    expect(pathOf(a + "\\" + b, made) == LR"(\\?\)" + currentFolder() + wa + L"\\" + wb,
           "a long relative path takes the full long form");
    expect(pathOf(a + "/" + b, made) == LR"(\\?\)" + currentFolder() + wa + L"\\" + wb,
           "the full form has backslashes only");
    expect(pathOf(R"(\\server\share\)" + a + "\\" + b, made) ==
               LR"(\\?\UNC\server\share\)" + wa + L"\\" + wb,
           "a long UNC path takes the UNC long form");
    expect(pathOf(R"(\\?\C:\x)", made) == LR"(\\?\C:\x)", "a long form stays as it is");
    const std::string c(100, 'c');
    expect(pathOf(c + "/" + c, made) == std::wstring(100, L'c') + L"/" + std::wstring(100, L'c'),
           "a relative path whose full form fits stays as it is");
    return failures == 0 ? 0 : 1;
}
