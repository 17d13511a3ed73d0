/*
 * Builds ITypeLib objects from type-library images. LoadTypeLib reads the image section from a
 * file with a 1 MiB limit and passes the bytes to CreateTypeLibFromImage. That function parses
 * them and gives the result, held in a shared constant TypeLibImage, to a new cTypeLib. Every
 * failure leaves *library null.
 */
#include "TypeLib.h"

#include "ElfSection.h"
#include "TypeLibDesc.h"
#include "cTypeLib.h"

#include <QString>

namespace {
constexpr qint64 MaxImageSize = 1 << 20;
}

HRESULT CreateTypeLibFromImage(const char* image, std::size_t size, ITypeLib** library) {
    if (!library) return E_POINTER;
    *library = nullptr;
    std::optional<TypeLibImage> parsed = ParseTypeLibImage(image, size);
    if (!parsed) return TYPE_E_CANTLOADLIBRARY;
    *library = new cTypeLib(std::make_shared<const TypeLibImage>(std::move(*parsed)));
    return S_OK;
}

HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** library) {
    if (!library) return E_POINTER;
    *library = nullptr;
    if (!file) return E_INVALIDARG;
    const std::optional<QByteArray> image =
        ReadElfSection(QString::fromUtf16(file), typelib::ImageSection, MaxImageSize);
    if (!image) return TYPE_E_CANTLOADLIBRARY;
    return CreateTypeLibFromImage(image->constData(), std::size_t(image->size()), library);
}
