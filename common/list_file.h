// The list file: piece names, one per line, between a line "@split" and a line "@fine".
#pragma once

#include "piece_list.h"
#include "run_settings.h"

// Appends the names of the file's section to `list`. Prints nothing.
ListReadStatus readListFile(const char* path, PieceList& list);
