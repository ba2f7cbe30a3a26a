#pragma once
// Reflection: each component type registers its name, its fields (read from scene JSON and
// readable as JSON by the scenario runner) and its by-name methods (no argument, or one int,
// float, string or bool). Scene loading, delayed calls by name, animation markers and
// scene-wired events all go through it.
//
//   void registerCounter(TypeRegistry& r) {
//       r.add<Counter>("Counter").field("count", &Counter::count).method("Bump", &Counter::Bump);
//   }
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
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

// The numbers a field takes, from lo to hi inclusive: the field's own number, or each number in
// it (each coordinate of a point, each channel of a colour, each element of a list). A floating
// point number must also be 0 or at least kSmallestNumber from it (see checkRange).
struct Range {
    double lo = 0, hi = 0;
};

// Without a declared range a field takes its type's default: whole numbers and floating point
// numbers alike from -kLargestNumber to kLargestNumber (cut to what the type holds). A scene's
// world is a few units across, its canvas a few thousand points, its times seconds; beyond a
// million a value is a slip, and the arithmetic done with it (squares, products with the
// frame's time, counts of stamps or particles) stays far inside float and int.
inline constexpr double kLargestNumber = 1e6;
// Nearer 0 than this, a floating point value is no length, time or rate a scene can mean at
// float precision, and dividing by it overflows what it divides.
inline constexpr double kSmallestNumber = 1e-6;

// How a number is held: the bounds are compared at the precision of the value (0.01 as a float
// is slightly below 0.01 as a double, and must still be 0.01).
enum class NumberKind { Whole, Float, Double };

// Throws FieldError unless `v` is inside `r` (and, for a floating point value, 0 or at least
// kSmallestNumber from it).
void checkRange(const Range& r, NumberKind kind, double v);
// How messages write a number: whole numbers in full, others to six significant digits.
std::string numberText(double v);

struct FieldInfo {
    std::string name;
    std::optional<Range> range;  // set exactly for fields that hold numbers
    // Reads the JSON value into the component's field, checking it against `range`; throws
    // FieldError with the reason.
    std::function<void(Component&, const json&, const FieldContext&, const FieldInfo&)> decode;
    std::function<json(const Component&)> write;

    void read(Component& c, const json& j, const FieldContext& ctx) const { decode(c, j, ctx, *this); }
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

// ---- numbers in a field -----------------------------------------------------------------------

// The numbers a decoded value holds, each with where it sits ("", "\"x\"", "[2]") and how it is
// held; `any` says whether the type can hold a number at all. Enumerations are
// checked by name and count, not by range.
template <class T, class = void>
struct NumberParts {
    static constexpr bool any = false;
    template <class F>
    static void each(const T&, F&&) {}
};
template <class T>
struct NumberParts<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr bool any = true;
    using Element = T;
    template <class F>
    static void each(const T& v, F&& f) {
        constexpr NumberKind kind = std::is_integral_v<T>      ? NumberKind::Whole
                                    : std::is_same_v<T, float> ? NumberKind::Float
                                                               : NumberKind::Double;
        f(std::string(), kind, static_cast<double>(v));
    }
};
template <>
struct NumberParts<Vec2> {
    static constexpr bool any = true;
    using Element = float;
    template <class F>
    static void each(const Vec2& v, F&& f) {
        f("\"x\"", NumberKind::Float, v.x);
        f("\"y\"", NumberKind::Float, v.y);
    }
};
template <>
struct NumberParts<Vec3> {
    static constexpr bool any = true;
    using Element = float;
    template <class F>
    static void each(const Vec3& v, F&& f) {
        f("\"x\"", NumberKind::Float, v.x);
        f("\"y\"", NumberKind::Float, v.y);
        f("\"z\"", NumberKind::Float, v.z);
    }
};
template <>
struct NumberParts<Color> {
    static constexpr bool any = true;
    using Element = float;
    template <class F>
    static void each(const Color& v, F&& f) {
        f("\"r\"", NumberKind::Float, v.r);
        f("\"g\"", NumberKind::Float, v.g);
        f("\"b\"", NumberKind::Float, v.b);
        f("\"a\"", NumberKind::Float, v.a);
    }
};
template <class T>
struct NumberParts<std::vector<T>, std::enable_if_t<NumberParts<T>::any>> {
    static constexpr bool any = true;
    using Element = typename NumberParts<T>::Element;
    template <class F>
    static void each(const std::vector<T>& v, F&& f) {
        for (size_t i = 0; i < v.size(); ++i)
            NumberParts<T>::each(v[i], [&](const std::string& at, NumberKind kind, double n) {
                f("[" + std::to_string(i) + "]" + (at.empty() ? "" : " " + at), kind, n);
            });
    }
};

// The default range of a number type (see kLargestNumber).
template <class T>
constexpr Range defaultRange() {
    using L = std::numeric_limits<T>;
    if constexpr (std::is_integral_v<T>)
        return {std::max(-kLargestNumber, static_cast<double>(L::min())),
                std::min(kLargestNumber, static_cast<double>(L::max()))};
    else
        return {-kLargestNumber, kLargestNumber};
}

// Every number of `v` inside `r`; FieldError names the part that is not.
template <class T>
void checkNumbers(const T& v, const Range& r) {
    NumberParts<T>::each(v, [&](const std::string& at, NumberKind kind, double n) {
        try {
            checkRange(r, kind, n);
        } catch (const FieldError& e) {
            throw FieldError(at.empty() ? std::string(e.what()) : at + ": " + e.what());
        }
    });
}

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

    // A field read from scenes; one that holds numbers takes its type's default range.
    template <class F>
    TypeBuilder& field(std::string name, F T::*member) {
        using V = std::remove_cv_t<F>;
        if constexpr (NumberParts<V>::any)
            return field(std::move(name), member, defaultRange<typename NumberParts<V>::Element>());
        else
            return add(std::move(name), member, std::nullopt);
    }
    // A field of numbers with its own range: .field("brushRadius", &EraseSurface::brushRadius, {0.02, 5}).
    template <class F>
    TypeBuilder& field(std::string name, F T::*member, Range range) {
        static_assert(NumberParts<std::remove_cv_t<F>>::any, "a range is for a field that holds numbers");
        return add(std::move(name), member, range);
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
    template <class F>
    TypeBuilder& add(std::string name, F T::*member, std::optional<Range> range) {
        using V = std::remove_cv_t<F>;
        FieldInfo f;
        f.name = std::move(name);
        f.range = range;
        f.decode = [member](Component& c, const json& j, const FieldContext& ctx, const FieldInfo& self) {
            V& field = static_cast<T&>(c).*member;
            if constexpr (NumberParts<V>::any) {
                // Decoded aside and checked whole, so a refused value leaves the field as it was.
                V value = field;
                FieldCodec<V>::read(value, j, ctx);
                checkNumbers(value, *self.range);
                field = std::move(value);
            } else {
                (void)self;
                FieldCodec<V>::read(field, j, ctx);
            }
        };
        f.write = [member](const Component& c) { return FieldCodec<V>::write(static_cast<const T&>(c).*member); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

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
