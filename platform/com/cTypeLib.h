// ITypeLib over a parsed type-library image (internal to the component layer).
#pragma once

#include "ITypeLib.h"
#include "TypeLibImage.h"

#include <atomic>
#include <memory>

// Deletes itself on the last Release, so it must be created with new.
class cTypeLib final : public ITypeLib {
public:
    explicit cTypeLib(std::shared_ptr<const TypeLibImage> image);
    virtual ~cTypeLib() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    UINT GetTypeInfoCount() override;
    HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override;
    HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override;
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override;
    HRESULT GetLibAttr(TLIBATTR** attributes) override;
    HRESULT GetDocumentation(std::int32_t index, BSTR* name, BSTR* docString, std::uint32_t* helpContext,
                             BSTR* helpFile) override;
    void ReleaseTLibAttr(TLIBATTR* attributes) override;

private:
    // Starts at 1: the creator holds the first reference and must release it.
    std::atomic<ULONG> refs_{1};
    // Shared with every cTypeInfo handed out, so the parsed data stays alive while any of them
    // does.
    std::shared_ptr<const TypeLibImage> image_;
};
