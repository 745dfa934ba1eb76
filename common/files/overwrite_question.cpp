/*
 * Shows the question and turns one key press into an answer, asking again after a key it does not
 * know; keys already waiting are read and dropped first, so that one pressed earlier cannot
 * answer.
 */
#include "overwrite_question.h"

#include "console.h"
#include "text_streams.h"

PromptAnswer askContinue() {
    for (;;) {
        flushStandardOutput(); // the caller's notice may stand on standard output
        errText("Vuoi Continuare? (Si/No/Tutti/tErmina)? ");
        bool consoleLost = false;
        while (!consoleLost && consoleKeyWaiting()) {
            const int thrownAway = consoleReadKey(false);
            consoleLost = thrownAway < 0 && thrownAway != consoleResumed;
        }
        int key = consoleLost ? -1 : consoleReadKey(true);
        if (key == consoleResumed) {
            continue; // after a stop, on a screen the shell wrote on: asked again
        }
        errText("\n");
        // Negative here means the console was lost, while dropping keys or while waiting, so the
        // loop cannot go on asking.
        if (key < 0) {
            return PromptAnswer::Terminate;
        }
        switch (key & 0xFF) {
        case 'S':
        case 's':
            return PromptAnswer::Yes;
        case 'T':
        case 't':
            return PromptAnswer::All;
        case 'E':
        case 'e':
            return PromptAnswer::Terminate;
        case 'N':
        case 'n':
            return PromptAnswer::No;
        default:
            break;
        }
    }
}
