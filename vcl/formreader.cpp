#include "vcl/formreader.h"

#include <vector>

#include "vcl/controls.h"
#include "vcl/formparser.h"
#include "vcl/menus.h"
#include "vcl/stdctrls.h"

namespace {

using TKind = TFormValue::TKind;

// Names a component for messages: "TLabel 'Label1'", or "an unnamed TLabel" when it has no name.
std::string Describe(const TComponent* C) {
  if (C->Name().empty()) return "an unnamed " + C->ClassName();
  return C->ClassName() + " '" + C->Name() + "'";
}

std::string JoinIdents(const std::vector<std::string>& Idents) {
  std::string Out;
  for (const std::string& I : Idents) Out += (Out.empty() ? "" : ", ") + I;
  return Out;
}

// The parser also yields dotted names as identifiers. Constants, enumeration members, True and
// False, and method names must be undotted, so those cases ask here rather than testing the kind
// alone.
bool IsPlainIdentifier(const TFormValue& V) {
  return V.Kind == TKind::Identifier && V.Text.find('.') == std::string::npos;
}

class TFormLoader : TFormReading {
 public:
  TFormLoader(TComponent* Root, const std::string& ResourceName)
      : TFormReading(ResourceName), FRoot(Root) {
    for (const TClassInfo* C = &Root->ClassInfo(); C != nullptr; C = C->Parent)
      for (const TFieldInfo& F : C->Fields)
        if (F.FieldClass != nullptr) FClasses.push_back(F.FieldClass());
    FClasses.push_back(&TLabel::StaticClassInfo());
    FClasses.push_back(&TMainMenu::StaticClassInfo());
    FClasses.push_back(&TMenuItem::StaticClassInfo());
  }

  // The order of steps matters: properties and children first, then references, then Loaded. A
  // component's Loaded therefore runs when the whole tree exists and the references are in place.
  void Load(const TFormObject& Tree) {
    if (!SameIdent(Tree.ClassName, FRoot->ClassName()))
      Fail(Tree.Line, "the definition is of class '" + Tree.ClassName + "', but the form is a " +
                          FRoot->ClassName());
    // The root takes its name before any child is read, because the duplicate check in ReadChild
    // compares child names with it.
    if (!Tree.Name.empty()) FRoot->SetName(Tree.Name);
    FRoot->BeginLoading();
    SetProperties(FRoot, Tree);
    for (const TFormObject& Child : Tree.Children) ReadChild(FRoot, Child);
    ResolveReferences();
    // FCreated and FCreatedLines run in parallel, so a fault in Loaded is reported at the line
    // where that object began.
    for (std::size_t I = 0; I < FCreated.size(); ++I) CallLoaded(FCreated[I], FCreatedLines[I]);
    CallLoaded(FRoot, Tree.Line);
  }

 private:
  // A reference read but not yet set. Where and Line are kept for messages, as the property being
  // read is long past by then. Prop points into a class's property table, which must stay put
  // until ResolveReferences is done.
  struct TPendingReference {
    TObject* Instance;
    const TPropInfo* Prop;
    std::string Target;
    std::string Where;
    int Line;
  };

  // Runs a step of the component layer, reporting any fault it raises
  // against the line being read.
  template <class F>
  void Guarded(int Line, const std::string& What, F&& Step) {
    try {
      Step();
    } catch (const EReadError&) {
      // Already worded by Fail with resource and line, as when Place refuses a container; wrapping
      // it again would put a second prefix into the message.
      throw;
    } catch (const std::exception& E) {
      Fail(Line, What + " failed: " + E.what());
    }
  }

  const TClassInfo* FindComponentClass(const std::string& Name) const {
    for (const TClassInfo* C : FClasses)
      if (SameIdent(C->ClassName, Name)) return C;
    return nullptr;
  }

  // The root is not among the components it owns, so its name is compared separately. This also
  // lets a reference name the form itself.
  TComponent* FindOwnedComponent(const std::string& Name) const {
    if (SameIdent(FRoot->Name(), Name)) return FRoot;
    return FRoot->FindComponent(Name);
  }

  void ReadChild(TComponent* Container, const TFormObject& Obj) {
    const TClassInfo* Class = FindComponentClass(Obj.ClassName);
    const std::string Label = DescribeFormObject(Obj.Name, Obj.ClassName);
    if (Class == nullptr)
      Fail(Obj.Line, "unknown class '" + Obj.ClassName + "' of " + Label +
                         ": it is not the class of a published field of " + FRoot->ClassName() +
                         ", nor TLabel, TMainMenu or TMenuItem");
    if (!Class->Create) Fail(Obj.Line, "class " + Class->ClassName + " cannot be created");
    const TFieldInfo* Field = nullptr;
    if (!Obj.Name.empty()) {
      if (FindOwnedComponent(Obj.Name) != nullptr)
        Fail(Obj.Line, "duplicate component name '" + Obj.Name + "'");
      Field = FRoot->ClassInfo().FindField(Obj.Name);
      const TClassInfo* FieldClass =
          Field != nullptr && Field->FieldClass != nullptr ? Field->FieldClass() : nullptr;
      if (FieldClass != nullptr && !Class->InheritsFrom(*FieldClass))
        Fail(Obj.Line, "field '" + Field->Name + "' of " + FRoot->ClassName() + " is a " +
                           FieldClass->ClassName + ", which cannot hold object '" + Obj.Name +
                           "' of class " + Class->ClassName);
    }

    TComponent* Instance = nullptr;
    Guarded(Obj.Line, "creating " + Label, [&] { Instance = Class->Create(FRoot); });
    if (Instance == nullptr) Fail(Obj.Line, "class " + Class->ClassName + " made no component");
    FCreated.push_back(Instance);
    FCreatedLines.push_back(Obj.Line);
    if (!Obj.Name.empty()) {
      Instance->SetName(Obj.Name);
      if (Field != nullptr && Field->Assign) Field->Assign(FRoot, Instance);
    }
    Instance->BeginLoading();
    Guarded(Obj.Line, "placing " + Label, [&] { Place(Container, Instance, Obj.Line); });
    SetProperties(Instance, Obj);
    for (const TFormObject& Child : Obj.Children) ReadChild(Instance, Child);
  }

  // Controls go into the window control that holds them, menu items into
  // their menu or parent item.
  void Place(TComponent* Container, TComponent* Child, int Line) {
    auto* ContainerMenu = dynamic_cast<TMainMenu*>(Container);
    auto* ContainerItem = dynamic_cast<TMenuItem*>(Container);
    // Menu items are settled first, so the test after this block can refuse whatever else sits in
    // a menu.
    if (auto* Item = dynamic_cast<TMenuItem*>(Child)) {
      if (ContainerMenu != nullptr) {
        ContainerMenu->Items()->Add(Item);
      } else if (ContainerItem != nullptr) {
        ContainerItem->Add(Item);
      } else {
        Fail(Line, Describe(Child) + " must be inside a TMainMenu or a TMenuItem, not inside " +
                       Describe(Container));
      }
      return;
    }
    if (ContainerMenu != nullptr || ContainerItem != nullptr)
      Fail(Line, Describe(Child) + " cannot be inside " + Describe(Container) +
                     ": a menu holds only menu items");
    auto* WinContainer = dynamic_cast<TWinControl*>(Container);
    if (auto* Control = dynamic_cast<TControl*>(Child)) {
      if (WinContainer == nullptr)
        Fail(Line, Describe(Child) + " cannot be inside " + Describe(Container) +
                       ", which holds no controls");
      Control->SetParent(WinContainer);
      return;
    }
    // What gets here is neither a menu item nor a control, such as a TMainMenu. It is accepted
    // directly under the root or in a window control, and nothing is attached: its owner is its
    // only tie to the form.
    if (Container != FRoot && WinContainer == nullptr)
      Fail(Line, Describe(Child) + " cannot be inside " + Describe(Container));
  }

  void SetProperties(TComponent* Instance, const TFormObject& Obj) {
    for (const TFormProperty& P : Obj.Properties) SetProperty(Instance, P);
  }

  void SetProperty(TComponent* Instance, const TFormProperty& P) {
    const std::string Where = "property '" + P.Name + "' of " + Describe(Instance);
    TObject* Target = Instance;
    const TClassInfo* Class = &Instance->ClassInfo();
    std::size_t Start = 0;
    for (;;) {
      std::size_t Dot = P.Name.find('.', Start);
      std::string Part = P.Name.substr(Start, Dot == std::string::npos ? Dot : Dot - Start);
      const TPropInfo* Prop = Class->FindProperty(Part);
      if (Prop == nullptr) {
        if (Start == 0 && Dot == std::string::npos && IsDesignerPosition(Instance, Part)) {
          if (P.Value.Kind != TKind::Integer)
            Fail(P.Line, BadValue(Where, "expected a number, found " + DescribeFormValue(P.Value)));
          return;
        }
        std::string Message = "property '" + P.Name + "' does not exist in " + Describe(Instance);
        if (Start != 0) Message += " (" + Class->ClassName + " has no property '" + Part + "')";
        Fail(P.Line, Message);
      }
      if (Dot == std::string::npos) {
        SetValue(Target, *Prop, P, Where);
        return;
      }
      if (Prop->Kind != TPropKind::Class || !Prop->GetSubObject)
        Fail(P.Line, "property '" + P.Name + "' does not exist in " + Describe(Instance) + " ('" +
                         P.Name.substr(0, Dot) + "' is not an object)");
      TObject* Sub = nullptr;
      Guarded(P.Line, "reading " + Where, [&] { Sub = Prop->GetSubObject(Target); });
      if (Sub == nullptr)
        Fail(P.Line, "cannot set " + Where + ": '" + P.Name.substr(0, Dot) + "' holds no object");
      Target = Sub;
      Class = Prop->ObjectClass != nullptr ? Prop->ObjectClass() : &Sub->ClassInfo();
      Start = Dot + 1;
    }
  }

  // The design tool stores where it showed a non-visual component; that
  // position means nothing when the program runs.
  static bool IsDesignerPosition(TComponent* Instance, const std::string& Name) {
    return (SameIdent(Name, "Left") || SameIdent(Name, "Top")) &&
           dynamic_cast<TControl*>(Instance) == nullptr;
  }

  static std::string BadValue(const std::string& Where, const std::string& Detail) {
    return "bad value for " + Where + ": " + Detail;
  }

  // The common last step for integers, booleans, enumerations and sets, which all reach their
  // setter as one 64-bit number. A property without a setter is refused here.
  void SetOrdinal(TObject* Target, const TPropInfo& Prop, const TFormProperty& P,
                  const std::string& Where, std::int64_t Value) {
    if (!Prop.SetOrdinal) Fail(P.Line, Where + " cannot be set");
    Guarded(P.Line, "setting " + Where, [&] { Prop.SetOrdinal(Target, Value); });
  }

  void SetValue(TObject* Target, const TPropInfo& Prop, const TFormProperty& P,
                const std::string& Where) {
    const TFormValue& V = P.Value;
    switch (Prop.Kind) {
      case TPropKind::Integer: {
        std::int64_t Value = 0;
        if (V.Kind == TKind::Integer) {
          Value = V.Integer;
        } else if (IsPlainIdentifier(V) && Prop.IdentToInt != nullptr) {
          if (!Prop.IdentToInt(V.Text, Value))
            Fail(P.Line, BadValue(Where, "unknown identifier '" + V.Text + "'"));
        } else {
          Fail(P.Line, BadValue(Where, std::string(Prop.IdentToInt != nullptr
                                                       ? "expected a number or an identifier"
                                                       : "expected a number") +
                                           ", found " + DescribeFormValue(V)));
        }
        if (Value < Prop.MinValue || Value > Prop.MaxValue)
          Fail(P.Line, BadValue(Where, std::to_string(Value) + " is out of range " +
                                           std::to_string(Prop.MinValue) + ".." +
                                           std::to_string(Prop.MaxValue)));
        SetOrdinal(Target, Prop, P, Where, Value);
        return;
      }
      case TPropKind::Boolean: {
        bool Value = false;
        if (IsPlainIdentifier(V) && SameIdent(V.Text, "True")) {
          Value = true;
        } else if (!(IsPlainIdentifier(V) && SameIdent(V.Text, "False"))) {
          Fail(P.Line, BadValue(Where, "expected True or False, found " + DescribeFormValue(V)));
        }
        SetOrdinal(Target, Prop, P, Where, Value ? 1 : 0);
        return;
      }
      case TPropKind::Enum: {
        if (!IsPlainIdentifier(V))
          Fail(P.Line, BadValue(Where, "expected one of " + JoinIdents(Prop.Idents) + ", found " +
                                           DescribeFormValue(V)));
        for (std::size_t I = 0; I < Prop.Idents.size(); ++I)
          if (SameIdent(Prop.Idents[I], V.Text)) {
            SetOrdinal(Target, Prop, P, Where, static_cast<std::int64_t>(I));
            return;
          }
        Fail(P.Line, BadValue(Where, "'" + V.Text + "' is not one of " + JoinIdents(Prop.Idents)));
      }
      case TPropKind::Set: {
        if (V.Kind != TKind::Set)
          Fail(P.Line, BadValue(Where, "expected a set such as [" +
                                           (Prop.Idents.empty() ? std::string() : Prop.Idents[0]) +
                                           "], found " + DescribeFormValue(V)));
        std::uint32_t Bits = 0;
        for (const TFormValue& Member : V.List) {
          std::size_t Index = Prop.Idents.size();
          if (Member.Kind == TKind::Identifier)
            for (std::size_t I = 0; I < Prop.Idents.size(); ++I)
              if (SameIdent(Prop.Idents[I], Member.Text)) Index = I;
          if (Index == Prop.Idents.size() || Index >= 32)
            Fail(P.Line,
                 BadValue(Where, (Member.Kind == TKind::Identifier ? "'" + Member.Text + "'"
                                                                   : DescribeFormValue(Member)) +
                                     " is not one of " + JoinIdents(Prop.Idents)));
          Bits |= std::uint32_t{1} << Index;
        }
        SetOrdinal(Target, Prop, P, Where, Bits);
        return;
      }
      case TPropKind::String: {
        if (V.Kind != TKind::String)
          Fail(P.Line,
               BadValue(Where, "expected a string in quotes, found " + DescribeFormValue(V)));
        if (!Prop.SetString) Fail(P.Line, Where + " cannot be set");
        Guarded(P.Line, "setting " + Where, [&] { Prop.SetString(Target, V.Text); });
        return;
      }
      case TPropKind::Class:
        Fail(P.Line, BadValue(Where, "it is an object: set its properties by name, such as '" +
                                         P.Name + "." + FirstPropertyName(Prop) + "', instead of " +
                                         DescribeFormValue(V)));
      case TPropKind::Method: {
        if (!IsPlainIdentifier(V))
          Fail(P.Line, BadValue(Where, "expected the name of a method of " + FRoot->ClassName() +
                                           ", found " + DescribeFormValue(V)));
        const TMethodInfo* Method = FRoot->ClassInfo().FindMethod(V.Text);
        if (Method == nullptr)
          Fail(P.Line, "unknown method '" + V.Text + "' for " + Where + ": " + FRoot->ClassName() +
                           " has no published method of that name");
        if (Method->Kind != Prop.MethodKind)
          Fail(P.Line,
               BadValue(Where, "method '" + Method->Name + "' is " + KindName(Method->Kind) +
                                   ", but the event needs " + KindName(Prop.MethodKind)));
        if (!Prop.SetMethod || (Method->Kind == TMethodKind::Notify && !Method->MakeNotify) ||
            (Method->Kind == TMethodKind::Mouse && !Method->MakeMouse))
          Fail(P.Line, Where + " cannot be bound to method '" + Method->Name + "'");
        Guarded(P.Line, "binding " + Where, [&] { Prop.SetMethod(Target, FRoot, *Method); });
        return;
      }
      case TPropKind::Reference: {
        if (V.Kind != TKind::Identifier)
          Fail(P.Line,
               BadValue(Where, "expected the name of a component, found " + DescribeFormValue(V)));
        if (!Prop.SetReference) Fail(P.Line, Where + " cannot be set");
        FReferences.push_back({Target, &Prop, V.Text, Where, P.Line});
        return;
      }
    }
    Fail(P.Line, Where + " is of a kind that cannot be read");
  }

  // Supplies the example name in the message for an object given a plain value. It climbs to the
  // nearest ancestor with properties of its own, and falls back to "Name".
  static std::string FirstPropertyName(const TPropInfo& Prop) {
    for (const TClassInfo* C = Prop.ObjectClass != nullptr ? Prop.ObjectClass() : nullptr;
         C != nullptr; C = C->Parent)
      if (!C->Properties.empty()) return C->Properties.front().Name;
    return "Name";
  }

  static std::string KindName(TMethodKind Kind) {
    return Kind == TMethodKind::Mouse ? "a mouse event handler (Sender, Button, Shift, X, Y)"
                                      : "a notify event handler (Sender)";
  }

  void ResolveReferences() {
    for (const TPendingReference& R : FReferences) {
      TComponent* Component = FindOwnedComponent(R.Target);
      if (Component == nullptr)
        Fail(R.Line, "unknown reference: " + R.Where + " names '" + R.Target +
                         "', which is no component of " + Describe(FRoot));
      const TClassInfo* Needed =
          R.Prop->ReferenceClass != nullptr ? R.Prop->ReferenceClass() : nullptr;
      if (Needed != nullptr && !Component->ClassInfo().InheritsFrom(*Needed))
        Fail(R.Line, BadValue(R.Where, "it needs a " + Needed->ClassName + ", but '" + R.Target +
                                           "' is a " + Component->ClassName()));
      Guarded(R.Line, "setting " + R.Where, [&] { R.Prop->SetReference(R.Instance, Component); });
    }
  }

  void CallLoaded(TComponent* Component, int Line) {
    Guarded(Line, "finishing the loading of " + Describe(Component), [&] { Component->Loaded(); });
  }

  TComponent* FRoot;
  std::vector<const TClassInfo*> FClasses;
  std::vector<TComponent*> FCreated;
  std::vector<int> FCreatedLines;
  std::vector<TPendingReference> FReferences;
};

}  // namespace

// Parsing finishes before the loader touches Root, so a syntax error leaves Root as it was. After
// a later fault the components created so far stay with Root as their owner.
void ReadFormDefinition(TComponent* Root, const std::string& ResourceName,
                        const std::string& Text) {
  TFormObject Tree = ParseFormDefinition(ResourceName, Text);
  TFormLoader(Root, ResourceName).Load(Tree);
}
