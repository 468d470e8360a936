// Resources built into the program on systems without a resource section.
#pragma once

#include <cstddef>
#include <string>

struct TEmbeddedResource {
  const char* Name;
  const unsigned char* Data;
  std::size_t Size;
};

extern const TEmbeddedResource EmbeddedResources[];
extern const std::size_t EmbeddedResourceCount;

// The named resource's bytes; false if there is none. Names compare without
// regard to case, as resource names do on Windows.
bool FindEmbeddedResource(const std::string& Name, std::string& Data);
