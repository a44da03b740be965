// SPDX-License-Identifier: MIT
#include "stamper.h"

#include <chrono>

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>
#include <string_view>

#include "files/dos_errors.h"
#include "files/file_claim.h"
#include "files/host_path.h"
#include "program/failure_causes.h"
#include "program/required_file.h"
#include "program/run_log.h"
#include "screen/missing_file_screen.h"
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

enum class StampOutcome {
  kStamped,
  kAlreadyStamped,
  kLockRefused,
  kClaimWaitOver,
  kDescriptionUnreadable,
  kTemporaryRefused,
  kTemporaryWriteFailed,
  kAttributesRefused,
  kReplaceRefused,
};

// How a stamping ended, and the error code behind a failure (none when there is none).
struct StampResult {
  StampOutcome outcome = StampOutcome::kStamped;
  FailureCode error = FailureCode::kNone;
};

// A node number holding a path separator would name a file outside this directory, one
// holding a wildcard another node's file: only a plain name is this node's description.
bool NamesElsewhere(std::string_view node) {
  return HoldsPathSyntax(node) || node.find_first_of("*?") != std::string_view::npos;
}

// Copies the stamped description into the temporary file, each line ending in CR LF. Only the
// first piece of a long line is held: the rest passes through as it is read.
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
  channels.WriteLineWithRest(kTemporaryChannel, tail, kDescriptionChannel);
  while (!channels.AtEnd(kDescriptionChannel)) {
    // Whole lines that end in CR LF go on from the read-ahead as they are, found in one pass;
    // a line that ends in a lone CR is written with CR LF, and one across two buffers is read
    // piece by piece.
    const CrLfLines plain = LeadingPlainLines(channels.ReadAhead(kDescriptionChannel));
    if (plain.bytes > 0) {
      channels.PassPeekedLines(kDescriptionChannel, kTemporaryChannel, plain.bytes);
    } else if (const std::optional<std::string_view> whole =
                   channels.PeekWholeLine(kDescriptionChannel)) {
      channels.WriteLine(kTemporaryChannel, *whole);
      channels.SkipPeekedLine(kDescriptionChannel, *whole);
    } else {
      channels.ReadLine(kDescriptionChannel, line);
      channels.WriteLineWithRest(kTemporaryChannel, line, kDescriptionChannel);
    }
  }
}

// How long a replacement refused while another program has the description open is tried
// again: virus scanners and indexers open a new file for a moment.
constexpr std::chrono::seconds kReplaceRetryTime{3};
constexpr std::chrono::milliseconds kReplaceRetryPause{50};

// Puts the temporary file in the description's place; a refusal such as a reader's (a
// sharing violation, or access denied where a rename over an open file is refused) is tried
// again for a few seconds, never beyond the run's wait.
TemporaryEnd ReplaceRetryingReaders(ChannelTable& channels, Clock& clock,
                                    std::string_view description, int wait_seconds) {
  const std::chrono::nanoseconds deadline =
      clock.Now() +
      std::min<std::chrono::nanoseconds>(kReplaceRetryTime, std::chrono::seconds(wait_seconds));
  for (;;) {
    const TemporaryEnd end = channels.ReplaceFile(kTemporaryName, description);
    const FailureCode error = channels.ErrCode();
    const bool by_a_reader = error == dos::kSharingViolation || error == dos::kAccessDenied;
    if (end != TemporaryEnd::kRenameRefused || !by_a_reader || clock.Now() >= deadline) {
      return end;
    }
    clock.SleepFor(kReplaceRetryPause);
  }
}

// Whether the description's first line carries the stamp already: as this program writes it
// (the stamp after at most 32 characters, ending the line), or as the cleaner finds it (its
// mark in columns 34 to 43). A batch run again on a retried upload must not stamp twice.
bool FirstLineStamped(ChannelTable& channels) {
  if (channels.AtEnd(kDescriptionChannel)) return false;
  std::string_view first_line = channels.ReadAhead(kDescriptionChannel);
  first_line = first_line.substr(0, first_line.find('\r'));
  const bool as_written = first_line.ends_with(kWarningStamp) &&
                          first_line.size() <= kEntryHeadLength + kWarningStamp.size();
  return as_written || (first_line.size() >= kStampMarkColumn + kStampMark.size() &&
                        first_line.substr(kStampMarkColumn, kStampMark.size()) == kStampMark);
}

// Writes the complete stamped text to the temporary file, flushed to disk with the
// description's mode and owner, and only then renames it over the description in one step.
// The caller holds the claim on the temporary file and removes it after a failure; a reader's
// refusal of the replacement is waited out within `wait_seconds`.
StampResult StampUnderLock(ChannelTable& channels, Clock& clock, std::string_view description,
                           int wait_seconds) {
  channels.OpenFile(description, kDescriptionChannel, kUnusedRecordLength, mode_word::kInput);
  if (channels.ErrCode() != FailureCode::kNone)
    return {StampOutcome::kDescriptionUnreadable, channels.ErrCode()};
  if (FirstLineStamped(channels)) {
    channels.CloseFile(kDescriptionChannel);
    return {StampOutcome::kAlreadyStamped, {}};
  }
  channels.RewriteFile(kTemporaryName, kTemporaryChannel);
  if (const FailureCode error = channels.ErrCode(); error != FailureCode::kNone) {
    channels.CloseFile(kDescriptionChannel);
    return {StampOutcome::kTemporaryRefused, error};
  }

  WriteStampedCopy(channels);

  channels.SyncFile(kTemporaryChannel);
  channels.CloseFile(kDescriptionChannel);
  channels.CloseFile(kTemporaryChannel);

  StampResult result;
  if (const FailureCode fault = channels.ChannelFault(kDescriptionChannel);
      fault != FailureCode::kNone) {
    result = {StampOutcome::kDescriptionUnreadable, fault};
  } else if (const FailureCode write_fault = channels.ChannelFault(kTemporaryChannel);
             write_fault != FailureCode::kNone) {
    result = {StampOutcome::kTemporaryWriteFailed, write_fault};
  } else {
    // The temporary takes the description's mode and owner, then its place.
    switch (ReplaceRetryingReaders(channels, clock, description, wait_seconds)) {
      case TemporaryEnd::kReplaced:
        break;
      case TemporaryEnd::kAttributesRefused:
        result = {StampOutcome::kAttributesRefused, channels.ErrCode()};
        break;
      case TemporaryEnd::kRenameRefused:
        result = {StampOutcome::kReplaceRefused, channels.ErrCode()};
        break;
    }
  }
  return result;
}

// Stamps under the claim on the temporary file. On any failure, a failed allocation too, the
// description is left as it was and no temporary file stays behind.
StampResult StampDescription(Replacer& replacer, Clock& clock, ChannelTable& channels,
                             FileHelpers& helpers, std::string_view description, int wait_seconds) {
  // Nodes sharing this directory share the temporary name: one run at a time. The claim is
  // on the temporary file itself, which works wherever the file can be made, a directory
  // the node may write but not list too. Without it no run goes on; a node that keeps it
  // too long keeps no one else waiting for ever.
  const FileClaim claim =
      FileClaim::TakeWithin(replacer, clock, kTemporaryName, std::chrono::seconds(wait_seconds));
  if (!claim.Held()) {
    // A file that cannot be made is told apart from a lock that cannot be had.
    const DosErrorNumber error = claim.Error();
    if (error == dos::kSharingViolation) return {StampOutcome::kClaimWaitOver, {}};
    const bool lock_refused = error == dos::kLockViolation || error == dos::kInvalidFunction;
    return {lock_refused ? StampOutcome::kLockRefused : StampOutcome::kTemporaryRefused,
            FailureOf(error)};
  }
  StampResult result;
  try {
    result = StampUnderLock(channels, clock, description, wait_seconds);
  } catch (const std::bad_alloc&) {
    // What was allocated is given back as the stack unwinds; the files are closed and the
    // temporary one removed while the claim still keeps other nodes out.
    channels.CloseAll();
    result = {StampOutcome::kTemporaryWriteFailed, FailureOf(kOutOfMemory)};
  }
  if (result.outcome != StampOutcome::kStamped) helpers.DeleteFile(kTemporaryName);
  return result;
}

// Why the description stayed as it was: the cause behind the error where one is named, else
// the step that failed.
std::string_view ReasonText(const StampResult& result) {
  if (const std::string_view cause = FailureCause(result.error); !cause.empty()) return cause;
  switch (result.outcome) {
    case StampOutcome::kLockRefused:
      return "Cannot Lock moktap.###";
    case StampOutcome::kClaimWaitOver:
      return "Another Node Kept moktap.###";
    case StampOutcome::kDescriptionUnreadable:
      return "Description Not Readable";
    case StampOutcome::kTemporaryRefused:
      return "Cannot Create moktap.###";
    case StampOutcome::kTemporaryWriteFailed:
      return "Writing moktap.### Failed";
    case StampOutcome::kAttributesRefused:
      return "Owner Could Not Be Kept";
    case StampOutcome::kReplaceRefused:
      return "Description Could Not Be Replaced";
    case StampOutcome::kStamped:
    case StampOutcome::kAlreadyStamped:
      break;
  }
  return "";
}

// Why the description stayed as it was, for the log line: the step, and the host's reason.
std::string LoggedReason(const StampResult& result) {
  std::string step;
  switch (result.outcome) {
    case StampOutcome::kLockRefused:
      step = "unable to lock " + std::string(kTemporaryName);
      break;
    case StampOutcome::kClaimWaitOver:
      step = "another node kept " + std::string(kTemporaryName) + " beyond the wait";
      break;
    case StampOutcome::kDescriptionUnreadable:
      step = "unable to read it";
      break;
    case StampOutcome::kTemporaryRefused:
      step = "unable to create " + std::string(kTemporaryName);
      break;
    case StampOutcome::kTemporaryWriteFailed:
      step = "unable to write " + std::string(kTemporaryName);
      break;
    case StampOutcome::kAttributesRefused:
      step = "unable to give " + std::string(kTemporaryName) + " the description's owner and group";
      break;
    case StampOutcome::kReplaceRefused:
      step = "unable to replace it";
      break;
    case StampOutcome::kStamped:
    case StampOutcome::kAlreadyStamped:
      break;
  }
  return result.error == FailureCode::kNone ? step : step + ": " + FailureReason(result.error);
}

// Ends the program with its log line about the description at `path`. Part of RunStamper: it
// takes the whole layer, whose EndProgram it calls.
int EndRun(Layer& layer, std::string_view path, std::string_view what, int exit_code) {
  layer.console.Log(RunLogLine("moktap", path, what));
  return layer.EndProgram(exit_code);
}

// One light red line saying that the description stayed as it was, and why.
void ReportUnstamped(Console& console, std::string_view description, const StampResult& result) {
  const std::string reason(ReasonText(result));
  const std::string message = FittingText(std::string(description) + " Left Unstamped - " + reason,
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
  const StamperCommandLine command_line = ReadStamperCommandLine(arguments);
  if (command_line.options.request != ProgramRequest::kRun) {
    return AnswerRequest(layer.files, {"moktap", kStamperUsage}, command_line.options);
  }
  const std::string node = EnvironmentValue(environment, "PCBNODE");
  const std::string description = std::string(kDescriptionPrefix) + node;
  // A name that leads elsewhere is not looked up, and logged as it is: it names no file of
  // this node's.
  const bool names_elsewhere = NamesElsewhere(node);
  const FilePresence presence =
      names_elsewhere ? FilePresence::kMissing : RequireFile(layer.helpers, description);
  const std::string logged_path =
      names_elsewhere ? description : LoggedPath(layer.files, description);
  if (presence == FilePresence::kMissing) {
    ShowMissingFileScreen(layer.console, "Unable to Locate " + description + " - File Not Found!");
    const std::string setting = node.empty() ? "PCBNODE not set" : "PCBNODE=" + node;
    return EndRun(layer, logged_path, "not found (" + setting + ")", 0);
  }

  Console& console = layer.console;
  console.PrintLine("");
  console.PrintLine("");
  console.CenterLine(kBanner);
  console.CenterLine(kStatusLine);

  const StampResult result =
      presence == FilePresence::kRefused
          ? StampResult{StampOutcome::kDescriptionUnreadable,
                        FailureOf(layer.helpers.ErrorNumber())}
          : StampDescription(layer.replacer, layer.clock, layer.channels, layer.helpers,
                             description, command_line.wait_seconds);
  if (result.outcome == StampOutcome::kAlreadyStamped) {
    console.SetColor(colour::kYellow, colour::kBlack);
    console.CenterLine(FittingText(description + " Already Stamped - Left As It Was",
                                   "Description Already Stamped - Left As It Was"));
    console.SetColor(colour::kLightGrey, colour::kBlack);
    return EndRun(layer, logged_path, "already stamped", 0);
  }
  if (result.outcome != StampOutcome::kStamped) {
    ReportUnstamped(console, ShownName(description), result);
    // Another node's claim ends like a held listing: the upload can be stamped later.
    const int exit_code =
        result.outcome == StampOutcome::kClaimWaitOver ? kTryAgainLaterExitCode : 1;
    return EndRun(layer, logged_path, "left unstamped: " + LoggedReason(result), exit_code);
  }
  return EndRun(layer, logged_path, "stamped", 0);
}

}  // namespace board
