// SPDX-License-Identifier: MIT
#include "files/read_digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace board {
namespace {

ReadDigest DigestInPieces(const std::string& bytes, size_t piece) {
  ReadDigest digest;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    const std::string part = bytes.substr(at, piece);
    digest.Add(part.data(), part.size());
  }
  return digest;
}

// The same bytes give the same digest however the reads split them, and a change of any one
// byte, or one byte more, gives another.
TEST(ReadDigestTest, TellsTheSameBytesHoweverTheyWereRead) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 37 % 256);
  const ReadDigest whole = DigestInPieces(bytes, bytes.size());
  for (const size_t piece : {1u, 3u, 7u, 8u, 9u, 64u, 999u}) {
    EXPECT_TRUE(DigestInPieces(bytes, piece).SameBytes(whole)) << piece;
  }
  for (const size_t changed : {0u, 7u, 8u, 500u, 999u}) {
    std::string other = bytes;
    other[changed] = static_cast<char>(other[changed] ^ 1);
    EXPECT_FALSE(DigestInPieces(other, 7).SameBytes(whole)) << changed;
  }
  // Changes that keep the sum of the words: two words swapped, and a byte raised in one
  // word and lowered as much in another of the same lane, near and far apart.
  std::string longer;
  for (int i = 0; i < 5000; ++i) longer += static_cast<char>(i * 37 % 251);
  for (const size_t apart : {64u, 512u, 2048u}) {
    std::string swapped = longer;
    std::string compensated = longer;
    std::swap_ranges(swapped.data(), swapped.data() + 8, swapped.data() + apart);
    compensated[7] = static_cast<char>(compensated[7] + 0x40);
    compensated[7 + apart] = static_cast<char>(compensated[7 + apart] - 0x40);
    EXPECT_FALSE(DigestInPieces(swapped, 7).SameBytes(DigestInPieces(longer, 7))) << apart;
    EXPECT_FALSE(DigestInPieces(compensated, 7).SameBytes(DigestInPieces(longer, 7))) << apart;
  }
  EXPECT_FALSE(DigestInPieces(bytes + '\0', 7).SameBytes(whole));
  EXPECT_FALSE(DigestInPieces(bytes.substr(1), 7).SameBytes(DigestInPieces(bytes, 7)));
}

TEST(ReadDigestTest, TellsWhetherTheBytesEndALine) {
  const struct {
    std::string bytes;
    size_t piece;
    bool ends_a_line;
  } cases[] = {
      {"", 1, false},       {"line\r\n", 1, true}, {"line\r\n", 6, true}, {"line\r", 2, false},
      {"line\n", 5, false}, {"a\r\nb", 3, false},  {"\r\n", 1, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DigestInPieces(c.bytes, c.piece).EndsALine(), c.ends_a_line) << c.bytes;
  }
}

}  // namespace
}  // namespace board
