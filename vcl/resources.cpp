/*
 * Searches the embedded table in order; the first matching name wins, and its stored size keeps
 * zero bytes intact.
 */
#include "vcl/resources.h"

#include "vcl/classes.h"

bool FindEmbeddedResource(const std::string& Name, std::string& Data) {
  for (std::size_t I = 0; I < EmbeddedResourceCount; ++I) {
    const TEmbeddedResource& R = EmbeddedResources[I];
    if (SameIdent(R.Name, Name)) {
      Data.assign(reinterpret_cast<const char*>(R.Data), R.Size);
      return true;
    }
  }
  return false;
}
