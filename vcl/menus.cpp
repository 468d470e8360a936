/*
 * Keeps a tree of menu items and mirrors its top level on a window's menu bar. A change to an item
 * climbs the parent links to the root, whose OnChange the main menu has hooked; the menu then
 * sends the visible captions to its window, if it has one. A choice comes back as a position among
 * those visible items and ends in the item's Click.
 */
#include "vcl/menus.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// TMenuItem

const TClassInfo& TMenuItem::StaticClassInfo() {
  static const TClassInfo Info = [] {
    TClassInfo C{"TMenuItem", &TComponent::StaticClassInfo()};
    C.Create = published::Factory<TMenuItem>();
    C.Properties = {
        published::String("Caption", &TMenuItem::SetCaption),
        published::Boolean("Enabled", &TMenuItem::SetEnabled),
        published::Boolean("Visible", &TMenuItem::SetVisible),
        published::NotifyEvent("OnClick", &TMenuItem::SetOnClick),
    };
    return C;
  }();
  return Info;
}
const TClassInfo& TMenuItem::ClassInfo() const { return StaticClassInfo(); }

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
  if (FParent != nullptr) FParent->Remove(this);
  // Children are detached, not deleted. Clearing their links directly raises no change, and a
  // child destroyed later will not reach back to this item.
  for (TMenuItem* Item : FItems) Item->FParent = nullptr;
}

void TMenuItem::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  Changed();
}

void TMenuItem::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  Changed();
}

void TMenuItem::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
}

void TMenuItem::Add(TMenuItem* Item) {
  // Leaving the old parent first keeps an item in one list at a time; adding it again to the same
  // parent moves it to the end. Item must not be an ancestor of this one, or the climb in Changed
  // would not end.
  if (Item->FParent != nullptr) Item->FParent->Remove(Item);
  FItems.push_back(Item);
  Item->FParent = this;
  Changed();
}

void TMenuItem::Remove(TMenuItem* Item) {
  FItems.erase(std::remove(FItems.begin(), FItems.end(), Item), FItems.end());
  Item->FParent = nullptr;
  Changed();
}

void TMenuItem::Click() {
  if (FEnabled && OnClick) OnClick(this);
}

void TMenuItem::Changed() {
  TMenuItem* Root = this;
  while (Root->FParent != nullptr) Root = Root->FParent;
  if (Root->OnChange) Root->OnChange(Root);
}

// ---------------------------------------------------------------------------
// TMainMenu

const TClassInfo& TMainMenu::StaticClassInfo() {
  static const TClassInfo Info = [] {
    TClassInfo C{"TMainMenu", &TComponent::StaticClassInfo()};
    C.Create = published::Factory<TMainMenu>();
    return C;
  }();
  return Info;
}
const TClassInfo& TMainMenu::ClassInfo() const { return StaticClassInfo(); }

// The root has no owner, so the destructor deletes it. The handler captures this, which is sound
// because the root does not outlive the menu.
TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) {
  FItems->OnChange = [this](TObject*) { ItemsChanged(); };
}

// The form showing the menu hears of its end through FreeNotification.
TMainMenu::~TMainMenu() { delete FItems; }

void TMainMenu::SetWindowHandle(backend::WindowId Value) {
  FWindowHandle = Value;
  ItemsChanged();
}

void TMainMenu::ItemsChanged() {
  if (FWindowHandle != 0) backend::SetWindowMenuBar(FWindowHandle, BarCaptions());
}

std::vector<std::string> TMainMenu::BarCaptions() const {
  std::vector<std::string> Captions;
  for (int I = 0; I < FItems->Count(); ++I)
    if (FItems->Items(I)->Visible()) Captions.push_back(FItems->Items(I)->Caption());
  return Captions;
}

void TMainMenu::ChooseBarItem(int Index) {
  for (int I = 0; I < FItems->Count(); ++I) {
    TMenuItem* Item = FItems->Items(I);
    if (!Item->Visible()) continue;
    // Counts down over visible items, as BarCaptions lists them. With File, a hidden Edit and
    // Help, Index 1 passes File, skips Edit and stops at Help. An Index out of range chooses
    // nothing.
    if (Index-- != 0) continue;
    if (Item->Count() == 0) Item->Click();
    return;
  }
}
