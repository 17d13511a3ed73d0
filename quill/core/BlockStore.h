// Operations on the blocks of the global Document: page growth while
// recording, sample lookup, channel caches, cuts, packing and commits.
// Besides the recording step, only these change the blocks and their caches.
#pragma once

#include "Document.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

// Appends a page (a copy of the last one, emptied) to the last block and a
// page cache to each of its loaded channel caches.
void AddBlockPage();

// Has the next page of the recording made on another thread once the last
// page is half full, for AddBlockPage to take.
void PrepareBlockPage();
// Has the first page of a recording of `columns` columns made on another
// thread before the recording starts, for its first poll to take.
void PrepareBlockPage(int columns);
// A page of full size for a recording (the one made ahead when it has these
// columns). Its codes are not zeroed: only slot 0 and the slots filled are
// ever read.
PageData TakeBlockPage(int columns);

// Page that holds sample s (from 1) of a block: the last page when s lies
// beyond the end, 0 for a block without pages. Binary search over the
// block's PageStarts, which it rebuilds when they no longer fit the pages.
std::int32_t PageOfSample(std::int16_t block, std::int32_t sample);
// Slot of sample s inside the page, clamped to 1..Count (0 for an empty page).
std::int32_t IndexInPage(std::int16_t block, std::int32_t page, std::int32_t sample);

// Full reload of the caches of every channel the block holds; clears the others.
void ReloadBlockCaches(std::int16_t block);
// Loads one channel cache completely, or only the samples added since the
// last load; a cache never loaded sets full to true.
void ReloadChannelCache(std::int16_t block, std::int16_t channel, bool& full);

// Brings the min/max summaries of a page cache up to its Count, from the
// first run not yet summarised (set Summarised lower after changing points).
void SummarisePage(const PageRec& page, PageCache& cache, int column);
// The summaries of every loaded channel of pages firstPage..endPage-1, all
// columns in one pass over each page's frames.
void SummariseBlockCaches(const BlockRec& block, BlockCache& cache, std::int32_t firstPage, std::int32_t endPage);
// A revision no cache has had yet.
std::uint64_t NextCacheRevision();

// Duplicates block i (and its cache) into position i + 1. False, changing
// nothing, when there is no block i or the document holds MaxBlocks already.
bool InsertBlockSlot(std::int16_t block);
// Removes blocks first..first + count - 1 (those that exist) and their
// caches; the later ones move down. The header's counts are the caller's.
void DeleteBlocks(std::int16_t first, std::int16_t count);
// Exchanges two blocks and their caches as they are (no page is copied);
// nothing when either is missing.
void SwapBlocks(std::int16_t a, std::int16_t b);
// Gives the document count block records (new ones empty) and as many caches.
void ResizeBlocks(std::int16_t count);
// Appends a copy of block i and its cache; the new index, -1 (changing
// nothing) when there is no block i or the document holds MaxBlocks already.
// The header's counts are the caller's.
std::int16_t AppendBlockCopy(std::int16_t block);
void SetBlockTitle(std::int16_t block, const QString& title);
void SetBlockNote(std::int16_t block, const QString& note);
// The block's rate, in its record and its cache.
void AdjustRate(std::int16_t block, float rate);

// Takes the blocks read into LoadDocument in place of the document's (the
// pages change hands, nothing is copied), with the caches made while the file
// was read; true when they came along, else every block has an empty cache.
bool TakeLoadedBlocks();
// Moves LoadDocument's blocks behind the document's and loads their caches;
// LoadDocument keeps none. The index of the first block moved.
std::int16_t AppendLoadedBlocks();
// Drops the slots of every page beyond its Count, as a chart file holds them.
void TrimPageSlots();

// Keeps samples 1..s.
void CutBlockAfter(std::int16_t block, std::int32_t sample);
// Keeps samples s..Samples, renumbered from 1; Start moves to the time of
// sample s, (s - 1) / Rate seconds later.
void CutBlockBefore(std::int16_t block, std::int32_t sample);

// Packs the pages of a block read from a file: every frame, in order, into
// full pages, the last one partly filled. False, leaving the block as it
// was, when its pages do not hold Samples frames or a page is malformed.
// *moved (when given) tells whether frames went into new pages.
bool RepackBlockPages(BlockRec& block, bool* moved = nullptr);

// Replaces a channel's points in block b's cache: every page holds its own
// values (16-bit where they fit), Calculated is set, the summaries and the
// revision are renewed; scale and offset when scaled, the cache's otherwise.
// False when the block or channel is missing or values is not one per sample.
bool StoreCalculatedPoints(std::int16_t block, std::int16_t channel, std::span<const std::int32_t> values,
                           bool scaled, float scale, float offset);
// The cache of one page of calculated points: values[0..count-1] as points
// 1..count (16-bit where every one fits), summarised. Safe on any thread.
PageCache MakeCalculatedPage(const PageRec& page, int column, const std::int32_t* values, std::int32_t count);
// StoreCalculatedPoints for points already made into pages, one per block
// page with its count (as MakeCalculatedPage makes them); false as there, or
// when the pages do not match the block's.
bool StoreCalculatedPages(std::int16_t block, std::int16_t channel, std::vector<PageCache> pages, bool scaled,
                          float scale, float offset);
// Puts cache in place of the channel's cache of the block with a fresh
// revision; the cache it replaces (an empty one when the block is missing).
ChannelCache ReplaceChannelCache(std::int16_t block, std::int16_t channel, ChannelCache cache);

// Writes a channel's calculated points back into every block that has them.
void CommitCalculatedChannel(std::int16_t channel);
// Writes one channel's cached points into its column of the block (adding the
// column when the block lacks it); values beyond 16 bits are saturated, points
// kept as another column's codes are copied from it. Caches of other channels
// that read the column written keep their points as values of their own.
void CommitChannelInBlock(std::int16_t block, std::int16_t channel);
// Adds a column for the channel, zero in every slot; the new column index.
std::int16_t AddBlockColumn(std::int16_t block, std::int16_t channel);

bool HasCalculatedData();
bool ChannelHasCalculatedData(std::int16_t channel);

// Several-line description of a block (CR LF line ends), its note last.
QString BlockInfoText(std::int16_t block);
