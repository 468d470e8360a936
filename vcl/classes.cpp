/*
 * Implements the name lookups over published class tables and the ownership and notification links
 * between components. Each class's table points to its parent's, and a lookup climbs that chain. A
 * component is tied to others in two ways: its owner destroys it, and linked components are told
 * when it goes. Both ties are recorded at both ends, so the destructor can undo them from
 * whichever side dies first.
 */
#include "vcl/classes.h"

#include <algorithm>
#include <cctype>

bool SameIdent(const std::string& A, const std::string& B) {
  // The sizes are compared first because std::equal reads as many characters from B as A holds.
  // The characters pass as unsigned char since tolower is undefined for negative values other than
  // EOF.
  return A.size() == B.size() &&
         std::equal(A.begin(), A.end(), B.begin(), [](unsigned char X, unsigned char Y) {
           return std::tolower(X) == std::tolower(Y);
         });
}

// ---------------------------------------------------------------------------
// Class information

namespace {

// The entry named Name in the table Member of the class or its nearest
// ancestor that has one.
template <class TEntry>
const TEntry* FindPublished(const TClassInfo* Class, std::vector<TEntry> TClassInfo::*Member,
                            const std::string& Name) {
  // The search runs from the class upwards, so an entry in a descendant hides one of the same name
  // in an ancestor.
  for (; Class != nullptr; Class = Class->Parent)
    for (const TEntry& Entry : Class->*Member)
      if (SameIdent(Entry.Name, Name)) return &Entry;
  return nullptr;
}

}  // namespace

const TPropInfo* TClassInfo::FindProperty(const std::string& Name) const {
  return FindPublished(this, &TClassInfo::Properties, Name);
}

const TFieldInfo* TClassInfo::FindField(const std::string& Name) const {
  return FindPublished(this, &TClassInfo::Fields, Name);
}

const TMethodInfo* TClassInfo::FindMethod(const std::string& Name) const {
  return FindPublished(this, &TClassInfo::Methods, Name);
}

bool TClassInfo::InheritsFrom(const TClassInfo& Other) const {
  // Classes are compared by address, which works because StaticClassInfo returns the same static
  // object on each call. A class counts as inheriting from itself.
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
  // Owned components go first, while this component's own links and owner are still in place.
  DestroyComponents();
  while (!FFreeNotifies.empty()) {
    TComponent* Linked = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    // Both ends of the link are cut before the call, so Linked keeps no pointer to this component
    // whatever its Notification does. The loop takes the last entry afresh each time because that
    // call may change the list.
    std::erase(Linked->FFreeNotifies, this);
    Linked->Notification(this, opRemove);
  }
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent == this) return;
  // A pair is linked once however often this is called, so each side gets one notice.
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) != FFreeNotifies.end()) return;
  FFreeNotifies.push_back(AComponent);
  AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr) return;
  std::erase(FFreeNotifies, AComponent);
  std::erase(AComponent->FFreeNotifies, this);
}

void TComponent::Notification(TComponent*, TOperation) {}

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
    // Detaching first clears FOwner, so the component's destructor does not come back to this
    // list. With A, B and C inserted in that order, C is freed first and A last.
    RemoveComponent(Last);
    Last->Free();
  }
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  // Unnamed components hold an empty name, so without this test an empty search would return the
  // first of them.
  if (AName.empty()) return nullptr;
  for (TComponent* C : FComponents)
    if (SameIdent(C->Name(), AName)) return C;
  return nullptr;
}
