// What the process holds, counted for the leak check: its handles, its
// private memory, and its GDI and USER objects. The functions newer than
// Windows 2000 are looked up at run time; a count this system does not
// keep is marked not counted.
#ifndef ZELCHECK_RESOURCE_COUNTS_H
#define ZELCHECK_RESOURCE_COUNTS_H

#include "resource_growth.h"

// Looks up the counting functions and says in report how each count is
// taken (or that it is not); marks report.Taken. Call once, before run 1.
void StartResourceCounting(ResourceReport &report);

// The counts right before a run and right after it. Each takes the memory
// count at the edge nearest the run, so that what counting the others
// allocates falls outside the run.
ResourceSample CountBeforeRun();
ResourceSample CountAfterRun();

#endif
