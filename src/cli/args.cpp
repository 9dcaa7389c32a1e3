#include "cli/args.hpp"

#include <span>

#include "cli/command_line.hpp"
#include "cli/display_name.hpp"
#include "platform.hpp"

namespace quillmap::cli {

namespace {

Environment current_environment() {
  const std::vector<std::string>& arguments = platform::arguments();
  Environment environment;
  environment.display_name =
      display_name(arguments.empty() ? std::string_view() : std::string_view(arguments.front()));
  environment.output_is_terminal = platform::is_terminal(platform::Stream::Output);
  environment.error_is_terminal = platform::is_terminal(platform::Stream::Error);
  environment.term = platform::environment_variable("TERM");
  environment.no_color_present = platform::environment_variable("NO_COLOR").has_value();
  return environment;
}

// A closed pipe or a full disk must not change how the process ends, so write failures are
// dropped.
[[noreturn]] void write_and_exit(const Exit& exit) {
  const int fd = platform::stream_descriptor(exit.stream);
  std::size_t written = 0;
  while (written < exit.text.size()) {
    const platform::WriteResult result =
        platform::write_some(fd, exit.text.data() + written, exit.text.size() - written);
    if (result.error != 0 || result.count == 0) break;
    written += result.count;
  }
  platform::exit_process(exit.status);
}

}  // namespace

Args Args::parse() {
  const std::vector<std::string>& arguments = platform::arguments();
  const std::span<const std::string> after_program =
      arguments.empty() ? std::span<const std::string>()
                        : std::span<const std::string>(arguments).subspan(1);
  ParseOutcome outcome = parse_command_line(after_program, current_environment());
  if (Exit* exit = std::get_if<Exit>(&outcome)) write_and_exit(*exit);
  return std::get<Args>(std::move(outcome));
}

void exit_with_usage_error(std::string_view message) {
  write_and_exit(usage_error_exit(message, current_environment()));
}

}  // namespace quillmap::cli
