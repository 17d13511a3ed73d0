// The one open document of Quill: header, graph records, sixteen channel
// records, recorded blocks of sample pages and their caches of drawable points.
#pragma once

#include "PageData.h"

#include <QDateTime>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// Days since 30 December 1899, local time; the fraction is the time of day.
using Date = double;
using Tag4 = std::array<char, 4>;

// Samples a page holds (slots 1..16384; slot 0 is bookkeeping).
constexpr std::int32_t PageSamples = 16384;
// Converter channels of the document, 0..15.
constexpr int DocumentChannels = 16;
constexpr int MaxGraphs = 16;
// Blocks a document can hold: the block count is 16-bit.
constexpr std::int16_t MaxBlocks = 32767;

constexpr std::int16_t VersionMajor = 2;
constexpr std::int16_t VersionMinor = 1;
constexpr std::int16_t VersionRevision = 4;

struct DocHeader {
    Tag4 Magic{'Q', 'M', 'C', '\0'};
    std::int16_t VerMajor = 0;
    std::int16_t VerMinor = 0;
    std::int16_t VerRevision = 0;
    std::int16_t ChannelCount = 0;
    std::int16_t GraphCount = 0;
    std::int16_t CurGraph = 0;
    std::int16_t BlockCount = 0;
    std::int16_t CurBlock = 0;
    std::int32_t TotalSamples = 0;
    std::int16_t TimeScale = 0;
    std::array<std::uint8_t, 2> Gap{};  // reserved gap of the record's bytes, kept as read
    std::int32_t ViewRight = 0;
    std::int32_t ViewOffset = 0;
    float Rate = 0;
    QString ADCName;
    QString Notes;
    std::array<std::uint8_t, 12> Reserved{};
};

struct GraphRec {
    Tag4 Tag{'Q', 'M', 'G', 'r'};
    std::int16_t Channel = 0;  // -1: the graph shows no channel
    std::array<std::uint8_t, 2> Gap{};
    std::int32_t Position = 0;
    std::int32_t Zero = 0;
    float VoltsPerDiv = 0;
    std::array<std::uint8_t, 4> Reserved{};
};

struct ChannelRec {
    Tag4 Tag{'A', 'D', 'C', 'h'};
    std::int16_t Color = 0;
    std::int16_t Pattern = 0;
    std::int16_t DivIndex = 0;
    std::int16_t Reserved1 = 0;
    std::int16_t RangeIndex = 0;
    std::array<std::uint8_t, 2> Gap{};
    float Gain = 0;
    float Offset = 0;
    float PrintA = 0;
    float PrintB = 0;
    QString Title;
    QString Spare;
    std::array<std::uint8_t, 4> Reserved2{};
};

struct PageRec {
    Tag4 Tag{'A', 'D', 'P', 't'};
    std::int32_t Count = 0;
    PageData Data;
};

struct BlockRec {
    Tag4 Tag{'A', 'D', 'B', 'l'};
    std::int32_t Samples = 0;
    float Rate = 0;
    std::uint8_t Bits = 0;
    std::array<std::uint8_t, 3> Gap{};
    QString ADCName;
    QString Title;
    QString Note;
    Date Start = 0;
    std::array<std::uint8_t, 4> Reserved{};
    std::int16_t Columns = 0;
    std::array<std::uint8_t, 2> Gap2{};
    std::vector<std::int16_t> ChannelOf;
    std::vector<float> Scale;   // codes per unit, never 0
    std::vector<float> Offset;  // units
    std::int32_t PageCount = 0;
    std::vector<PageRec> Pages;

    // Derived index of the block store: the sum of the Counts of the pages
    // before each page. Rebuilt by the store whenever it no longer fits.
    std::vector<std::int32_t> PageStarts;
};

// Runs of points the min/max summaries cover: level 1 and level 2.
constexpr std::int32_t SummaryRun = 64;
constexpr std::int32_t SummaryRun2 = 1024;

// The points of one block page for one channel. Point k (1..Count) is
// (k - 1, y_k); point 0 joins the page to the one before. Read them through
// ChannelPoints: while nothing is calculated y_k is the code of slot k of the
// block's page (no copy is held); a calculated page holds its own y values.
struct PageCache {
    std::int32_t Count = 0;
    // Own y values, index 0..Count (0 unused): Short while every value fits
    // 16 bits, Wide otherwise; both empty when the page's codes are the points.
    std::vector<std::int16_t> Short;
    std::vector<std::int32_t> Wide;
    // Lowest and highest y of each run of SummaryRun (Runs) and SummaryRun2
    // (Runs2) points, as pairs; kept by the block store for Summarised points.
    std::vector<std::int32_t> Runs;
    std::vector<std::int32_t> Runs2;
    std::int32_t Summarised = 0;
};

struct ChannelCache {
    std::int16_t Column = -1;
    float Scale = 0;
    float Offset = 0;
    bool Calculated = false;
    std::int32_t Samples = 0;
    std::int32_t PagesLoaded = 0;
    std::vector<PageCache> Pages;
    // Changes whenever points already held change (load, cut, calculation);
    // appending points keeps it. Unique across the document's caches.
    std::uint64_t Revision = 0;
};

struct BlockCache {
    std::int32_t Reserved = 0;
    std::int32_t Samples = 0;
    float Rate = 0;
    // The main window's view of the block, View[0..10] in record order:
    // ViewX, PixelWidth, FirstPixel, VisiblePixels, FirstSample,
    // VisibleSamples, StepX, StepSample, StepPixels, FirstPage, FirstIndex
    // (ViewX is a window x, not a chart pixel); View[11] is unused.
    std::array<std::int32_t, 12> View{};
    std::array<ChannelCache, DocumentChannels> Channels;
};

struct SelectionRec {
    std::int16_t Present = 0;
    std::int16_t Block = 0;
    std::int32_t SampleA = 0;
    std::int32_t SampleB = 0;
    std::int16_t MarksShown = 0;
    std::int32_t MarkX1 = 0;
    std::int32_t MarkX2 = 0;
};

// A document; LoadDocument is one without caches.
struct DocumentRec {
    DocHeader Header;
    std::vector<GraphRec> Graphs;
    std::vector<ChannelRec> Channels;
    std::vector<BlockRec> Blocks;
    std::vector<BlockCache> Caches;
};

extern DocumentRec Document;
extern DocumentRec LoadDocument;
extern SelectionRec Selection;
extern bool Modified;
extern bool Recording;
extern QString NextBlockTitle;
extern QString NextBlockNote;

// Erases what a failed load left in LoadDocument (its header stays).
void ClearLoadDocument();

// Builds the default Document: 16 channel records, 16 graphs showing channels
// 0..15 at ScaleSteps(6) / 1000 volts per division, no blocks. Needs ScaleSteps.
void InitDocumentDefaults();

// Shift (16), Ctrl (17) or Alt (18) held down; false for every other code.
bool IsKeyDown(std::int32_t key);

// Conversions of the document's Date.
Date DateFromDateTime(const QDateTime& time);
QDateTime DateTimeFromDate(Date date);

// What CheckDocumentInvariants looks at besides the counts and bounds.
enum InvariantCheck : unsigned {
    InvariantCaches = 1,        // Caches parallel to Blocks, loaded caches match their pages
    InvariantPackedPages = 2,   // every page but the last of a block is full
    InvariantCachePoints = 4,   // loaded caches not marked Calculated hold the pages' codes
};

// The invariants the block store, the recording step and the files keep.
// False with the first broken rule in *why.
bool CheckDocumentInvariants(const DocumentRec& document, QString* why = nullptr,
                             unsigned checks = InvariantCaches);
bool CheckBlockInvariants(const BlockRec& block, QString* why = nullptr, bool packedPages = false);
