// The question asked before an existing file is overwritten.
#pragma once

#include "run_settings.h"

// Asks whether to go on, until an answer key is pressed. Without a console to read,
// the answer is Terminate.
PromptAnswer askContinue();
