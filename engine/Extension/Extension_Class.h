#pragma once
// What an extension package of the game package describes: the package, its files (a library, for
// example), each file's functions and constants. Texts are owned copies; a null text stays null.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int32_t EXTENSION_MAX_ARGUMENTS = 16;
// Argument and return types: 1 a text, 2 (and any other) a number.
constexpr int32_t EXTENSION_TYPE_TEXT = 1;
constexpr int32_t EXTENSION_TYPE_NUMBER = 2;

class CExtensionPackage;

// A text that may be null (no text), as the package gives it.
class ExtensionText {
  public:
    void Set(const char* text);
    // Null when unset.
    const char* Get() const { return set_ ? text_.c_str() : nullptr; }

  private:
    std::string text_;
    bool set_ = false;
};

class CExtensionFunction {
  public:
    virtual ~CExtensionFunction() = default;
    const char* GetName() const { return name_.Get(); }
    void SetName(const char* name) { name_.Set(name); }
    const char* GetExternalName() const { return externalName_.Get(); }
    void SetExternalName(const char* name) { externalName_.Set(name); }
    int32_t GetKind() const { return kind_; }
    void SetKind(int32_t kind) { kind_ = kind; }
    int32_t GetId() const { return id_; }
    void SetId(int32_t id) { id_ = id; }
    int32_t GetArgCount() const { return argCount_; }
    void SetArgCount(int32_t count) { argCount_ = count; }
    int32_t GetReturnType() const { return returnType_; }
    void SetReturnType(int32_t type) { returnType_ = type; }
    // Arguments 0 to 15; any other index reads as a number and is not stored.
    int32_t GetArgType(int32_t index) const;
    void SetArgType(int32_t index, int32_t type);
    CExtensionPackage* package = nullptr;

  private:
    ExtensionText name_, externalName_;
    int32_t kind_ = 0;
    int32_t id_ = -1;
    int32_t argCount_ = -1;
    int32_t argTypes_[EXTENSION_MAX_ARGUMENTS] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    int32_t returnType_ = 2;
};

class CExtensionConstant {
  public:
    virtual ~CExtensionConstant() = default;
    const char* GetName() const { return name_.Get(); }
    void SetName(const char* name) { name_.Set(name); }
    const char* GetValue() const { return value_.Get(); }
    void SetValue(const char* value) { value_.Set(value); }

  private:
    ExtensionText name_, value_;
};

class CExtensionFile {
  public:
    virtual ~CExtensionFile() = default;
    const char* GetFileName() const { return fileName_.Get(); }
    void SetFileName(const char* name) { fileName_.Set(name); }
    int32_t GetKind() const { return kind_; }
    void SetKind(int32_t kind) { kind_ = kind; }
    const char* GetInitFunction() const { return initFunction_.Get(); }
    void SetInitFunction(const char* name) { initFunction_.Set(name); }
    const char* GetFinalFunction() const { return finalFunction_.Get(); }
    void SetFinalFunction(const char* name) { finalFunction_.Set(name); }

    int32_t GetFunctionCount() const { return static_cast<int32_t>(functions_.size()); }
    // Null outside the list.
    CExtensionFunction* GetFunction(int32_t index) const;
    // Fewer deletes the last ones; more adds fresh functions; below 0 counts as 0.
    void SetFunctionCount(int32_t count);
    int32_t GetConstantCount() const { return static_cast<int32_t>(constants_.size()); }
    CExtensionConstant* GetConstant(int32_t index) const;
    void SetConstantCount(int32_t count);
    // The first function of that name (byte for byte); null when none.
    CExtensionFunction* FindFunction(const char* name) const;

  private:
    ExtensionText fileName_, initFunction_, finalFunction_;
    int32_t kind_ = 0;
    std::vector<std::unique_ptr<CExtensionFunction>> functions_;
    std::vector<std::unique_ptr<CExtensionConstant>> constants_;
};

class CExtensionPackage {
  public:
    CExtensionPackage() { Clear(); }
    virtual ~CExtensionPackage() = default;
    // A name of its own ("temp<n>", n from the runner's random numbers, 0 to 998) and no files.
    void Clear();
    const char* GetName() const { return name_.Get(); }
    void SetName(const char* name) { name_.Set(name); }
    const char* GetText2() const { return text2_.Get(); }
    void SetText2(const char* text) { text2_.Set(text); }
    const char* GetText3() const { return text3_.Get(); }
    void SetText3(const char* text) { text3_.Set(text); }

    int32_t GetFileCount() const { return static_cast<int32_t>(files_.size()); }
    CExtensionFile* GetFile(int32_t index) const;
    void SetFileCount(int32_t count);
    // The first function of that name over the files in order; null when none.
    CExtensionFunction* FindFunction(const char* name) const;

  private:
    ExtensionText text2_, name_, text3_;
    std::vector<std::unique_ptr<CExtensionFile>> files_;
};
