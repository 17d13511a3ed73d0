// Loads a driver plug-in by path the way the converter manager does (class
// found in the file's type library, object from its class factory) and
// offers small helpers over IADC and IADC3.
#pragma once

#include "ComModule.h"
#include "EntryPoints.h"
#include "IADC.h"
#include "IADC3.h"
#include "IClassFactory.h"
#include "TypeLib.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace harness {

inline QString Text(BSTR s) {
    const QString text = QStringFromBstr(s);
    SysFreeString(s);
    return text;
}

// The class identifier of the file's driver class: the coclass whose member
// "GetADC" answers to that name exactly.
inline bool DriverClass(const QString& path, CLSID* clsid, QString* className = nullptr) {
    ITypeLib* lib = nullptr;
    if (FAILED(LoadTypeLib(OleStr(path), &lib))) return false;
    bool found = false;
    for (UINT i = 0; i < lib->GetTypeInfoCount() && !found; ++i) {
        TYPEKIND kind;
        if (FAILED(lib->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS) continue;
        ITypeInfo* info = nullptr;
        if (FAILED(lib->GetTypeInfo(i, &info))) continue;
        std::u16string name = u"GetADC";
        LPOLESTR names[1] = {name.data()};
        MEMBERID id = 0;
        info->GetIDsOfNames(names, 1, &id);
        BSTR got = nullptr;
        UINT count = 0;
        if (SUCCEEDED(info->GetNames(id, &got, 1, &count)) && count == 1 && Text(got) == "GetADC") {
            TYPEATTR* attr = nullptr;
            if (SUCCEEDED(info->GetTypeAttr(&attr))) {
                *clsid = attr->guid;
                info->ReleaseTypeAttr(attr);
                found = true;
                BSTR cls = nullptr;
                if (className && SUCCEEDED(info->GetDocumentation(MEMBERID_NIL, &cls, nullptr, nullptr, nullptr)))
                    *className = Text(cls);
            }
        }
        info->Release();
    }
    lib->Release();
    return found;
}

// One driver object seen through both interfaces.
class Driver {
public:
    explicit Driver(const QString& path) {
        CLSID clsid;
        if (!DriverClass(path, &clsid)) return;
        HMODULE module = CoLoadLibrary(path, true);
        if (!module) return;
        IClassFactory* factory = nullptr;
        if (CallGetClassObject(GetProcAddress(module, "DllGetClassObject"), clsid, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)) != S_OK)
            return;
        IUnknown* object = nullptr;
        factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object));
        factory->Release();
        if (!object) return;
        object->QueryInterface(IID_IADC, reinterpret_cast<void**>(&adc));
        object->QueryInterface(IID_IADC3, reinterpret_cast<void**>(&adc3));
        object->Release();
    }
    ~Driver() { Reset(); }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;
    void Reset() {
        if (adc) adc->Release();
        if (adc3) adc3->Release();
        adc = nullptr;
        adc3 = nullptr;
    }
    explicit operator bool() const { return adc && adc3; }

    IADC* adc = nullptr;
    IADC3* adc3 = nullptr;
};

inline std::vector<std::int16_t> Int16s(SAFEARRAY* array) {
    std::vector<std::int16_t> items;
    std::int32_t low = 0, high = -1;
    if (array && SUCCEEDED(SafeArrayGetLBound(array, 1, &low)) && SUCCEEDED(SafeArrayGetUBound(array, 1, &high))) {
        const auto* data = static_cast<const std::int16_t*>(array->pvData);
        items.assign(data, data + (high - low + 1));
    }
    SafeArrayDestroy(array);
    return items;
}

inline std::vector<std::int16_t> List(IADC3* adc3) {
    SAFEARRAY* array = nullptr;
    adc3->get_InputChannels(&array);
    return Int16s(array);
}

inline void SetList(IADC3* adc3, const std::vector<std::int16_t>& channels) {
    SafeArrayPtr array(SafeArrayCreateVector(VT_I2, 0, ULONG(channels.size())));
    if (!channels.empty()) std::memcpy(array->pvData, channels.data(), channels.size() * sizeof(std::int16_t));
    SAFEARRAY* raw = array.get();
    ASSERT_EQ(adc3->put_InputChannels(&raw), S_OK);
}

// Frames of an InputData array: element (k, j) = frames[j][k]; frames[0] holds the channel numbers.
struct InputData {
    std::int32_t channels = 0;
    std::vector<std::vector<std::int16_t>> columns;
};

inline InputData TakeInputData(IADC* adc) {
    SAFEARRAY* array = nullptr;
    InputData result;
    if (FAILED(adc->get_InputData(&array)) || !array) return result;
    std::int32_t low1 = 0, high1 = 0, low2 = 0, high2 = 0;
    SafeArrayGetLBound(array, 1, &low1);
    SafeArrayGetUBound(array, 1, &high1);
    SafeArrayGetLBound(array, 2, &low2);
    SafeArrayGetUBound(array, 2, &high2);
    EXPECT_EQ(SafeArrayGetDim(array), 2u);
    EXPECT_EQ(low1, 0);
    EXPECT_EQ(low2, 0);
    result.channels = high1 - low1 + 1;
    const auto* data = static_cast<const std::int16_t*>(array->pvData);
    for (std::int32_t j = 0; j <= high2 - low2; ++j)
        result.columns.emplace_back(data + std::size_t(j) * result.channels,
                                    data + std::size_t(j + 1) * result.channels);
    SafeArrayDestroy(array);
    return result;
}

// Runs the event loop until the condition holds or the deadline passes.
inline bool WaitFor(const std::function<bool()>& condition, int deadlineMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > deadlineMs) return false;
        // A millisecond of the event loop, a recording's timer steps in it:
        // the look again after each costs no core spinning meanwhile.
        QEventLoop pass;
        QTimer::singleShot(1, Qt::PreciseTimer, &pass, &QEventLoop::quit);
        pass.exec();
    }
    return true;
}

inline std::int32_t InputCount(IADC* adc) {
    std::int32_t n = 0;
    adc->get_InputCount(&n);
    return n;
}

inline bool Busy(IADC* adc) {
    VARIANT_BOOL busy = VARIANT_FALSE;
    adc->get_Busy(&busy);
    return busy != VARIANT_FALSE;
}

inline QString LastError(IADC* adc) {
    BSTR text = nullptr;
    adc->get_LastError(&text);
    return Text(text);
}

// A known signal: sample of `channel` in frame n of the device's own count.
using KnownSample = std::int16_t (*)(std::int64_t n, std::int16_t channel);

// Checks recorded frames (samples in list order) against a known signal,
// each list position on its own: its first two samples fix where in the
// signal (0 .. period - 1) the recording began, and from there every
// sample must follow within `tolerance` codes. A lost or repeated frame
// breaks the sequence; a channel out of its place fits no start.
inline ::testing::AssertionResult FollowsKnownSignal(const std::vector<std::vector<std::int16_t>>& frames,
                                                     const std::vector<std::int16_t>& list, KnownSample expected,
                                                     std::int64_t period, int tolerance = 0) {
    if (frames.size() < 2) return ::testing::AssertionFailure() << frames.size() << " frames recorded";
    for (std::size_t k = 0; k < list.size(); ++k) {
        const std::int16_t channel = list[k];
        auto fits = [&](std::size_t j, std::int64_t n) {
            return frames[j].size() == list.size() && std::abs(frames[j][k] - expected(n, channel)) <= tolerance;
        };
        std::int64_t start = -1;
        for (std::int64_t n = 0; n < period && start < 0; ++n)
            if (fits(0, n) && fits(1, n + 1)) start = n;
        if (start < 0)
            return ::testing::AssertionFailure() << "list position " << k << " (channel " << channel << "): samples "
                                                 << frames[0].at(k) << ", " << frames[1].at(k)
                                                 << " begin no run of the channel's signal";
        for (std::size_t j = 2; j < frames.size(); ++j)
            if (!fits(j, start + std::int64_t(j)))
                return ::testing::AssertionFailure()
                       << "list position " << k << " (channel " << channel << "), frame " << j << " of "
                       << frames.size() << ": " << (frames[j].size() == list.size() ? frames[j][k] : -1)
                       << " where " << expected(start + std::int64_t(j), channel) << " was due";
    }
    return ::testing::AssertionSuccess();
}

// Starts a recording and gives in *started a time taken just before
// StartRecord was called: the driver's schedule starts no earlier, so a
// count against it can ask for more frames than the driver has due, never
// for fewer, and a lost frame cannot hide behind a late start. A start that
// the machine held up for a quarter of a period or more is stopped and made
// again (nothing was recorded yet: a recording on the caller's thread takes
// its frames from the event loop), so the schedule is known closely enough
// for a recording that lost nothing to be found caught up.
inline ::testing::AssertionResult StartOnSchedule(IADC* adc, double periodMs,
                                                  std::chrono::steady_clock::time_point* started) {
    for (int attempt = 1;; ++attempt) {
        const auto before = std::chrono::steady_clock::now();
        VARIANT_BOOL ok = VARIANT_FALSE;
        if (adc->StartRecord(&ok) != S_OK || ok == VARIANT_FALSE)
            return ::testing::AssertionFailure() << "StartRecord failed: " << LastError(adc).toStdString();
        const double tookMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
        // Past the attempts the last start is kept: the count then only takes longer to catch up.
        if (tookMs < periodMs / 4 || attempt == 1000) {
            *started = before;
            return ::testing::AssertionSuccess();
        }
        adc->StopRecord();
    }
}

// Counts the frames of a recording that runs on the caller's thread against
// the driver's own schedule: frame c is due c x periodMs after the start,
// and each step of the recording takes every frame then due (up to half a
// millisecond early). Right after a step, then, every frame due a
// millisecond later is there; a frame lost anywhere keeps the count behind
// for good. The count runs until at least `frames` frames are in and then
// until it is found caught up with the schedule, so a loss among those
// frames fails it, however late the machine runs. started: from
// StartOnSchedule; take() takes the waiting frames and gives the number
// taken so far. A busy machine only delays the moment found.
inline ::testing::AssertionResult NoFrameLost(std::chrono::steady_clock::time_point started, double periodMs,
                                              std::size_t frames, const std::function<std::size_t()>& take) {
    std::size_t total = 0, due = 0;
    // The time-outs only end a hang.
    if (!WaitFor([&] { return (total = take()) >= frames; }, int(10 * frames * periodMs) + 30000))
        return ::testing::AssertionFailure() << total << " of " << frames << " frames came";
    const bool caughtUp = WaitFor(
        [&] {
            total = take();
            const double elapsed =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            due = std::size_t((elapsed + 1) / periodMs) + 1;
            return total >= due;
        },
        30000);
    if (!caughtUp) return ::testing::AssertionFailure() << total << " frames where " << due << " were due";
    return ::testing::AssertionSuccess();
}

}  // namespace harness
