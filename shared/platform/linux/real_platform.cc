// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "keys/real_clock.h"
#include "locale_glyphs.h"
#include "posix_keyboard.h"
#include "posix_terminal.h"
#include "program/platform.h"
#include "screen/ansi_display.h"
#include "screen/log_display.h"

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
  explicit DisplayOn(std::shared_ptr<Surface> surface, Arguments&&... arguments)
      : surface_(std::move(surface)), display_(*surface_, std::forward<Arguments>(arguments)...) {}

  void OnGlyph(uint8_t character, uint8_t attribute) override {
    display_.OnGlyph(character, attribute);
  }
  void OnControl(uint8_t byte) override { display_.OnControl(byte); }
  void Changed(const TextScreen& screen) override { display_.Changed(screen); }
  void Flush(const TextScreen& screen) override { display_.Flush(screen); }
  void Finish(const TextScreen& screen) override { display_.Finish(screen); }
  void Log(std::string_view line) override { display_.Log(line); }

 private:
  std::shared_ptr<Surface> surface_;
  Shown display_;
};

// The locale's glyph encoding, made at the first use: a run without a terminal seldom needs it.
const GlyphEncoding& LocaleGlyphs() {
  static const GlyphEncoding glyphs = LocaleGlyphEncoding();
  return glyphs;
}

// Whether TERM names a terminal that takes escape sequences: unset, empty and "dumb" do not.
bool TermNamesAScreen() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace

Platform MakeRealPlatform(int argc, char** argv) {
  // A file size limit then fails the write (EFBIG, a full disk to the programs) instead of
  // killing the run with its temporary file left behind.
  signal(SIGXFSZ, SIG_IGN);
  Clock& clock = RealClock();
  std::unique_ptr<Display> display;
  // A dumb terminal is none: it would show the escape sequences as text.
  const std::shared_ptr<PosixTerminal> terminal =
      TermNamesAScreen() ? PosixTerminal::Open() : nullptr;
  if (terminal) {
    // The terminal is shared with the keys.
    display =
        std::make_unique<DisplayOn<PosixTerminal, AnsiDisplay>>(terminal, clock, LocaleGlyphs());
    // A standard error sent away from the terminal (a file, a pipe) is a log: it gets the
    // run's line too.
    if (!isatty(2) && fcntl(2, F_GETFD) != -1) {
      display = std::make_unique<ScreenAndLogDisplay>(std::move(display),
                                                      std::make_unique<StandardErrorSink>());
    }
  } else {
    display = std::make_unique<DisplayOn<StandardErrorSink, LogDisplay>>(
        std::make_shared<StandardErrorSink>(), &LocaleGlyphs);
  }
  // Opened first, the terminal keeps the modes found before raw mode, and restores those.
  EnvironmentBlock environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  // A terminal's screen cannot be read back: the run starts from a blank model.
  return Platform{RealFileSystem(),
                  RealReplacer(),
                  clock,
                  std::move(display),
                  std::make_unique<PosixKeySource>(terminal, clock),
                  std::move(environment),
                  std::move(arguments),
                  nullptr,
                  terminal ? TerminalPresence::kTerminal : TerminalPresence::kNoTerminal};
}

}  // namespace board
