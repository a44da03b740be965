// SPDX-License-Identifier: MIT
#include "read_digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace board {
namespace {

ReadDigest DigestInReads(const std::string& bytes, const std::vector<size_t>& reads) {
  ReadDigest digest;
  size_t at = 0;
  for (const size_t size : reads) {
    digest.Add(bytes.data() + at, size);
    at += size;
  }
  digest.Add(bytes.data() + at, bytes.size() - at);
  return digest;
}

// The same bytes give the same digest however the reads split them (inside a word, between
// the words of a step, one byte at a time); a byte changed anywhere, or one more, another.
TEST(ReadDigestTest, DependsOnTheBytesAloneNotOnHowTheyWereRead) {
  std::string bytes;
  for (int i = 0; bytes.size() < 1000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  const ReadDigest whole = DigestInReads(bytes, {});
  for (const std::vector<size_t>& reads : std::vector<std::vector<size_t>>{
           {1}, {3, 5}, {8}, {13, 19, 32}, {31, 1, 1, 64}, {999}, std::vector<size_t>(300, 1)}) {
    const ReadDigest split = DigestInReads(bytes, reads);
    EXPECT_TRUE(split.SameBytes(whole)) << reads.size() << " reads";
    EXPECT_EQ(split.Bytes(), static_cast<int64_t>(bytes.size()));
  }
  for (const size_t changed : {size_t{0}, size_t{7}, size_t{40}, size_t{500}, bytes.size() - 1}) {
    std::string other = bytes;
    other[changed] ^= 0x20;
    EXPECT_FALSE(DigestInReads(other, {}).SameBytes(whole)) << changed;
  }
  EXPECT_FALSE(DigestInReads(bytes + "x", {}).SameBytes(whole));
  EXPECT_TRUE(whole.EndsALine());
}

}  // namespace
}  // namespace board
