/*
 * Reads the arguments from left to right and stops at the first one that ends the run, turning
 * that ending into text, stream and status. An option without an attached value waits as pending;
 * a following operand fills it, but it is checked and stored only when a later option or the end
 * of the line settles it. Which report appears therefore depends on when settling happens.
 * finish() must follow the last read(), and args() may be called only when neither gave an ending.
 */
#include "cli/command_line.hpp"

#include <vector>

#include "cli/error_report.hpp"
#include "cli/help_text.hpp"
#include "cli/suggestion.hpp"
#include "text/utf8.hpp"

namespace quillmap::cli {

namespace {

// Why reading stops before the last argument, or after it.
struct Ending {
  enum class Kind { Report, ShortHelp, LongHelp, Version };
  Kind kind = Kind::Report;
  // Filled only for Kind::Report; the other kinds get their text in ending_exit.
  StyledText report;
};

using Step = std::optional<Ending>;

Step report(StyledText text) {
  return Ending{Ending::Kind::Report, std::move(text)};
}

// A path option seen without an attached value; `value` stays absent until an operand supplies it.
struct Pending {
  Argument option;
  std::optional<std::string> value;
};

class CommandLineReader {
 public:
  explicit CommandLineReader(std::string_view bin) : bin_(bin) {}

  Step read(const std::string& argument) {
    if (!options_ended_ && argument == "--") {
      // Ends option processing without settling a pending option: a pending option cannot
      // take a value from beyond this point.
      options_ended_ = true;
      return std::nullopt;
    }
    // Once options have ended, this and the next test fail, so even "--input" is then read as an
    // operand.
    if (!options_ended_ && argument.size() > 2 && argument.starts_with("--")) {
      return read_long(std::string_view(argument).substr(2));
    }
    // A lone "-" is too short to be a cluster and goes on as an operand, which is how "-o -" gets
    // "-" as its value.
    if (!options_ended_ && argument.size() > 1 && argument[0] == '-') {
      return read_cluster(argument);
    }
    return read_operand(argument);
  }

  Step finish() {
    // Settling comes first because in "-i a" the value reaches input_ only here; the check for a
    // missing input would otherwise reject that line.
    if (Step step = settle_pending()) return step;
    if (!input_) return report(missing_required_report(bin_, settled_));
    return std::nullopt;
  }

  // Dereferences input_, so it needs a finish() that returned no ending.
  Args args() const { return Args{*input_, output_}; }

 private:
  Step read_long(std::string_view name_and_value) {
    const std::size_t equals = name_and_value.find('=');
    const std::string_view name = name_and_value.substr(0, equals);
    std::optional<std::string_view> attached;
    // "--input=" gives an attached but empty value, unlike "--input", which gives none and waits
    // for the next argument.
    if (equals != std::string_view::npos) attached = name_and_value.substr(equals + 1);

    if (name == "input" || name == "output") {
      if (Step step = settle_pending()) return step;
      return take(name == "input" ? Argument::Input : Argument::Output, attached);
    }
    if (name == "help" || name == "version") {
      const Argument flag = name == "help" ? Argument::Help : Argument::Version;
      // Checked before the pending option is settled, so "-i --help=x" reports the value x and not
      // the missing input value, and a pending option is absent from the usage line.
      if (attached) return report(unexpected_value_report(bin_, *attached, flag, settled_));
      if (Step step = settle_pending()) return step;
      return Ending{flag == Argument::Help ? Ending::Kind::LongHelp : Ending::Kind::Version, {}};
    }

    // The pending option is only listed, not settled, so a second --input that holds a value is
    // not reported as repeated here.
    std::vector<Argument> given = settled_;
    if (pending_ && pending_->value) given.push_back(pending_->option);
    std::string shown = "--";
    shown += name;
    return report(unexpected_long_option_report(bin_, shown, suggest_long_option(name), given));
  }

  // Only the first letter of a cluster is ever read: the flags act at once, the path options
  // take the rest as their value, and any other letter is rejected.
  Step read_cluster(std::string_view cluster) {
    const text::DecodedCharacter letter = text::decode_character(cluster, 1);
    if (!letter.valid) {
      // The undecodable rest is rejected as a whole.
      std::string shown = "-";
      shown += cluster.substr(1);
      return report(unexpected_argument_report(bin_, shown));
    }
    if (letter.code_point == 'h' || letter.code_point == 'V') {
      // A faulty pending option wins over the request: "-i -h" ends with the missing value report
      // instead of the help.
      if (Step step = settle_pending()) return step;
      return Ending{letter.code_point == 'h' ? Ending::Kind::ShortHelp : Ending::Kind::Version, {}};
    }
    if (letter.code_point == 'i' || letter.code_point == 'o') {
      if (Step step = settle_pending()) return step;
      std::optional<std::string_view> attached;
      if (cluster.size() > 2) {
        std::string_view rest = cluster.substr(2);
        // Drops a single '=', so "-ifile" and "-i=file" both give "file", "-i==x" gives "=x" and
        // "-i=" gives an empty value that settle() rejects.
        if (rest.front() == '=') rest.remove_prefix(1);
        attached = rest;
      }
      return take(letter.code_point == 'i' ? Argument::Input : Argument::Output, attached);
    }
    std::string shown = "-";
    shown += cluster.substr(1, letter.length);
    return report(unexpected_argument_report(bin_, shown));
  }

  Step read_operand(const std::string& operand) {
    // A pending option takes one operand: in "-i a b" the a fills it and b is reported as
    // unexpected.
    if (!options_ended_ && pending_ && !pending_->value) {
      pending_->value = operand;
      return std::nullopt;
    }
    return report(unexpected_argument_report(bin_, operand));
  }

  Step take(Argument option, std::optional<std::string_view> attached) {
    // An attached value is settled at once. Otherwise the option replaces pending_, which is why
    // callers settle the earlier one first.
    if (attached) return settle(option, std::string(*attached));
    pending_ = Pending{option, std::nullopt};
    return std::nullopt;
  }

  Step settle_pending() {
    if (!pending_) return std::nullopt;
    Pending pending = std::move(*pending_);
    // Moving the content out leaves pending_ engaged; without the reset the next settling would
    // meet the same option again.
    pending_.reset();
    return settle(pending.option, std::move(pending.value));
  }

  // The order of the checks decides which report a command line like "-i a -i" gets.
  Step settle(Argument option, std::optional<std::string> value) {
    if (!value) return report(missing_value_report(option));
    std::optional<std::string>& slot = option == Argument::Input ? input_ : output_;
    // Stands between the two checks for a missing value: "-i a -i" has no second value and is
    // reported as missing one, while "-i a -i=" has an empty one and is reported as repeated.
    if (slot) return report(repeated_argument_report(bin_, option));
    if (value->empty()) return report(missing_value_report(option));
    slot = std::move(value);
    settled_.push_back(option);
    return std::nullopt;
  }

  // A view of the caller's display name, which must outlive the reader.
  std::string_view bin_;
  bool options_ended_ = false;
  std::optional<Pending> pending_;
  std::optional<std::string> input_;
  std::optional<std::string> output_;
  std::vector<Argument> settled_;  // in the order they were settled
};

Exit report_exit(const StyledText& text, const Environment& environment) {
  const bool styled = styling_enabled(environment.error_is_terminal, environment.term,
                                      environment.no_color_present);
  return Exit{render(text, styled), Stream::Error, 2};
}

Exit ending_exit(const Ending& ending, const Environment& environment) {
  // Holds for standard output only; a report goes on to report_exit, which decides styling again
  // from the facts of standard error.
  const bool styled = styling_enabled(environment.output_is_terminal, environment.term,
                                      environment.no_color_present);
  switch (ending.kind) {
    case Ending::Kind::Report:
      break;
    case Ending::Kind::ShortHelp:
      return Exit{render(short_help(environment.display_name), styled), Stream::Output, 0};
    case Ending::Kind::LongHelp:
      return Exit{render(long_help(environment.display_name), styled), Stream::Output, 0};
    case Ending::Kind::Version:
      return Exit{version_line(), Stream::Output, 0};
  }
  return report_exit(ending.report, environment);
}

}  // namespace

ParseOutcome Args::parse(std::span<const std::string> arguments, const Environment& environment) {
  CommandLineReader reader(environment.display_name);
  for (const std::string& argument : arguments) {
    // The first ending wins, so later arguments are not looked at: "-h --bogus" still prints the
    // short help.
    if (const Step step = reader.read(argument)) return ending_exit(*step, environment);
  }
  if (const Step step = reader.finish()) return ending_exit(*step, environment);
  return reader.args();
}

Exit usage_error_exit(std::string_view message, const Environment& environment) {
  return report_exit(plain_message_report(message), environment);
}

}  // namespace quillmap::cli
