#pragma once

#include <cstdint>
#include <string>

#include "layer.h"
#include "listing_swap.h"

namespace board {

// How the retry countdown runs: from `start` down to 1, one pause of `step_seconds` a step.
struct CountdownPace {
  int start = 9;
  int32_t step_seconds = 1;
};

// The countdown a board gets: 9 to 1, a second a step.
inline constexpr CountdownPace kBoardPace{};

// How a replacement ended.
enum class ReplacementEnd {
  kNoStamps,  // nothing removed: the copy is gone, the listing and backup untouched
  kReplaced,  // the copy is the listing, the old listing the backup
  kAborted,   // a key during the countdown: the listing as it was, the copy gone
  kFailed,    // the copy could not take the listing's place: the listing as it was
  kRescan,    // the listing changed since the scan began: scan it again
};

// Replaces the listing by its cleaned copy after a scan that removed `removed` stamps,
// retrying with the framed countdown notice while another process holds the listing, and
// shows how it ended. `shown_path` is the listing's path as the screen shows it.
[[nodiscard]] ReplacementEnd ReplaceListing(Layer& layer, const SwapPaths& paths,
                                            const std::string& shown_path, int64_t removed,
                                            const FileIdentity& scanned, const CountdownPace& pace);

}  // namespace board
