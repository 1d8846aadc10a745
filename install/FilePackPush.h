// FilePackPush.h: what pushing file packages needs beyond the InstallHost members.
#pragma once

#include "foundation/Str.h"

/// The file-package engine's error log condensed to the text in front of each script start and
/// each script's own error output; "" when nothing of it survives.
/// Its size stays within kShownTextLimit (see boundedText), and its cost is linear in the
/// text's, whatever a script wrote.
Str NonDroverSpeak(const Str& text);

/// The most of one text of the engine that a push shows on the status channel.
constexpr int kShownTextLimit = 256 * 1024;
/// text when it is at most kShownTextLimit long; else its beginning and its end with a line in
/// between that says how many bytes were left out (KeptOutput::note). A note of an earlier cut
/// that reaches into what is left out goes with it, and its count joins the new one, so that
/// the count is of the whole stream.
Str boundedText(const Str& text);
/// The goodbye step's clean-up: queued removals, host objects, host classes, operations and
/// failures.
void CleanUp();
