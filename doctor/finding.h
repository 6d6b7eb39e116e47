// What `tidewren-cli doctor` reports: one finding per fact about the cable's
// set-up, each with its verdict and, where one command fixes it, that command.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tidewren::doctor {

enum class Verdict {
  kOk,       // as it should be
  kNote,     // worth knowing; nothing in the way
  kProblem,  // stands between this user and a working cable
};

struct Finding {
  std::string subject;  // what it is about: a port ("/dev/ttyUSB0"), a USB device ("1-2"), a program ("ModemManager")
  std::string check;    // which check made it: "port", "access", "driver", "holders", "modemmanager", "brltty", ...
  Verdict verdict = Verdict::kOk;
  std::string text;     // one sentence
  std::string fix;      // the command that fixes it, or ""
};

// "ok", "note", "problem".
const char* VerdictName(Verdict verdict);

std::size_t CountProblems(const std::vector<Finding>& findings);

}  // namespace tidewren::doctor
