/*
 * Runs a job named by its text and gives its outcome as lines. RunJob picks the function; each one
 * opens the port, puts the probes line first, and adds either what the job gave or the link's
 * error. The link keeps its last error and the probed model code between calls, so the order of
 * calls matters. RunJob closes the port after the job, whether or not it succeeded.
 */
#include "tests/golden/replay_job.h"

#include <cstdio>

#include "tests/golden/capture.h"
#include "procedures/model_change.h"
#include "procedures/pause.h"
#include "procedures/port_opening.h"
#include "tidewren/sapi.h"

namespace tidewren::testing {

namespace {

using Lines = std::vector<std::string>;

// Only the low byte is shown, so the text is four characters long and fits the buffer even for a
// negative code: -1 would give 0xFF.
std::string CodeText(std::int32_t code) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(code & 0xFF));
  return text;
}

const char* ProbeOutcome(std::int32_t outcome) {
  switch (outcome) {
    case SAPI_PROBE_ANSWERED:
      return "answered";
    case SAPI_PROBE_NO_BYTE:
      return "no byte";
    case SAPI_PROBE_INCOMPLETE:
      return "incomplete";
    case SAPI_PROBE_BAD_CHECKSUM:
      return "bad checksum";
    case SAPI_PROBE_LINE_FAILED:
      return "line failed";
  }
  return "unknown outcome";
}

// With no probes the line is just "probes:", with no space after it.
std::string ProbesLine(const procedures::PortOpening& opening) {
  std::string line = "probes:";
  for (std::size_t i = 0; i < opening.probes.size(); ++i) {
    line += i == 0 ? " " : ", ";
    line += ProbeOutcome(opening.probes[i]);
  }
  return line;
}

// Takes the error the link holds at this moment, so call it before any other link call that could
// replace it.
std::string ErrorLine() {
  const char* message = nullptr;
  const std::int32_t code = sAPI_GetErrorMessage(&message);
  return "error " + std::to_string(code) + ": " + (message != nullptr ? message : "");
}

// A count of 0 gives an empty vector, even from a null pointer.
std::vector<std::uint8_t> Bytes(const std::uint8_t* bytes, std::size_t count) { return {bytes, bytes + count}; }

Lines Probe(const std::string& port, std::int32_t delay) {
  const procedures::PortOpening opening = procedures::OpenCommPort(port, delay);
  if (!opening.opened) return {ProbesLine(opening), ErrorLine()};
  Lines lines{ProbesLine(opening)};
  // As tidewren-cli probe: the probe's reading of 0x24, or a read of its own.
  std::int32_t code = sAPI_ProbedModelCode();
  // A negative code means that the probe left no model code to use, so the byte is read from the
  // device, which sends one more packet.
  if (code < 0) code = sAPI_Read_Byte(SAPI_MODEL_ADDRESS);
  // Success is judged by the link's error and not by the code, since CodeText would turn a
  // negative code into a plausible byte.
  lines.push_back(sAPI_Error() == SAPI_ERROR_NONE ? "model " + CodeText(code) : ErrorLine());
  return lines;
}

// The computer-type change's caller: the port and model of the job; its own
// pauses take virtual time and are none of the link's.
class ReplayedModelChange final : public procedures::ModelChangeCaller {
 public:
  // Keeps a reference to the line, which must outlive this object.
  ReplayedModelChange(procedures::PortChoice choice, std::uint8_t code, serial::SimulatedBackend& line)
      : choice_(std::move(choice)), code_(code), line_(line) {}

 private:
  void ShowStatus(const char*) override {}
  // Moves the simulated clock forward instead of sleeping, so a replay does not wait in real time.
  void Pause(int milliseconds) override { line_.AdvanceTo(line_.NowNs() + serial::Ms(milliseconds)); }
  bool ChoosePort(procedures::PortChoice& choice) override {
    choice = choice_;
    return true;
  }
  std::uint8_t ChooseModelCode() override { return code_; }

  procedures::PortChoice choice_;
  std::uint8_t code_;
  serial::SimulatedBackend& line_;
};

// Runs the whole change through a ReplayedModelChange, then words its end as text.
Lines SetModel(std::uint8_t code, const std::string& port, std::int32_t delay, serial::SimulatedBackend& line) {
  ReplayedModelChange caller({port, delay}, code, line);
  // The read-back's wait for a late answer takes virtual time too.
  const procedures::PauseFunction realPause =
      procedures::SetPauseFunction([&line](int ms) { line.AdvanceTo(line.NowNs() + serial::Ms(ms)); });
  // The pause function set above holds a reference to the line, so the earlier one is put back as
  // soon as this call returns, before the line can go away.
  const procedures::ModelChangeResult result = procedures::ChangeComputerType(caller);
  procedures::SetPauseFunction(realPause);
  Lines lines{ProbesLine(result.opening)};
  const std::string written = "written " + CodeText(result.written);
  // kDone and kNotKept give the same wording, but kDone returns at once while kNotKept goes on to
  // the error line. An end not listed here adds only the error to the probes line.
  switch (result.end) {
    case procedures::ModelChangeEnd::kDone:
      lines.push_back(written + ", reads back " + CodeText(result.held));
      return lines;
    case procedures::ModelChangeEnd::kNotKept:
      lines.push_back(written + ", reads back " + CodeText(result.held));
      break;
    case procedures::ModelChangeEnd::kReadBackFailed:
      lines.push_back(written + ", read-back failed");
      break;
    default:
      break;
  }
  lines.push_back(ErrorLine());
  return lines;
}

// After a failed open no download is tried; the result is the probes line and the error.
Lines Dives(const std::string& port, std::int32_t delay) {
  const procedures::PortOpening opening = procedures::OpenCommPort(port, delay);
  if (!opening.opened) return {ProbesLine(opening), ErrorLine()};
  Lines lines{ProbesLine(opening)};
  ComputerData data{};
  if (sAPI_DownloadDives(&data) == 0) {
    lines.push_back(ErrorLine());
  } else {
    lines.push_back("dives " + std::to_string(data.DiveCount));
    int number = 0;
    // Dives are numbered from 1 in the order of the list.
    for (const DiveRecord* dive = data.DiveList; dive != nullptr; dive = dive->Next) {
      const std::string name = "dive " + std::to_string(++number);
      lines.push_back(name + " header " + HexBytes(Bytes(dive->Header, sizeof dive->Header)));
      // A dive without a profile gets length 0 whatever its ProfileLength says, so the null
      // pointer is not read.
      const std::size_t profileLength = dive->Profile ? static_cast<std::size_t>(dive->ProfileLength) : 0;
      lines.push_back(name + " profile " + HexBytes(Bytes(dive->Profile, profileLength)));
      lines.push_back(name + " trailer " + HexBytes(Bytes(dive->Trailer, sizeof dive->Trailer)));
    }
  }
  // Reached after a failed download too, which is why data starts zeroed. The lines hold their own
  // text, so nothing refers to the records any more.
  sAPI_FreeDiveData(&data);
  return lines;
}

}  // namespace

// The job must match exactly: "set-model" alone gives "no such job: set-model". That return comes
// before any link call, so there is no port to close.
std::vector<std::string> RunJob(const std::string& job, std::int32_t delay, const std::string& port,
                                serial::SimulatedBackend& line) {
  Lines lines;
  if (job == "probe") {
    lines = Probe(port, delay);
  } else if (job == "set-model vyper") {
    lines = SetModel(SAPI_MODEL_VYPER, port, delay, line);
  } else if (job == "set-model gekko") {
    lines = SetModel(SAPI_MODEL_GEKKO, port, delay, line);
  } else if (job == "dives") {
    lines = Dives(port, delay);
  } else {
    return {"no such job: " + job};
  }
  sAPI_CloseCommPort();
  return lines;
}

}  // namespace tidewren::testing
