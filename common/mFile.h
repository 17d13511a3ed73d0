// Recording-file writer: Spooler streams a recording into a binary recording
// file (header, channel records, data header, frames) or a data-only file.
#pragma once

#include "BinTypes.h"

#include <QString>

#include <array>
#include <cstdint>

// Writer state, one recording file at a time. The main window sets the
// header's SampleRate and ChannelCount, the channel titles and scales,
// OutputFile and BinaryOutput, and zeroes the counters before each start.
extern RecordingFileHeader RecordingHeader;
extern std::array<RecordingChannelRecord, 16> ChannelRecords;  // entry k describes converter channel k
extern RecordingDataHeader DataHeader;                          // DataHeader.ByteCount counts the sample bytes
extern QString OutputFile;
extern bool BinaryOutput;
extern std::int32_t BytesPerFrame;
extern std::int64_t ByteCountPos;
extern std::int32_t TotalFrames;
extern std::int32_t LastFrames;

// Builds the record templates; the first step of Spooler's start-up.
void InitRecordingFile();

// The tag value of four ANSI characters, first character in the low byte.
std::int32_t FourCC(const QString& text);

// Creates OutputFile (replacing any file of that name) and writes the
// provisional header; reports its own failures and returns false on them.
bool CreateRecordingFile();

// Appends one poll of the driver: data is the InputData array, rows codes per
// column, column 0 the channel numbers and columns 1..frames the frames (the
// row index varies fastest). The first call after a start completes the
// file's head. Returns false, writing nothing, when the first poll names more
// than 16 rows or a channel outside 0..15, which the file cannot describe.
bool WriteRecordingBlock(const std::int16_t* data, int rows, int frames);

// Completes (ByteCount, data-only cut) and closes the file.
void CloseRecordingFile();
