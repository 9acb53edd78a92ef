/*
 * Keeps one static RunContext, which ActiveRun returns by reference.
 */
#include "run_context.h"

namespace {
RunContext Context;
RunContext *Active = &Context;
}  // namespace

RunContext &ActiveRun() { return *Active; }
