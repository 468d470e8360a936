// Form definitions: those a test added, then those built into the program.
#include "backends/headless/state.h"
#include "vcl/resources.h"

void headless::AddFormResource(const std::string& Name, const std::string& Text) {
  state::Desktop().FormResources[Name] = Text;
}

bool backend::LoadFormResource(const std::string& Name, std::string& Text) {
  const auto& Added = headless::state::Started("LoadFormResource").FormResources;
  auto It = Added.find(Name);
  if (It != Added.end()) {
    Text = It->second;
    return true;
  }
  return FindEmbeddedResource(Name, Text);
}
