#include "mOsprey.h"

#include "PacedFrames.h"
#include "PortSpace.h"
#include "ports/mUtils.h"

#include <QRandomGenerator>

#include <cmath>

namespace {

constexpr std::uint16_t BasePorts[] = {0x200, 0x210, 0x300};
// Conversions of a frame's scan until the wanted channel comes round.
constexpr int MaxScan = 32;

// Waits until no conversion runs; false when the board stays busy or a port
// is refused. The last status read is left in *last.
bool WaitWhileConverting(std::uint16_t base, std::int64_t limitMs, std::uint8_t* last = nullptr) {
    return ports::WaitForConversion(limitMs, [&] {
        std::uint8_t status = 0xFF;
        if (!ports::PortIn(std::uint16_t(base + 8), status)) return ports::ConversionStatus::Refused;
        if (last) *last = status;
        return (status & 0x80) ? ports::ConversionStatus::Busy : ports::ConversionStatus::Done;
    });
}

bool ReadFrame(OspreyState& s, std::int16_t* slot) {
    const auto base = std::uint16_t(s.BasePort);
    const std::vector<std::int16_t>& list = s.Input.ChannelList;
    bool ok = ports::PortOut(std::uint16_t(base + 2), std::uint8_t(list.front() + 16 * list.back()));
    // Channels of the scan that are not listed are converted and passed over.
    for (std::size_t i = 0; ok && i < list.size(); ++i) {
        std::uint8_t low = 0, high = 0;
        bool found = false;
        for (int tries = 0; ok && !found && tries < MaxScan; ++tries) {
            ok = ports::PortOut(base, std::uint8_t(list[i])) && WaitWhileConverting(base, 10) && ports::PortIn(base, low);
            found = ok && (low & 0x0F) == list[i];
        }
        ok = found && ports::PortIn(std::uint16_t(base + 1), high);
        if (ok) slot[i] = OspreyCode(high, low, s.Mode);
    }
    if (!ok) s.LastError = QStringLiteral("Osprey does not answer: recording stopped!");
    return ok;
}

}  // namespace

OspreyState& OspreyDevice() {
    static OspreyState state;
    return state;
}

std::int32_t OspreyUnitScale(std::int32_t range) {
    static const std::int32_t scales[] = {200, 400, 800, 2000, 4000};
    return range >= 0 && range <= 4 ? scales[range] : 200;
}

std::int16_t OspreyCode(std::uint8_t high, std::uint8_t low, std::int32_t mode) {
    const int raw = high * 16 + (low >> 4);
    return std::int16_t(raw - (mode == 1 ? 1023 : 2047));
}

void LoadDeviceSettings(OspreyState& s, std::int32_t* range) {
    qint32 stored = 0;
    if (s.Settings.GetDWORDValue(HKEY_CURRENT_USER, s.DriverKey, "Range", stored)) *range = stored;
    if (*range < 0 || *range >= (s.Mode == 1 ? 4 : 5)) *range = 0;
    s.Bits = 12;
    s.Input.RateMax = ports::ClockTickMilliseconds() != 0 ? 50000.0f : 50.0f;
    s.SetChannelsCount(16);
    LoadChannelTitles(s);
    s.Input.InputSize = 16383;
}

bool ProbeBase(OspreyState& s, std::uint16_t base) {
    std::uint8_t status = 0xFF, low = 0;
    if (!ports::PortIn(std::uint16_t(base + 8), status) || (status & 0x80)) return false;
    const auto ch = std::uint8_t(std::lround(QRandomGenerator::global()->generateDouble() * 7));
    if (!ports::PortOut(std::uint16_t(base + 2), std::uint8_t(ch * 17)) || !ports::PortOut(base, 4)) return false;
    // The inputs and the polarity come from the status that ended the wait.
    if (!WaitWhileConverting(base, 50, &status) || !ports::PortIn(base, low) || (low & 0x0F) != ch) return false;
    s.ChannelsCount = (status & 0x20) ? 16 : 8;
    s.Mode = (status & 0x40) ? 1 : 0;
    for (int r = 8; r <= 10; ++r) ports::PortOut(std::uint16_t(base + r), 0);
    return true;
}

std::int16_t OpenDevice(OspreyState& s) {
    s.Engine.Stop();
    for (std::uint16_t base : BasePorts)
        if (ProbeBase(s, base)) return std::int16_t(base);
    // Real ports the system refuses are said; a board that is simply absent leaves LastError alone.
    if (!PortAccessError().isEmpty()) s.LastError = PortAccessError();
    return 0;
}

std::int16_t ReadChannel(OspreyState& s, std::int16_t Index) {
    const auto base = std::uint16_t(s.BasePort);
    std::uint8_t high = 0, low = 0;
    if (!ports::PortOut(std::uint16_t(base + 2), std::uint8_t(Index * 17)) ||
        !ports::PortOut(base, std::uint8_t(Index)) || !WaitWhileConverting(base, 10) ||
        !ports::PortIn(std::uint16_t(base + 1), high) || !ports::PortIn(base, low))
        return 0;
    return OspreyCode(high, low, s.Mode);
}

bool StartAcquisition(OspreyState& s) {
    BuildRecordList(s);
    const std::vector<std::int16_t>& list = s.Input.ChannelList;
    // The board converts every channel from the first listed to the last.
    const double span = list.empty() ? 0 : double(list.back() - list.front() + 1);
    if (!CheckStart(s, double(s.Input.Rate) * span, false) || !CreateRing(s)) return false;
    const double periodMs = 1000.0 / s.Input.Rate;
    QString error;
    return s.Engine.Start(
        [&s, periodMs] {
            RunPacedFrames(s.Engine, s.Input, periodMs, [&s](std::int16_t* slot) { return ReadFrame(s, slot); }, true);
        },
        &error);
}
