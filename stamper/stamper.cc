#include "stamper.h"

#include "directory_lock.h"
#include "host_path.h"
#include "missing_file_screen.h"
#include "stamper_command_line.h"

namespace board {

namespace {

constexpr std::string_view kBanner = "Moktap version 1.0  Upload Warning Stamp for PCBoard Nodes";
constexpr std::string_view kStatusLine = "Stamping Warning to File Description.";
constexpr std::string_view kDescriptionPrefix = "UPDESC.";
constexpr std::string_view kTemporaryName = "moktap.###";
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
  const bool names_elsewhere = HoldsPathSyntax(node);
  if (!names_elsewhere && layer.helpers.FileExists(description)) return FilePresence::kPresent;
  ShowMissingFileScreen(layer.console,
                        "Unable to Locate " + std::string(description) + " - File Not Found!");
  return FilePresence::kMissing;
}

// Copies the stamped description into the temporary file, each line ending in CR LF.
void WriteStampedCopy(ChannelTable& channels) {
  std::string line;
  channels.ReadLine(kDescriptionChannel, line);
  const std::string_view first_line = line;
  const std::string_view head = first_line.substr(0, kEntryHeadLength);
  const std::string_view tail = first_line.size() > kEntryHeadLength
                                    ? first_line.substr(kEntryHeadLength)
                                    : std::string_view();
  channels.WriteLine(kTemporaryChannel, std::string(head) + std::string(kWarningStamp));
  channels.WriteText(kTemporaryChannel, kContinuationIndent);
  channels.WriteText(kTemporaryChannel, std::string_view(&kContinuationMark, 1));
  channels.WriteLine(kTemporaryChannel, tail);
  while (!channels.AtEnd(kDescriptionChannel)) {
    channels.ReadLine(kDescriptionChannel, line);
    channels.WriteLine(kTemporaryChannel, line);
  }
}

// Writes the complete stamped text to the temporary file, flushed to disk, and only then
// puts it, with the description's mode and owner, in the description's place in one step.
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

  channels.SyncFile(kTemporaryChannel);
  channels.CloseFile(kDescriptionChannel);
  channels.CloseFile(kTemporaryChannel);

  StampOutcome outcome = StampOutcome::kStamped;
  if (channels.ChannelFault(kDescriptionChannel) != 0) {
    outcome = StampOutcome::kDescriptionUnreadable;
  } else if (channels.ChannelFault(kTemporaryChannel) != 0) {
    outcome = StampOutcome::kTemporaryWriteFailed;
  } else {
    // The temporary takes the description's mode and owner, then its place.
    switch (channels.ReplaceFile(kTemporaryName, description)) {
      case TemporaryEnd::kReplaced:
        break;
      case TemporaryEnd::kAttributesRefused:
        outcome = StampOutcome::kTemporaryWriteFailed;
        break;
      case TemporaryEnd::kRenameRefused:
        outcome = StampOutcome::kReplaceRefused;
        break;
    }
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
  const std::string reason(ReasonText(outcome));
  std::string message = FittingText(std::string(description) + " Left Unstamped - " + reason,
                                    "Description Left Unstamped - " + reason);
  console.SetColor(colour::kLightRed, colour::kBlack);
  console.CenterLine(message);
  console.SetColor(colour::kLightGrey, colour::kBlack);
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

int RunStamper(Layer& layer, const EnvironmentBlock& environment,
               const std::vector<std::string>& arguments) {
  const OptionReading options = ReadStamperCommandLine(arguments);
  if (options.request != ProgramRequest::kRun) {
    return AnswerRequest(layer.files, {"moktap", kStamperUsage}, options);
  }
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
