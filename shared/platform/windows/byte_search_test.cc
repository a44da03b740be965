// SPDX-License-Identifier: MIT
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// What memchr must answer, a byte at a time.
const void* FirstOf(const unsigned char* bytes, unsigned char byte, size_t size) {
  for (size_t at = 0; at < size; ++at) {
    if (bytes[at] == byte) return bytes + at;
  }
  return nullptr;
}

TEST(ByteSearchTest, FindsTheFirstByteInTheRangeOnlyAtEveryAlignmentAndLength) {
  alignas(16) unsigned char bytes[192];
  // A CR, and F0h given as a negative char, as a caller holding a char passes it.
  for (const int wanted : {int{'\r'}, int{static_cast<signed char>(0xF0)}}) {
    const auto byte = static_cast<unsigned char>(wanted);
    for (size_t start = 0; start < 32; ++start) {
      for (size_t size = 0; start + size + 1 < sizeof bytes && size <= 150; ++size) {
        // The byte just before and just after the range, then each place in it.
        for (size_t place = 0; place <= size + 2; ++place) {
          std::memset(bytes, 'x', sizeof bytes);
          if (start > 0) bytes[start - 1] = byte;
          bytes[start + size] = byte;
          if (place < size) bytes[start + place] = byte;
          if (place + 7 < size) bytes[start + place + 7] = byte;
          ASSERT_EQ(std::memchr(bytes + start, wanted, size), FirstOf(bytes + start, byte, size))
              << "byte " << wanted << " start " << start << " size " << size << " place " << place;
        }
      }
    }
  }
}

TEST(ByteSearchTest, ReadsNothingOfThePagesAroundARangeAtAPageEdge) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const size_t page = system.dwPageSize;
  // A readable page between two that fault when touched.
  auto* pages = static_cast<unsigned char*>(
      VirtualAlloc(nullptr, 3 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(pages, nullptr);
  DWORD old_protection = 0;
  ASSERT_TRUE(VirtualProtect(pages, page, PAGE_NOACCESS, &old_protection));
  ASSERT_TRUE(VirtualProtect(pages + 2 * page, page, PAGE_NOACCESS, &old_protection));
  unsigned char* readable = pages + page;
  std::memset(readable, 'x', page);
  for (size_t size : {size_t{1}, size_t{15}, size_t{17}, size_t{63}, size_t{64}, size_t{200}}) {
    EXPECT_EQ(std::memchr(readable + page - size, '\r', size), nullptr) << size;
    EXPECT_EQ(std::memchr(readable, '\r', size), nullptr) << size;
    readable[page - 1] = '\r';
    EXPECT_EQ(std::memchr(readable + page - size, '\r', size), readable + page - 1) << size;
    readable[page - 1] = 'x';
  }
  EXPECT_TRUE(VirtualFree(pages, 0, MEM_RELEASE));
}

}  // namespace
