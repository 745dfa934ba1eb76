// A trivial C++ program, built as the release programs are: it prints a line of text and
// ends with an exit code, as a run that shows only the syntax screen does.
#include <cstdio>

int main() {
    std::fputs("trivial\n", stdout);
    return 2;
}
