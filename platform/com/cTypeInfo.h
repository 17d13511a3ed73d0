// ITypeInfo over one type of a parsed type-library image (internal to the
// component layer). Holds a reference to its library.
#pragma once

#include "ITypeLib.h"
#include "TypeLibImage.h"

#include <atomic>
#include <memory>

class cTypeInfo final : public ITypeInfo {
public:
    cTypeInfo(ITypeLib* library, std::shared_ptr<const TypeLibImage> image, UINT index);
    virtual ~cTypeInfo();

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetTypeAttr(TYPEATTR** attributes) override;
    HRESULT GetNames(MEMBERID id, BSTR* names, UINT maxNames, UINT* count) override;
    HRESULT GetImplTypeFlags(UINT index, std::int32_t* flags) override;
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override;
    HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* docString, std::uint32_t* helpContext,
                             BSTR* helpFile) override;
    HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) override;
    void ReleaseTypeAttr(TYPEATTR* attributes) override;

private:
    // The member tables searched for names: the type's own, or for a class
    // those of the interfaces it implements that this library describes.
    std::vector<const TypeLibType*> SearchedTypes() const;
    const TypeLibMember* FindMember(MEMBERID id) const;

    std::atomic<ULONG> refs_{1};
    ITypeLib* library_;
    std::shared_ptr<const TypeLibImage> image_;
    UINT index_;
};
