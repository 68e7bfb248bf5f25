// The command line of one subcommand: its positional arguments and the options it declares.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zebcli {

// What a subcommand accepts: options that stand alone (--before) and options that take a value (-o OUT).
struct AcceptedOptions {
    std::set<std::string> flags;
    std::set<std::string> valued;
};

class Arguments {
  public:
    // Every subcommand also takes --help, --time and --quiet. "--" ends the options; "-" is a
    // positional, and so is a word of '-' and a digit (-6, -0.5) unless the command declares it.
    // Returns false with `error` set for an unknown option or an option without its value.
    bool Parse(const std::vector<std::string>& words, const AcceptedOptions& accepted, std::string& error);

    const std::vector<std::string>& positionals() const { return positionals_; }
    bool Has(const std::string& flag) const { return flags_.count(flag) != 0; }
    std::optional<std::string> Value(const std::string& option) const;

  private:
    std::vector<std::string> positionals_;
    std::set<std::string> flags_;
    std::map<std::string, std::string> values_;
};

}  // namespace zebcli
