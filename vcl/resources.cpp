#include "vcl/resources.h"

#include <cctype>

bool FindEmbeddedResource(const std::string& Name, std::string& Data) {
  auto SameName = [&](const char* Candidate) {
    std::size_t I = 0;
    for (; Candidate[I] != '\0' && I < Name.size(); ++I)
      if (std::toupper(static_cast<unsigned char>(Candidate[I])) !=
          std::toupper(static_cast<unsigned char>(Name[I])))
        return false;
    return Candidate[I] == '\0' && I == Name.size();
  };
  for (std::size_t I = 0; I < EmbeddedResourceCount; ++I) {
    const TEmbeddedResource& R = EmbeddedResources[I];
    if (SameName(R.Name)) {
      Data.assign(reinterpret_cast<const char*>(R.Data), R.Size);
      return true;
    }
  }
  return false;
}
