#include <signal.h>
#include <unistd.h>

#include <memory>

#include "ansi_display.h"
#include "log_display.h"
#include "platform.h"
#include "posix_keyboard.h"
#include "posix_terminal.h"
#include "real_clock.h"

namespace board {

namespace {

// Standard error, where a run without a terminal leaves its last screen.
class StandardErrorSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { (void)WriteAllToDescriptor(2, bytes); }
};

// A display together with what it draws on, which it keeps alive as long as it draws.
template <typename Surface, typename Shown>
class DisplayOn : public Display {
 public:
  template <typename... Arguments>
  explicit DisplayOn(std::shared_ptr<Surface> surface, Arguments&... arguments)
      : surface_(std::move(surface)), display_(*surface_, arguments...) {}

  void OnGlyph(uint8_t character, uint8_t attribute) override {
    display_.OnGlyph(character, attribute);
  }
  void OnControl(uint8_t byte) override { display_.OnControl(byte); }
  void Changed(const TextScreen& screen) override { display_.Changed(screen); }
  void Flush(const TextScreen& screen) override { display_.Flush(screen); }
  void Finish(const TextScreen& screen) override { display_.Finish(screen); }

 private:
  std::shared_ptr<Surface> surface_;
  Shown display_;
};

}  // namespace

Platform MakeRealPlatform(int argc, char** argv) {
  // A file size limit then fails the write (EFBIG, a full disk to the programs) instead of
  // killing the run with its temporary file left behind.
  signal(SIGXFSZ, SIG_IGN);
  Clock& clock = RealClock();
  std::unique_ptr<Display> display;
  const std::shared_ptr<PosixTerminal> terminal = PosixTerminal::Open();
  if (terminal) {
    // The terminal is shared with the keys.
    display = std::make_unique<DisplayOn<PosixTerminal, AnsiDisplay>>(terminal, clock);
  } else {
    display = std::make_unique<DisplayOn<StandardErrorSink, LogDisplay>>(
        std::make_shared<StandardErrorSink>());
  }
  // Opened first, the terminal keeps the modes found before raw mode, and restores those.
  EnvironmentBlock environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  // A terminal's screen cannot be read back: the run starts from a blank model.
  return Platform{RealFileSystem(),
                  clock,
                  std::move(display),
                  std::make_unique<PosixKeySource>(terminal, clock),
                  std::move(environment),
                  std::move(arguments),
                  nullptr};
}

}  // namespace board
