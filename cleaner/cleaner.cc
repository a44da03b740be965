#include "cleaner.h"

#include <string_view>

#include "command_line.h"
#include "listing_scan.h"
#include "listing_swap.h"
#include "missing_file_screen.h"

namespace board {

namespace {

constexpr std::string_view kTitle = " - ZENDUP Version 1.0 -";
constexpr std::string_view kCredit = "Upload Warning Cleaner for PCBoard DIR Listings";
constexpr std::string_view kContact = "The Demo Board BBS  -  Node Line (555) 010-2026";
constexpr std::string_view kCopySuffix = ".###";
constexpr std::string_view kBackupSuffix = ".BAK";
constexpr int kListingRecordLength = 5120;

enum class FilePresence { kPresent, kMissing };

FilePresence RequireFile(Layer& layer, std::string_view listing) {
  if (layer.helpers.FileExists(listing)) return FilePresence::kPresent;
  ShowMissingFileScreen(layer.console, "Example Usage: ZENDUP C:\\PCB\\GEN\\DIR15");
  return FilePresence::kMissing;
}

void ShowBanner(Console& console) {
  console.SetColor(colour::kLightRed, colour::kBlack);
  console.CenterLine(kTitle);
  console.SetColor(colour::kYellow, colour::kBlack);
  console.CenterLine(kCredit);
  console.SetColor(colour::kLightGreen, colour::kBlack);
  console.CenterLine(kContact);
  console.SetColor(colour::kLightGrey, colour::kBlack);
  console.CenterLine(std::string(68, '\xC4'));
}

void ShowStatusLines(Console& console, std::string_view listing) {
  console.Locate(12, 1);
  console.SetColor(colour::kYellow, colour::kBlack);
  console.PrintText("PCBoard DIR is  : ");
  console.PrintLine(listing);
  console.PrintLine("Processing line : ");
  console.PrintLine("Warnings Removed: ");
}

// Two rows below the status lines, one line in light red, and the program's colour back.
void ReportFailure(Console& console, std::string_view what, std::string_view path) {
  std::string message = FittingText(std::string(what) + " " + std::string(path),
                                    std::string(what) + " the Listing's Copy");
  console.PrintLine("");
  console.PrintLine("");
  console.SetColor(colour::kLightRed, colour::kBlack);
  console.CenterLine(message);
  console.SetColor(colour::kLightGrey, colour::kBlack);
}

enum class ScanEnd { kScanned, kFailed };

// How a scan into a copy ended, what it counted and which file it read.
struct ScanResult {
  ScanEnd end = ScanEnd::kFailed;
  ScanCounts counts;
  FileIdentity scanned;  // the listing's identity from before the scan opened it
};

// Scans the listing into a new copy, flushed to disk, with both channels closed afterwards.
ScanResult ScanIntoCopy(Layer& layer, const SwapPaths& paths, const std::string& shown_path) {
  Console& console = layer.console;
  ChannelTable& channels = layer.channels;
  ScanResult result;
  // What the listing is before the scan opens it: a node that appends meanwhile changes it.
  const SysResult<FileStatus> status = layer.files.Status(paths.listing, LinkHandling::kFollow);
  if (status.ok()) result.scanned = IdentityOf(status.value);
  // A copy left by an earlier run goes first; the new one is never an old file or a link.
  layer.helpers.DeleteFile(paths.copy);
  channels.CreateNewFile(paths.copy, kCopyChannel);
  const bool copy_created = channels.ErrCode() == 0;
  ShowStatusLines(console, shown_path);
  if (!copy_created) {
    ReportFailure(console, "Unable to Create", paths.copy);
    return result;
  }
  channels.OpenFile(paths.listing, kListingChannel, kListingRecordLength,
                    mode_word::kInputSharedDenyNone);
  if (channels.ErrCode() != 0) {
    // A listing that cannot be read must not pass for one without stamps.
    channels.CloseAll();
    layer.helpers.DeleteFile(paths.copy);
    ReportFailure(console, "Unable to Read", shown_path);
    return result;
  }
  result.counts = ScanListing({channels, kListingChannel, kCopyChannel}, console);
  // Only a copy that will take the listing's place needs to be on the disk first.
  if (result.counts.removed != 0) channels.SyncFile(kCopyChannel);
  channels.CloseAll();
  const bool read_failed = channels.ChannelFault(kListingChannel) != 0;
  if (read_failed || channels.ChannelFault(kCopyChannel) != 0) {
    // An incomplete copy never takes the listing's place.
    layer.helpers.DeleteFile(paths.copy);
    ReportFailure(console, read_failed ? "Unable to Read" : "Unable to Write",
                  read_failed ? shown_path : paths.copy);
    return result;
  }
  result.end = ScanEnd::kScanned;
  return result;
}

}  // namespace

int RunCleaner(Layer& layer, const std::vector<std::string>& arguments, const CountdownPace& pace) {
  const CleanerCommandLine command_line = ReadCleanerCommandLine(arguments);
  if (command_line.options.request != ProgramRequest::kRun) {
    return AnswerRequest(layer.files, {"zendup", kCleanerUsage}, command_line.options);
  }
  Console& console = layer.console;
  console.ClearScreen();
  std::string listing = CommandTail(command_line.options.operands);
  UpperCase(listing);
  if (RequireFile(layer, listing) == FilePresence::kMissing) return layer.EndProgram(0);

  ShowBanner(console);
  const SysResult<SwapPaths> paths = SwapPathsFor(layer.files, listing, kCopySuffix, kBackupSuffix);
  if (!paths.ok()) {
    ShowStatusLines(console, listing);
    ReportFailure(console, "Unable to Read", listing);
    return layer.EndProgram(1);
  }
  while (true) {
    const ScanResult scan = ScanIntoCopy(layer, paths.value, listing);
    if (scan.end == ScanEnd::kFailed) return layer.EndProgram(1);
    switch (ReplaceListing(layer, paths.value, listing, scan.counts.removed, scan.scanned, pace)) {
      case ReplacementEnd::kRescan:
        // A node filed an upload while we scanned: its entry must not be lost.
        continue;
      case ReplacementEnd::kFailed:
        return layer.EndProgram(1);
      case ReplacementEnd::kNoStamps:
      case ReplacementEnd::kReplaced:
      case ReplacementEnd::kAborted:
        return layer.EndProgram(0);
    }
  }
}

}  // namespace board
