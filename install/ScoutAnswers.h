// ScoutAnswers.h: every install type that a scout asked about must be answered.
#pragma once

class InstallHost;

/// Files a failure for each type of the host's last scout (InstallHost::scoutSelected) whose
/// state is still unknown after its reply was processed: the scout shell died part-way or its
/// output was lost, and silence must not read as "nothing to do".
void fileUnansweredScoutTypes(InstallHost& host);
