// krx.h - the whole platform runtime interface.
#pragma once

#include "platform/Exceptions.h"
#include "platform/Lookups.h"
#include "platform/Memory.h"
#include "platform/Messages.h"
#include "platform/Runtime.h"
#include "platform/Types.h"
