// Calls into subsystems that are not built yet, with the least behaviour
// that keeps their callers correct. Each moves to its owner when built.
#pragma once
