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

// The ANSI display together with the terminal it draws on, which it shares with the keys.
class TerminalDisplay : public Display {
 public:
  TerminalDisplay(std::shared_ptr<PosixTerminal> terminal, Clock& clock)
      : terminal_(std::move(terminal)), display_(*terminal_, clock) {}

  void OnGlyph(uint8_t character, uint8_t attribute) override {
    display_.OnGlyph(character, attribute);
  }
  void OnControl(uint8_t byte) override { display_.OnControl(byte); }
  void Changed(const TextScreen& screen) override { display_.Changed(screen); }
  void Flush(const TextScreen& screen) override { display_.Flush(screen); }
  void Finish(const TextScreen& screen) override { display_.Finish(screen); }

 private:
  std::shared_ptr<PosixTerminal> terminal_;
  AnsiDisplay display_;
};

// The log display together with its sink.
class StandardErrorLog : public Display {
 public:
  void OnGlyph(uint8_t character, uint8_t attribute) override {
    display_.OnGlyph(character, attribute);
  }
  void OnControl(uint8_t byte) override { display_.OnControl(byte); }
  void Changed(const TextScreen& screen) override { display_.Changed(screen); }
  void Flush(const TextScreen& screen) override { display_.Flush(screen); }
  void Finish(const TextScreen& screen) override { display_.Finish(screen); }

 private:
  StandardErrorSink sink_;
  LogDisplay display_{sink_};
};

}  // namespace

Platform MakeRealPlatform() {
  Clock& clock = RealClock();
  std::unique_ptr<Display> display;
  const std::shared_ptr<PosixTerminal> terminal = PosixTerminal::Open();
  if (terminal) {
    display = std::make_unique<TerminalDisplay>(terminal, clock);
  } else {
    display = std::make_unique<StandardErrorLog>();
  }
  // Opened first, the terminal keeps the modes found before raw mode, and restores those.
  return Platform{RealFileSystem(), clock, std::move(display),
                  std::make_unique<PosixKeySource>(terminal, clock)};
}

}  // namespace board
