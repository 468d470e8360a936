// Base classes of the component library: objects, persistent objects with
// published properties, components with owners and names, and the class
// information the form-definition reader works from.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "vcl/types.h"

class TObject;
class TComponent;
struct TClassInfo;

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A form definition that cannot be read.
class EReadError : public Exception {
 public:
  using Exception::Exception;
};
// An operation that the object's state does not allow.
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Identifiers of the component library (class, component, property and
// method names) compare without regard to case.
bool SameIdent(const std::string& A, const std::string& B);

enum TShiftStateElement { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateElement>;
enum TMouseButton { mbLeft, mbRight, mbMiddle };
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
enum TOperation { opInsert, opRemove };

class TObject {
 public:
  virtual ~TObject() = default;
  // The class information of the object's most derived published class.
  virtual const TClassInfo& ClassInfo() const;
  static const TClassInfo& StaticClassInfo();
  const std::string& ClassName() const;

  // Destroys the object the way its owner or the application does:
  // BeforeDestruction first, while the whole object is still alive.
  void Free();
  virtual void BeforeDestruction() {}
  virtual void AfterConstruction() {}
};

class TPersistent : public TObject {
 public:
  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();
};

class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents.at(static_cast<std::size_t>(Index)); }
  // The owned component of that name (compared without case), or nullptr.
  TComponent* FindComponent(const std::string& AName) const;

  bool Loading() const { return FLoading; }
  // Set by the form-definition reader around reading a component's values.
  virtual void BeginLoading() { FLoading = true; }
  virtual void Loaded() { FLoading = false; }

  // Links this component and AComponent so that whichever is destroyed first
  // is reported to the other through Notification(..., opRemove). This is how
  // a component holds a reference to one it does not own (a form its menu,
  // the application the control under the pointer) without the two units
  // knowing each other.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

 protected:
  // Owned components are destroyed last-inserted first.
  void DestroyComponents();
  // AComponent, linked by FreeNotification, is being destroyed: forget it.
  // It is already partly destroyed, so compare the pointer and nothing more.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

 private:
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  std::string FName;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  bool FLoading = false;
};

// ---------------------------------------------------------------------------
// Published class information: what the form-definition reader may set.

enum class TPropKind {
  Integer,  // also colours, charsets and cursors, which accept identifiers
  String,
  Boolean,
  Enum,     // one identifier of Idents
  Set,      // [a, b] of Idents; bit i for Idents[i]
  Class,    // a sub-object whose own properties are set with dotted names
  Method,   // an event bound to a published method of the form by name
  Reference,  // a component of the form, named by an identifier
};

// Maps an identifier (clWhite, DEFAULT_CHARSET, crHandPoint) to an integer.
using TIdentToInt = bool (*)(const std::string& Ident, std::int64_t& Value);

enum class TMethodKind { Notify, Mouse };

struct TPropInfo {
  std::string Name;
  TPropKind Kind = TPropKind::Integer;
  std::vector<std::string> Idents;      // Enum, Set
  TIdentToInt IdentToInt = nullptr;     // Integer
  std::int64_t MinValue = INT32_MIN;    // Integer
  std::int64_t MaxValue = INT32_MAX;    // Integer
  // Integer, Boolean (0/1), Enum (index), Set (bits).
  std::function<void(TObject*, std::int64_t)> SetOrdinal;
  std::function<void(TObject*, const std::string&)> SetString;
  // Class: the sub-object and its class.
  std::function<TObject*(TObject*)> GetSubObject;
  const TClassInfo* (*ObjectClass)() = nullptr;
  // Method: the event's kind, and how to store the bound handler. The binder
  // receives the form's method as a handler of this property's kind.
  TMethodKind MethodKind = TMethodKind::Notify;
  std::function<void(TObject*, TObject* Root, const struct TMethodInfo&)> SetMethod;
  // Reference: the class the component must be of, and how to store it. The
  // reader resolves references once the whole definition has been read.
  const TClassInfo* (*ReferenceClass)() = nullptr;
  std::function<void(TObject*, TComponent*)> SetReference;
};

// A published method of a form, bound to events by name.
struct TMethodInfo {
  std::string Name;
  TMethodKind Kind = TMethodKind::Notify;
  // Given the form object, returns the handler bound to it.
  std::function<TNotifyEvent(TObject* Root)> MakeNotify;
  std::function<TMouseEvent(TObject* Root)> MakeMouse;
};

// A published field of a form: a component reference filled by the reader.
struct TFieldInfo {
  std::string Name;
  const TClassInfo* (*FieldClass)() = nullptr;
  std::function<void(TObject* Root, TComponent* Value)> Assign;
};

struct TClassInfo {
  TClassInfo() = default;
  explicit TClassInfo(std::string Name, const TClassInfo* ParentClass = nullptr)
      : ClassName(std::move(Name)), Parent(ParentClass) {}

  std::string ClassName;
  const TClassInfo* Parent = nullptr;
  std::vector<TPropInfo> Properties;
  std::vector<TFieldInfo> Fields;
  std::vector<TMethodInfo> Methods;
  // Component classes: creates an instance with the given owner.
  std::function<TComponent*(TComponent* Owner)> Create;

  // Lookups walk the parent classes and compare names without case.
  const TPropInfo* FindProperty(const std::string& Name) const;
  const TFieldInfo* FindField(const std::string& Name) const;
  const TMethodInfo* FindMethod(const std::string& Name) const;
  bool InheritsFrom(const TClassInfo& Other) const;
};

// Helpers to write a class's published table briefly.
namespace published {

template <class T, class V>
TPropInfo Integer(std::string Name, void (T::*Set)(V), TIdentToInt Idents = nullptr) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = TPropKind::Integer;
  P.IdentToInt = Idents;
  P.SetOrdinal = [Set](TObject* O, std::int64_t V_) { (static_cast<T*>(O)->*Set)(static_cast<V>(V_)); };
  return P;
}

template <class T>
TPropInfo String(std::string Name, void (T::*Set)(const std::string&)) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = TPropKind::String;
  P.SetString = [Set](TObject* O, const std::string& V) { (static_cast<T*>(O)->*Set)(V); };
  return P;
}

template <class T>
TPropInfo Boolean(std::string Name, void (T::*Set)(bool)) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = TPropKind::Boolean;
  P.SetOrdinal = [Set](TObject* O, std::int64_t V) { (static_cast<T*>(O)->*Set)(V != 0); };
  return P;
}

template <class T, class E>
TPropInfo Enum(std::string Name, void (T::*Set)(E), std::vector<std::string> Idents) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = TPropKind::Enum;
  P.Idents = std::move(Idents);
  P.SetOrdinal = [Set](TObject* O, std::int64_t V) { (static_cast<T*>(O)->*Set)(static_cast<E>(V)); };
  return P;
}

template <class T, class S>
TPropInfo Set(std::string Name, void (T::*Set_)(S), std::vector<std::string> Idents) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = TPropKind::Set;
  P.Idents = std::move(Idents);
  P.SetOrdinal = [Set_](TObject* O, std::int64_t V) {
    (static_cast<T*>(O)->*Set_)(S::FromBits(static_cast<std::uint32_t>(V)));
  };
  return P;
}

template <class T, class Sub>
TPropInfo Object(std::string Name, Sub* (T::*Get)() const) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = TPropKind::Class;
  P.GetSubObject = [Get](TObject* O) -> TObject* { return (static_cast<T*>(O)->*Get)(); };
  P.ObjectClass = [] { return &Sub::StaticClassInfo(); };
  return P;
}

template <class T, class C>
TPropInfo Reference(std::string Name, void (T::*Set)(C*)) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = TPropKind::Reference;
  P.ReferenceClass = [] { return &C::StaticClassInfo(); };
  P.SetReference = [Set](TObject* O, TComponent* V) { (static_cast<T*>(O)->*Set)(static_cast<C*>(V)); };
  return P;
}

// A TNotifyEvent property.
template <class T>
TPropInfo NotifyEvent(std::string Name, void (T::*Set)(TNotifyEvent)) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = TPropKind::Method;
  P.MethodKind = TMethodKind::Notify;
  P.SetMethod = [Set](TObject* O, TObject* Root, const TMethodInfo& M) {
    (static_cast<T*>(O)->*Set)(M.MakeNotify(Root));
  };
  return P;
}

template <class T>
TPropInfo MouseEvent(std::string Name, void (T::*Set)(TMouseEvent)) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = TPropKind::Method;
  P.MethodKind = TMethodKind::Mouse;
  P.SetMethod = [Set](TObject* O, TObject* Root, const TMethodInfo& M) {
    (static_cast<T*>(O)->*Set)(M.MakeMouse(Root));
  };
  return P;
}

template <class Form>
TMethodInfo NotifyMethod(std::string Name, void (Form::*Method)(TObject*)) {
  TMethodInfo M;
  M.Name = std::move(Name);
  M.Kind = TMethodKind::Notify;
  M.MakeNotify = [Method](TObject* Root) -> TNotifyEvent {
    auto* F = static_cast<Form*>(Root);
    return [F, Method](TObject* Sender) { (F->*Method)(Sender); };
  };
  return M;
}

template <class Form, class C>
TFieldInfo Field(std::string Name, C* Form::*Member) {
  TFieldInfo F;
  F.Name = std::move(Name);
  F.FieldClass = [] { return &C::StaticClassInfo(); };
  F.Assign = [Member](TObject* Root, TComponent* Value) {
    static_cast<Form*>(Root)->*Member = static_cast<C*>(Value);
  };
  return F;
}

template <class C>
std::function<TComponent*(TComponent*)> Factory() {
  return [](TComponent* Owner) -> TComponent* { return new C(Owner); };
}

}  // namespace published
