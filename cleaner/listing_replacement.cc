// SPDX-License-Identifier: MIT
#include "listing_replacement.h"

#include <chrono>

namespace board {

namespace {

using std::chrono::nanoseconds;

// How a countdown ended: time for another attempt, the last one the wait allows, or a key.
enum class CountdownEnd { kRetry, kLastRetry, kAbort };

// The row the cursor rests on at the end.
constexpr int kRestingRow = 24;
constexpr int kDoubleLines = 2;  // the frame's line style
// The rows of the framed notice, counted from the lower screen's top row: the frame's top and
// bottom, the first text, the countdown, and where the cursor rests once the listing is
// replaced.
constexpr int kFrameTop = 1;
constexpr int kFrameBottom = 7;
constexpr int kFirstText = 2;
constexpr int kCountdown = 5;
constexpr int kReplacedRest = 6;

// `notice_top`, or kNoticeTop where the status lines never reach the lower screen.
int LowerScreenTop(int notice_top) { return StatusLinesReachNotices() ? notice_top : kNoticeTop; }

// The framed notice of a refused attempt, over the lower screen from `top` down; the colours
// there stay.
void ShowRetryNotice(Console& console, const std::string& shown_path, int top) {
  console.ClearRegion(top, 1, TextScreen::kRows, TextScreen::kColumns, kKeepAttribute);
  console.Locate(top + kFirstText, 1);
  console.SetColor(colour::kWhite, colour::kBlack);
  console.CenterLine("Sharing Violation Attempting to Update");
  console.SetColor(colour::kLightGreen, colour::kBlack);
  console.CenterLine(shown_path);
  // By its place: a path too wide for its row prints nothing, and the count must still fall
  // into this line's gap rather than onto the line below.
  console.Locate(top + kCountdown, 1);
  console.SetColor(colour::kWhite, colour::kBlack);
  console.CenterLine("Will Retry in   seconds");
  console.SetColor(colour::kLightGrey, colour::kBlack);
  console.CenterLine("<Any Key to Abort>");
  // Drawn after the texts, so its border covers what runs into it.
  console.DrawBox(top + kFrameTop, 14, top + kFrameBottom, 67, kDoubleLines, colour::kLightRed);
}

// Counts down in the gap of "Will Retry in   seconds"; a key at the first poll aborts. Before
// a `deadline` the count starts no higher than the pauses that still fit, so that the box
// never shows more than the time left, and the attempt after that countdown is the last.
CountdownEnd RunCountdown(Console& console, Keyboard& keyboard, Clock& clock,
                          const CountdownPace& pace, std::optional<nanoseconds> deadline, int top) {
  int countdown = pace.start;
  CountdownEnd end = CountdownEnd::kRetry;
  if (deadline) {
    // A pause lasts at most its whole ticks.
    const nanoseconds pause = TimerTickStart(int64_t{pace.step_seconds} * 18);
    const nanoseconds left = *deadline - clock.Now();
    const int64_t fitting = left.count() <= 0 ? 0 : left / pause;
    if (fitting <= pace.start) {
      countdown = static_cast<int>(fitting);
      end = CountdownEnd::kLastRetry;
    }
  }
  while (countdown > 0) {
    console.Locate(top + kCountdown, 43);
    console.SetColor(colour::kLightRed, colour::kBlack);
    console.PrintNumber(countdown);
    keyboard.Pause(pace.step_seconds);
    --countdown;
    if (!keyboard.ReadKey().empty()) return CountdownEnd::kAbort;
    // A key typed between the two polls only brings the next attempt forward.
    if (countdown > 0 && !keyboard.ReadKey().empty()) return CountdownEnd::kRetry;
  }
  return end;
}

void ShowAbort(Console& console, FileHelpers& helpers, const ReplacementPaths& paths,
               const std::string& shown_path) {
  helpers.DeleteFile(paths.copy);
  console.SetColor(colour::kLightRed, colour::kBlack);
  console.ClearScreen();
  console.Locate(13, 1);
  console.CenterLine("Failed Attempt At Renaming " + shown_path);
  console.SetColor(colour::kLightGrey, colour::kBlack);
  console.Locate(kRestingRow, 1);
}

// Over the lower screen from `top` down, in light red: the listing stays as it was, and why.
void ShowLeftAsItWas(Console& console, FileHelpers& helpers, const ReplacementPaths& paths,
                     const std::string& message, int top) {
  helpers.DeleteFile(paths.copy);
  console.ClearRegion(top, 1, TextScreen::kRows, TextScreen::kColumns, kKeepAttribute);
  console.Locate(top, 1);
  console.SetColor(colour::kLightRed, colour::kBlack);
  console.CenterLine(message);
  console.SetColor(colour::kLightGrey, colour::kBlack);
  console.Locate(kRestingRow, 1);
}

void ShowReplaceFailure(Console& console, FileHelpers& helpers, const ReplacementPaths& paths,
                        const std::string& shown_path, int top) {
  ShowLeftAsItWas(console, helpers, paths,
                  FittingText("Unable to Replace " + shown_path + " - Left As It Was",
                              "Unable to Replace the Listing - Left As It Was"),
                  top);
}

void ShowGaveUp(Console& console, FileHelpers& helpers, const ReplacementPaths& paths,
                const std::string& shown_path, int top) {
  ShowLeftAsItWas(console, helpers, paths,
                  FittingText("Gave Up Retrying " + shown_path + " - Left As It Was",
                              "Gave Up Retrying the Listing - Left As It Was"),
                  top);
}

}  // namespace

void ShowNothingRemoved(Console& console, FileHelpers& helpers, const ReplacementPaths& paths,
                        std::string_view message) {
  helpers.DeleteFile(paths.copy);
  console.PrintLine("");
  console.PrintLine("");
  console.SetColor(colour::kYellow, colour::kBlack);
  console.CenterLine(message);
  console.SetColor(colour::kLightGrey, colour::kBlack);
  console.Locate(kRestingRow, 1);
}

std::optional<int> RetryWait(TerminalPresence terminal, std::optional<int> asked) {
  if (asked) return asked;
  if (terminal != TerminalPresence::kTerminal) return kUnattendedWaitSeconds;
  return std::nullopt;
}

HolderWait WaitForHolder(const ListingParts& parts, const ReplacementPaths& paths,
                         const std::string& shown_path, const CountdownPace& pace,
                         std::optional<int> wait_seconds, HolderWaitState& state, int notice_top) {
  notice_top = LowerScreenTop(notice_top);
  if (wait_seconds && !state.deadline) {
    state.deadline = parts.clock.Now() + std::chrono::seconds(*wait_seconds);
  }
  if (state.deadline && (state.last_attempt || parts.clock.Now() >= *state.deadline)) {
    ShowGaveUp(parts.console, parts.helpers, paths, shown_path, notice_top);
    return HolderWait::kGaveUp;
  }
  ShowRetryNotice(parts.console, shown_path, notice_top);
  const CountdownEnd countdown =
      RunCountdown(parts.console, parts.keyboard, parts.clock, pace, state.deadline, notice_top);
  if (countdown == CountdownEnd::kAbort) {
    ShowAbort(parts.console, parts.helpers, paths, shown_path);
    return HolderWait::kAborted;
  }
  state.last_attempt = countdown == CountdownEnd::kLastRetry;
  return HolderWait::kRetry;
}

Replacement ReplaceListing(const ListingParts& parts, const ReplacementPaths& paths,
                           const std::string& shown_path, int64_t removed,
                           const FileIdentity& scanned, const CountdownPace& pace,
                           std::optional<int> wait_seconds, HolderWaitState& state,
                           int notice_top) {
  notice_top = LowerScreenTop(notice_top);
  parts.channels.CloseAll();
  Replacement replacement;
  if (removed == 0) {
    ShowNothingRemoved(parts.console, parts.helpers, paths,
                       "No Warning Stamps Found During This Run!");
    return replacement;
  }
  while (true) {
    // No descriptor of ours may stay open on the listing: it would count as a holder.
    parts.channels.CloseAll();
    const AttemptResult result = parts.replacer.AttemptReplacement(paths, scanned);
    switch (result.outcome) {
      case AttemptOutcome::kReplaced:
        parts.console.Locate(notice_top + kReplacedRest, 1);
        replacement.end = ReplacementEnd::kReplaced;
        replacement.holders = result.holders;
        return replacement;
      case AttemptOutcome::kListingChanged:
        replacement.end = ReplacementEnd::kRescan;
        return replacement;
      case AttemptOutcome::kReplaceFailed:
      case AttemptOutcome::kAttributesRefused:
        ShowReplaceFailure(parts.console, parts.helpers, paths, shown_path, notice_top);
        replacement.end = ReplacementEnd::kFailed;
        replacement.last = result;
        return replacement;
      case AttemptOutcome::kHeldOpen:
      case AttemptOutcome::kBackupRefused:
        break;
    }
    ++replacement.refusals;
    replacement.last = result;
    switch (WaitForHolder(parts, paths, shown_path, pace, wait_seconds, state, notice_top)) {
      case HolderWait::kRetry:
        continue;
      case HolderWait::kGaveUp:
        replacement.end = ReplacementEnd::kGaveUp;
        return replacement;
      case HolderWait::kAborted:
        replacement.end = ReplacementEnd::kAborted;
        return replacement;
    }
  }
}

}  // namespace board
