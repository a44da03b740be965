#include "cleaner.h"

#include <string_view>

#include "command_line.h"
#include "listing_scan.h"

namespace board {

namespace {

constexpr std::string_view kTitle = " - ZENDUP Version 1.0 -";
constexpr std::string_view kCredit = "Upload Warning Cleaner for PCBoard DIR Listings";
constexpr std::string_view kContact = "The Demo Board BBS  -  Node Line (555) 010-2026";
constexpr std::string_view kCopySuffix = ".###";
constexpr int kListingRecordLength = 5120;

enum class FilePresence { kPresent, kMissing };

void ShowMissingFileScreen(Console& console) {
  console.SetColor(15, 0);
  console.ClearScreen();
  console.Locate(8, 1);
  console.CenterLine("Required File Missing!");
  console.PrintLine("");
  console.SetColor(14, 0);
  console.CenterLine("Example Usage: ZENDUP C:\\PCB\\GEN\\DIR15");
  console.PrintLine("");
  console.PrintLine("");
  console.SetColor(12, 0);
  console.CenterLine("Program Aborted!");
  console.PrintLine("");
  console.PrintLine("");
  console.SetColor(7, 0);
}

FilePresence RequireFile(Layer& layer, std::string_view listing) {
  if (layer.helpers.FileExists(listing)) return FilePresence::kPresent;
  ShowMissingFileScreen(layer.console);
  return FilePresence::kMissing;
}

void ShowBanner(Console& console) {
  console.SetColor(12, 0);
  console.CenterLine(kTitle);
  console.SetColor(14, 0);
  console.CenterLine(kCredit);
  console.SetColor(10, 0);
  console.CenterLine(kContact);
  console.SetColor(7, 0);
  console.CenterLine(std::string(68, '\xC4'));
}

void ShowStatusLines(Console& console, std::string_view listing) {
  console.Locate(12, 1);
  console.SetColor(14, 0);
  console.PrintText("PCBoard DIR is  : ");
  console.PrintLine(listing);
  console.PrintLine("Processing line : ");
  console.PrintLine("Warnings Removed: ");
}

// Two rows below the status lines, one line in light red, and the program's colour back.
void ReportFailure(Console& console, std::string_view what, std::string_view path) {
  std::string message = std::string(what) + " " + std::string(path);
  if (message.size() > 79) message = std::string(what) + " the Listing's Copy";
  console.PrintLine("");
  console.PrintLine("");
  console.SetColor(12, 0);
  console.CenterLine(message);
  console.SetColor(7, 0);
}

}  // namespace

int RunCleaner(Layer& layer, const std::vector<std::string>& arguments) {
  Console& console = layer.console;
  ChannelTable& channels = layer.channels;
  console.ClearScreen();
  std::string listing = CommandTail(arguments);
  UpperCase(listing);
  if (RequireFile(layer, listing) == FilePresence::kMissing) return layer.EndProgram(0);

  ShowBanner(console);
  const std::string copy = listing + std::string(kCopySuffix);
  // A copy left by an earlier run goes first; the new one is never an old file or a link.
  layer.helpers.DeleteFile(copy);
  channels.CreateNewFile(copy, kCopyChannel);
  const bool copy_created = channels.ErrCode() == 0;
  ShowStatusLines(console, listing);
  if (!copy_created) {
    ReportFailure(console, "Unable to Create", copy);
    return layer.EndProgram(1);
  }

  channels.OpenFile(listing, kListingChannel, kListingRecordLength,
                    mode_word::kInputSharedDenyNone);
  if (channels.ErrCode() != 0) {
    // A listing that cannot be read must not pass for one without stamps.
    channels.CloseAll();
    layer.helpers.DeleteFile(copy);
    ReportFailure(console, "Unable to Read", listing);
    return layer.EndProgram(1);
  }
  const ScanCounts counts = ScanListing(layer);
  static_cast<void>(counts);
  channels.CloseAll();
  if (channels.ChannelFault(kListingChannel) != 0) {
    layer.helpers.DeleteFile(copy);
    ReportFailure(console, "Unable to Read", listing);
    return layer.EndProgram(1);
  }
  if (channels.ChannelFault(kCopyChannel) != 0) {
    layer.helpers.DeleteFile(copy);
    ReportFailure(console, "Unable to Write", copy);
    return layer.EndProgram(1);
  }
  return layer.EndProgram(0);
}

}  // namespace board
