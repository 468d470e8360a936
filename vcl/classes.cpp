#include "vcl/classes.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// Class information

const TPropInfo* TClassInfo::FindProperty(const std::string& Name) const {
  for (const TClassInfo* C = this; C != nullptr; C = C->Parent)
    for (const TPropInfo& P : C->Properties)
      if (P.Name == Name) return &P;
  return nullptr;
}

const TFieldInfo* TClassInfo::FindField(const std::string& Name) const {
  for (const TClassInfo* C = this; C != nullptr; C = C->Parent)
    for (const TFieldInfo& F : C->Fields)
      if (F.Name == Name) return &F;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(const std::string& Name) const {
  for (const TClassInfo* C = this; C != nullptr; C = C->Parent)
    for (const TMethodInfo& M : C->Methods)
      if (M.Name == Name) return &M;
  return nullptr;
}

bool TClassInfo::InheritsFrom(const TClassInfo& Other) const {
  for (const TClassInfo* C = this; C != nullptr; C = C->Parent)
    if (C == &Other) return true;
  return false;
}

// ---------------------------------------------------------------------------
// TObject, TPersistent

const TClassInfo& TObject::StaticClassInfo() {
  static const TClassInfo Info{"TObject"};
  return Info;
}
const TClassInfo& TObject::ClassInfo() const { return StaticClassInfo(); }
const std::string& TObject::ClassName() const { return ClassInfo().ClassName; }

void TObject::Free() {
  BeforeDestruction();
  delete this;
}

const TClassInfo& TPersistent::StaticClassInfo() {
  static const TClassInfo Info{"TPersistent", &TObject::StaticClassInfo()};
  return Info;
}
const TClassInfo& TPersistent::ClassInfo() const { return StaticClassInfo(); }

// ---------------------------------------------------------------------------
// TComponent

const TClassInfo& TComponent::StaticClassInfo() {
  static const TClassInfo Info = [] {
    TClassInfo C{"TComponent", &TPersistent::StaticClassInfo()};
    C.Properties.push_back(published::String("Name", &TComponent::SetName));
    return C;
  }();
  return Info;
}
const TClassInfo& TComponent::ClassInfo() const { return StaticClassInfo(); }

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  FDestroying = true;
  DestroyComponents();
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  auto It = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (It != FComponents.end()) FComponents.erase(It);
  AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* Last = FComponents.back();
    RemoveComponent(Last);
    Last->Free();
  }
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  for (TComponent* C : FComponents)
    if (C->Name() == AName) return C;
  return nullptr;
}
