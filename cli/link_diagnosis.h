// What `doctor --port` measured on the link, and what follows from it: each
// figure a finding with its verdict and, for a problem, what to do about it,
// and the line the check ends with. Pure: the measuring is link_check's.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cli/failure.h"
#include "doctor/finding.h"
#include "link/protocol.h"

namespace tidewren::cli {

// The probes the check sends in all, the open's among them.
inline constexpr int kLinkProbes = 10;

// A probe exchange that ends more than this much later than it could (the
// median of the timed ones) is late. A sound line ends within a few
// milliseconds of it: a pseudo-terminal schedules an answer in about 1.5 ms,
// a USB adapter's latency timer holds bytes back for 16 ms at most.
inline constexpr double kLateAnswerMs = 100.0;

enum class DumpComparison { kNotRead, kAgree, kDiffer, kReadFailed };

struct LinkMeasurement {
  std::string port;  // as chosen ("auto" resolved), else as given
  int delay = protocol::kDelayDefault;
  // The port could not be chosen or opened: no probe went out.
  Failure portFailure;
  // The SAPI_PROBE_ value of each probe sent, the open's first.
  std::vector<std::int32_t> probes;
  // The probe that failed on the line (it could not be sent, or its answer
  // not read), after which nothing more was sent.
  Failure lineFailure;
  // The time of each answered probe sent after the open, from the call to
  // its return: the whole exchange.
  std::vector<double> exchangeMs;
  // The model code as the latest answered probe read it; -1: none did.
  std::int32_t modelCode = -1;
  DumpComparison dumps = DumpComparison::kNotRead;
  std::vector<std::uint16_t> differing;  // kDiffer: where the two reads differ
  Failure dumpFailure;                   // kReadFailed: the read that failed
  std::int32_t dumpError = 0;            // kReadFailed: its SAPI_ERROR_ code
};

struct ProbeTally {
  int sent = 0;
  int answered = 0;
  int noByte = 0;
  int incomplete = 0;
  int badChecksum = 0;
  int lineFailed = 0;
};

ProbeTally CountProbes(const std::vector<std::int32_t>& outcomes);

// The least a probe exchange takes at `delay`: the probe's bytes on the wire
// at 2400 baud and the pause after it, within which its answer fits whole.
double LeastProbeExchangeMs(int delay);

struct Spread {
  double min = 0;
  double median = 0;
  double max = 0;
};
// Of at least one value.
Spread SpreadOf(std::vector<double> values);

// The addresses whose bytes differ between two reads of the same blocks.
std::vector<std::uint16_t> DifferingAddresses(const std::map<std::uint16_t, std::uint8_t>& first,
                                              const std::map<std::uint16_t, std::uint8_t>& second);

struct LinkDiagnosis {
  std::vector<doctor::Finding> findings;  // subject: the port
  bool sound = false;                     // no finding is a problem
  std::string closing;  // "the link is sound", or "the link is not sound: " the worst problem and what to do
};

LinkDiagnosis DiagnoseLink(const LinkMeasurement& measured);

}  // namespace tidewren::cli
