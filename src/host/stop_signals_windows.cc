// Stop signals on Windows: none of SIGTERM or SIGHUP reaches a console program as a signal, so
// nothing is held; a stop there is the host's own (Ctrl-C ends the process).
#include "host/stop_signals.h"

namespace kuv {

HeldStops::HeldStops() = default;
HeldStops::~HeldStops() = default;

}  // namespace kuv
