// FilePackPush.h: what pushing file packages needs beyond the InstallHost members.
#pragma once

#include "foundation/Str.h"

/// The file-package engine's error log condensed to the text in front of each script start and
/// each script's own error output; "" when nothing of it survives.
Str NonDroverSpeak(const Str& text);
/// The goodbye step's clean-up: queued removals, host objects, host classes, operations and
/// failures.
void CleanUp();
