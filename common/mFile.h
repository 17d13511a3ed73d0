// Recording-file writer: Spooler streams a recording into a binary recording
// file (header, channel records, data header, frames) or a data-only file,
// and names the files of a series.
#pragma once

#include "BinTypes.h"

#include <QString>

#include <array>
#include <cstdint>

class IADC;

// Writer state, one recording file at a time. The main window sets the
// header's SampleRate and ChannelCount, the channel titles and scales,
// OutputFile and BinaryOutput, and zeroes the counters before each start.
struct RecordingFileRec {
    RecordingFileHeader RecordingHeader;
    std::array<RecordingChannelRecord, 16> ChannelRecords;  // entry k describes converter channel k
    RecordingDataHeader DataHeader;                          // DataHeader.ByteCount counts the sample bytes
    QString OutputFile;
    bool BinaryOutput = true;
    std::int32_t BytesPerFrame = 0;
    std::int64_t ByteCountPos = 0;
    std::int32_t TotalFrames = 0;
    std::int32_t LastFrames = 0;
    // The series of files: the chosen path and name without their last four
    // characters, the number of the next file (0: the unnumbered name), and
    // the driver's ring size in frames for the buffer gauge.
    QString OutputPath;
    QString OutputTitle;
    std::int32_t FileCounter = 0;
    std::int32_t BufferFrames = 0;
};

// The writer's own record, which it hands to the window that drives it.
RecordingFileRec& RecordingFile();

// Builds the record templates; the first step of Spooler's start-up.
void InitRecordingFile();

// The tag value of four ANSI characters, first character in the low byte.
std::int32_t FourCC(const QString& text);

// A new series from the file chosen in the save dialog (which asked before
// replacing it): OutputPath, OutputTitle, BinaryOutput (the title ends in
// "bin"), FileCounter 0 and OutputFile.
void ChooseOutputName(const QString& fileName, const QString& fileTitle);
// The next file of the series, after a recording.
void NextOutputFile();
// Moves OutputFile past numbered files that exist already: only the chosen
// name itself may be replaced. True when the name changed.
bool SkipExistingOutputFiles();
// The name without folder of OutputFile ("run01.bin").
QString OutputFileTitle();

// Creates OutputFile (replacing any file of that name) and writes the
// provisional header; reports its own failures and returns false on them.
bool CreateRecordingFile();

// Takes the driver's InputData and appends its frames; the first call after a
// start completes the file's head, also when the driver hands over no array
// yet (then with the channels it has enabled, replaced by the rows of its
// first array should they differ). The frames are written on the writer's own
// thread, so the call never waits for the disk. False when the file cannot
// take them: a failed write (RecordingWriteError says why), or a first poll
// naming more than 16 rows or a channel outside 0..15.
bool WriteRecordingBlock(IADC& driver);
// The same for an InputData array already in hand: rows codes per column,
// column 0 the channel numbers, columns 1..frames the frames (the row index
// varies fastest). Returns once the frames are on their way to disk.
bool WriteRecordingBlock(const std::int16_t* data, int rows, int frames);

// Completes (ByteCount, data-only cut), syncs and closes the file; false when
// a write, the sync or the close of this file failed.
bool CloseRecordingFile();
// The OS's text for the first failed write of the current or last file;
// empty when none failed.
QString RecordingWriteError();

// Why the current or last file took no more frames.
enum class RecordingFault {
    None,
    WriteFailed,        // the system refused a write (RecordingWriteError)
    ChannelOutOfRange,  // the driver's rows name more than 16 channels or one outside 0..15
    BadData,            // the driver's array is not a 2-D array of 16-bit codes
};
RecordingFault LastRecordingFault();
// The sample bytes the current or last file holds (complete blocks only),
// as far as the writer has seen them written; final once the file is closed.
std::uint64_t RecordedSampleBytes();
