// Form definitions compiled into the program.
#include "vcl/backend.h"
#include "vcl/resources.h"

bool backend::LoadFormResource(const std::string& Name, std::string& Text) {
  return FindEmbeddedResource(Name, Text);
}
