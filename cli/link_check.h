// `doctor --port`: the link to the dive computer measured without writing to
// it. The port's open (whose probes count as the first), more probes until
// kLinkProbes have gone out, each one after the open timed, then the plain
// dump read twice as `dump` reads it. A stop signal ends it at once.
#pragma once

#include <string>

#include "cli/console.h"
#include "cli/link_diagnosis.h"
#include "cli/link_session.h"

namespace tidewren::cli {

// What the link showed on `port` ("auto" as the other commands take it). It
// stops at the first step that leaves nothing to measure: a port that
// cannot be opened, an interface that does not answer, a line that failed.
LinkMeasurement MeasureLink(LinkSession& link, Console& console, const std::string& port, int delay);

}  // namespace tidewren::cli
