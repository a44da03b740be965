// SPDX-License-Identifier: MIT
// The DOS runtime and primitives in headless DOSBox, through PROBE.COM: screens read back by
// SCRDUMP.COM, exit codes seen by a batch, files and the probe's findings read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dosbox_session.h"
#include "screen/text_screen.h"

namespace board {
namespace {

using ::testing::IsEmpty;

// Runs one probe exercise and returns its findings.
std::map<std::string, std::string> Probe(DosboxSession& session, const std::string& exercise) {
  // EXPECT rather than ASSERT, since gtest's ASSERT macros need a void function. A run that does
  // not exit is recorded as a failure, and the caller still gets whatever findings there are.
  EXPECT_EQ(session.RunBatch({"PROBE " + exercise}), DosboxEnd::kExited) << session.Log();
  return session.Findings();
}

// Compares only the names in `expected`: a finding the probe adds beyond them is ignored.
// Mismatches do not stop the loop, so one run shows them all.
void ExpectFindings(const std::map<std::string, std::string>& findings,
                    const std::map<std::string, std::string>& expected) {
  for (const auto& [name, value] : expected) {
    const auto found = findings.find(name);
    // A missing finding is reported as such instead of being compared as an empty string, which
    // tells a probe that stopped early from one that computed a wrong value.
    if (found == findings.end()) {
      ADD_FAILURE() << name << " missing";
    } else {
      EXPECT_EQ(found->second, value) << name;
    }
  }
}

// What the probe's SCREEN exercise should leave, built on the layer's own screen model.
TextScreen ExpectedProbeScreen() {
  TextScreen screen;
  screen.Clear(0x07);
  // In a text attribute the high nibble is the background and the low one the foreground: 0x1E is
  // yellow (14) on blue (1).
  for (const char character : std::string_view("Yellow on blue")) {
    screen.Teletype(static_cast<uint8_t>(character), 0x1E);
  }
  for (const char character : std::string_view("\r\nBright white\r\n")) {
    screen.Teletype(static_cast<uint8_t>(character), 0x0F);
  }
  screen.WriteCells(9, 30, "Direct", 0x4F);
  screen.WriteCells(10, 0, "          ", 0x2A);
  // Written over the ten blanks above, so the order matters: columns 2 to 5 must already hold 0x2A
  // for there to be a colour to keep.
  screen.WriteCells(10, 2, "kept", kKeepAttribute);
  // Four characters from column 78 of an 80-column row: two fit in columns 78 and 79, the other
  // two run past its end.
  screen.WriteCells(11, 78, "wrap", 0x0C);
  // Set last, because teletype output moves the cursor.
  screen.SetCursor({5, 7});
  return screen;
}

TEST(DosPlatformDosboxTest, TeletypeAndDirectWritesLandInTheCellsOnEveryAdapter) {
  struct Case {
    DosMachine machine;
    uint16_t segment;
    uint8_t mode;
  };
  // Colour adapters show text at segment 0xB800 in mode 3, a Hercules at 0xB000 in mode 7. Segment
  // and mode are checked apart from the cells, so that a wrong adapter shows up as that and not
  // just as differing text.
  for (const Case& c : {Case{DosMachine::kVga, 0xB800, 3}, Case{DosMachine::kCga, 0xB800, 3},
                        Case{DosMachine::kHercules, 0xB000, 7}}) {
    SCOPED_TRACE(c.segment == 0xB000 ? "hercules" : c.segment == 0xB800 ? "colour" : "?");
    DosboxSession session(c.machine);
    ASSERT_EQ(session.RunBatch({"PROBE SCREEN", std::string(kDumpScreen)}), DosboxEnd::kExited)
        << session.Log();
    const std::optional<ScreenDump> dump = session.Screen();
    ASSERT_TRUE(dump.has_value());
    EXPECT_EQ(dump->Segment(), c.segment);
    EXPECT_EQ(dump->Mode(), c.mode);
    EXPECT_EQ(dump->Columns(), 80);
    EXPECT_THAT(Differences(*dump, ExpectedProbeScreen()), IsEmpty());
  }
}

TEST(DosPlatformDosboxTest, AdapterDetectionPicksMemoryAndRetraceWait) {
  struct Case {
    const char* name;
    DosMachine machine;
    const char* segment;
    const char* retrace;
  };
  // The findings are decimal text: 47104 is 0xB800 and 45056 is 0xB000. Only the CGA expects the
  // retrace wait, as its memory shows snow when it is written while the picture is being drawn.
  for (const Case& c :
       {Case{"vga", DosMachine::kVga, "47104", "0"}, Case{"ega", DosMachine::kEga, "47104", "0"},
        Case{"cga", DosMachine::kCga, "47104", "1"},
        Case{"hercules", DosMachine::kHercules, "45056", "0"}}) {
    SCOPED_TRACE(c.name);
    DosboxSession session(c.machine);
    ASSERT_EQ(session.RunBatch({"PROBE ADAPTER", std::string(kDumpScreen)}), DosboxEnd::kExited);
    ExpectFindings(session.Findings(), {{"segment", c.segment}, {"retrace", c.retrace}});
    // The direct write went into the memory the adapter shows.
    const std::optional<ScreenDump> dump = session.Screen();
    ASSERT_TRUE(dump.has_value());
    EXPECT_EQ(dump->RowText(0), "Adapter");
    EXPECT_EQ(dump->At(0, 0).attribute, 0x70);
  }
}

TEST(DosPlatformDosboxTest, ABatchSeesTheExitCodeThroughErrorlevel) {
  DosboxSession session;
  // 0 and 255 are the ends of the one byte a DOS exit code has. The session is reused, so each
  // pass must also replace the code recorded by the one before.
  for (const int code : {0, 1, 7, 200, 255}) {
    ASSERT_EQ(
        session.RunBatch(DosboxSession::RecordingExitCode("PROBE EXIT " + std::to_string(code))),
        DosboxEnd::kExited);
    EXPECT_EQ(session.ExitCode(), code);
  }
  // A program that fails ends with code 3 after saying why on the console.
  std::vector<std::string> lines = {"CLS"};
  // The recording lines go in ahead of the screen dump: the dump is a program too, and its own
  // exit code would otherwise be the one ERRORLEVEL holds.
  for (std::string& line : DosboxSession::RecordingExitCode("PROBE FAIL")) lines.push_back(line);
  lines.emplace_back(kDumpScreen);
  ASSERT_EQ(session.RunBatch(lines), DosboxEnd::kExited);
  EXPECT_EQ(session.ExitCode(), 3);
  const std::optional<ScreenDump> dump = session.Screen();
  ASSERT_TRUE(dump.has_value());
  EXPECT_EQ(dump->RowText(1), "Probe failed on purpose");
}

TEST(DosPlatformDosboxTest, AHungProgramEndsTheRunAtTheLimit) {
  DosboxSession session;
  EXPECT_EQ(session.RunBatch({"PROBE HANG"}, std::chrono::seconds(2)), DosboxEnd::kTimedOut);
  // The same session runs again afterwards.
  EXPECT_EQ(session.RunBatch(DosboxSession::RecordingExitCode("PROBE EXIT 4")), DosboxEnd::kExited);
  // The 4 can only come from the second run, since the hung one never reached an exit code.
  EXPECT_EQ(session.ExitCode(), 4);
}

TEST(DosPlatformDosboxTest, FileCallsAnswerAsDosDoes) {
  DosboxSession session;
  // 27 bytes: two lines of 11 characters with CR LF, then Ctrl-Z. In 7-byte reads that is 7, 7, 7
  // and a short last read of 6. The byte at offset 2 is the "l" of "hello", which `third_byte`
  // expects after the seek to 2.
  const std::string input = "hello, file\r\nsecond line\r\n\x1A";
  session.WriteFile("INPUT.TXT", input);
  // The nonzero answers are DOS error codes: 2 file not found, 3 path not found, 6 invalid handle,
  // 18 no more files, 80 file exists. The attributes value 32 is the archive bit.
  ExpectFindings(Probe(session, "FILES"), {{"open_input", "0"},
                                           {"create_copy", "0"},
                                           {"commit_copy", "0"},
                                           {"input_size", std::to_string(input.size())},
                                           {"seek_start", "2"},
                                           {"third_byte", "l"},
                                           {"close_input", "0"},
                                           {"close_copy", "0"},
                                           {"close_again", "6"},
                                           {"open_missing", "2"},
                                           {"open_missing_dir", "3"},
                                           {"create_new_existing", "80"},
                                           {"create_new_fresh", "0"},
                                           {"truncate", "0"},
                                           {"rename", "0"},
                                           {"rename_missing", "2"},
                                           {"set_attributes", "0"},
                                           {"attributes", "32"},
                                           {"attributes_missing", "2"},
                                           {"find_first", "0"},
                                           {"found_name", "MOVED.TXT"},
                                           {"found_size", "4"},
                                           {"find_next", "18"},
                                           {"delete", "0"},
                                           {"delete_missing", "2"},
                                           {"find_deleted", "18"}});
  // The copy made in 7-byte reads is the input byte for byte, Ctrl-Z included.
  EXPECT_EQ(session.ReadFile("COPY.TXT"), input);
  // The probe renames and then deletes this file, so the host must not see it either.
  EXPECT_FALSE(session.ReadFile("MOVED.TXT").has_value());
}

TEST(DosPlatformDosboxTest, RuntimeRunsConstructorsHeapArithmeticAndDestructors) {
  DosboxSession session;
  const auto findings = Probe(session, "RUNTIME");
  // Some values need the full 64 bits: 6148914691236517205 is 0x5555555555555555, a third of the
  // largest unsigned value, and a popcount of 64 needs every bit set.
  ExpectFindings(findings, {{"static_constructed", "1"},
                            {"heap_returned", "1"},
                            {"counted_alive", "0"},
                            {"virtual", "2"},
                            {"divide", "-1428571428"},
                            {"modulo", "4"},
                            {"unsigned_divide", "6148914691236517205"},
                            {"popcount", "64"},
                            {"string", "aXYbcef"},
                            {"compare", "-1"},
                            {"largest_fits", "1"},
                            {"nothrow_null", "1"}});
  // Static destructors run as the program ends, too late for a finding to be checked inside it, so
  // the evidence is a file read afterwards.
  EXPECT_EQ(session.ReadFile("DTOR.TXT"), "destroyed") << "static destructor did not run";
  // The amount of free heap is not fixed here, only required to be reported. The ASSERT guards
  // `at`, which throws on a missing name.
  ASSERT_TRUE(findings.contains("heap_free"));
  RecordProperty("heap_free", findings.at("heap_free"));
}

// RTCHECK.EXE is built as the programs are (a small-model .EXE optimised across files) and
// checks the runtime from inside DOS; the replacements' journals need D\D\...\ for names of
// up to 64 characters.
TEST(DosPlatformDosboxTest, RuntimeChecksPassInsideDos) {
  DosboxSession session;
  std::filesystem::path deep = session.Drive();
  // Each level adds two characters: "C:\" and 28 times "D\" make 59, which leaves 5 for a file
  // name within 64. The directories must exist before the program starts.
  for (int level = 0; level < 28; ++level) deep /= "D";
  std::filesystem::create_directories(deep);
  ASSERT_EQ(session.RunBatch({"RTCHECK"}, std::chrono::seconds(60)), DosboxEnd::kExited)
      << session.Log();
  const std::optional<std::string> result = session.ReadFile("RESULT.TXT");
  ASSERT_TRUE(result.has_value()) << session.Log();
  std::vector<std::string> failures;
  std::string checks;
  // Splits the result at CR LF. A last line without an ending takes the rest of the text, and
  // `start` then lands past the size, which ends the loop.
  for (size_t start = 0; start < result->size();) {
    size_t end = result->find("\r\n", start);
    if (end == std::string::npos) end = result->size();
    const std::string line = result->substr(start, end - start);
    if (line.starts_with("fail=")) failures.push_back(line.substr(5));
    if (line.starts_with("checks=")) checks = line.substr(7);
    start = end + 2;
  }
  // EXPECT, so that the failed checks and a missing last line are both reported from one run.
  EXPECT_THAT(failures, IsEmpty());
  // The last line comes when every check ran; a crash on the way leaves it out.
  EXPECT_FALSE(checks.empty()) << *result;
  RecordProperty("checks", checks);
}

TEST(DosPlatformDosboxTest, CriticalErrorHandlerNotesTheCodeAndAnswersIgnore) {
  DosboxSession session;
  // The code is handed out once: the first take finds it (`taken` 1, code 2), the second finds
  // nothing (`taken_again` 0). The answer 0 is DOS's "ignore", and `restored` covers putting the
  // earlier handler back.
  ExpectFindings(Probe(session, "CRITICAL"), {{"installed", "1"},
                                              {"before", "0"},
                                              {"answer", "0"},
                                              {"taken", "1"},
                                              {"code", "2"},
                                              {"taken_again", "0"},
                                              {"restored", "1"}});
}

TEST(DosPlatformDosboxTest, KeyboardBufferConsoleInputAndTicks) {
  DosboxSession session;
  // Head and tail are offsets in the BIOS data area, whose key ring starts at 30 (0x1E); equal
  // values mean an empty buffer, hence `no_key` -1. 107 is "k". A function key comes from DOS as
  // two reads, a 0 and then the scan code, 59 for F1.
  ExpectFindings(Probe(session, "KEYS"), {{"head", "30"},
                                          {"tail", "30"},
                                          {"no_key", "-1"},
                                          {"tail_moved", "1"},
                                          {"key", "107"},
                                          {"extended", "0"},
                                          {"scan", "59"},
                                          {"ticks_advanced", "1"}});
}

TEST(DosPlatformDosboxTest, CommandTailAndEnvironmentAsABoardSetsThem) {
  DosboxSession session;
  // SET must come first in the same batch, as the program gets its environment when it starts.
  // PCBNOD is a prefix of a name that is set and must still count as unset, so a lookup has to
  // match up to the "=".
  ASSERT_EQ(session.RunBatch({"SET PCBNODE=3", "PROBE PREFIX PCBNODE PCBNOD NOPE  C:\\PCB\\GEN"}),
            DosboxEnd::kExited);
  // The tail is expected exactly as typed after the program's name, with its leading blank and the
  // double blank before the path.
  ExpectFindings(session.Findings(), {{"tail", " PREFIX PCBNODE PCBNOD NOPE  C:\\PCB\\GEN"},
                                      {"PCBNODE", "3"},
                                      {"PCBNOD", "(unset)"},
                                      {"NOPE", "(unset)"}});
}

}  // namespace
}  // namespace board
