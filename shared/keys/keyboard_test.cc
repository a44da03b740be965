// SPDX-License-Identifier: MIT
#include "keys/keyboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "model_display.h"
#include "scripted_key_source.h"

namespace board {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// One tick, rounded down to whole nanoseconds (65536/1193182 s = 54925401.2 ns).
constexpr nanoseconds kTick{54'925'401};

// The scripted keys, noting how often the screen was flushed when a wait began.
class WatchedKeys : public ScriptedKeySource {
 public:
  WatchedKeys(FakeClock& clock, const ModelDisplay& display)
      : ScriptedKeySource(clock), display_(display) {}
  InputReady WaitForInput(KeyInput input, nanoseconds timeout) override {
    flushes_at_waits.push_back(display_.flushes);
    return ScriptedKeySource::WaitForInput(input, timeout);
  }
  std::vector<int> flushes_at_waits;

 private:
  const ModelDisplay& display_;
};

class KeyboardTest : public ::testing::Test {
 protected:
  KeyboardTest() { clock.Advance(hours(30) + milliseconds(7)); }

  // Runs Pause and returns how long it took on the clock.
  nanoseconds TimedPause(int32_t seconds_to_wait) {
    const nanoseconds start = clock.Now();
    keyboard.Pause(seconds_to_wait);
    return clock.Now() - start;
  }
  // The ticks between two times.
  static int64_t TicksBetween(nanoseconds from, nanoseconds to) {
    return TimerTicksAt(to) - TimerTicksAt(from);
  }
  // Every Ctrl-C mode seen during waits and reads was "a key", and it interrupts again now.
  void ExpectCtrlCWasAKeyOnlyWhileWaiting() const {
    for (CtrlC mode : keys.ctrl_c_while_waiting) EXPECT_EQ(mode, CtrlC::kIsAKey);
    EXPECT_EQ(keys.ctrl_c, CtrlC::kInterrupts);
  }

  FakeClock clock;
  TextScreen screen;
  ModelDisplay display;
  Console console{screen, display};
  WatchedKeys keys{clock, display};
  Keyboard keyboard{console, keys, clock};
};

TEST(TimerTicksTest, TicksComeEvery65536Over1193182Seconds) {
  EXPECT_EQ(TimerTickStart(1), nanoseconds(54'925'402));
  EXPECT_EQ(TimerTickStart(1'193'182), seconds(65'536));
  EXPECT_EQ(TimerTicksAt(seconds(65'536)), 1'193'182);
  EXPECT_EQ(TimerTicksAt(seconds(65'536) - nanoseconds(1)), 1'193'181);
  EXPECT_EQ(TimerTicksAt(seconds(1)), 18);  // 18.2 a second
  EXPECT_EQ(TimerTicksAt(nanoseconds(-5)), 0);
  // Each tick begins at its start and not a nanosecond earlier, up to a century of uptime.
  for (int64_t tick : {int64_t{0}, int64_t{1}, int64_t{17}, int64_t{18}, int64_t{1'193'181},
                       int64_t{1'193'183}, int64_t{123'456'789}, int64_t{100'000'000'007}}) {
    SCOPED_TRACE(tick);
    EXPECT_EQ(TimerTicksAt(TimerTickStart(tick)), tick);
    if (tick > 0) {
      EXPECT_EQ(TimerTicksAt(TimerTickStart(tick) - nanoseconds(1)), tick - 1);
    }
  }
}

TEST_F(KeyboardTest, PauseOfOneSecondLasts17To18TicksWithoutAKey) {
  // Started at different moments of a tick: the first change of the count comes at once or
  // a whole tick later.
  for (nanoseconds phase : {nanoseconds(0), nanoseconds(1), kTick / 2, kTick - nanoseconds(1)}) {
    SCOPED_TRACE(phase.count());
    const nanoseconds tick_start = TimerTickStart(TimerTicksAt(clock.Now()) + 1);
    clock.Advance(tick_start - clock.Now() + phase);
    const nanoseconds start = clock.Now();
    const nanoseconds took = TimedPause(1);
    EXPECT_GE(took, TimerTickStart(17));
    EXPECT_LE(took, TimerTickStart(18) + nanoseconds(1));
    EXPECT_EQ(TicksBetween(start, clock.Now()), 18);
  }
  EXPECT_EQ(keyboard.ReadKey(), "");
  ExpectCtrlCWasAKeyOnlyWhileWaiting();
}

TEST_F(KeyboardTest, TheTickCountIsTheProductsLow16Bits) {
  struct Case {
    int32_t seconds;
    int64_t ticks;
  };
  const std::vector<Case> cases = {
      {2, 36}, {3640, 65520}, {3641, 2}, {-1, 65518}, {2147483647, 65518},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    clock.Advance(TimerTickStart(TimerTicksAt(clock.Now()) + 1) - clock.Now());
    const nanoseconds start = clock.Now();
    keyboard.Pause(c.seconds);
    EXPECT_EQ(TicksBetween(start, clock.Now()), c.ticks);
  }
}

TEST_F(KeyboardTest, AKeyEndsThePauseWhenItArrivesAndStaysForReadKey) {
  const nanoseconds key_time = clock.Now() + milliseconds(300);
  keys.TypeAt(key_time, "x");
  keyboard.Pause(1);
  EXPECT_EQ(clock.Now(), key_time);
  EXPECT_EQ(keyboard.ReadKey(), "x");
  EXPECT_EQ(keyboard.ReadKey(), "");
  ExpectCtrlCWasAKeyOnlyWhileWaiting();
}

TEST_F(KeyboardTest, CtrlCDuringThePauseIsAKey) {
  keys.TypeAt(clock.Now() + milliseconds(100), "\x03");
  EXPECT_LT(TimedPause(1), milliseconds(101));
  EXPECT_EQ(keyboard.ReadKey(), "\x03");
  EXPECT_FALSE(keys.ctrl_c_while_waiting.empty());
  ExpectCtrlCWasAKeyOnlyWhileWaiting();
}

TEST_F(KeyboardTest, KeysTypedBeforeThePauseAreThrownAway) {
  keys.Type("ab");
  EXPECT_GT(TimedPause(1), 17 * kTick);
  EXPECT_EQ(keys.discarded, "ab");
  EXPECT_EQ(keyboard.ReadKey(), "");

  // Also those that ReadKey had already taken from the terminal behind an earlier key.
  keys.Type("\x1bOPq");
  EXPECT_EQ(keyboard.ReadKey(), std::string("\0\x3b", 2));
  EXPECT_GT(TimedPause(1), 17 * kTick);
  EXPECT_EQ(keyboard.ReadKey(), "");
}

TEST_F(KeyboardTest, PauseZeroWaitsForAKeyHoweverLong) {
  const nanoseconds key_time = clock.Now() + hours(3) + milliseconds(5);
  keys.TypeAt(key_time, "\r");
  keyboard.Pause(0);
  EXPECT_EQ(clock.Now(), key_time);
  EXPECT_EQ(keyboard.ReadKey(), "\r");
  // 32768 x 18 is 0 in 16 bits: the same wait without limit.
  keys.TypeAt(clock.Now() + hours(2), "y");
  EXPECT_EQ(TimedPause(32768), hours(2));
  EXPECT_EQ(keyboard.ReadKey(), "y");
}

TEST_F(KeyboardTest, PauseShowsTheScreenBeforeItWaits) {
  keyboard.Pause(1);
  ASSERT_FALSE(keys.flushes_at_waits.empty());
  EXPECT_EQ(keys.flushes_at_waits.front(), 1);
}

TEST_F(KeyboardTest, WithoutATerminalPauseOnlyTakesItsTime) {
  keys.RemoveTerminal();
  keys.TypeAt(clock.Now() + milliseconds(10), "x");  // typed nowhere
  const nanoseconds took = TimedPause(1);
  EXPECT_GE(took, TimerTickStart(17));
  EXPECT_LE(took, TimerTickStart(18) + nanoseconds(1));
  // With no key that could come, a wait for a key ends at once.
  EXPECT_EQ(TimedPause(0), nanoseconds(0));
  EXPECT_EQ(keyboard.ReadKey(), "");
}

TEST_F(KeyboardTest, ReadKeyDecodesTheTerminalsKeysWithoutWaiting) {
  EXPECT_EQ(keyboard.ReadKey(), "");
  keys.Type("A\x1bOP\x7f\x1b[200~\x1b[1;5A");
  const nanoseconds start = clock.Now();
  EXPECT_EQ(keyboard.ReadKey(), "A");
  EXPECT_EQ(keyboard.ReadKey(), std::string("\0\x3b", 2));
  EXPECT_EQ(keyboard.ReadKey(), "\x08");
  EXPECT_EQ(keyboard.ReadKey(), std::string("\0\x8d", 2));  // past the paste mark
  EXPECT_EQ(keyboard.ReadKey(), "");
  EXPECT_EQ(clock.Now(), start);
  ExpectCtrlCWasAKeyOnlyWhileWaiting();
}

TEST_F(KeyboardTest, ALoneEscIsTheEscKeyAfterAShortWait) {
  keys.Type("\x1b");
  const nanoseconds start = clock.Now();
  EXPECT_EQ(keyboard.ReadKey(), "\x1b");
  EXPECT_EQ(clock.Now() - start, Keyboard::kEscapeWait);
  // The rest of a sequence that comes within the wait completes it.
  keys.Type("\x1b");
  keys.TypeAt(clock.Now() + milliseconds(10), "[");
  keys.TypeAt(clock.Now() + milliseconds(20), "15~");
  EXPECT_EQ(keyboard.ReadKey(), std::string("\0\x3f", 2));
  // What comes later is a key of its own.
  keys.Type("\x1b");
  keys.TypeAt(clock.Now() + Keyboard::kEscapeWait + milliseconds(1), "x");
  EXPECT_EQ(keyboard.ReadKey(), "\x1b");
  EXPECT_EQ(keyboard.ReadKey(), "");
  clock.Advance(milliseconds(1));
  EXPECT_EQ(keyboard.ReadKey(), "x");
}

TEST_F(KeyboardTest, RedirectedStandardInputFeedsReadKeyByteByByte) {
  keys.RedirectStandardInput(std::string("A\0;\x1bOP", 6));
  EXPECT_EQ(keyboard.ReadKey(), "A");
  EXPECT_EQ(keyboard.ReadKey(), std::string("\0;", 2));  // 00h and the byte after it
  EXPECT_EQ(keyboard.ReadKey(), "\x1b");                 // no decoding
  EXPECT_EQ(keyboard.ReadKey(), "O");
  EXPECT_EQ(keyboard.ReadKey(), "P");
  EXPECT_EQ(keyboard.ReadKey(), "");  // the end of the input is no key
  EXPECT_EQ(keyboard.ReadKey(), "");
}

TEST_F(KeyboardTest, WithRedirectedInputPauseStillWatchesTheTerminal) {
  keys.RedirectStandardInput("f");
  const nanoseconds key_time = clock.Now() + milliseconds(200);
  keys.TypeAt(key_time, "t");
  keyboard.Pause(1);
  EXPECT_EQ(clock.Now(), key_time);
  EXPECT_EQ(keyboard.ReadKey(), "f");
  EXPECT_EQ(keyboard.ReadKey(), "");
  // The terminal's key stays there until the next pause throws it away.
  keyboard.Pause(1);
  EXPECT_EQ(keys.discarded, "t");
}

}  // namespace
}  // namespace board
