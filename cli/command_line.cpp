#include "cli/command_line.h"

#include <string>
#include <vector>

namespace tidewren::cli {

namespace {

// CLI11's spelling of the option's names: "-p,--port", "--json".
std::string NamesOf(const OptionEntry& entry) {
  return (entry.shortName != 0 ? std::string("-") + entry.shortName + "," : std::string()) + "--" + entry.longName;
}

}  // namespace

const OptionEntry* FindOption(const CLI::Option& option) {
  const std::vector<std::string>& longNames = option.get_lnames();
  return longNames.empty() ? nullptr : FindOption(longNames.front());
}

CommandLine::CommandLine() : app_("", "tidewren-cli") {
  app_.set_help_flag();  // --help is an option like the others: the caller decides what it shows
  app_.allow_extras();
  app_.allow_windows_style_options(false);  // on Windows too: "/path" is a word, not an option
  for (const OptionEntry& entry : OptionTable()) {
    CLI::Option* option = nullptr;
    if (entry.valueName != nullptr) {
      // Given twice, the last one counts.
      option = app_.add_option(NamesOf(entry), values_.*entry.text)
                   ->type_name(entry.valueName)
                   ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    } else {
      // A value is refused, but for "true", which says the same (--json=true).
      option = app_.add_flag(NamesOf(entry), values_.*entry.flag)->disable_flag_override();
    }
    option->description(entry.description);
  }
  app_.add_option("words", values_.words);
}

}  // namespace tidewren::cli
