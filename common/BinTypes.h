// Records of the recording file that Spooler writes and Quill imports, and
// their little-endian byte images (the file never depends on host layout).
#pragma once

#include <array>
#include <cstdint>

// A local calendar date and time as the recording file stores it.
struct SystemTime {
    std::uint16_t Year = 0;
    std::uint16_t Month = 0;
    std::uint16_t DayOfWeek = 0;  // 0 = Sunday
    std::uint16_t Day = 0;
    std::uint16_t Hour = 0;
    std::uint16_t Minute = 0;
    std::uint16_t Second = 0;
    std::uint16_t Milliseconds = 0;
};

struct RecordingFileHeader {
    std::int32_t Tag = 0;
    std::int16_t VersionMajor = 0;
    std::int16_t VersionMinor = 0;
    SystemTime StartTime;
    float SampleRate = 0.0f;
    std::int32_t SampleFormat = 0;
    std::int32_t ChannelCount = 0;
};

struct RecordingChannelRecord {
    std::int32_t Tag = 0;
    std::int32_t Channel = 0;
    std::array<char, 32> Title{};
    float Scale = 0.0f;
};

struct RecordingDataHeader {
    std::int32_t Tag = 0;
    std::uint32_t ByteCount = 0;
};

inline constexpr int RecordingHeaderSize = 36;
inline constexpr int RecordingChannelSize = 44;
inline constexpr int RecordingTitleSize = 32;
inline constexpr int RecordingDataHeaderSize = 8;

// Sample formats named by the header; only 16-bit integers are ever written.
inline constexpr std::int32_t SampleFormatInt16 = 0;

// Byte images: Encode writes exactly the record's size at out; Decode reads
// exactly that many bytes at in (the caller has checked they are there).
void EncodeRecordingFileHeader(const RecordingFileHeader& header, char* out);
RecordingFileHeader DecodeRecordingFileHeader(const char* in);
void EncodeRecordingChannelRecord(const RecordingChannelRecord& record, char* out);
RecordingChannelRecord DecodeRecordingChannelRecord(const char* in);
void EncodeRecordingDataHeader(const RecordingDataHeader& header, char* out);
RecordingDataHeader DecodeRecordingDataHeader(const char* in);
