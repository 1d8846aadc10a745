// SavedArgs.cpp: the snapshot of the argument state.
#include "server/SavedArgs.h"

InstallArgs savedArgInfo;
