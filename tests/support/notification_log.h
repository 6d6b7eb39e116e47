// The caller's progress, action and status routines, recording every
// notification in order together with the number of port opens the
// simulated service had seen when it came.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/serial/simulated_backend.h"
#include "tidewren/sapi.h"

namespace tidewren::testing {

// One notification as the caller's routines received it.
struct Notice {
  std::string kind;  // "progress", "action" or "status"
  std::string text;  // the status text, or the number
  int opensSoFar;    // port opens on the service when it came; -1 where not compared

  friend bool operator==(const Notice&, const Notice&) = default;
};

inline Notice Progress(int value) { return {"progress", std::to_string(value), -1}; }
inline Notice Action(int value) { return {"action", std::to_string(value), -1}; }
inline Notice Status(const std::string& text) { return {"status", text, -1}; }

// Records from Install until it goes; one log records at a time.
class NotificationLog {
 public:
  explicit NotificationLog(const serial::SimulatedBackend& sim) : sim_(sim) {}
  ~NotificationLog() {
    if (Current() == this) Current() = nullptr;
  }
  NotificationLog(const NotificationLog&) = delete;
  NotificationLog& operator=(const NotificationLog&) = delete;

  // Gives the link this log's routines.
  void Install() {
    Current() = this;
    sAPI_SetProgressCallbackRoutine(&OnProgress);
    sAPI_SetActionCallbackRoutine(&OnAction);
    sAPI_SetStatusCallbackRoutine(&OnStatus);
  }
  void Clear() { notices_.clear(); }

  const std::vector<Notice>& All() const { return notices_; }
  // The notifications without the open counts, for comparing with a list.
  std::vector<Notice> WithoutOpens() const {
    std::vector<Notice> out = notices_;
    for (Notice& n : out) n.opensSoFar = -1;
    return out;
  }
  std::vector<int> ProgressValues() const {
    std::vector<int> out;
    for (const Notice& n : notices_) {
      if (n.kind == "progress") out.push_back(std::stoi(n.text));
    }
    return out;
  }
  std::vector<std::string> StatusTexts() const {
    std::vector<std::string> out;
    for (const Notice& n : notices_) {
      if (n.kind == "status") out.push_back(n.text);
    }
    return out;
  }

 private:
  static NotificationLog*& Current() {
    static NotificationLog* current = nullptr;
    return current;
  }
  static void Add(const std::string& kind, const std::string& text) {
    if (NotificationLog* log = Current()) {
      log->notices_.push_back({kind, text, static_cast<int>(log->sim_.OpenAttempts().size())});
    }
  }
  static void SAPI_CALL OnProgress(std::int32_t value) { Add("progress", std::to_string(value)); }
  static void SAPI_CALL OnAction(std::int32_t value) { Add("action", std::to_string(value)); }
  static void SAPI_CALL OnStatus(const char* const* text) { Add("status", *text); }

  const serial::SimulatedBackend& sim_;
  std::vector<Notice> notices_;
};

}  // namespace tidewren::testing
