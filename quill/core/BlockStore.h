// Operations on the blocks of the global Document: page growth while
// recording, sample lookup, channel caches, cuts, packing and commits.
#pragma once

#include "Document.h"

#include <QString>

#include <cstdint>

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
// Keeps samples 1..s.
void CutBlockAfter(std::int16_t block, std::int32_t sample);
// Keeps samples s..Samples, renumbered from 1; Start moves to the time of
// sample s, (s - 1) / Rate seconds later.
void CutBlockBefore(std::int16_t block, std::int32_t sample);

// Packs the pages of a block read from a file: every frame, in order, into
// full pages, the last one partly filled. False, leaving the block as it
// was, when its pages do not hold Samples frames or a page is malformed.
bool RepackBlockPages(BlockRec& block);

// Writes a channel's calculated points back into every block that has them.
void CommitCalculatedChannel(std::int16_t channel);
// Writes one channel's cached points into its column of the block (adding the
// column when the block lacks it); values beyond 16 bits are saturated.
void CommitChannelInBlock(std::int16_t block, std::int16_t channel);
// Adds a column for the channel, zero in every slot; the new column index.
std::int16_t AddBlockColumn(std::int16_t block, std::int16_t channel);

bool HasCalculatedData();
bool ChannelHasCalculatedData(std::int16_t channel);

// Several-line description of a block (CR LF line ends), its note last.
QString BlockInfoText(std::int16_t block);
