// Form definitions stored in the executable as RCDATA resources.
#include <windows.h>

#include "backends/win32/win32.h"

namespace backend {

// A missing resource returns false without a report; one that is found but cannot be loaded is
// reported. Text is left unchanged in both cases.
bool LoadFormResource(const std::string& Name, std::string& Text) {
  HMODULE Module = GetModuleHandleA(nullptr);
  HRSRC Resource = FindResourceA(Module, Name.c_str(), RT_RCDATA);
  if (Resource == nullptr) return false;
  HGLOBAL Loaded = LoadResource(Module, Resource);
  const void* Bytes = Loaded != nullptr ? LockResource(Loaded) : nullptr;
  if (Bytes == nullptr) {
    win32::ReportLastError(("LoadResource " + Name).c_str());
    return false;
  }
  // The length comes from the resource, as its bytes need not end in a zero.
  Text.assign(static_cast<const char*>(Bytes), SizeofResource(Module, Resource));
  return true;
}

}  // namespace backend
