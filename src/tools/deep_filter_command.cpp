/*
 * Passes the facility's sidecar command for deep-filter straight through.
 */
#include "tools/deep_filter_command.h"

namespace qa {

Result<Command> deep_filter_command(const ProcessFacility& facility) { return facility.sidecar(DEEP_FILTER_SIDECAR); }

}  // namespace qa
