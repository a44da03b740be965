#include "listing_replacement.h"

namespace board {

namespace {

enum class CountdownEnd { kRetry, kAbort };

// The lower screen, where the notices go, and the row the cursor rests on at the end.
constexpr int kNoticeTop = 17;
constexpr int kRestingRow = 24;
constexpr int kDoubleLines = 2;  // the frame's line style

// The framed notice of a refused attempt, over the lower screen; the colours there stay.
void ShowRetryNotice(Console& console, const std::string& shown_path) {
  console.ClearRegion(kNoticeTop, 1, TextScreen::kRows, TextScreen::kColumns, kKeepAttribute);
  console.Locate(19, 1);
  console.SetColor(colour::kWhite, colour::kBlack);
  console.CenterLine("Sharing Violation Attempting to Update");
  console.SetColor(colour::kLightGreen, colour::kBlack);
  console.CenterLine(shown_path);
  console.PrintLine("");
  console.SetColor(colour::kWhite, colour::kBlack);
  console.CenterLine("Will Retry in   seconds");
  console.SetColor(colour::kLightGrey, colour::kBlack);
  console.CenterLine("<Any Key to Abort>");
  // Drawn after the texts, so its border covers what runs into it.
  console.DrawBox(18, 14, 24, 67, kDoubleLines, colour::kLightRed);
}

// Counts down in the gap of "Will Retry in   seconds"; a key at the first poll aborts.
CountdownEnd RunCountdown(Layer& layer, const CountdownPace& pace) {
  Console& console = layer.console;
  for (int countdown = pace.start;;) {
    console.Locate(22, 43);
    console.SetColor(colour::kLightRed, colour::kBlack);
    console.PrintNumber(countdown);
    layer.keyboard.Pause(pace.step_seconds);
    --countdown;
    if (!layer.keyboard.ReadKey().empty()) return CountdownEnd::kAbort;
    // A key typed between the two polls only brings the next attempt forward.
    if (countdown <= 0 || !layer.keyboard.ReadKey().empty()) return CountdownEnd::kRetry;
  }
}

void ShowAbort(Layer& layer, const SwapPaths& paths, const std::string& shown_path) {
  Console& console = layer.console;
  layer.helpers.DeleteFile(paths.copy);
  console.SetColor(colour::kLightRed, colour::kBlack);
  console.ClearScreen();
  console.Locate(13, 1);
  console.CenterLine("Failed Attempt At Renaming " + shown_path);
  console.SetColor(colour::kLightGrey, colour::kBlack);
  console.Locate(kRestingRow, 1);
}

void ShowReplaceFailure(Layer& layer, const SwapPaths& paths, const std::string& shown_path) {
  Console& console = layer.console;
  layer.helpers.DeleteFile(paths.copy);
  console.ClearRegion(kNoticeTop, 1, TextScreen::kRows, TextScreen::kColumns, kKeepAttribute);
  console.Locate(kNoticeTop, 1);
  console.SetColor(colour::kLightRed, colour::kBlack);
  std::string message = FittingText("Unable to Replace " + shown_path + " - Left As It Was",
                                    "Unable to Replace the Listing - Left As It Was");
  console.CenterLine(message);
  console.SetColor(colour::kLightGrey, colour::kBlack);
  console.Locate(kRestingRow, 1);
}

void ShowNoStamps(Layer& layer, const SwapPaths& paths) {
  Console& console = layer.console;
  layer.helpers.DeleteFile(paths.copy);
  console.PrintLine("");
  console.PrintLine("");
  console.SetColor(colour::kYellow, colour::kBlack);
  console.CenterLine("No Warning Stamps Found During This Run!");
  console.SetColor(colour::kLightGrey, colour::kBlack);
  console.Locate(kRestingRow, 1);
}

}  // namespace

ReplacementEnd ReplaceListing(Layer& layer, const SwapPaths& paths, const std::string& shown_path,
                              int64_t removed, const FileIdentity& scanned,
                              const CountdownPace& pace) {
  layer.channels.CloseAll();
  if (removed == 0) {
    ShowNoStamps(layer, paths);
    return ReplacementEnd::kNoStamps;
  }
  while (true) {
    // No descriptor of ours may stay open on the listing: it would count as a holder.
    layer.channels.CloseAll();
    const ReplaceResult result = layer.files.ReplaceListing(paths, scanned);
    switch (result.outcome) {
      case SwapOutcome::kReplaced:
        layer.console.Locate(23, 1);
        return ReplacementEnd::kReplaced;
      case SwapOutcome::kListingChanged:
        return ReplacementEnd::kRescan;
      case SwapOutcome::kReplaceFailed:
        ShowReplaceFailure(layer, paths, shown_path);
        return ReplacementEnd::kFailed;
      case SwapOutcome::kHeldOpen:
      case SwapOutcome::kBackupRefused:
        break;
    }
    ShowRetryNotice(layer.console, shown_path);
    if (RunCountdown(layer, pace) == CountdownEnd::kAbort) {
      ShowAbort(layer, paths, shown_path);
      return ReplacementEnd::kAborted;
    }
  }
}

}  // namespace board
