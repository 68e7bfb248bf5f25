// Option parsing for the subcommands: long and short options anywhere among the positionals.
#include "cli/Arguments.h"

namespace zebcli {

bool Arguments::Parse(const std::vector<std::string>& words, const AcceptedOptions& accepted,
                      std::string& error) {
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            positionals_.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // A negative number is a value, unless the command declares it as an option (get -0).
        if (word[1] >= '0' && word[1] <= '9' && accepted.flags.count(word) == 0 &&
            accepted.valued.count(word) == 0) {
            positionals_.push_back(word);
            continue;
        }
        // --name=value is accepted for valued options.
        std::string name = word, value;
        const size_t equals = word.find('=');
        const bool inlineValue = word.rfind("--", 0) == 0 && equals != std::string::npos;
        if (inlineValue) {
            name = word.substr(0, equals);
            value = word.substr(equals + 1);
        }
        if (name == "--help" || name == "-h" || name == "--time" || name == "--quiet" ||
            accepted.flags.count(name) != 0) {
            if (inlineValue) {
                error = "option " + name + " takes no value";
                return false;
            }
            flags_.insert(name == "-h" ? "--help" : name);
        } else if (accepted.valued.count(name) != 0) {
            if (!inlineValue) {
                if (i + 1 >= words.size()) {
                    error = "option " + name + " needs a value";
                    return false;
                }
                value = words[++i];
            }
            values_[name] = value;
        } else {
            error = "unknown option " + name;
            return false;
        }
    }
    return true;
}

std::optional<std::string> Arguments::Value(const std::string& option) const {
    const auto found = values_.find(option);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

}  // namespace zebcli
