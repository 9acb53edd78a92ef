// The breaks_state variant of the sim: every entry point is exported
// through a thunk that, after the real entry point returned, leaves the
// registers, flags, x87 state or MXCSR wrong as the scenario's fault_state
// asks. Built into that variant only; the sim proper has none of it.
#ifndef ZEL_SIM_BREAKS_STATE_H
#define ZEL_SIM_BREAKS_STATE_H

#include <cstdint>

// Adds breaks (SimStateBreak bits) to what every call of entry leaves
// wrong on return.
void SetStateBreaks(const char *entry, uint32_t breaks);

#endif
