// A capture's note: NAME.md beside NAME.trace in captures/, Markdown for
// people (where the capture came from, what it shows), with one fenced block
// of the kind "replay" that says which job the capture records, with which
// delay, and the job's result line by line (replay_job.h):
//
//   ```replay
//   job: set-model vyper
//   delay: 6
//   result: probes: answered
//   result: written 0x0A, reads back 0x0A
//   ```
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tidewren::testing {

struct CaptureNote {
  std::string job;
  std::int32_t delay = 0;
  std::vector<std::string> result;
};

// False, with `error` saying what is missing, when the note has no replay
// block or the block lacks its job, its delay or its result.
bool ReadCaptureNote(std::string_view text, CaptureNote& note, std::string& error);

}  // namespace tidewren::testing
