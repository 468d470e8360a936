// Form definitions: those a test added, then those built into the program.
#include <map>

#include "backends/headless/headless.h"
#include "vcl/resources.h"

static std::map<std::string, std::string>& TestResources() {
  static std::map<std::string, std::string> Resources;
  return Resources;
}

void headless::AddFormResource(const std::string& Name, const std::string& Text) {
  TestResources()[Name] = Text;
}

bool backend::LoadFormResource(const std::string& Name, std::string& Text) {
  auto It = TestResources().find(Name);
  if (It != TestResources().end()) {
    Text = It->second;
    return true;
  }
  return FindEmbeddedResource(Name, Text);
}
