// Loads an IADC-only driver plug-in by path the way the converter manager
// does, and small IADC helpers for the board drivers' tests.
#pragma once

#include "DriverHarness.h"

#include <memory>

namespace boardtest {

// One driver object seen through IADC; empty when the file gives none.
class Board {
public:
    // Each step must succeed before the next runs, and a failed step returns early with adc still
    // null, so the Board tests false. The steps are: read the class id the plug-in file declares
    // through harness::DriverClass, load the file with CoLoadLibrary, get an IClassFactory from
    // its DllGetClassObject, and create one object asked for as IADC. The factory is released
    // right after CreateInstance, so the Board holds only the object's reference.
    explicit Board(const QString& path) {
        CLSID clsid;
        if (!harness::DriverClass(path, &clsid)) return;
        HMODULE module = CoLoadLibrary(path, true);
        if (!module) return;
        IClassFactory* factory = nullptr;
        if (CallGetClassObject(GetProcAddress(module, "DllGetClassObject"), clsid, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)) != S_OK)
            return;
        factory->CreateInstance(nullptr, IID_IADC, reinterpret_cast<void**>(&adc));
        factory->Release();
    }
    ~Board() { Reset(); }
    // Copying is deleted because two copies would each release the same single reference.
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;
    // Nulling after the release makes a second Reset, or Reset followed by destruction, release
    // the reference only once.
    void Reset() {
        if (adc) adc->Release();
        adc = nullptr;
    }
    explicit operator bool() const { return adc != nullptr; }
    IADC* operator->() const { return adc; }

    IADC* adc = nullptr;
};

inline bool Probe(IADC* adc) {
    // found starts false, so a Test call that leaves it unwritten reads as "no board". Test's
    // HRESULT is not checked.
    VARIANT_BOOL found = VARIANT_FALSE;
    adc->Test(&found);
    return found != VARIANT_FALSE;
}

inline bool Start(IADC* adc) {
    // The HRESULT and the answer are checked apart: a refused start is expected as S_OK with ok
    // left false.
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(adc->StartRecord(&ok), S_OK);
    return ok != VARIANT_FALSE;
}

inline void Enable(IADC* adc, std::int16_t channel, bool on = true) {
    VARIANT_BOOL value = ToVariantBool(on);
    EXPECT_EQ(adc->put_ChannelEnabled(&channel, &value), S_OK);
}

inline void SetRate(IADC* adc, float rate) { EXPECT_EQ(adc->put_Rate(&rate), S_OK); }

inline float Rate(IADC* adc) {
    float rate = 0;
    adc->get_Rate(&rate);
    return rate;
}

inline std::int32_t Size(IADC* adc) {
    std::int32_t size = 0;
    adc->get_InputSize(&size);
    return size;
}

inline HRESULT SetSize(IADC* adc, std::int32_t size) { return adc->put_InputSize(&size); }

inline std::int16_t Range(IADC* adc, std::int16_t channel) {
    // The range starts at a value no test expects, so a driver that leaves the out-parameter
    // untouched is not mistaken for one that answers 0.
    std::int16_t range = -7;
    adc->get_ChannelRange(&channel, &range);
    return range;
}

inline void SetRange(IADC* adc, std::int16_t channel, std::int16_t range) {
    EXPECT_EQ(adc->put_ChannelRange(&channel, &range), S_OK);
}

inline std::vector<bool> Flags(IADC* adc) {
    SAFEARRAY* array = nullptr;
    adc->get_Channels(&array);
    std::vector<bool> flags;
    // Any nonzero entry counts as enabled.
    for (std::int16_t v : harness::Int16s(array)) flags.push_back(v != 0);
    return flags;
}

inline void SetFlags(IADC* adc, std::vector<VARIANT_BOOL> values, std::int32_t lower = 0) {
    // This builds a one-dimensional VT_BOOL array with the given lower bound; SafeArrayPtr owns it
    // until the end of the call.
    const SAFEARRAYBOUND bound{ULONG(values.size()), lower};
    SafeArrayPtr array(SafeArrayCreate(VT_BOOL, 1, &bound));
    // The copy is skipped for an empty vector, whose data() may be null; the raw copy works
    // because VT_BOOL elements are VARIANT_BOOL.
    if (!values.empty()) std::memcpy(array->pvData, values.data(), values.size() * sizeof(VARIANT_BOOL));
    SAFEARRAY* raw = array.get();
    EXPECT_EQ(adc->put_Channels(&raw), S_OK);
}

// The frames of an InputData array after column 0, each a vector of samples in list order.
inline std::vector<std::vector<std::int16_t>> Frames(const harness::InputData& data) {
    // Column 0 holds the recorded channel numbers, not a frame. With no columns at all there are
    // no frames, and begin()+1 would be past the end.
    if (data.columns.empty()) return {};
    return {data.columns.begin() + 1, data.columns.end()};
}

}  // namespace boardtest
