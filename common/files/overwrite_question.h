// The question asked before an existing file is overwritten.
#pragma once

// The answer to the question.
enum class PromptAnswer : int { Yes = 1, All = 2, Terminate = 3, No = 4 };

// Asks whether to go on, until an answer key is pressed. Without a console to read,
// the answer is Terminate.
PromptAnswer askContinue();
