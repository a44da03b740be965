// SPDX-License-Identifier: MIT
// The keyboard on a real terminal: the key probe in a pseudo-terminal pauses one second and
// shows the next key and how long the pause took.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "pty_harness.h"

namespace board {
namespace {

using std::chrono::milliseconds;

PtyOptions ProbeOptions(std::vector<std::string> arguments = {}) {
  PtyOptions options;
  options.argv = {KEY_PROBE_PATH};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.environment = {"TERM=xterm", "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
  options.timeout = milliseconds(30'000);
  return options;
}

// The modes a new pseudo-terminal starts with: what the probe's terminal had before it.
termios FreshModes() {
  int master = -1;
  int slave = -1;
  termios modes{};
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    tcgetattr(slave, &modes);
    close(slave);
    close(master);
  }
  return modes;
}

void ExpectModesAsFresh(const PtySession& session) {
  const std::optional<termios> modes = session.TerminalModes();
  ASSERT_TRUE(modes.has_value());
  const termios fresh = FreshModes();
  EXPECT_EQ(modes->c_lflag, fresh.c_lflag);
  EXPECT_EQ(modes->c_iflag, fresh.c_iflag);
  EXPECT_EQ(modes->c_oflag, fresh.c_oflag);
  EXPECT_EQ(modes->c_cc[VMIN], fresh.c_cc[VMIN]);
}

// Waits until the probe is in its pause: the line is shown and Ctrl-C is a key (which the
// pause sets only after it threw away what was typed before it).
bool WaitForThePause(PtySession& session) {
  if (!session.WaitForText("Pausing for a key")) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::optional<termios> modes = session.TerminalModes();
    if (modes && (modes->c_lflag & ISIG) == 0) {
      // Raw for the run: no echo, no line editing.
      EXPECT_EQ(modes->c_lflag & (ECHO | ICANON), 0u);
      return true;
    }
    (void)session.WaitForText("\x01not shown\x01", milliseconds(2));
  }
  return false;
}

// The pause's length in milliseconds as the probe showed it, or -1.
long PauseMilliseconds(const PtySession& session) {
  const std::string screen = session.ScreenText();
  const size_t at = screen.find("Pause took ");
  if (at == std::string::npos) return -1;
  return std::stol(screen.substr(at + 11));
}

TEST(KeyboardTerminalTest, AKeyEndsThePauseEarlyAndIsTheNextKey) {
  struct Case {
    std::string typed;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"x", "Key: 78"},           {"\x1bOP", "Key: 00 3B"}, {"\x1b[1;5A", "Key: 00 8D"},
      {"\x1b[15~", "Key: 00 3F"}, {"\x03", "Key: 03"},      {"\x1b", "Key: 1B"},
      {"\r", "Key: 0D"},          {"\x7f", "Key: 08"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    PtySession session(ProbeOptions());
    ASSERT_TRUE(WaitForThePause(session)) << session.ScreenText();
    session.SendInput(c.typed);
    EXPECT_TRUE(session.Wait().ExitedWith(0)) << session.Wait();
    EXPECT_NE(session.ScreenText().find(c.shown + "\n"), std::string::npos) << session.ScreenText();
    // Ended by the key, well before the second was over.
    const long took = PauseMilliseconds(session);
    EXPECT_GE(took, 0) << session.ScreenText();
    EXPECT_LT(took, 900) << session.ScreenText();
    ExpectModesAsFresh(session);
  }
}

TEST(KeyboardTerminalTest, WithoutAKeyThePauseLastsAboutASecond) {
  PtySession session(ProbeOptions());
  EXPECT_TRUE(session.Wait().ExitedWith(0)) << session.Wait();
  EXPECT_NE(session.ScreenText().find("Key: none"), std::string::npos) << session.ScreenText();
  const long took = PauseMilliseconds(session);
  EXPECT_GE(took, 800) << session.ScreenText();
  EXPECT_LE(took, 5000) << session.ScreenText();
  ExpectModesAsFresh(session);
}

TEST(KeyboardTerminalTest, CtrlCOutsideTheWaitsEndsTheProgramAndRestoresTheTerminal) {
  PtySession session(ProbeOptions({"linger"}));
  ASSERT_TRUE(session.WaitForText("Lingering")) << session.ScreenText();
  const std::optional<termios> modes = session.TerminalModes();
  ASSERT_TRUE(modes.has_value());
  EXPECT_NE(modes->c_lflag & ISIG, 0u);
  EXPECT_EQ(modes->c_lflag & ECHO, 0u);
  session.SendInput("\x03");
  const PtyExit exit = session.Wait();
  EXPECT_EQ(exit.kind, PtyExit::Kind::kSignaled) << exit;
  EXPECT_EQ(exit.code, SIGINT) << exit;
  ExpectModesAsFresh(session);
}

}  // namespace
}  // namespace board
