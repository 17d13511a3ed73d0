/*
 * Finds the firmware pair (the driver's BIOS folder first, else a private temporary folder filled
 * from the embedded images), probes the base ports by loading it and testing the board, and
 * allocates the DMA buffer. Also holds single readings, the DAC, the digital port and the stored
 * settings, all on the process-wide state from Norvik(). LoadDeviceSettings must set Model before
 * a probe, or no firmware is found. Every hardware call needs Lib, which only OpenDevice sets.
 */
#include "mNorvik_ISA.h"

#include "ComModule.h"
#include "NorvikFirmware.h"
#include "SaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

Q_LOGGING_CATEGORY(lcKestrel, "drivers.kestrel")

namespace {

// Tried in this order; the first port where the firmware loads and the board test passes is kept.
constexpr std::int16_t BasePorts[] = {0x300, 0x310, 0x330, 0x340};

bool WriteResource(const char* type, const QString& name, const QString& file) {
    const QByteArrayView image = FirmwareResource(type, name);
    if (image.isEmpty()) return false;
    // A copy cut short would pass for firmware at the next probe: only a
    // whole one takes the name.
    const SaveResult saved = SaveFile(file, [&image](QIODevice& out) {
        // The writer reports success only when every byte was written.
        return out.write(image.data(), image.size()) == image.size();
    });
    if (saved) return true;
    qCWarning(lcKestrel) << "cannot write" << file << saved.Reason;
    return false;
}

}  // namespace

NorvikState& Norvik() {
    // A function-local static: built on first call, one per process, its initialisation thread
    // safe since C++11.
    static NorvikState state;
    return state;
}

QString PrivateTempFolder() {
    // Firmware written to a shared folder under a fixed name could be swapped
    // by another user before it reaches the board: the folder is this user's
    // alone, and one that is not (a link, another owner, open modes) is refused.
    const QString folder = QDir::tempPath() + QStringLiteral("/quillmeter-%1").arg(getuid());
    const QByteArray path = QFile::encodeName(folder);
    // An existing entry is accepted here and judged by the checks below.
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return {};
    struct stat info {};
    // lstat does not follow links, so a link in the folder's place fails the directory test.
    if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 077) != 0) {
        qCWarning(lcKestrel) << "refusing firmware folder" << folder;
        return {};
    }
    return folder;
}

bool BiosFilesExist(const QString& path) {
    return QFileInfo(path + ".BIN").isFile() && QFileInfo(path + ".DSL").isFile();
}

QString GetBiosPath(NorvikState& s) {
    // Without a model (settings not loaded, or an unknown name) no firmware name exists, and
    // OpenDevice reports the empty path as a BIOS failure.
    if (!s.Model) return {};
    const QString name = QString::fromLatin1(s.Model->FirmwareName);
    QString p = DriverFolder() + "/BIOS/" + name;
    if (BiosFilesExist(p)) return p;
    const QString temp = PrivateTempFolder();
    if (temp.isEmpty()) return {};
    p = temp + "/" + name;
    // Files written by an earlier run are reused.
    if (BiosFilesExist(p)) return p;
    if (!WriteResource("NBIOS_BIN", name, p + ".BIN") || !WriteResource("NBIOS_DSL", name, p + ".DSL")) {
        qCWarning(lcKestrel) << "cannot write the firmware to" << temp;
        return {};
    }
    return BiosFilesExist(p) ? p : QString();
}

void SelectSlotByBoardType(NorvikState& s) {
    if (s.Model) s.Slot = ::SelectSlotByBoardType(*s.Lib, s.Model->BoardType);
}

std::int16_t OpenDevice(NorvikState& s, const NorvikLibrary* library) {
    // A new probe reloads the board and replaces the buffer: a recording ends
    // (and its engine is joined) first.
    StopAcquisition(s);
    // The old buffer goes back to the table it came from.
    CloseDevice(s);
    s.Lib = library;
    if (!s.Lib) {
        s.LastError = "Please reinstall \"" + s.ADCName + "\" driver!";
        return 0;
    }
    const QString path = GetBiosPath(s);
    // An empty path fails this test.
    if (path.size() < 2) {
        s.LastError = "Unable load BIOS to " + s.ADCName + "!";
        return 0;
    }
    SelectSlotByBoardType(s);
    const NorvikLibrary& lib = *s.Lib;
    const QByteArray bios = QFile::encodeName(path);
    for (std::int16_t base : BasePorts) {
        lib.SETBASEADDRESS(base);
        // The event pumps between the slow library calls keep the interface responsive during the
        // probe.
        QCoreApplication::processEvents();
        if (lib.LOADBIOS(bios.constData(), 0) != 0) continue;
        QCoreApplication::processEvents();
        if (lib.PLATA_TEST() != 0) continue;
        QCoreApplication::processEvents();
        lib.STOP_INTR();
        lib.DMA_OFF();
        // The buffer record is reset before allocation; only a non-null address counts as success.
        s.Dma = DmaBuffer{};
        s.Dma.Size = DmaBufferSize;
        lib.ALLOCATEBUFFER(s.Dma.Size, &s.Dma.Address, &s.Dma.Handle);
        // The base port returned is nonzero; 0 always means failure.
        if (s.Dma.Address) return base;
        s.LastError = QStringLiteral("Unable to allocate buffer!");
        // A board found without a buffer ends the probe; no other port is tried.
        return 0;
    }
    s.LastError = "No found " + s.ADCName + " on valid base ports!";
    return 0;
}

void CloseDevice(NorvikState& s) {
    if (s.Dma.Address && s.Lib) s.Lib->FREEBUFFER(s.Dma.Address);
    s.Dma.Address = nullptr;
    s.Dma.Handle = 0;
}

std::int16_t ChannelCode(std::int16_t channel, std::int16_t range, std::int32_t mode) {
    // Channel 5 on range 2 gives 0x0205; mode 1 subtracts 32768, setting bit 15: 0x8205, which as
    // a signed value is -32251.
    auto code = std::uint16_t(channel + 256 * range);
    if (mode != 0) code = std::uint16_t(code - 32768);
    return std::int16_t(code);
}

std::int16_t ReadChannel(NorvikState& s, std::int16_t Index) {
    if (!s.Lib) return 0;
    s.Lib->SETCHANNEL(ChannelCode(Index, s.ChannelRange[std::size_t(Index)], s.Mode));
    return s.Lib->SAMPLE();
}

void WriteDac(NorvikState& s, std::int16_t code) {
    // Clamped to the 12-bit signed range, so 3000 becomes 2047.
    code = std::clamp<std::int16_t>(code, -2048, 2047);
    if (s.Lib) {
        s.Lib->SET_DA_NUMBER(0, 0);
        // During a recording the streaming output call is used instead of the direct one.
        if (s.Busy())
            s.Lib->STREAM_OUTDA(code);
        else
            s.Lib->OUTDA(code);
    }
    // The clamped code is kept even without a library, so the form shows it as the board's value.
    s.DacValue = code;
}

std::uint8_t ReadDigitalInput(NorvikState& s) {
    // Without a library the last value read is returned.
    if (s.Lib) s.DigitalIn = s.Model && s.Model->DspPort ? s.Lib->DSP_INPBYTE() : s.Lib->INPBYTE();
    return s.DigitalIn;
}

void WriteDigitalOutput(NorvikState& s, std::uint8_t value) {
    s.DigitalOut = value;
    if (!s.Lib) return;
    if (s.Model && s.Model->DspPort)
        s.Lib->DSP_OUTBYTE(value);
    else
        s.Lib->OUTBYTE(value);
}

void SetHelpFile(NorvikState& s) { s.HelpFile = NorvikHelpFile(); }

void LoadDeviceSettings(NorvikState& s) {
    s.Model = ModelByName(s.ADCName);
    qint32 mode = 0;
    // Any nonzero stored mode becomes 1; a missing value leaves the current mode.
    if (s.Settings.GetDWORDValue(HKEY_CURRENT_USER, s.DriverKey, "Mode", mode)) s.Mode = mode != 0 ? 1 : 0;
    s.Bits = 12;
    s.Input.RateMax = s.Model ? s.Model->RateMax : 250000.0f;
    s.Input.InputSize = 131072;
    s.Ranges = {QStringLiteral("\u00B15 V"), QStringLiteral("\u00B12,5 V"), QStringLiteral("\u00B11 V")};
    s.SetChannelsCount(16);
    LoadChannelTitles(s);
}

// Index 1 gives 800, 2 gives 2000, and every other index, 0 included, gives 400; each times its
// range (5, 2,5 or 1 V) is 2000.
std::int32_t UnitScale(std::int16_t RangeIndex) { return RangeIndex == 1 ? 800 : RangeIndex == 2 ? 2000 : 400; }
