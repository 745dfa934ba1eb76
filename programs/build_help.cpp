/*
 * Prints the usage page in a fixed order, syntax, options, example, then ends the process, so that
 * callers need no code after it.
 */
#include "build_help.h"

#include "exit_code.h"
#include "process.h"
#include "start_up.h"
#include "text_streams.h"

void showBuildHelp() {
    errPrintf(" %s\n\n Sintassi:\n\n\tBuild [opt] file1 file2 ... destfile\n\n", banner());
    // The macro joins the literals around it, so it must itself be a string literal.
    errText(" Unisce pi" CP850_U_GRAVE " files in un unico file.\n");
    errText("\n opzioni:\n\n"
            " buf=<bufsize>   imposta il buffer (default 50000);\n"
            " /q              soprascrive senza chiedere conferma;\n"
            " /quiet          elimina l'output e soprascrive senza conferma.\n"
            " /time           conteggia il tempo impiegato;\n"
            " @<path>         legge la lista dei pezzi da un file;\n"
            " /?              visualizza questa pagina d'aiuto;\n");
    errText("\n Semplice esempio:\n\n"
            "\tBUILD pluto.01 pluto.02 c:\\doc\\pluto.txt\n\n"
            " I files PLUTO.01 e PLUTO.02 saranno uniti nel files\n"
            " PLUTO.TXT memorizzato nella cartella 'c:\\doc'.\n");
    // The function is [[noreturn]]: coming back from here would be undefined behaviour.
    endProcess(static_cast<int>(ExitCode::Ok));
}
