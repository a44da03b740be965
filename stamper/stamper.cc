#include "stamper.h"

#include "directory_lock.h"
#include "missing_file_screen.h"

namespace board {

namespace {

constexpr std::string_view kBanner = "Moktap version 1.0  Upload Warning Stamp for PCBoard Nodes";
constexpr std::string_view kStatusLine = "Stamping Warning to File Description.";
constexpr std::string_view kDescriptionPrefix = "UPDESC.";
constexpr std::string_view kTemporaryName = "moktap.###";
constexpr std::string_view kContinuationIndent = "                               ";  // 31 blanks
constexpr std::string_view kContinuationMark = "|";
constexpr size_t kHeadLength = 32;
constexpr int kDescriptionChannel = 1;
constexpr int kTemporaryChannel = 2;
constexpr int kUnusedRecordLength = -1;

enum class FilePresence { kPresent, kMissing };

enum class StampOutcome {
  kStamped,
  kDescriptionUnreadable,
  kTemporaryRefused,
  kTemporaryWriteFailed,
  kReplaceRefused,
};

FilePresence RequireFile(Layer& layer, std::string_view node, std::string_view description) {
  // A node number holding a path separator would name a file outside this directory.
  const bool names_elsewhere = node.find_first_of("/\\") != std::string_view::npos;
  if (!names_elsewhere && layer.helpers.FileExists(description)) return FilePresence::kPresent;
  ShowMissingFileScreen(layer.console,
                        "Unable to Locate " + std::string(description) + " - File Not Found!");
  return FilePresence::kMissing;
}

// Copies the stamped description into the temporary file, each line ending in CR LF. Only the
// first piece of a long line is held: the rest passes through as it is read.
void WriteStampedCopy(ChannelTable& channels) {
  std::string line;
  channels.ReadLine(kDescriptionChannel, line);
  const std::string_view first_line = line;
  const std::string_view head = first_line.substr(0, kHeadLength);
  const std::string_view tail =
      first_line.size() > kHeadLength ? first_line.substr(kHeadLength) : std::string_view();
  channels.WriteLine(kTemporaryChannel, std::string(head) + std::string(kWarningStamp));
  channels.WriteText(kTemporaryChannel, kContinuationIndent);
  channels.WriteText(kTemporaryChannel, kContinuationMark);
  channels.WriteLineWithRest(kTemporaryChannel, tail, kDescriptionChannel);
  while (!channels.AtEnd(kDescriptionChannel)) {
    channels.ReadLine(kDescriptionChannel, line);
    channels.WriteLineWithRest(kTemporaryChannel, line, kDescriptionChannel);
  }
}

// Writes the complete stamped text to the temporary file, flushed to disk with the
// description's mode and owner, and only then renames it over the description in one step.
// On any failure the description is left as it was and no temporary file stays behind.
StampOutcome StampDescription(Layer& layer, std::string_view description) {
  ChannelTable& channels = layer.channels;
  // Nodes sharing this directory share the temporary name: one run at a time.
  const DirectoryLock lock = DirectoryLock::Acquire(layer.files, ".");
  // Under the lock no live run owns a temporary file, so one found here is a leftover.
  layer.helpers.DeleteFile(kTemporaryName);

  channels.OpenFile(description, kDescriptionChannel, kUnusedRecordLength, mode_word::kInput);
  if (channels.ErrCode() != 0) return StampOutcome::kDescriptionUnreadable;
  channels.CreateNewFile(kTemporaryName, kTemporaryChannel);
  if (channels.ErrCode() != 0) {
    channels.CloseFile(kDescriptionChannel);
    return StampOutcome::kTemporaryRefused;
  }

  WriteStampedCopy(channels);

  const SysResult<FileStatus> original = channels.StatusOfChannel(kDescriptionChannel);
  const uint16_t ownership =
      original.ok() ? channels.CopyOwnership(kTemporaryChannel, original.value) : uint16_t{1};
  channels.SyncFile(kTemporaryChannel);
  channels.CloseFile(kDescriptionChannel);
  channels.CloseFile(kTemporaryChannel);

  StampOutcome outcome = StampOutcome::kStamped;
  if (channels.ChannelFault(kDescriptionChannel) != 0) {
    outcome = StampOutcome::kDescriptionUnreadable;
  } else if (channels.ChannelFault(kTemporaryChannel) != 0 || ownership != 0) {
    outcome = StampOutcome::kTemporaryWriteFailed;
  } else {
    channels.ReplaceFile(kTemporaryName, description);
    if (channels.ErrCode() != 0) outcome = StampOutcome::kReplaceRefused;
  }
  if (outcome != StampOutcome::kStamped) layer.helpers.DeleteFile(kTemporaryName);
  return outcome;
}

std::string_view ReasonText(StampOutcome outcome) {
  switch (outcome) {
    case StampOutcome::kDescriptionUnreadable:
      return "Description Not Readable";
    case StampOutcome::kTemporaryRefused:
      return "Cannot Create moktap.###";
    case StampOutcome::kTemporaryWriteFailed:
      return "Writing moktap.### Failed";
    case StampOutcome::kReplaceRefused:
      return "Description Could Not Be Replaced";
    case StampOutcome::kStamped:
      break;
  }
  return "";
}

// One light red line saying that the description stayed as it was, and why.
void ReportUnstamped(Console& console, std::string_view description, StampOutcome outcome) {
  std::string message =
      std::string(description) + " Left Unstamped - " + std::string(ReasonText(outcome));
  if (message.size() > 79)
    message = "Description Left Unstamped - " + std::string(ReasonText(outcome));
  console.SetColor(12, 0);
  console.CenterLine(message);
  console.SetColor(7, 0);
}

}  // namespace

std::string EnvironmentValue(const EnvironmentBlock& environment, std::string_view name) {
  for (const std::string& entry : environment) {
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return {};
}

int RunStamper(Layer& layer, const EnvironmentBlock& environment) {
  const std::string node = EnvironmentValue(environment, "PCBNODE");
  const std::string description = std::string(kDescriptionPrefix) + node;
  if (RequireFile(layer, node, description) == FilePresence::kMissing) return layer.EndProgram(0);

  Console& console = layer.console;
  console.PrintLine("");
  console.PrintLine("");
  console.CenterLine(kBanner);
  console.CenterLine(kStatusLine);

  const StampOutcome outcome = StampDescription(layer, description);
  if (outcome != StampOutcome::kStamped) {
    ReportUnstamped(console, description, outcome);
    return layer.EndProgram(1);
  }
  return layer.EndProgram(0);
}

}  // namespace board
