/*
 * Exposes a parsed library image as a type library. Counts, kinds and documentation are read
 * straight from the shared image. Each type is handed out as a new cTypeInfo that shares the image
 * and holds a reference back to this library. Attribute blocks are allocated on each call and
 * returned through ReleaseTLibAttr.
 */
#include "cTypeLib.h"

#include "cTypeInfo.h"

cTypeLib::cTypeLib(std::shared_ptr<const TypeLibImage> image) : image_(std::move(image)) {}

HRESULT cTypeLib::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ITypeLib) {
        *object = static_cast<ITypeLib*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG cTypeLib::AddRef() { return ++refs_; }

ULONG cTypeLib::Release() {
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
}

UINT cTypeLib::GetTypeInfoCount() { return static_cast<UINT>(image_->types.size()); }

HRESULT cTypeLib::GetTypeInfo(UINT index, ITypeInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (index >= image_->types.size()) return TYPE_E_ELEMENTNOTFOUND;
    *info = new cTypeInfo(this, image_, index);
    return S_OK;
}

HRESULT cTypeLib::GetTypeInfoType(UINT index, TYPEKIND* kind) {
    if (!kind) return E_INVALIDARG;
    if (index >= image_->types.size()) return TYPE_E_ELEMENTNOTFOUND;
    *kind = image_->types[index].kind;
    return S_OK;
}

HRESULT cTypeLib::GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    for (std::size_t i = 0; i < image_->types.size(); ++i)
        if (image_->types[i].guid == guid) return GetTypeInfo(static_cast<UINT>(i), info);
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT cTypeLib::GetLibAttr(TLIBATTR** attributes) {
    if (!attributes) return E_INVALIDARG;
    *attributes = new TLIBATTR{image_->guid, 0, image_->major, image_->minor, 0};
    return S_OK;
}

HRESULT cTypeLib::GetDocumentation(std::int32_t index, BSTR* name, BSTR* docString, std::uint32_t* helpContext,
                                   BSTR* helpFile) {
    const QString* typeName = &image_->name;
    const QString* help = &image_->help;
    // -1 stands for the library itself; any other index must name an existing type.
    if (index != -1) {
        if (index < 0 || std::size_t(index) >= image_->types.size()) return TYPE_E_ELEMENTNOTFOUND;
        typeName = &image_->types[std::size_t(index)].name;
        help = &image_->types[std::size_t(index)].help;
    }
    if (name) *name = BstrFromQString(*typeName);
    if (docString) *docString = BstrFromQString(*help);
    if (helpContext) *helpContext = 0;
    if (helpFile) *helpFile = nullptr;
    return S_OK;
}

void cTypeLib::ReleaseTLibAttr(TLIBATTR* attributes) { delete attributes; }
