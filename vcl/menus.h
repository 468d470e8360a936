// Menus: a main menu of items shown on a form's menu bar.
#pragma once

#include <string>
#include <vector>

#include "vcl/backend.h"
#include "vcl/classes.h"

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;
  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);

  TMenuItem* Parent() const { return FParent; }
  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int Index) const { return FItems.at(static_cast<std::size_t>(Index)); }
  void Add(TMenuItem* Item);
  void Remove(TMenuItem* Item);

  // Runs OnClick.
  virtual void Click();
  TNotifyEvent OnClick;
  // Raised on the root item when any item below it changes.
  TNotifyEvent OnChange;
  void SetOnClick(TNotifyEvent Value) { OnClick = std::move(Value); }

 private:
  void Changed();
  std::string FCaption;
  bool FEnabled = true;
  bool FVisible = true;
  TMenuItem* FParent = nullptr;
  std::vector<TMenuItem*> FItems;
};

class TMainMenu : public TComponent {
 public:
  explicit TMainMenu(TComponent* AOwner);
  ~TMainMenu() override;
  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  // The invisible root whose children are the menu bar's items.
  TMenuItem* Items() const { return FItems; }
  // The window whose menu bar shows this menu (0 for none), set by the form
  // that shows it; the bar is brought up to date at once and on every change.
  backend::WindowId WindowHandle() const { return FWindowHandle; }
  void SetWindowHandle(backend::WindowId Value);
  void ItemsChanged();
  // The captions of the menu bar's visible items, in order.
  std::vector<std::string> BarCaptions() const;
  // Chooses the Index-th visible item of the menu bar: an item with no
  // submenu runs its OnClick at once.
  void ChooseBarItem(int Index);

 private:
  TMenuItem* FItems;
  backend::WindowId FWindowHandle = 0;
};
