// The steps before a parameter write, as both parameter pages take them: the
// extended session, then security access.
#pragma once

#include "PageContext.h"

// Opens the extended session (10 03) and unlocks the ECU (27). False when a
// step failed, having said why (the program's refusal where the program
// itself refused it, else the step's error box), or when the link went
// while a step waited (the user disconnected): then nothing more is said.
bool EnterWriteSession(const tarvel::PageContext& context);
