// Sound capture through ALSA: the device list, format queries and queued
// buffers filled in order. A real capture runs on ALSA's "null" device and
// is skipped where ALSA cannot open it.
#include "WaveIn.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Fills the channel count and rate, plus the sizes that follow from 2 bytes a sample: 2 channels
// at 8000 give a block of 4 bytes and 32000 bytes per second.
WAVEFORMATEX Pcm16(std::uint16_t channels, std::uint32_t rate) {
    WAVEFORMATEX format;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.nBlockAlign = static_cast<std::uint16_t>(2 * channels);
    format.nAvgBytesPerSec = format.nBlockAlign * rate;
    return format;
}

// dwFlags is atomic and set from another thread, so this polls it every 1 ms until WHDR_DONE is
// set or the deadline passes.
bool WaitDone(const WAVEHDR& header, int deadlineMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!(header.dwFlags.load() & WHDR_DONE)) {
        if (clock.elapsed() > deadlineMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

// With no devices every ID is bad, the handle stays null, calls on a null handle report
// MMSYSERR_INVALHANDLE, and an unknown code has no error text.
TEST(WaveIn, WithoutCaptureDevicesEveryDeviceNumberIsBad) {
    setenv("QUILLMETER_SOUND_DEVICES", "", 1);
    EXPECT_EQ(WaveInGetNumDevs(), 0u);
    WAVEINCAPS caps;
    EXPECT_EQ(WaveInGetDevCaps(0, &caps), MMSYSERR_BADDEVICEID);
    const WAVEFORMATEX format = Pcm16(1, 8000);
    HWAVEIN handle = nullptr;
    EXPECT_EQ(WaveInOpen(nullptr, 0, &format, WAVE_FORMAT_QUERY), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(WaveInOpen(&handle, WAVE_MAPPER, &format, 0), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(WaveInStart(handle), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(WaveInClose(handle), MMSYSERR_INVALHANDLE);
    EXPECT_FALSE(WaveInGetErrorText(MMSYSERR_BADDEVICEID).empty());
    EXPECT_TRUE(WaveInGetErrorText(999).empty());
}

TEST(WaveIn, TheNullDeviceFillsQueuedBuffersInOrderAtItsRate) {
    setenv("QUILLMETER_SOUND_DEVICES", "null", 1);
    ASSERT_EQ(WaveInGetNumDevs(), 1u);
    const WAVEFORMATEX stereo = Pcm16(2, 8000);
    if (WaveInOpen(nullptr, 0, &stereo, WAVE_FORMAT_QUERY) != MMSYSERR_NOERROR)
        GTEST_SKIP() << "ALSA cannot open its null device here";
    WAVEINCAPS caps;
    ASSERT_EQ(WaveInGetDevCaps(0, &caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.szPname, "null");
    EXPECT_EQ(caps.wChannels, 2);
    EXPECT_TRUE(caps.dwFormats & WAVE_FORMAT_1M16);
    EXPECT_TRUE(caps.dwFormats & WAVE_FORMAT_1S16);
    WAVEFORMATEX odd = stereo;
    odd.wBitsPerSample = 8;
    // Only 16-bit samples are accepted, so the 8-bit copy fails the query.
    EXPECT_EQ(WaveInOpen(nullptr, 0, &odd, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);

    HWAVEIN handle = nullptr;
    ASSERT_EQ(WaveInOpen(&handle, 0, &stereo, 0), MMSYSERR_NOERROR);
    // 400 frames at 8000 frames per second.
    constexpr int Frames = 400;  // 50 ms each
    // Filled with a nonzero pattern, so the zeros checked at the end show that the device wrote
    // the first sample of buffer 0 and the last of buffer 2.
    std::vector<std::int16_t> memory(3 * Frames * 2, 0x5555);
    WAVEHDR headers[3];
    for (int i = 0; i < 3; ++i) {
        // Three adjacent slices of one vector, each 400 stereo frames of 4 bytes.
        headers[i].lpData = reinterpret_cast<char*>(memory.data() + i * Frames * 2);
        headers[i].dwBufferLength = Frames * 4;
        // A header must be prepared before it can be queued.
        EXPECT_EQ(WaveInAddBuffer(handle, &headers[i]), WAVERR_UNPREPARED);
        ASSERT_EQ(WaveInPrepareHeader(handle, &headers[i]), MMSYSERR_NOERROR);
        ASSERT_EQ(WaveInAddBuffer(handle, &headers[i]), MMSYSERR_NOERROR);
    }
    // A queued header cannot be unprepared until the device hands it back.
    EXPECT_EQ(WaveInUnprepareHeader(handle, &headers[0]), WAVERR_STILLPLAYING);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(WaveInStart(handle), MMSYSERR_NOERROR);
    for (const WAVEHDR& header : headers) ASSERT_TRUE(WaitDone(header));
    // When the device handed each buffer back, not when this thread woke to
    // see it: in the order queued, each once its own 50 ms of sound had
    // passed, even from a device without a clock.
    for (int i = 0; i < 3; ++i) {
        // Buffer i is done no earlier than 50, 100 or 150 ms after start, and strictly after the
        // buffer before it.
        EXPECT_GE(headers[i].doneTime - started, std::chrono::milliseconds(50 * (i + 1))) << "buffer " << i;
        if (i > 0) EXPECT_LT(headers[i - 1].doneTime, headers[i].doneTime) << "buffer " << i;
    }
    for (const WAVEHDR& header : headers) {
        EXPECT_EQ(header.dwBytesRecorded, std::uint32_t(Frames * 4));
        // A returned buffer is no longer marked as queued.
        EXPECT_FALSE(header.dwFlags.load() & WHDR_INQUEUE);
    }
    EXPECT_EQ(memory.front(), 0);  // silence
    EXPECT_EQ(memory.back(), 0);

    // A reset hands back what is queued, partly filled or not: a buffer of a
    // minute's sound, which only a hung test lets fill.
    std::vector<std::int16_t> minute(std::size_t(60) * 8000 * 2);
    // 60 s of stereo at 8000 is 960000 samples, far more than the test waits for.
    WAVEHDR minuteHeader;
    minuteHeader.lpData = reinterpret_cast<char*>(minute.data());
    minuteHeader.dwBufferLength = std::uint32_t(minute.size() * sizeof(std::int16_t));
    ASSERT_EQ(WaveInPrepareHeader(handle, &minuteHeader), MMSYSERR_NOERROR);
    ASSERT_EQ(WaveInAddBuffer(handle, &minuteHeader), MMSYSERR_NOERROR);
    // headers[1] is done and still prepared, so it can be queued again, this time behind the
    // minute's buffer.
    ASSERT_EQ(WaveInAddBuffer(handle, &headers[1]), MMSYSERR_NOERROR);
    // Reset returns every queued buffer as done, whether full, partly filled or empty.
    ASSERT_EQ(WaveInReset(handle), MMSYSERR_NOERROR);
    EXPECT_TRUE(minuteHeader.dwFlags.load() & WHDR_DONE);
    EXPECT_LT(minuteHeader.dwBytesRecorded, minuteHeader.dwBufferLength);
    EXPECT_TRUE(headers[1].dwFlags.load() & WHDR_DONE);
    EXPECT_EQ(headers[1].dwBytesRecorded, 0u) << "queued behind the minute's buffer";
    EXPECT_EQ(WaveInUnprepareHeader(handle, &minuteHeader), MMSYSERR_NOERROR);
    for (WAVEHDR& header : headers) EXPECT_EQ(WaveInUnprepareHeader(handle, &header), MMSYSERR_NOERROR);
    EXPECT_EQ(WaveInClose(handle), MMSYSERR_NOERROR);
    // After close, the old handle value is no longer valid.
    EXPECT_EQ(WaveInStart(handle), MMSYSERR_INVALHANDLE);
}

TEST(WaveIn, AHeldDeviceAnswersFromWhatItsLastOpenLearnt) {
    // A converting device over "null" (rates from 4000 up) that one handle holds at a time.
    setenv("QUILLMETER_SOUND_DEVICES", "exclusive:plug:null", 1);
    const WAVEFORMATEX mono = Pcm16(1, 8000);
    if (WaveInOpen(nullptr, 0, &mono, WAVE_FORMAT_QUERY) != MMSYSERR_NOERROR)
        GTEST_SKIP() << "ALSA cannot open its null device here";
    // Capabilities read while the device is free, to compare against the cached answer given while
    // it is held.
    WAVEINCAPS free;
    ASSERT_EQ(WaveInGetDevCaps(0, &free), MMSYSERR_NOERROR);

    HWAVEIN holder = nullptr, second = nullptr;
    ASSERT_EQ(WaveInOpen(&holder, 0, &mono, 0), MMSYSERR_NOERROR);
    // The exclusive device refuses a second handle. The handle stays null and the last error
    // records EBUSY from snd_pcm_open.
    EXPECT_EQ(WaveInOpen(&second, 0, &mono, 0), MMSYSERR_ALLOCATED);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(WaveInGetLastError().code, std::uint32_t(EBUSY));
    EXPECT_EQ(WaveInGetLastError().source, "snd_pcm_open");

    WAVEINCAPS held;
    // Answered from what the holder's open learnt: the exclusive prefix is dropped from the name,
    // and the formats and the 2 channels match the free answer.
    ASSERT_EQ(WaveInGetDevCaps(0, &held), MMSYSERR_NOERROR);
    EXPECT_EQ(held.szPname, "plug:null");
    EXPECT_EQ(held.dwFormats, free.dwFormats);
    EXPECT_EQ(held.wChannels, 2);
    struct Case {
        std::uint16_t channels;
        std::uint32_t rate;
        MMRESULT held, free;
    };
    // Each case gives the result while held and the result while free. 1000 frames per second and
    // 10001 channels fail either way; 9 channels fail only while held.
    const Case cases[] = {
        {1, 1000, WAVERR_BADFORMAT, WAVERR_BADFORMAT},
        {1, 4000, MMSYSERR_NOERROR, MMSYSERR_NOERROR},
        {1, 12345, MMSYSERR_NOERROR, MMSYSERR_NOERROR},
        {2, 96000, MMSYSERR_NOERROR, MMSYSERR_NOERROR},
        {8, 44100, MMSYSERR_NOERROR, MMSYSERR_NOERROR},
        {10001, 8000, WAVERR_BADFORMAT, WAVERR_BADFORMAT},
        // Counts beyond those learnt in full are not guessed.
        {9, 44100, MMSYSERR_ALLOCATED, MMSYSERR_NOERROR},
    };
    for (const Case& c : cases) {
        const WAVEFORMATEX format = Pcm16(c.channels, c.rate);
        EXPECT_EQ(WaveInOpen(nullptr, 0, &format, WAVE_FORMAT_QUERY), c.held) << c.channels << " x " << c.rate;
    }

    // A device that left the list and came back is a stranger until it can be opened.
    setenv("QUILLMETER_SOUND_DEVICES", "", 1);
    // Emptying the list makes the device vanish; when it is listed again its cached answers are
    // gone and every query reports it busy.
    EXPECT_EQ(WaveInGetNumDevs(), 0u);
    setenv("QUILLMETER_SOUND_DEVICES", "exclusive:plug:null", 1);
    EXPECT_EQ(WaveInGetDevCaps(0, &held), MMSYSERR_ALLOCATED);
    EXPECT_EQ(WaveInGetLastError().code, std::uint32_t(EBUSY));
    EXPECT_EQ(WaveInOpen(nullptr, 0, &mono, WAVE_FORMAT_QUERY), MMSYSERR_ALLOCATED);

    // Once the holder closes, every case gets the free answer.
    ASSERT_EQ(WaveInClose(holder), MMSYSERR_NOERROR);
    for (const Case& c : cases) {
        const WAVEFORMATEX format = Pcm16(c.channels, c.rate);
        EXPECT_EQ(WaveInOpen(nullptr, 0, &format, WAVE_FORMAT_QUERY), c.free) << c.channels << " x " << c.rate;
    }
    EXPECT_EQ(WaveInGetDevCaps(0, &held), MMSYSERR_NOERROR);
    ASSERT_EQ(WaveInOpen(&second, 0, &mono, 0), MMSYSERR_NOERROR);
    // A successful open clears the last error to 0.
    EXPECT_EQ(WaveInGetLastError().code, 0u);
    EXPECT_EQ(WaveInClose(second), MMSYSERR_NOERROR);
}
