// dives: download every logged dive and write it as JSON, header, profile and
// trailer in hex with their lengths. The destination is made ready before
// the port is opened. A download that fails midway (a stop signal included)
// still writes the dives that came before it, marked incomplete.
#include <cstdint>
#include <cstdio>

#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/link_session.h"
#include "cli/result_output.h"
#include "tidewren/sapi.h"

namespace tidewren::cli {

namespace {

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  text.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    text += pair;
  }
  return text;
}

void AddPart(Json& dive, const char* name, const std::uint8_t* bytes, std::size_t count) {
  dive[std::string(name) + "_length"] = count;
  dive[name] = Hex(bytes, count);
}

std::size_t CountDives(const ComputerData& record) {
  std::size_t count = 0;
  for (const DiveRecord* dive = record.DiveList; dive != nullptr; dive = dive->Next) ++count;
  return count;
}

std::string FormatDives(const ComputerData& record, bool complete) {
  Json dives = Json::array();
  for (const DiveRecord* dive = record.DiveList; dive != nullptr; dive = dive->Next) {
    Json& entry = dives.emplace_back(Json::object());
    AddPart(entry, "header", dive->Header, sizeof dive->Header);
    const std::size_t profileLength =
        dive->Profile != nullptr && dive->ProfileLength > 0 ? static_cast<std::size_t>(dive->ProfileLength) : 0;
    AddPart(entry, "profile", dive->Profile, profileLength);
    AddPart(entry, "trailer", dive->Trailer, sizeof dive->Trailer);
  }
  Json json;
  json["complete"] = complete;
  json["count"] = CountDives(record);
  json["dives"] = std::move(dives);
  return JsonText(json);
}

}  // namespace

Failure RunDives(const Invocation& in, Console& console) {
  ResultOutput output;
  if (Failure f = output.Prepare(in.output); f.failed()) return f;
  LinkSession link(console);
  if (Failure f = link.Open(in.port, in.delay); f.failed()) return f;
  ComputerData record{};
  // The download opens no progress plan of its own: the bar counts its packets.
  link.StartProgress(ProgressKind::kPackets, "dives");
  const bool complete = sAPI_DownloadDives(&record) != 0;
  link.EndProgress();
  Failure failure = complete ? Failure{} : link.TransferFailure("downloading the dives");
  const std::string text = FormatDives(record, complete);
  const std::size_t received = CountDives(record);
  sAPI_FreeDiveData(&record);
  if (Failure written = output.Deliver(text); written.failed() && !failure.failed()) return written;
  if (failure.failed() && received > 0) {
    failure.hints.push_back("the dives that came before the failure were written all the same (\"complete\": false)");
  }
  return failure;
}

}  // namespace tidewren::cli
