#include "cli/link_check.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include "cli/dumps/block_transfers.h"
#include "cli/stop_signals.h"
#include "procedures/pause.h"
#include "procedures/port_opening.h"
#include "tidewren/sapi.h"

namespace tidewren::cli {

namespace {

// The link's probe routine is a plain function: it reaches the probes under way through this.
std::vector<std::int32_t>* g_probes = nullptr;

void SAPI_CALL NoteProbe(std::int32_t outcome) {
  if (g_probes != nullptr) g_probes->push_back(outcome);
}

// While it lives, each probe's outcome is appended to `probes`.
class ProbeNotes {
 public:
  explicit ProbeNotes(std::vector<std::int32_t>& probes) {
    g_probes = &probes;
    sAPI_SetProbeCallbackRoutine(&NoteProbe);
  }
  ~ProbeNotes() {
    sAPI_SetProbeCallbackRoutine(nullptr);
    g_probes = nullptr;
  }
  ProbeNotes(const ProbeNotes&) = delete;
  ProbeNotes& operator=(const ProbeNotes&) = delete;
};

void NoteModelCode(LinkMeasurement& m) {
  if (const std::int32_t code = sAPI_ProbedModelCode(); code >= 0) m.modelCode = code;
}

// The probes after the open's, each timed; a failed one is followed by the
// pause the open makes after one, so that a late answer is over before the
// next probe goes out.
void ProbeOnward(LinkSession& link, LinkMeasurement& m) {
  ProbeNotes notes(m.probes);
  for (std::size_t sent = m.probes.size(); sent < kLinkProbes && CaughtStopSignal() == 0; ++sent) {
    const auto start = std::chrono::steady_clock::now();
    const bool answered = sAPI_InterfacePresent() != 0;
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (answered) {
      m.exchangeMs.push_back(took.count());
      NoteModelCode(m);
    } else if (m.probes.back() == SAPI_PROBE_LINE_FAILED) {
      m.lineFailure = link.TransferFailure("probe " + std::to_string(sent + 1));
      return;
    } else if (sent + 1 < kLinkProbes) {
      procedures::PauseMs(protocol::kPauseAfterFailedProbeMs);
    }
  }
}

// The plain form's reads, as `dump` makes them, twice.
void ReadDumpTwice(LinkSession& link, LinkMeasurement& m) {
  const std::vector<MemoryBlock> blocks = FormBlocks(ImageForm::kPlain);
  std::map<std::uint16_t, std::uint8_t> reads[2];
  constexpr const char* kLabels[] = {"dump 1 of 2", "dump 2 of 2"};
  constexpr const char* kTimes[] = {"first", "second"};
  for (int i = 0; i < 2; ++i) {
    if (!ReadBlocks(link, kLabels[i], blocks, reads[i])) {
      m.dumps = DumpComparison::kReadFailed;
      m.dumpError = sAPI_Error();
      m.dumpFailure = link.TransferFailure(std::string("reading the plain dump the ") + kTimes[i] + " time");
      return;
    }
  }
  m.differing = DifferingAddresses(reads[0], reads[1]);
  m.dumps = m.differing.empty() ? DumpComparison::kAgree : DumpComparison::kDiffer;
}

}  // namespace

LinkMeasurement MeasureLink(LinkSession& link, Console& console, const std::string& port, int delay) {
  LinkMeasurement m;
  m.port = port;
  m.delay = delay;
  if (Failure f = link.ChoosePort(port); f.failed()) {
    m.portFailure = f;
    return m;
  }
  m.port = link.port();
  const procedures::PortOpening opening = procedures::OpenCommPort(m.port, delay);
  m.probes = opening.probes;
  if (!opening.opened) {
    // An interface that did not answer is told from the probes alone.
    const Failure failure = link.OpenFailure(opening);
    if (opening.PortRefused()) {
      m.portFailure = failure;
    } else if (CountProbes(m.probes).lineFailed > 0) {
      m.lineFailure = failure;
    }
    return m;
  }
  NoteModelCode(m);
  console.Status("Sending " + std::to_string(kLinkProbes - static_cast<int>(m.probes.size())) + " more probes");
  ProbeOnward(link, m);
  if (m.lineFailure.failed() || CaughtStopSignal() != 0) return m;
  console.Status("Reading the plain dump twice");
  ReadDumpTwice(link, m);
  return m;
}

}  // namespace tidewren::cli
