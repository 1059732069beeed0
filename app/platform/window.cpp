/*
 * Keeps the process-wide desktop pointer, never null: clearing it puts the headless one back.
 */
#include "platform/window.h"

namespace tw::platform {
namespace {
Desktop g_headless;
Desktop* g_current = &g_headless;
}  // namespace

Desktop& Screen() { return *g_current; }

void SetDesktop(Desktop* desktop) { g_current = desktop != nullptr ? desktop : &g_headless; }

}  // namespace tw::platform
