#pragma once
// Reflection: each component type registers its name, its fields (read from scene JSON and
// readable as JSON by the scenario runner) and its by-name methods (no argument, or one int,
// float, string or bool). Scene loading, delayed calls by name, animation markers and
// scene-wired events all go through it.
//
//   void registerCounter(TypeRegistry& r) {
//       r.add<Counter>("Counter").field("count", &Counter::count).method("Bump", &Counter::Bump);
//   }
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/asset.hpp"
#include "engine/core/component.hpp"
#include "engine/core/enum_names.hpp"
#include "engine/core/event.hpp"
#include "engine/core/math.hpp"

namespace engine {

using json = nlohmann::json;

// Thrown by field readers; the scene loader adds the file, object and field to the message.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a field reader needs from the loader: objects by scene id and assets by name.
struct FieldContext {
    std::function<GameObject*(std::string_view id)> findObject;
    std::function<Asset*(const std::type_info& type, std::string_view name)> findAsset;
};

Arg argFromJson(const json& j);  // null -> none

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const json&, const FieldContext&)> read;
    std::function<json(const Component&)> write;
};

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const Arg&)> call;
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::type_index cppType = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    const FieldInfo* findField(std::string_view n) const;    // searches bases too
    const MethodInfo* findMethod(std::string_view n) const;  // searches bases too
    bool isA(std::string_view typeName) const;               // itself or a base
};

// ---- field codecs ----------------------------------------------------------------------------

template <class T, class = void>
struct HasEnumNames : std::false_type {};
template <class T>
struct HasEnumNames<T, std::void_t<decltype(EnumNames<T>::names)>> : std::true_type {};

template <class T, class = void>
struct FieldCodec;

// A JSON number as T, refused (FieldError) unless T holds it exactly: a whole number in range for
// an integer type (2.7 is not 2, 1e30 is not anything), a finite number in range for a float type.
template <class T>
T readNumber(const json& j) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    using L = std::numeric_limits<T>;
    if (!j.is_number()) throw FieldError("expected a number, got " + j.dump());
    if constexpr (std::is_integral_v<T>) {
        if (j.is_number_unsigned()) {
            if (const auto u = j.get<uint64_t>(); u <= static_cast<uint64_t>(L::max())) return static_cast<T>(u);
        } else if (j.is_number_integer()) {
            const auto i = j.get<int64_t>();
            if (i >= 0 ? static_cast<uint64_t>(i) <= static_cast<uint64_t>(L::max())
                       : L::is_signed && i >= static_cast<int64_t>(L::min()))
                return static_cast<T>(i);
        } else {
            const double d = j.get<double>();
            // 2^digits is exact as a double; the largest value is one below it.
            const double above = std::ldexp(1.0, L::digits);
            if (d == std::trunc(d) && d < above && d >= (L::is_signed ? -above : 0.0)) return static_cast<T>(d);
            if (std::isfinite(d) && d != std::trunc(d)) throw FieldError("expected a whole number, got " + j.dump());
        }
        throw FieldError("expected a whole number from " + std::to_string(L::min()) + " to " +
                         std::to_string(L::max()) + ", got " + j.dump());
    } else {
        const double d = j.get<double>();
        if (!(std::fabs(d) <= static_cast<double>(L::max())))
            throw FieldError("expected a number of at most " + json(L::max()).dump() + " either way, got " + j.dump());
        return static_cast<T>(d);
    }
}

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static void read(T& v, const json& j, const FieldContext&) { v = readNumber<T>(j); }
    static json write(const T& v) { return v; }
};
template <>
struct FieldCodec<bool> {
    static void read(bool& v, const json& j, const FieldContext&) {
        if (!j.is_boolean()) throw FieldError("expected true or false, got " + j.dump());
        v = j.get<bool>();
    }
    static json write(bool v) { return v; }
};
template <>
struct FieldCodec<std::string> {
    static void read(std::string& v, const json& j, const FieldContext&) {
        if (!j.is_string()) throw FieldError("expected a string, got " + j.dump());
        v = j.get<std::string>();
    }
    static json write(const std::string& v) { return v; }
};
template <>
struct FieldCodec<Vec2> {
    static void read(Vec2& v, const json& j, const FieldContext&);
    static json write(const Vec2& v) { return json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vec3> {
    static void read(Vec3& v, const json& j, const FieldContext&);
    static json write(const Vec3& v) { return json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldCodec<Color> {
    static void read(Color& v, const json& j, const FieldContext&);
    static json write(const Color& v) { return json::array({v.r, v.g, v.b, v.a}); }
};
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void read(E& v, const json& j, const FieldContext&) {
        if (j.is_number()) {
            const int i = readNumber<int>(j);
            if constexpr (HasEnumNames<E>::value) {
                if (i < 0 || i >= static_cast<int>(std::size(EnumNames<E>::names)))
                    throw FieldError("expected a value from 0 to " +
                                     std::to_string(std::size(EnumNames<E>::names) - 1) + ", got " + j.dump());
            }
            v = static_cast<E>(i);
            return;
        }
        if constexpr (HasEnumNames<E>::value) {
            if (j.is_string()) {
                int i = 0;
                for (const char* n : EnumNames<E>::names) {
                    if (j.get<std::string>() == n) {
                        v = static_cast<E>(i);
                        return;
                    }
                    ++i;
                }
                throw FieldError("unknown value " + j.dump());
            }
        }
        throw FieldError("expected an enumeration value, got " + j.dump());
    }
    static json write(const E& v) {
        if constexpr (HasEnumNames<E>::value) {
            const int i = static_cast<int>(v);
            if (i >= 0 && i < static_cast<int>(std::size(EnumNames<E>::names))) return EnumNames<E>::names[i];
        }
        return static_cast<int>(v);
    }
};

// "@id" -> the object with that scene id.
GameObject* readObjectRef(const json& j, const FieldContext& ctx);
json writeObjectRef(const GameObject* o);
// "@id" -> the first component of type T on that object; "@id:Type" -> the component registered as
// Type (which must be a T).
Component* readComponentRef(const json& j, const FieldContext& ctx, const std::type_info& want,
                            const std::function<Component*(GameObject&)>& firstOfType);

template <>
struct FieldCodec<GameObject*> {
    static void read(GameObject*& v, const json& j, const FieldContext& ctx) { v = readObjectRef(j, ctx); }
    static json write(GameObject* v) { return writeObjectRef(v); }
};
template <class T>
struct FieldCodec<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static void read(T*& v, const json& j, const FieldContext& ctx) {
        Component* c =
            readComponentRef(j, ctx, typeid(T), [](GameObject& o) -> Component* { return o.getComponent<T>(); });
        if (c && !dynamic_cast<T*>(c)) throw FieldError("component " + j.dump() + " has the wrong type");
        v = static_cast<T*>(c);
    }
    static json write(T* v) { return v ? writeObjectRef(&v->gameObject()) : json(nullptr); }
};
template <class T>
struct FieldCodec<T*, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
    static void read(T*& v, const json& j, const FieldContext& ctx) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) throw FieldError("expected an asset name, got " + j.dump());
        Asset* a = ctx.findAsset ? ctx.findAsset(typeid(T), j.get<std::string>()) : nullptr;
        if (!a) throw FieldError("no asset named " + j.dump());
        v = dynamic_cast<T*>(a);
        if (!v) throw FieldError("asset " + j.dump() + " has the wrong type");
    }
    static json write(T* v) { return v ? json(v->name) : json(nullptr); }
};
template <class T>
struct FieldCodec<std::vector<T>> {
    static void read(std::vector<T>& v, const json& j, const FieldContext& ctx) {
        if (!j.is_array()) throw FieldError("expected an array, got " + j.dump());
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                FieldCodec<T>::read(out[i], j[i], ctx);
            } catch (const FieldError& e) {
                throw FieldError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
        v = std::move(out);
    }
    static json write(const std::vector<T>& v) {
        json a = json::array();
        for (const auto& x : v) a.push_back(FieldCodec<T>::write(x));
        return a;
    }
};

// ---- scene-wired events ----------------------------------------------------------------------

template <>
struct FieldCodec<Event> {
    static void read(Event& v, const json& j, const FieldContext& ctx);
    static json write(const Event& v);
};

// Invokes a reflected method by name; false (and one log line) when there is no such method or
// the argument does not fit.
bool invokeMethod(Component& c, std::string_view method, const Arg& arg = {});

// ---- registration ----------------------------------------------------------------------------

namespace detail {
template <class M>
struct MethodTraits;
template <class T>
struct MethodTraits<void (T::*)()> {
    static constexpr ArgKind kind = ArgKind::None;
};
template <class T>
struct MethodTraits<void (T::*)(int)> {
    static constexpr ArgKind kind = ArgKind::Int;
    using A = int;
};
template <class T>
struct MethodTraits<void (T::*)(float)> {
    static constexpr ArgKind kind = ArgKind::Float;
    using A = float;
};
template <class T>
struct MethodTraits<void (T::*)(bool)> {
    static constexpr ArgKind kind = ArgKind::Bool;
    using A = bool;
};
template <class T>
struct MethodTraits<void (T::*)(std::string)> {
    static constexpr ArgKind kind = ArgKind::String;
    using A = std::string;
};
template <class T>
struct MethodTraits<void (T::*)(const std::string&)> {
    static constexpr ArgKind kind = ArgKind::String;
    using A = std::string;
};
// Converts an argument to the method's kind (int and float convert into each other).
bool convertArg(const Arg& in, ArgKind kind, Arg& out);
}  // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class F>
    TypeBuilder& field(std::string name, F T::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.read = [member](Component& c, const json& j, const FieldContext& ctx) {
            FieldCodec<std::remove_cv_t<F>>::read(static_cast<T&>(c).*member, j, ctx);
        };
        f.write = [member](const Component& c) {
            return FieldCodec<std::remove_cv_t<F>>::write(static_cast<const T&>(c).*member);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class M>
    TypeBuilder& method(std::string name, M fn) {
        MethodInfo m;
        m.name = std::move(name);
        m.arg = detail::MethodTraits<M>::kind;
        m.call = [fn](Component& c, const Arg& a) {
            T& self = static_cast<T&>(c);
            if constexpr (detail::MethodTraits<M>::kind == ArgKind::None) {
                (self.*fn)();
            } else {
                (self.*fn)(std::get<typename detail::MethodTraits<M>::A>(a));
            }
        };
        info_.methods.push_back(std::move(m));
        return *this;
    }

    TypeInfo& info() { return info_; }

private:
    TypeInfo& info_;
};

class TypeRegistry {
public:
    static TypeRegistry& instance();

    // Registers T under `name` with Base as its reflected base (fields and methods inherited).
    // Registering the same name again returns the existing entry's builder unchanged.
    template <class T, class Base = Component>
    TypeBuilder<T> add(std::string name) {
        if (auto* existing = findMutable(name)) {
            existing->fields.clear();
            existing->methods.clear();
            return TypeBuilder<T>(*existing);
        }
        auto info = std::make_unique<TypeInfo>();
        info->name = std::move(name);
        info->cppType = typeid(T);
        if constexpr (!std::is_same_v<Base, Component>) info->base = find(typeid(Base));
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info->create = [] { return std::make_unique<T>(); };
        TypeInfo& ref = *info;
        byType_[ref.cppType] = &ref;
        byName_[ref.name] = std::move(info);
        return TypeBuilder<T>(ref);
    }

    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(const std::type_info& t) const;
    std::unique_ptr<Component> create(std::string_view name) const;  // null when unknown or abstract
    std::vector<std::string> names() const;

private:
    TypeInfo* findMutable(const std::string& name);
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

}  // namespace engine
