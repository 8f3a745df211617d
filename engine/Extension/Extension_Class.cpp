/*
 * Grows, shrinks and searches the lists that make up an extension package. The lists own their
 * elements through unique_ptr: Resize creates or destroys them, and ElementAt lends out raw
 * pointers. A lookup by name runs from the package through its files to their functions, and the
 * first match ends it.
 */
#include "Extension/Extension_Class.h"

#include "Support/Support_Random.h"

#include <cstdio>
#include <cstring>

namespace {

// The pointer is borrowed: it survives growth of the list, since the elements sit on the heap, but
// not a shrink that drops its element.
template <typename T> T* ElementAt(const std::vector<std::unique_ptr<T>>& list, int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(index)].get()
                                                                   : nullptr;
}

// Deletes the elements past the new count, or makes fresh ones up to it.
template <typename T> void Resize(std::vector<std::unique_ptr<T>>& list, int32_t count) {
    // A negative count must become 0 before the cast, or -1 would turn into the largest size_t.
    const size_t size = static_cast<size_t>(count < 0 ? 0 : count);
    if (list.size() > size) list.resize(size);
    while (list.size() < size)
        list.push_back(std::make_unique<T>());
}

// A null name on either side matches nothing, so asking for null does not find an unnamed
// function.
bool NamedAs(const CExtensionFunction* function, const char* name) {
    return name && function->GetName() && std::strcmp(function->GetName(), name) == 0;
}

} // namespace

void ExtensionText::Set(const char* text) {
    set_ = text != nullptr;
    // std::string cannot be built from null, so set_ alone tells a null text from an empty one.
    text_ = text ? text : "";
}

int32_t CExtensionFunction::GetArgType(int32_t index) const {
    return index >= 0 && index < EXTENSION_MAX_ARGUMENTS ? argTypes_[index] : EXTENSION_TYPE_NUMBER;
}

void CExtensionFunction::SetArgType(int32_t index, int32_t type) {
    if (index >= 0 && index < EXTENSION_MAX_ARGUMENTS) argTypes_[index] = type;
}

CExtensionFunction* CExtensionFile::GetFunction(int32_t index) const {
    return ElementAt(functions_, index);
}

void CExtensionFile::SetFunctionCount(int32_t count) {
    Resize(functions_, count);
}

CExtensionConstant* CExtensionFile::GetConstant(int32_t index) const {
    return ElementAt(constants_, index);
}

void CExtensionFile::SetConstantCount(int32_t count) {
    Resize(constants_, count);
}

CExtensionFunction* CExtensionFile::FindFunction(const char* name) const {
    for (const auto& function : functions_)
        if (NamedAs(function.get(), name)) return function.get();
    return nullptr;
}

void CExtensionPackage::Clear() {
    char name[16];
    // The longest result, "temp998", takes 8 of the 16 bytes with its terminator.
    snprintf(name, sizeof name, "temp%d", Random_Int(999));
    name_.Set(name);
    files_.clear();
}

CExtensionFile* CExtensionPackage::GetFile(int32_t index) const {
    return ElementAt(files_, index);
}

void CExtensionPackage::SetFileCount(int32_t count) {
    Resize(files_, count);
}

CExtensionFunction* CExtensionPackage::FindFunction(const char* name) const {
    for (const auto& file : files_)
        if (CExtensionFunction* function = file->FindFunction(name)) return function;
    return nullptr;
}
