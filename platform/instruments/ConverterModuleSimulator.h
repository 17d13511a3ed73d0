// The 16-bit converter module on the I2C bus (addresses 0x90 write, 0x91
// read): a written byte sets the configuration register; a read returns
// the latest result, high byte first, then the configuration. Bit 7 with
// bit 4 starts one conversion, which is done at once here (bit 7 reads back
// clear). It can be told to stop answering, as a module that came loose.
#pragma once

#include "I2cSlaveSimulator.h"

#include <atomic>
#include <functional>

class QUILL_PLATFORM_API ConverterModuleSimulator : public I2cDevice {
public:
    // The result of reading number n.
    using Source = std::function<std::int16_t(std::int64_t n)>;

    ConverterModuleSimulator();
    bool Select(std::uint8_t addressByte) override;
    bool Write(std::uint8_t byte) override;
    std::uint8_t Read() override;
    void Stop() override { readIndex_ = 0; }
    void PowerChanged(bool on) override;

    void SetSource(Source source) { source_ = std::move(source); }
    void SetAnswering(bool on) { answering_ = on; }
    // The last configuration written (as written, bit 7 included).
    std::uint8_t LastWritten() const { return written_; }
    std::uint8_t Config() const { return config_; }
    int Writes() const { return writes_; }
    std::int64_t Reads() const { return reads_; }

private:
    Source source_;
    std::uint8_t config_ = 0x8C;  // the power-on configuration
    std::uint8_t written_ = 0;
    std::int16_t value_ = 0;
    int readIndex_ = 0;
    int writes_ = 0;
    std::int64_t reads_ = 0;
    std::atomic<bool> answering_{true};
    bool powered_ = false;
};
