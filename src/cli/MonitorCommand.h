#pragma once

#include "cli/KeyboardSession.h"

namespace tova::cli
{

// tovactl monitor [--seconds S] [--count N] [--json]: reads the assignments, then prints one line
// per message the keyboard sends (bytes, the control that sent it, its percentage) until S
// seconds or N messages have passed, or Ctrl-C. seconds <= 0 and count <= 0: no such limit.
int runMonitor(KeyboardSession& session, double seconds, int count);

} // namespace tova::cli
