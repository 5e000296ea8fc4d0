/*
 * Gives components' fields and operations names by which text-driven callers can read, set and
 * call them. Fields turns each declared member into a FieldInfo of closures, whose behaviour
 * FieldTraits picks at compile time from the member's type. Operations become OpInfo closures that
 * check the argument count, convert the values through ValueTo and then make the call. Failures
 * are reported as false plus a message in `err`. The closures hold references and raw pointers to
 * the described component, so a Fields must not be used after that component is gone.
 */
#pragma once
// Components declare, in one place each, the fields of their data model and the
// operations their buttons are bound to:
//
//   void Describe(Fields& f) override {
//     f("time", time)("textTimer", textTimer);
//     f.Op("StartPanel", [this] { StartPanel(); });
//     f.Op("AddMoney", this, &CanvasController::AddMoney);
//   }
//
// The state dump, the scenario runner's `set`, `expect field` and `call`, and the
// buttons (bound by "Class.Operation") all go through this one declaration.
#include <nlohmann/json.hpp>

#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/value.h"

namespace vt {

class Component;
class GameObject;

using Json = nlohmann::json;

// RGBA in floats, 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
  // Maps 0..255 to 0..1 without clamping: (255, 128, 0) gives about (1, 0.502, 0) with alpha 1.
  static Color FromBytes(int r, int g, int b, int a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
};

Json DumpObject(const GameObject* object);  // {"object", "active", "localPosition", ...}; null when empty
Json DumpComponentRef(const Component* component);

// How a field type is dumped, set from a scenario value, and followed in a path.
template <class T, class = void>
struct FieldTraits {
  // The fallback for types without a specialization: it prints whatever JSON can be built from
  // directly and a placeholder for the rest, so declaring an unusual field still compiles.
  static Json Dump(const T& v) {
    if constexpr (std::is_convertible_v<T, Json>) return Json(v);
    else return Json("<unprintable>");
  }
  static bool Set(T&, const Value&, std::string& err) {
    err = "this field cannot be set";
    return false;
  }
  // Null means that a path cannot continue through this field; the specialization for handles
  // returns an object instead.
  static Object* Target(const T&) { return nullptr; }
};

bool ValueToInt(const Value& v, int64_t& out);
bool ValueToDouble(const Value& v, double& out);

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static Json Dump(const T& v) { return Json(v); }
  static bool Set(T& f, const Value& v, std::string& err) {
    int64_t i;
    // The comma form, used throughout these traits, assigns the message and then returns false.
    // The field keeps its old value, as the assignment comes only after a successful conversion.
    if (!ValueToInt(v, i)) return err = "expected an integer", false;
    f = static_cast<T>(i);
    return true;
  }
  static Object* Target(const T&) { return nullptr; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static Json Dump(const T& v) { return Json(v); }
  static bool Set(T& f, const Value& v, std::string& err) {
    double d;
    if (!ValueToDouble(v, d)) return err = "expected a number", false;
    f = static_cast<T>(d);
    return true;
  }
  static Object* Target(const T&) { return nullptr; }
};

template <>
struct FieldTraits<bool> {
  static Json Dump(const bool& v) { return Json(v); }
  static bool Set(bool& f, const Value& v, std::string& err) {
    // Only a real boolean value is taken; a number or a bare word is refused.
    if (auto* b = std::get_if<bool>(&v)) return f = *b, true;
    return err = "expected true or false", false;
  }
  static Object* Target(const bool&) { return nullptr; }
};

template <>
struct FieldTraits<std::string> {
  static Json Dump(const std::string& v) { return Json(v); }
  static bool Set(std::string& f, const Value& v, std::string& err) {
    if (auto* s = std::get_if<std::string>(&v)) return f = *s, true;
    // A bare word serves as well as a quoted string, so simple text needs no quotes.
    if (auto* w = std::get_if<Word>(&v)) return f = w->text, true;
    return err = "expected a string", false;
  }
  static Object* Target(const std::string&) { return nullptr; }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  // EnumName and EnumFromName are looked up by the enum's type when this is instantiated, so an
  // enum used as a field must have both within reach of argument lookup.
  static Json Dump(const E& v) { return Json(EnumName(v)); }
  static bool Set(E& f, const Value& v, std::string& err) {
    std::string name;
    // Names are tried for words and strings, while an integer is cast straight to the enum. Any
    // other value leaves `name` empty and goes on to the name lookup.
    if (auto* w = std::get_if<Word>(&v)) name = w->text;
    else if (auto* s = std::get_if<std::string>(&v)) name = *s;
    else if (int64_t i; ValueToInt(v, i)) return f = static_cast<E>(i), true;
    if (EnumFromName(name, f)) return true;
    return err = "unknown enumeration value " + name, false;
  }
  static Object* Target(const E&) { return nullptr; }
};

template <>
struct FieldTraits<Color> {
  static Json Dump(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
  static bool Set(Color&, const Value&, std::string& err) { return err = "colours cannot be set", false; }
  static Object* Target(const Color&) { return nullptr; }
};

// N numbers from one quoted word ("0 90 0"; a comma serves as a space).
bool NumbersFromValue(const Value& v, float* out, int n, std::string& err);

template <int N>
struct FieldTraits<glm::vec<N, float, glm::defaultp>> {
  using V = glm::vec<N, float, glm::defaultp>;
  static Json Dump(const V& v) {
    Json a = Json::array();
    for (int i = 0; i < N; ++i) a.push_back(v[i]);
    return a;
  }
  // Hands over the address of the first component, so the N floats are written in place, and only
  // when all of them parse.
  static bool Set(V& v, const Value& value, std::string& err) { return NumbersFromValue(value, &v[0], N, err); }
  static Object* Target(const V&) { return nullptr; }
};

template <class T>
struct FieldTraits<Handle<T>> {
  static Json Dump(const Handle<T>& h) {
    // T must be a complete type here, since the base-class test cannot be made on a forward
    // declaration. An empty handle dumps as null in both branches.
    if constexpr (std::is_base_of_v<Component, T>) return DumpComponentRef(h.get());
    else return DumpObject(h.get());
  }
  static bool Set(Handle<T>&, const Value&, std::string& err) { return err = "references cannot be set", false; }
  static Object* Target(const Handle<T>& h) { return h.get(); }
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static Json Dump(const std::vector<T>& v) {
    Json a = Json::array();
    // Each element goes through its own traits, so a list of handles dumps whole objects and
    // nested lists work too.
    for (const auto& e : v) a.push_back(FieldTraits<T>::Dump(e));
    return a;
  }
  static bool Set(std::vector<T>&, const Value&, std::string& err) { return err = "lists cannot be set", false; }
  static Object* Target(const std::vector<T>&) { return nullptr; }
};

// One declared field, seen through its traits.
struct FieldInfo {
  // Any closure but `dump` may be empty, as for a Computed field. Calling an empty std::function
  // throws, so test it first.
  std::string name;
  std::function<Json()> dump;
  std::function<bool(const Value&, std::string&)> set;
  std::function<Object*()> target;
  std::function<std::vector<Object*>()> elements;  // list of references, for `field#N`
};

struct OpInfo {
  std::string name;
  // The number of arguments that `call` expects.
  int arity = 0;
  std::function<bool(const std::vector<Value>&, std::string&)> call;
};

// A 3-vector argument, written as one quoted word of three numbers: "0 90 0" (or "0,90,0").
bool ArgFromValue(const Value& v, glm::vec3& out, std::string& err);

template <class T>
bool ValueTo(const Value& v, T& out, std::string& err) {
  using D = std::decay_t<T>;
  // Chosen at compile time: plain types share the field conversions, so an argument and a field of
  // the same type accept the same values.
  if constexpr (std::is_same_v<D, bool> || std::is_arithmetic_v<D> || std::is_enum_v<D> ||
                std::is_same_v<D, std::string>) {
    return FieldTraits<D>::Set(out, v, err);
  } else if constexpr (requires(D& d) { ArgFromValue(v, d, err); }) {
    // Other argument types bring their own conversion (found by argument lookup).
    return ArgFromValue(v, out, err);
  } else {
    // Reached when the operation is called, not when it is declared: an operation with an
    // unsupported parameter type compiles, and each call to it with the right argument count fails
    // here, unless an earlier argument fails first.
    err = "unsupported argument type";
    return false;
  }
}

class Fields {
 public:
  template <class T>
  Fields& operator()(std::string_view name, T& field) {
    FieldInfo info;
    info.name = std::string(name);
    // Captures the member itself, not a copy, so each dump shows the value at that moment.
    info.dump = [&field] { return FieldTraits<T>::Dump(field); };
    info.set = [&field](const Value& v, std::string& err) { return FieldTraits<T>::Set(field, v, err); };
    info.target = [&field] { return FieldTraits<T>::Target(field); };
    // Matches by shape rather than by type, so std::string passes as well; its elements are
    // characters and yield null targets.
    if constexpr (requires { field.size(); field[0]; typename T::value_type; }) {
      info.elements = [&field] {
        std::vector<Object*> out;
        for (const auto& e : field) out.push_back(FieldTraits<typename T::value_type>::Target(e));
        return out;
      };
    }
    fields_.push_back(std::move(info));
    return *this;
  }

  // A read-only value computed when asked (for fields held in another form).
  Fields& Computed(std::string_view name, std::function<Json()> dump) {
    // The empty slots are `set`, `target` and `elements`, in FieldInfo's member order.
    fields_.push_back({std::string(name), std::move(dump), {}, {}, {}});
    return *this;
  }

  Fields& Op(std::string_view name, std::function<void()> fn) {
    // The closure does not read its argument list; the arity of 0 is there for callers to compare.
    ops_.push_back({std::string(name), 0, [fn](const std::vector<Value>&, std::string&) {
                      fn();
                      return true;
                    }});
    return *this;
  }

  template <class C, class R, class... Args>
  Fields& Op(std::string_view name, C* self, R (C::*method)(Args...)) {
    // The parameter types are passed on explicitly because BindOp cannot deduce them from the
    // generic lambda.
    return BindOp<Args...>(name, [self, method](auto&... a) { (self->*method)(a...); });
  }
  template <class C, class R, class... Args>
  Fields& Op(std::string_view name, C* self, R (C::*method)(Args...) const) {
    return BindOp<Args...>(name, [self, method](auto&... a) { (self->*method)(a...); });
  }
  template <class R, class... Args>
  Fields& Op(std::string_view name, R (*fn)(Args...)) {
    return BindOp<Args...>(name, [fn](auto&... a) { fn(a...); });
  }

  const std::vector<FieldInfo>& fields() const { return fields_; }
  const std::vector<OpInfo>& ops() const { return ops_; }
  // The first match wins if a name is declared twice. The pointer refers into the vector, so
  // declaring another field can invalidate it.
  const FieldInfo* FindField(std::string_view name) const {
    for (const auto& f : fields_)
      if (f.name == name) return &f;
    return nullptr;
  }
  const OpInfo* FindOp(std::string_view name) const {
    for (const auto& o : ops_)
      if (o.name == name) return &o;
    return nullptr;
  }

 private:
  // An operation that returns a value is called for its effect; the value is dropped.
  template <class... Args, class F>
  Fields& BindOp(std::string_view name, F call) {
    OpInfo op;
    op.name = std::string(name);
    op.arity = sizeof...(Args);
    op.call = [call](const std::vector<Value>& args, std::string& err) {
      // Must come before Convert, which indexes `args` without a bounds check.
      if (args.size() != sizeof...(Args)) {
        err = "expects " + std::to_string(sizeof...(Args)) + " argument(s)";
        return false;
      }
      // Decayed types give the converted values storage of their own: a `const std::string&`
      // parameter is held as a std::string that lives until the call returns. Each type must be
      // default-constructible.
      std::tuple<std::decay_t<Args>...> converted;
      if (!Convert(args, converted, err, std::index_sequence_for<Args...>{})) return false;
      // The tuple is passed as an lvalue because the bound lambdas take `auto&` and would not
      // accept temporaries.
      std::apply(call, converted);
      return true;
    };
    ops_.push_back(std::move(op));
    return *this;
  }

  template <class Tuple, size_t... I>
  static bool Convert(const std::vector<Value>& args, Tuple& out, std::string& err, std::index_sequence<I...>) {
    // The fold stops at the first argument that fails, so `err` describes that one and the
    // operation is not called. With no arguments it yields true.
    return (ValueTo(args[I], std::get<I>(out), err) && ...);
  }

  std::vector<FieldInfo> fields_;
  std::vector<OpInfo> ops_;
};

}  // namespace vt
