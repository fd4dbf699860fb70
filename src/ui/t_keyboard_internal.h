// For tests: how many polls of the key reader the keyboard task has run.
#pragma once

#include "core/types.h"

U32 keyboard_poll_count(void);
