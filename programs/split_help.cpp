/*
 * Prints split's help and ends the run, either as a screen with a pause or as plain text straight
 * through, and refuses a wrong command line. Both forms of help draw on the same printing
 * functions, so a change to the options or the example shows in each. Only the syntax text returns
 * to its caller, which can then add lines of its own before failing.
 */
#include "split_help.h"

#include "console.h"
#include "exit_code.h"
#include "fatal_exit.h"
#include "process.h"
#include "start_up.h"
#include "text_streams.h"

namespace {

void printOptions() {
    outText("\n opzioni:\n\n"
            " buf=<bufsize>   imposta il buffer (default= 50000);\n"
            " /q              soprascrive senza chiedere conferma;\n"
            " /quiet          elimina l'output e soprascrive senza conferma;\n"
            " /time           conteggia il tempo impiegato;\n"
            " @<path>         legge la lista dei pezzi da un file;\n"
            " /dim=<misura>   pezzi di al pi" CP850_U_GRAVE " <misura> byte, contati da split:\n"
            "                 un numero con K, M, G o T, oppure fat32, cd, dvd, bd;\n"
            " /verifica       scrive RICORDA.SHA256 con lo SHA-256 dei pezzi;\n"
            " /parita         anche RICORDA.PAR, che ricostruisce un pezzo perso:\n"
            "                 su un supporto a parte; RICORDA.TXT e RICORDA.SHA256\n"
            "                 su ogni supporto;\n"
            " --help, -h      questa pagina come testo, senza pause;\n"
            " /?              visualizza questa pagina d'aiuto.\n\n");
}

void printExample() {
    outText("\n\n"
            " Divide un file in tanti pezzi di ugual taglia.\n\n"
            " Semplice esempio:\n\n"
            "\tSPLIT c:\\doc\\elenco.txt elenco.01 elenco.02\n\n"
            " il file ELENCO.TXT, posto nella cartella 'c:\\doc', sar" CP850_A_GRAVE "\n"
            " diviso in due files: ELENCO.01 e ELENCO.02 memorizzati\n"
            " nella directory corrente.\n"
            "\n"
            " Con /parita, perso un supporto, copiare i pezzi rimasti e RICORDA.PAR\n"
            " in una cartella e unire con BUILD /verifica: il pezzo perso " CP850_E_GRAVE "\n"
            " ricostruito. Per rifarlo su un nuovo supporto, dividere di nuovo il\n"
            " file unito con lo stesso comando.\n"
            "\n");
}

} // namespace

void printSplitSyntax() {
    outPrintf("%s\n\n Sintassi:\n\n\t split [opt] <sorgente> file1 file2 file3...\n", banner());
}

void refuseSplitCommandLine(const RunSettings& settings, const char* text, SplitSyntax syntax) {
    // Quiet drops the syntax text alone; the error text and exit code still go to fatalExit.
    if (!settings.quiet) {
        printSplitSyntax();
        if (syntax == SplitSyntax::WithSizedPieces) {
            outText("\t split [opt] /dim=<misura> <sorgente> <primo pezzo>\n");
        }
    }
    fatalExit(text, ExitCode::BadCommandLine);
}

void showSplitHelp() {
    clearConsole();
    printSplitSyntax();
    printOptions();
    // Text still held in the buffer would otherwise stay unseen while the program waits for a key.
    flushStandardOutput();
    // Drops the keys pressed before the prompt, since one left waiting would end the pause at
    // once. A negative result means that no key could be read, and leaving the loop then keeps it
    // from spinning.
    while (consoleKeyWaiting()) {
        if (consoleReadKey(false) < 0) {
            break;
        }
    }
    // The prompt goes to standard error, so help redirected to a file holds no request for a key.
    errText("[premi un tasto]\n");
    consoleReadKey(false); // without a console there is nothing to wait for
    printExample();
    endProcess(static_cast<int>(ExitCode::Ok));
}

void showPlainSplitHelp() {
    printSplitSyntax();
    printOptions();
    printExample();
    endProcess(static_cast<int>(ExitCode::Ok));
}
