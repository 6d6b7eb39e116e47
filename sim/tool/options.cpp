#include "sim/tool/options.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <vector>

namespace tidewren::sim {

namespace {

// A number as the help and the manual page spell it: decimal digits, or hex
// digits after 0x or 0X. A leading zero is decimal (010 is ten); a sign, white
// space or anything after the digits makes the text no number.
bool ParseNumber(const std::string& text, long long low, long long high, long long& out) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const unsigned long long base = hex ? 16 : 10;
  const std::size_t from = hex ? 2 : 0;
  if (text.size() <= from) return false;
  unsigned long long value = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    if (value > (static_cast<unsigned long long>(INT64_MAX) - digit) / base) return false;  // would pass INT64_MAX
    value = value * base + digit;
  }
  const auto number = static_cast<long long>(value);
  if (number < low || number > high) return false;
  out = number;
  return true;
}

template <typename T>
std::function<bool(const std::string&)> Number(T& field, long long low, long long high) {
  return [&field, low, high](const std::string& text) {
    long long value = 0;
    if (!ParseNumber(text, low, high, value)) return false;
    field = static_cast<T>(value);
    return true;
  };
}

std::function<bool(const std::string&)> Text(std::string& field) {
  return [&field](const std::string& text) {
    field = text;
    return !text.empty();
  };
}

std::function<bool(const std::string&)> Flag(bool& field, bool value = true) {
  return [&field, value](const std::string&) {
    field = value;
    return true;
  };
}

bool ParseModel(const std::string& text, SimOptions& o) {
  long long value = 0;
  if (text == "vyper") {
    o.model = kModelVyper;
  } else if (text == "gekko") {
    o.model = kModelGekko;
  } else if (ParseNumber(text, 0, 255, value)) {
    o.model = static_cast<std::uint8_t>(value);
  } else {
    return false;
  }
  o.modelGiven = true;
  return true;
}

struct OptionEntry {
  const char* name;
  const char* value;  // nullptr for a flag
  const char* help;
  std::function<bool(const std::string&)> apply;
};

constexpr long long kDay = 86'400'000;

std::vector<OptionEntry> Entries(SimOptions& o) {
  Faults& f = o.faults;
  return {
      {"model", "MODEL", "model code at 0x24: vyper (0x0A), gekko (0x0D, the default) or a number such as 0x0D",
       [&o](const std::string& t) { return ParseModel(t, o); }},
      {"latency", "MS", "pause before the device starts an answer (default 5)", Number(o.latencyMs, 0, kDay)},
      {"command-gap", "MS", "a command whose bytes stop coming for longer is dropped (default 500)",
       Number(o.commandGapMs, 1, kDay)},
      {"memory", "FILE", "load memory from a raw image of 1 to 65536 bytes, copied from address 0 over the generated contents",
       Text(o.memoryFile)},
      {"memory-seed", "N", "seed of the generated memory contents (default 1)", Number(o.memorySeed, 0, INT64_MAX)},
      {"dives", "COUNT", "number of generated dives (default 3; 0 for none)", Number(o.diveCount, 0, 1000)},
      {"dive-seed", "N", "seed of the generated dives (default 1)", Number(o.diveSeed, 0, INT64_MAX)},
      {"dive-file", "FILE", "load the dives from a dive log file instead of generating them", Text(o.diveFile)},
      {"port", "DEVICE",
       "serve on this serial device or terminal (the far end of a null-modem cable, a USB gadget's port) instead of "
       "a new pseudo-terminal; nothing is announced, and --link is refused",
       Text(o.port)},
      {"link", "PATH", "make a symlink PATH to the port (replacing an older symlink; removed at exit)", Text(o.link)},
      {"save", "FILE", "save the memory image to FILE after every stored write and when ending on SIGINT or SIGTERM",
       Text(o.save)},
      {"log", nullptr, "log the traffic to standard error, one line per packet: time, direction, bytes, meaning",
       Flag(o.log)},
      {"no-announce", nullptr, "do not list the port where the window and the command line look for emulated ports",
       Flag(o.announce, false)},
      {"silent", nullptr, "fault: never answer", Flag(f.silent)},
      {"silent-after", "N", "fault: answer the first N commands, then fall silent for good", Number(f.silentAfter, 0, INT32_MAX)},
      {"garbage", nullptr, "fault: every answer is noise with a wrong checksum", Flag(f.garbage)},
      {"answer-from-probe", "K", "fault: leave probes (reads of 1 byte at 0x24) unanswered before the K-th",
       Number(f.answerFromProbe, 0, 1'000'000)},
      {"wrong-probe-echo", "K", "fault: the first K answers to a read of 1 byte at 0x24 echo address 0x25",
       Number(f.wrongProbeEchoes, 0, 1'000'000)},
      {"bad-checksum", "N", "fault: the N-th answer (counting every reply and dive packet from 1) has a wrong checksum",
       Number(f.badChecksumAnswer, 0, INT32_MAX)},
      {"wrong-write-count", nullptr, "fault: write replies carry the count plus one (the bytes are stored)",
       Flag(f.wrongWriteCount)},
      {"drop-writes", nullptr, "fault: writes are acknowledged as usual but their bytes are not stored",
       Flag(f.dropWrites)},
      {"unrequested-reply", "MS",
       "fault: MS after each write reply, send unasked the reply to a read of the bytes written, as written",
       [&f](const std::string& t) {
         long long ms = 0;
         if (!ParseNumber(t, 0, kDay, ms)) return false;
         f.unrequestedReplyNs = Milliseconds(ms);
         return true;
       }},
      {"split", nullptr, "fault: send every answer in two parts with a pause between them", Flag(f.split)},
      {"split-at", "N", "with --split: bytes in the first part (default half the answer)", Number(f.splitAt, 0, 255)},
      {"split-gap", "MS", "with --split: the pause between the parts (default 200)",
       [&f](const std::string& t) {
         long long ms = 0;
         if (!ParseNumber(t, 0, kDay, ms)) return false;
         f.splitGapNs = Milliseconds(ms);
         return true;
       }},
      {"cut-answer", "N", "fault: the N-th answer is cut short", Number(f.cutAnswer, 0, INT32_MAX)},
      {"cut-bytes", "N", "with --cut-answer: how many bytes are cut from its end (default 1)", Number(f.cutBytes, 1, 255)},
      {"stray", "N", "fault: N stray bytes follow every memory read and write reply", Number(f.strayBytes, 0, 255)},
      {"stray-value", "BYTE", "with --stray: the value of the stray bytes (default 0xEE)", Number(f.strayValue, 0, 255)},
      {"silent-in-dive", "K", "fault: go silent for good in the middle of the K-th dive of the log",
       Number(f.silentInDive, 0, INT32_MAX)},
      {"oversize-dive", "K", "fault: the first packet of the K-th dive announces more data than a host's buffer holds",
       Number(f.oversizeDive, 0, INT32_MAX)},
      {"oversize-length", "N", "with --oversize-dive: data bytes in that packet, all of them sent (default 40)",
       Number(f.oversizeLength, 1, 255)},
      {"help", nullptr, "show this text and exit", Flag(o.help)},
      {"version", nullptr, "show the version and exit", Flag(o.version)},
  };
}

// The first fault on the command line, thrown to end CLI11's reading of it there.
struct Refusal {
  std::string message;
};

std::string BadValue(const std::string& name, const std::string& value) {
  return "bad value for " + name + ": \"" + value + "\"";
}

// CLI11 leaves the words that are no option of the emulator in
// app.remaining(), in their order: unknown options, and arguments, of which
// tidewren-sim takes none. The first of them is refused; "-h" alone is --help.
void RefuseLeftWords(const CLI::App& app, SimOptions& options) {
  for (const std::string& word : app.remaining()) {
    if (word == "-h") {
      options.help = true;
    } else if (word.rfind("--", 0) == 0) {
      throw Refusal{"unknown option " + word.substr(0, word.find('='))};
    } else {
      throw Refusal{"unexpected argument \"" + word + "\""};
    }
  }
}

// The command line as CLI11 reads it: while it reads, CLI11 takes the words
// off the back of `left`, so the words it read last are known.
struct Line {
  Line(int argc, const char* const* argv) : words(argv + 1, argv + argc), left(words.rbegin(), words.rend()) {}

  // The word read last (back = 0), or the one before it (back = 1); "" for none.
  std::string Read(std::size_t back) const {
    const std::size_t read = words.size() - left.size();
    return read > back ? words[read - 1 - back] : std::string();
  }

  std::vector<std::string> words;
  std::vector<std::string> left;
};

// Applies the option CLI11 has just read, with `value` as CLI11 made of it.
// Where the two readings differ the emulator's holds: "--latency=" gives an
// empty value, where CLI11 takes the next word for it, and a flag given any
// value is refused, where CLI11 reads --log=, --log={} and --log=true as --log.
void Take(const OptionEntry& entry, const std::string& name, const std::string& value, const Line& line) {
  const std::string word = line.Read(0);
  if (entry.value == nullptr) {
    if (word != name) throw Refusal{BadValue(name, word.substr(name.size() + 1))};
    entry.apply(value);
    return;
  }
  const std::string given = line.Read(1) == name + "=" && word == value ? std::string() : value;
  if (!entry.apply(given)) throw Refusal{BadValue(name, given)};
}

// An option at the end of the line without its value: CLI11 names it at the
// start of its message ("--latency: 1 required MS missing").
std::string Explain(const CLI::ParseError& error, const Line& line) {
  const std::string what = error.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) == nullptr || what.rfind("--", 0) != 0) return what;
  const std::string name = what.substr(0, what.find(':'));
  return line.Read(0) == name + "=" ? BadValue(name, "") : name + " needs a value";
}

// Reads the line with the options `entries` defines; each is applied as
// soon as CLI11 has read it, so that the first fault on the line is the one
// refused.
void ReadLine(const std::vector<OptionEntry>& entries, Line& line, SimOptions& parsed) {
  CLI::App app("", "tidewren-sim");
  app.set_help_flag();  // --help is in the table like the other options
  app.allow_extras();   // refused by RefuseLeftWords, in the line's order
  app.allow_windows_style_options(false);
  for (const OptionEntry& entry : entries) {
    const std::string name = std::string("--") + entry.name;
    CLI::Option* option = entry.value == nullptr ? app.add_flag(name) : app.add_option(name)->type_name(entry.value);
    option->trigger_on_parse()->each([&app, &parsed, &line, &entry, name](const std::string& value) {
      RefuseLeftWords(app, parsed);  // a fault before this option comes first
      Take(entry, name, value, line);
    });
  }
  try {
    app.parse(line.left);
  } catch (const CLI::ParseError& fault) {
    RefuseLeftWords(app, parsed);
    throw Refusal{Explain(fault, line)};
  }
  RefuseLeftWords(app, parsed);
}

// Breaks text into lines of at most `width` characters, each but the first
// indented by `indent` spaces.
std::string Wrap(const std::string& text, std::size_t indent, std::size_t width) {
  std::string out;
  std::size_t column = indent;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (column > indent && column + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (column > indent) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    start = end + 1;
  }
  return out;
}

constexpr std::size_t kHelpIndent = 26;
constexpr std::size_t kHelpWidth = 79;

}  // namespace

bool ParseOptions(int argc, const char* const* argv, SimOptions& options, std::string& error) {
  SimOptions parsed;
  Line line(argc, argv);
  try {
    ReadLine(Entries(parsed), line, parsed);
  } catch (const Refusal& refusal) {
    error = refusal.message;
    return false;
  }
  if (!parsed.port.empty() && !parsed.link.empty()) {
    error = "--link cannot go with --port: the port has its own name";
    return false;
  }
  options = parsed;
  return true;
}

std::string HelpText() {
  SimOptions unused;
  std::string text =
      "Usage: tidewren-sim [OPTION]...\n"
      "Serves an emulated dive computer with its interface cable on a pseudo-terminal,\n"
      "in real time at 2400 baud. Prints the port's path on one line, then runs until\n"
      "SIGINT or SIGTERM. Options take their value as --name VALUE or --name=VALUE;\n"
      "numbers may be written in hex (0x...). Faults are off unless given.\n\n";
  for (const OptionEntry& entry : Entries(unused)) {
    std::string left = std::string("  --") + entry.name + (entry.value ? std::string(" ") + entry.value : "");
    if (left.size() < kHelpIndent) {
      left.resize(kHelpIndent, ' ');
    } else {
      left += "\n" + std::string(kHelpIndent, ' ');
    }
    text += left + Wrap(entry.help, kHelpIndent, kHelpWidth) + "\n";
  }
  text +=
      "\nThe running emulator is listed in $XDG_RUNTIME_DIR/tidewren/ports/ (or\n"
      "/tmp/tidewren-UID/ports/) so that the tools find it without being told.\n";
  return text;
}

std::string VersionText() { return "tidewren-sim " TIDEWREN_VERSION "\n"; }

}  // namespace tidewren::sim
