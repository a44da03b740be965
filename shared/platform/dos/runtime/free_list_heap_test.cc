// SPDX-License-Identifier: MIT
#include "free_list_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace board::dos {
namespace {

// Exercises the heap over a small fixed area: placement of blocks, merging, reuse, refusal, and
// the use counters. Several tests note FreeBytes at the start and expect the same figure after the
// last Free, which shows that no bytes were lost, while LargestAllocation shows that they form one
// block again.
constexpr size_t kGranule = FreeListHeap::kGranule;

class FreeListHeapTest : public ::testing::Test {
 protected:
  void SetUp() override { heap_.Reset(area_.data(), area_.size()); }

  // Aligned so that Reset skips nothing at the front with granules of 8 or 16 bytes;
  // PeakUseIsTheMostHeldAtOnce relies on all 4096 bytes being usable.
  alignas(16) std::array<unsigned char, 4096> area_{};
  FreeListHeap heap_;
};

TEST_F(FreeListHeapTest, BlocksAreAlignedDisjointAndInsideTheArea) {
  std::vector<std::pair<unsigned char*, size_t>> blocks;
  for (const size_t size : {1u, 7u, 16u, 0u, 33u, 100u}) {
    auto* block = static_cast<unsigned char*>(heap_.Allocate(size));
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kGranule, 0u);
    EXPECT_GE(block, area_.data());
    EXPECT_LE(block + size, area_.data() + area_.size());
    std::memset(block, 0xAB, size);
    blocks.emplace_back(block, size);
  }
  std::sort(blocks.begin(), blocks.end());
  // Sorted by address, each block must end before the next begins.
  for (size_t i = 1; i < blocks.size(); ++i) {
    EXPECT_LE(blocks[i - 1].first + blocks[i - 1].second, blocks[i].first);
  }
}

TEST_F(FreeListHeapTest, FreeingEverythingInAnyOrderGivesTheWholeAreaBack) {
  const size_t whole = heap_.FreeBytes();
  EXPECT_EQ(heap_.LargestAllocation(), whole - kGranule);
  // Orders that merge with the block before, the block after, and both.
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}};
  for (const auto& order : orders) {
    void* blocks[4];
    for (void*& block : blocks) block = heap_.Allocate(200);
    // In the order 1, 3, 0, 2, block 1 stays alone, 3 joins the free tail, 0 joins 1, and 2 closes
    // the gap between both.
    for (const int index : order) heap_.Free(blocks[index]);
    EXPECT_EQ(heap_.FreeBytes(), whole);
    EXPECT_EQ(heap_.LargestAllocation(), whole - kGranule) << "the free blocks did not merge";
  }
}

TEST_F(FreeListHeapTest, AFreedHoleIsReused) {
  void* first = heap_.Allocate(100);
  void* second = heap_.Allocate(100);
  heap_.Free(first);
  // The hole has the lowest address, so first fit meets it before the free tail.
  EXPECT_EQ(heap_.Allocate(90), first);
  heap_.Free(second);
}

TEST_F(FreeListHeapTest, RefusesWhatDoesNotFitAndRecoversAfterFrees) {
  EXPECT_EQ(heap_.Allocate(area_.size()), nullptr);
  EXPECT_EQ(heap_.Allocate(SIZE_MAX), nullptr);
  // Adding the header to this size gives SIZE_MAX, and rounding that up would wrap to 0, so
  // Allocate must refuse it beforehand.
  EXPECT_EQ(heap_.Allocate(SIZE_MAX - kGranule), nullptr);
  void* whole = heap_.Allocate(heap_.LargestAllocation());
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(heap_.Allocate(1), nullptr);
  heap_.Free(whole);
  EXPECT_NE(heap_.Allocate(1), nullptr);
}

TEST_F(FreeListHeapTest, FreeOfNullIsIgnored) {
  const size_t whole = heap_.FreeBytes();
  heap_.Free(nullptr);
  EXPECT_EQ(heap_.FreeBytes(), whole);
}

TEST(FreeListHeapAreaTest, AnUnalignedOrTinyAreaIsUsedAsFarAsItGoes) {
  alignas(16) unsigned char area[256];
  FreeListHeap heap;
  heap.Reset(area + 3, 200);
  // With 16-byte granules, 13 bytes go to alignment and 176 of the other 187 are usable, just what
  // 150 bytes and a header round up to.
  void* block = heap.Allocate(150);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kGranule, 0u);
  EXPECT_LE(static_cast<unsigned char*>(block) + 150, area + 203);
  heap.Reset(area, kGranule);
  EXPECT_EQ(heap.Allocate(0), nullptr);
  EXPECT_EQ(heap.FreeBytes(), 0u);
}

// Random churn like string building: the contents of live blocks survive, and at the end
// the area is whole again.
TEST_F(FreeListHeapTest, ChurnKeepsContentsAndEndsWhole) {
  const size_t whole = heap_.FreeBytes();
  std::mt19937 random(7);
  struct Live {
    unsigned char* block;
    size_t size;
    unsigned char fill;
  };
  std::vector<Live> live;
  for (int step = 0; step < 5000; ++step) {
    // About two steps in three allocate, so the area fills up and refused requests become part of
    // the run.
    if (live.empty() || random() % 3 != 0) {
      const size_t size = random() % 300;
      auto* block = static_cast<unsigned char*>(heap_.Allocate(size));
      if (block == nullptr) continue;
      const auto fill = static_cast<unsigned char>(step);
      std::memset(block, fill, size);
      live.push_back({block, size, fill});
    } else {
      const size_t index = random() % live.size();
      const Live& victim = live[index];
      // A block that overlapped another, or a header written inside it, would show here as a
      // changed byte.
      for (size_t i = 0; i < victim.size; ++i) ASSERT_EQ(victim.block[i], victim.fill);
      heap_.Free(victim.block);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(index));
    }
  }
  for (const Live& entry : live) heap_.Free(entry.block);
  EXPECT_EQ(heap_.FreeBytes(), whole);
  EXPECT_EQ(heap_.LargestAllocation(), whole - kGranule);
}

TEST_F(FreeListHeapTest, PeakUseIsTheMostHeldAtOnce) {
  void* a = heap_.Allocate(100);
  void* b = heap_.Allocate(200);
  // Taken from the free bytes, so it includes headers and rounding, as PeakUse does.
  const size_t both = area_.size() - heap_.FreeBytes();
  heap_.Free(a);
  // Smaller than the freed `a`, so the use stays below the earlier peak.
  void* c = heap_.Allocate(10);
  heap_.Free(b);
  heap_.Free(c);
  EXPECT_EQ(heap_.PeakUse(), both);
  EXPECT_EQ(heap_.FreeBytes(), area_.size());
  heap_.Reset(area_.data(), area_.size());
  EXPECT_EQ(heap_.PeakUse(), 0u);
}

}  // namespace
}  // namespace board::dos
