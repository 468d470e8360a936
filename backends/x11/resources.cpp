// Form definitions compiled into the program.
#include "vcl/resources.h"
#include "vcl/backend.h"

bool backend::LoadFormResource(const std::string& Name, std::string& Text) {
  return FindEmbeddedResource(Name, Text);
}
