// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/channels.h"
#include "files/file_helpers.h"
#include "files/file_system.h"
#include "files/replacement_paths.h"
#include "files/replacer.h"
#include "keys/clock.h"
#include "keys/keyboard.h"
#include "program/platform.h"
#include "screen/console.h"
#include "screen/text_screen.h"

namespace board {

// The parts of the layer the cleaner's pass over a listing works with: the file system and
// the channels that read it, the replacer that claims its copy and puts it in its place, the
// helpers that remove the copy, the screen its lines and notices go on, and the keyboard and
// clock of the retry countdown.
struct ListingParts {
  FileSystem& files;
  Replacer& replacer;
  ChannelTable& channels;
  FileHelpers& helpers;
  Console& console;
  Keyboard& keyboard;
  Clock& clock;
};

// How the retry countdown runs: from `start` down to 1, one pause of `step_seconds` a step.
struct CountdownPace {
  int start = 9;
  int32_t step_seconds = 1;
};

// The countdown a board gets: 9 to 1, a second a step.
inline constexpr CountdownPace kBoardPace{};

// The top row of the lower screen, where the notices of a replacement go.
inline constexpr int kNoticeTop = 17;

// Whether the status lines can reach the lower screen: where FileExists takes a listing path
// of three status rows (after the first label's 18 columns, two rows of 80), so that the
// fourth row stands on kNoticeTop. Never on DOS, where the build sees it and keeps the rows
// of the notices constants.
[[nodiscard]] inline bool StatusLinesReachNotices() {
  return MaxPathLength() >= 2 * TextScreen::kColumns - 18;
}

// The lower screen's top row beside a fourth status row on `kept_row`: one row lower where
// that row is the usual top row, so that the notices leave it standing. A fourth row further
// down (beside a path of four rows or more) stands where the notices cover the status rows
// above it as well, and the screen has no room to move them two rows: they stay, and cover it.
[[nodiscard]] inline int NoticeTopBeside(int kept_row) {
  return StatusLinesReachNotices() && kept_row == kNoticeTop ? kNoticeTop + 1 : kNoticeTop;
}

// How long an unattended run (no terminal, or a log beside it) retries a listing held open,
// unless told otherwise.
inline constexpr int kUnattendedWaitSeconds = 600;

// How long a listing held open is retried, in seconds, or nothing for as long as it takes (a
// key ends it): `asked` when given, else without limit on a terminal and
// kUnattendedWaitSeconds without one or beside a log, where no key may ever come.
[[nodiscard]] std::optional<int> RetryWait(TerminalPresence terminal, std::optional<int> asked);

// The end of a scan that removed nothing: the copy goes, and `message` two rows below the
// status lines, in yellow; the listing and its backup stay as they are.
void ShowNothingRemoved(Console& console, FileHelpers& helpers, const ReplacementPaths& paths,
                        std::string_view message);

// How a replacement ended.
enum class ReplacementEnd {
  kNoStamps,  // nothing removed: the copy is gone, the listing and backup untouched
  kReplaced,  // the copy is the listing, the old listing the backup
  kAborted,   // a key during the countdown: the listing as it was, the copy gone
  kGaveUp,    // still refused when the wait was over: the listing as it was, the copy gone
  kFailed,    // the copy could not take the listing's place: the listing as it was
  kRescan,    // the listing changed since the scan began: scan it again
};

// A replacement's end and what led there.
struct Replacement {
  ReplacementEnd end = ReplacementEnd::kNoStamps;
  int refusals = 0;  // attempts refused before the end
  // The last refusal: kHeldOpen or kBackupRefused, with its DOS error number; for kFailed,
  // kReplaceFailed or kAttributesRefused and the failed step's.
  AttemptResult last;
  HoldersSeen holders = HoldersSeen::kAll;  // for kReplaced: whether every opener was seen
};

// The wait for other processes to let go of a listing, across the attempts of a run: its end,
// set at the first refusal, and whether the attempt after the last countdown is the last.
struct HolderWaitState {
  std::optional<std::chrono::nanoseconds> deadline;
  bool last_attempt = false;
};

// Replaces the listing by its cleaned copy after a scan that removed `removed` stamps,
// retrying with the framed countdown notice while another process holds the listing, for at
// most `wait_seconds` when given, and shows how it ended. `shown_path` is the listing's path
// as the screen shows it. The wait may have begun before: at a refused read of the listing,
// or an earlier replacement of the same run (WaitForHolder); the notices go from `notice_top`
// down.
[[nodiscard]] Replacement ReplaceListing(const ListingParts& parts, const ReplacementPaths& paths,
                                         const std::string& shown_path, int64_t removed,
                                         const FileIdentity& scanned, const CountdownPace& pace,
                                         std::optional<int> wait_seconds, HolderWaitState& state,
                                         int notice_top);

// How a wait for another process to let go of the listing ended.
enum class HolderWait {
  kRetry,    // try again now
  kGaveUp,   // the wait is over: shown, the copy gone
  kAborted,  // a key during the countdown: shown, the copy gone
};

// After an attempt that another process's hold on the listing refused: the framed countdown
// notice from `notice_top` down, within `wait_seconds` (when given) of the first refusal;
// `state` is set at the first call and kept by the caller for the calls after.
[[nodiscard]] HolderWait WaitForHolder(const ListingParts& parts, const ReplacementPaths& paths,
                                       const std::string& shown_path, const CountdownPace& pace,
                                       std::optional<int> wait_seconds, HolderWaitState& state,
                                       int notice_top);

}  // namespace board
