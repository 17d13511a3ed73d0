/*
 * Writes and reads the recording file's records as little-endian bytes, field by field in
 * declaration order, through a cursor that each Put or Get moves on by the field's size. Encode
 * and Decode of each record must list the same fields in the same order, or a file written by one
 * is misread by the other.
 */
#include "BinTypes.h"

#include <QtEndian>

#include <cstring>

namespace {

// T is deduced from the field's own type, so a field's width in the file follows its declaration.
template <typename T>
void Put(char*& out, T value) {
    qToLittleEndian(value, out);
    out += sizeof(T);
}

template <typename T>
T Get(const char*& in) {
    const T value = qFromLittleEndian<T>(in);
    in += sizeof(T);
    return value;
}

// Eight 16-bit fields make 16 bytes; the header adds 4 + 2 + 2 before them and 4 + 4 + 4 after,
// the 36 of RecordingHeaderSize.
void PutTime(char*& out, const SystemTime& t) {
    for (std::uint16_t v : {t.Year, t.Month, t.DayOfWeek, t.Day, t.Hour, t.Minute, t.Second, t.Milliseconds}) {
        Put<std::uint16_t>(out, v);
    }
}

SystemTime GetTime(const char*& in) {
    SystemTime t;
    for (std::uint16_t* v : {&t.Year, &t.Month, &t.DayOfWeek, &t.Day, &t.Hour, &t.Minute, &t.Second, &t.Milliseconds}) {
        *v = Get<std::uint16_t>(in);
    }
    return t;
}

}  // namespace

void EncodeRecordingFileHeader(const RecordingFileHeader& header, char* out) {
    Put(out, header.Tag);
    Put(out, header.VersionMajor);
    Put(out, header.VersionMinor);
    PutTime(out, header.StartTime);
    Put(out, header.SampleRate);
    Put(out, header.SampleFormat);
    Put(out, header.ChannelCount);
}

RecordingFileHeader DecodeRecordingFileHeader(const char* in) {
    RecordingFileHeader header;
    header.Tag = Get<std::int32_t>(in);
    header.VersionMajor = Get<std::int16_t>(in);
    header.VersionMinor = Get<std::int16_t>(in);
    header.StartTime = GetTime(in);
    header.SampleRate = Get<float>(in);
    header.SampleFormat = Get<std::int32_t>(in);
    header.ChannelCount = Get<std::int32_t>(in);
    return header;
}

void EncodeRecordingChannelRecord(const RecordingChannelRecord& record, char* out) {
    Put(out, record.Tag);
    Put(out, record.Channel);
    // The title's 32 bytes go as they are, with no terminator added or checked; 4 + 4 + 32 + 4
    // makes RecordingChannelSize's 44.
    std::memcpy(out, record.Title.data(), RecordingTitleSize);
    out += RecordingTitleSize;
    Put(out, record.Scale);
}

RecordingChannelRecord DecodeRecordingChannelRecord(const char* in) {
    RecordingChannelRecord record;
    record.Tag = Get<std::int32_t>(in);
    record.Channel = Get<std::int32_t>(in);
    std::memcpy(record.Title.data(), in, RecordingTitleSize);
    in += RecordingTitleSize;
    record.Scale = Get<float>(in);
    return record;
}

void EncodeRecordingDataHeader(const RecordingDataHeader& header, char* out) {
    Put(out, header.Tag);
    Put(out, header.ByteCount);
}

RecordingDataHeader DecodeRecordingDataHeader(const char* in) {
    RecordingDataHeader header;
    header.Tag = Get<std::int32_t>(in);
    header.ByteCount = Get<std::uint32_t>(in);
    return header;
}
