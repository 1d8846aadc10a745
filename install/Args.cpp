// Args.cpp: the run's argument state.
#include "install/Args.h"

InstallArgs argInfo;
