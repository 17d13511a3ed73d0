/*
 * Reads the mouse pointer as two 16-bit channel codes relative to a screen centre kept in CentreX
 * and CentreY. InitChannelTable describes the device and takes the centre from the primary screen.
 * ReadChannel, ReadFrame and AcquireFrame then read the pointer, translate it by that centre and
 * clamp it. The device-name helpers feed the settings dialog.
 */
#include "mCursor_XY.h"

#include "DriverState.h"

#include <QCursor>
#include <QGuiApplication>
#include <QInputDevice>
#include <QScreen>

#include <algorithm>
#include <cmath>

std::int32_t CentreX = 0;
std::int32_t CentreY = 0;

namespace {

std::int16_t ToCode(std::int64_t value) {
    // Clamps to the 16-bit code range, so an offset of 40000 pixels becomes 32767.
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, INT16_MIN, INT16_MAX));
}

// Without a GUI application there is no screen to ask, and callers fall back to the centre or an
// empty size.
QScreen* PrimaryScreen() { return QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr; }

}  // namespace

DriverState& CursorState() {
    static DriverState state;
    return state;
}

void InitChannelTable(DriverState& state) {
    DeviceInfo& device = state.Device;
    device.BasePort = -1;
    device.Detected = true;
    device.Bits = 10;
    device.Ranges = {QStringLiteral("10 mV/px"), QStringLiteral("5 mV/px"), QStringLiteral("1 mV/px")};
    device.UnitScales = {100.0f, 200.0f, 1000.0f};
    device.ChannelsCount = 2;
    device.ChannelNames = {QStringLiteral("X"), QStringLiteral("Y")};
    // Both channels start at range index 0, the "10 mV/px" entry with unit scale 100.
    device.ChannelRanges.assign(2, 0);
    state.Input.RateMax = 100;
    state.Input.InputSize = 4096;
    const QScreen* screen = PrimaryScreen();
    // With no screen QSize() is (-1, -1), which SetScreenCentre turns into a centre of (0, -2).
    const QSize size = screen ? screen->geometry().size() : QSize();
    SetScreenCentre(size.width(), size.height());
}

std::int16_t ReadChannel(std::int16_t index) {
    if (index < 0 || index > 1) return 0;
    const QPoint pos = ReadPointer();
    return index == 0 ? PointerX(pos) : PointerY(pos);
}

std::vector<std::int16_t> ReadFrame(const DriverState& state) {
    const std::vector<std::int16_t>& list = state.Input.ChannelList;
    // An empty record list still yields a frame of one zero sample.
    if (list.empty()) return {0};
    std::vector<std::int16_t> frame(list.size());
    AcquireFrame(list.data(), std::int32_t(list.size()), frame.data());
    return frame;
}

void AcquireFrame(const std::int16_t* list, std::int32_t count, std::int16_t* frame) {
    const QPoint pos = ReadPointer();
    const std::int16_t x = PointerX(pos), y = PointerY(pos);
    for (std::int32_t i = 0; i < count; ++i) frame[i] = list[i] == 0 ? x : y;
}

void SetScreenCentre(int width, int height) {
    // A 1920 x 1080 screen gives 960 and 539; 1365 x 1025 gives 682 (682.5 to even) and 512 (511.5
    // to even).
    CentreX = static_cast<std::int32_t>(std::nearbyint(width / 2.0));
    CentreY = static_cast<std::int32_t>(std::nearbyint(height / 2.0 - 1.0));
}

// The subtraction is done in 64 bits so that it cannot overflow before ToCode clamps it.
std::int16_t PointerX(QPoint pos) { return ToCode(std::int64_t{pos.x()} - CentreX); }

// Y is flipped so that up is positive: y = 0 on a 1080-pixel screen reads 539.
std::int16_t PointerY(QPoint pos) { return ToCode(std::int64_t{CentreY} - pos.y()); }

QPoint ReadPointer() {
    const QPoint centre(CentreX, CentreY);
    QScreen* screen = PrimaryScreen();
    if (!screen || QGuiApplication::platformName().startsWith("wayland")) return centre;
    // Subtracting the screen's top-left corner makes the position relative to the primary screen
    // when it does not sit at the origin.
    return QCursor::pos() - screen->geometry().topLeft();
}

QString MouseDescription(const QStringList& pointerDeviceNames) {
    return pointerDeviceNames.isEmpty() ? QStringLiteral("Unknown device!") : pointerDeviceNames.first();
}

QStringList PointerDeviceNames() {
    QStringList names;
    if (!QGuiApplication::instance()) return names;
    for (const QInputDevice* device : QInputDevice::devices()) {
        const auto type = device->type();
        // Only mice and touchpads count as pointing devices.
        if (type != QInputDevice::DeviceType::Mouse && type != QInputDevice::DeviceType::TouchPad) continue;
        const QString name = PrintableDeviceName(device->name());
        if (!name.isEmpty()) names << name;
    }
    return names;
}

QString PrintableDeviceName(const QString& raw) {
    QString name;
    name.reserve(raw.size());
    // Walking UCS-4 code points keeps a surrogate pair together as one character.
    for (const char32_t ch : raw.toUcs4()) {
        if (QChar::isSpace(ch))
            name += QLatin1Char(' ');
        else if (QChar::isPrint(ch) && ch != QChar::ReplacementCharacter)
            name += QString::fromUcs4(&ch, 1);
    }
    // simplified trims the ends and collapses the runs of spaces made above into single spaces.
    return name.simplified();
}
