/*
 * Keeps build's help as four constant texts and prints them in one order, syntax, description,
 * options and example, either to standard error or to standard output. Both ways end the process
 * with the Ok code, and main relies on that: it has no return after the calls.
 */
#include "build_help.h"

#include "exit_code.h"
#include "process.h"
#include "start_up.h"
#include "text_streams.h"

namespace {

// The accented letter is a macro set between two literals, which the compiler joins; inside the
// quotes it would not be expanded.
constexpr char description[] = " Unisce pi" CP850_U_GRAVE " files in un unico file.\n";
constexpr char options[] = "\n opzioni:\n\n"
                           " buf=<bufsize>   imposta il buffer (default 50000);\n"
                           " /q              soprascrive senza chiedere conferma;\n"
                           " /quiet          elimina l'output e soprascrive senza conferma.\n"
                           " /time           conteggia il tempo impiegato;\n"
                           " @<path>         legge la lista dei pezzi da un file;\n"
                           " /verifica       controlla i pezzi con RICORDA.SHA256;\n"
                           " /ricorda[=file] unisce come dice RICORDA.TXT (o file);\n"
                           " /parita[=file]  /verifica con RICORDA.PAR (o file), che ricostruisce\n"
                           "                 un pezzo perso o diverso: copiare i pezzi rimasti\n"
                           "                 e RICORDA.PAR nella cartella del primo pezzo;\n"
                           " --help, -h      questa pagina su standard output;\n"
                           " /?              visualizza questa pagina d'aiuto;\n";
constexpr char example[] = "\n Semplice esempio:\n\n"
                           "\tBUILD pluto.01 pluto.02 c:\\doc\\pluto.txt\n\n"
                           " I files PLUTO.01 e PLUTO.02 saranno uniti nel files\n"
                           " PLUTO.TXT memorizzato nella cartella 'c:\\doc'.\n";
// This one is a format, its %s filled by banner(), so a percent sign added to the text must be
// doubled.
constexpr char syntax[] = " %s\n\n Sintassi:\n\n\tBuild [opt] file1 file2 ... destfile\n\n";

} // namespace

void showBuildHelp() {
    errPrintf(syntax, banner());
    errText(description);
    errText(options);
    errText(example);
    endProcess(static_cast<int>(ExitCode::Ok));
}

// A part added to showBuildHelp must be added here too, or the two screens differ.
void showPlainBuildHelp() {
    outPrintf(syntax, banner());
    outText(description);
    outText(options);
    outText(example);
    endProcess(static_cast<int>(ExitCode::Ok));
}
