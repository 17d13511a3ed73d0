/*
 * Answers type queries for one entry of a parsed library image, picked by its index. Lookups by
 * member id or name go through SearchedTypes, which widens a class to the interfaces it
 * implements, so FindMember, GetNames, GetIDsOfNames and GetDocumentation see the members callers
 * dispatch on. Each instance keeps its library alive with an AddRef in the constructor and a
 * Release in the destructor, and shares the image with it. Attribute blocks are allocated on each
 * call and come back through ReleaseTypeAttr.
 */
#include "cTypeInfo.h"

cTypeInfo::cTypeInfo(ITypeLib* library, std::shared_ptr<const TypeLibImage> image, UINT index)
    : library_(library), image_(std::move(image)), index_(index) {
    // GetContainingTypeLib hands out library_ later, so the library has to stay alive as long as
    // this object does.
    library_->AddRef();
}

cTypeInfo::~cTypeInfo() { library_->Release(); }

HRESULT cTypeInfo::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ITypeInfo) {
        *object = static_cast<ITypeInfo*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG cTypeInfo::AddRef() { return ++refs_; }

ULONG cTypeInfo::Release() {
    const ULONG left = --refs_;
    // The count starts at 1 for the creator, so the release that brings it to zero deletes the
    // object.
    if (!left) delete this;
    return left;
}

std::vector<const TypeLibType*> cTypeInfo::SearchedTypes() const {
    const TypeLibType& type = image_->types[index_];
    // Any type that is not a class searches only its own members.
    if (type.kind != TKIND_COCLASS) return {&type};
    std::vector<const TypeLibType*> searched;
    // An implemented interface that the image does not describe adds nothing, so a class with no
    // described interfaces finds no members at all.
    for (const TypeLibImpl& impl : type.impls)
        for (const TypeLibType& candidate : image_->types)
            if (candidate.kind != TKIND_COCLASS && candidate.guid == impl.iid) searched.push_back(&candidate);
    return searched;
}

const TypeLibMember* cTypeInfo::FindMember(MEMBERID id) const {
    for (const TypeLibType* type : SearchedTypes())
        for (const TypeLibMember& member : type->members)
            if (member.id == id) return &member;
    return nullptr;
}

HRESULT cTypeInfo::GetTypeAttr(TYPEATTR** attributes) {
    if (!attributes) return E_INVALIDARG;
    const TypeLibType& type = image_->types[index_];
    *attributes = new TYPEATTR{type.guid,
                               0,
                               type.kind,
                               static_cast<WORD>(type.members.size()),
                               0,
                               static_cast<WORD>(type.impls.size()),
                               type.flags,
                               image_->major,
                               image_->minor};
    return S_OK;
}

HRESULT cTypeInfo::GetNames(MEMBERID id, BSTR* names, UINT maxNames, UINT* count) {
    if (!names || !count) return E_INVALIDARG;
    *count = 0;
    const TypeLibMember* member = FindMember(id);
    if (!member) return TYPE_E_ELEMENTNOTFOUND;
    // Example: a member with two params and maxNames 2 yields its name and the first param, with
    // *count 2. With maxNames 0 the call returns S_OK and writes nothing.
    if (maxNames >= 1) names[(*count)++] = BstrFromQString(member->name);
    for (const QString& param : member->params) {
        if (*count >= maxNames) break;
        names[(*count)++] = BstrFromQString(param);
    }
    return S_OK;
}

HRESULT cTypeInfo::GetImplTypeFlags(UINT index, std::int32_t* flags) {
    if (!flags) return E_INVALIDARG;
    const TypeLibType& type = image_->types[index_];
    if (index >= type.impls.size()) return TYPE_E_ELEMENTNOTFOUND;
    *flags = type.impls[index].flags;
    return S_OK;
}

HRESULT cTypeInfo::GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    // Every id is reset first, so names that stay unmatched read as MEMBERID_NIL.
    for (UINT i = 0; i < count; ++i) ids[i] = MEMBERID_NIL;
    if (!names[0]) return E_INVALIDARG;
    const QString wanted = QString::fromUtf16(names[0]);
    for (const TypeLibType* type : SearchedTypes()) {
        for (const TypeLibMember& member : type->members) {
            // Member names match without regard to case; the parameter names below must match
            // exactly.
            if (member.name.compare(wanted, Qt::CaseInsensitive) != 0) continue;
            ids[0] = member.id;
            // Further names are the member's parameters, numbered by position.
            HRESULT result = S_OK;
            for (UINT i = 1; i < count; ++i) {
                const QString param = names[i] ? QString::fromUtf16(names[i]) : QString();
                const qsizetype at = member.params.indexOf(param, 0);
                // A parameter's id is its position: for params x and y, the name y gets 1.
                ids[i] = at >= 0 ? static_cast<MEMBERID>(at) : MEMBERID_NIL;
                if (at < 0) result = DISP_E_UNKNOWNNAME;
            }
            return result;
        }
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT cTypeInfo::GetDocumentation(MEMBERID id, BSTR* name, BSTR* docString, std::uint32_t* helpContext,
                                    BSTR* helpFile) {
    const TypeLibType& type = image_->types[index_];
    QString memberName;
    QString help;
    // MEMBERID_NIL asks about the type itself, which is the only case that returns help text; a
    // member gets an empty doc string.
    if (id == MEMBERID_NIL) {
        memberName = type.name;
        help = type.help;
    } else {
        const TypeLibMember* member = FindMember(id);
        if (!member) return TYPE_E_ELEMENTNOTFOUND;
        memberName = member->name;
    }
    if (name) *name = BstrFromQString(memberName);
    if (docString) *docString = BstrFromQString(help);
    if (helpContext) *helpContext = 0;
    if (helpFile) *helpFile = nullptr;
    return S_OK;
}

HRESULT cTypeInfo::GetContainingTypeLib(ITypeLib** library, UINT* index) {
    if (!library) return E_INVALIDARG;
    library_->AddRef();
    *library = library_;
    if (index) *index = index_;
    return S_OK;
}

void cTypeInfo::ReleaseTypeAttr(TYPEATTR* attributes) { delete attributes; }
