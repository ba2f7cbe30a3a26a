/*
 * Finds registered types, fields and methods by name, and turns JSON into numbers, vectors,
 * colours, references, method arguments and event calls. Readers report bad input by throwing
 * FieldError, and outer readers catch it to put the place in front of the text. An event's wiring
 * is checked once while it is read; Event::invoke() later looks up component and method by name
 * again through invokeMethod(), which logs a missing one instead of throwing.
 */
#include "engine/core/reflection.hpp"

#include <cstdio>

#include "engine/core/log.hpp"

namespace engine {

// ---- TypeInfo / registry ---------------------------------------------------------------------

const FieldInfo* TypeInfo::findField(std::string_view n) const {
    // Goes from the type itself towards its bases, so a field declared again in a derived type
    // hides the base's.
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::findMethod(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& m : t->methods)
            if (m.name == n) return &m;
    return nullptr;
}

bool TypeInfo::isA(std::string_view typeName) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t->name == typeName) return true;
    return false;
}

TypeRegistry& TypeRegistry::instance() {
    // Built on first use, so types can register from static initialisers in whatever order those
    // run.
    static TypeRegistry r;
    return r;
}

TypeInfo* TypeRegistry::findMutable(const std::string& name) {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(const std::type_info& t) const {
    auto it = byType_.find(std::type_index(t));
    return it == byType_.end() ? nullptr : it->second;
}

std::unique_ptr<Component> TypeRegistry::create(std::string_view name) const {
    const TypeInfo* t = find(name);
    // An unknown name and a type without a factory both give null.
    if (!t || !t->create) return nullptr;
    auto c = t->create();
    // Set here so that GameObject::attach() keeps this type instead of looking it up by C++ type.
    c->type_ = t;
    return c;
}

std::vector<std::string> TypeRegistry::names() const {
    std::vector<std::string> out;
    for (auto& [n, t] : byName_) out.push_back(n);
    return out;
}

// ---- ranges ----------------------------------------------------------------------------------

std::string numberText(double v) {
    // Whole values print without decimals: 3.0 gives "3", 0.25 takes the other path and gives
    // "0.25". The limit keeps the cast within int64_t, and NaN and infinity fail this test, so
    // they are not cast.
    if (v == std::trunc(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<int64_t>(v));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

void checkRange(const Range& r, NumberKind kind, double v) {
    // A float field's value was rounded to float, so the bound is rounded likewise. 0.1f widened
    // to double is slightly above 0.1 and would fail an upper bound of 0.1 otherwise.
    auto held = [kind](double bound) {
        return kind == NumberKind::Float ? static_cast<double>(static_cast<float>(bound)) : bound;
    };
    const bool whole = kind == NumberKind::Whole;
    // Written as a negated "in range" so that NaN, which fails both comparisons, is refused.
    if (!(v >= held(r.lo) && v <= held(r.hi)))
        throw FieldError(std::string(whole ? "expected a whole number" : "expected a number") + " from " +
                         numberText(r.lo) + " to " + numberText(r.hi) + ", got " + numberText(v));
    // Zero itself passes, but a fraction closer to zero than the smallest number does not, on
    // either side. Whole numbers cannot fall in that gap.
    if (!whole && v != 0 && std::fabs(v) < held(kSmallestNumber))
        throw FieldError("expected 0 or a number at least " + numberText(kSmallestNumber) +
                         " from it either way, got " + numberText(v));
}

// ---- arguments -------------------------------------------------------------------------------

std::string argToString(const Arg& a) {
    struct V {
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(int i) const { return std::to_string(i); }
        // std::to_string prints six decimals, so 1.5 becomes "1.500000".
        std::string operator()(float f) const { return std::to_string(f); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
    };
    return std::visit(V{}, a);
}

Arg argFromJson(const json& j) {
    if (j.is_null()) return std::monostate{};
    if (j.is_boolean()) return j.get<bool>();
    // Must come before is_number(), which is true for integers as well: 2 becomes an int, 2.0 a
    // float.
    if (j.is_number_integer()) return readNumber<int>(j);
    if (j.is_number()) return readNumber<float>(j);
    if (j.is_string()) return j.get<std::string>();
    throw FieldError("an argument must be a number, string or bool, got " + j.dump());
}

namespace detail {
// Fits an argument to the kind a method takes. On false, out is left as it was. A method without a
// parameter accepts whatever is passed and drops it.
bool convertArg(const Arg& in, ArgKind kind, Arg& out) {
    switch (kind) {
        case ArgKind::None:
            out = std::monostate{};
            return true;
        case ArgKind::Int:
            if (auto* i = std::get_if<int>(&in)) {
                out = *i;
                return true;
            }
            // Only a whole float an int can hold; 2.5 or 1e30 is no int argument.
            if (auto* f = std::get_if<float>(&in)) {
                // 2147483648 is exact as a float, while the largest int would round up to it,
                // hence the strict comparison. 3.0 becomes 3; NaN fails the first test and
                // infinity the second, so neither reaches the cast.
                if (*f != std::trunc(*f) || !(std::fabs(*f) < 2147483648.0f)) return false;
                out = static_cast<int>(*f);
                return true;
            }
            return false;
        case ArgKind::Float:
            if (auto* f = std::get_if<float>(&in)) {
                out = *f;
                return true;
            }
            if (auto* i = std::get_if<int>(&in)) {
                // Above 16777216 a float no longer holds each int: 16777217 becomes 16777216.
                out = static_cast<float>(*i);
                return true;
            }
            return false;
        case ArgKind::String:
            if (auto* s = std::get_if<std::string>(&in)) {
                out = *s;
                return true;
            }
            return false;
        case ArgKind::Bool:
            if (auto* b = std::get_if<bool>(&in)) {
                out = *b;
                return true;
            }
            return false;
    }
    return false;
}
}  // namespace detail

// Calls a method by name, including one inherited from a base type. A missing method or an unfit
// argument is logged and gives false; an exception from the method itself passes through to the
// caller.
bool invokeMethod(Component& c, std::string_view method, const Arg& arg) {
    const TypeInfo* t = c.typeInfo();
    // A component whose class is not registered has no type info and ends up in the same error as
    // a missing method.
    const MethodInfo* m = t ? t->findMethod(method) : nullptr;
    if (!m) {
        logError("No method '" + std::string(method) + "' on " + std::string(c.typeName()) + " of '" +
                 c.gameObject().name() + "'");
        return false;
    }
    Arg converted;
    if (!detail::convertArg(arg, m->arg, converted)) {
        logError("Method '" + std::string(method) + "' of " + std::string(c.typeName()) +
                 " cannot take the argument '" + argToString(arg) + "'");
        return false;
    }
    m->call(c, converted);
    return true;
}

// ---- codecs ----------------------------------------------------------------------------------

static float num(const json& j, size_t i, const char* what) {
    // An index past the end and an element that is not a number give the same error, which shows
    // the whole value.
    if (i >= j.size() || !j[i].is_number()) throw FieldError(std::string("expected ") + what + ", got " + j.dump());
    return readNumber<float>(j[i]);
}

// {"x": 1, "y": 2} form: a missing member is 0.
static float member(const json& j, const char* name) {
    auto it = j.find(name);
    if (it == j.end()) return 0.0f;
    try {
        // The error from readNumber() does not know the member, so its name is put in front.
        return readNumber<float>(*it);
    } catch (const FieldError& e) {
        throw FieldError(std::string("\"") + name + "\": " + e.what());
    }
}

void FieldCodec<Vec2>::read(Vec2& v, const json& j, const FieldContext&) {
    if (j.is_object()) {
        // Both members are read before v is assigned, so a failure leaves the old value. {"x": 1}
        // gives (1, 0), and other keys are ignored.
        v = {member(j, "x"), member(j, "y")};
        return;
    }
    if (!j.is_array() || j.size() != 2) throw FieldError("expected [x, y], got " + j.dump());
    v = {num(j, 0, "[x, y]"), num(j, 1, "[x, y]")};
}

void FieldCodec<Vec3>::read(Vec3& v, const json& j, const FieldContext&) {
    if (j.is_object()) {
        v = {member(j, "x"), member(j, "y"), member(j, "z")};
        return;
    }
    if (!j.is_array() || (j.size() != 2 && j.size() != 3))
        throw FieldError("expected [x, y] or [x, y, z], got " + j.dump());
    // Two numbers are enough for a point in the plane: [1, 2] gives (1, 2, 0).
    v = {num(j, 0, "[x, y, z]"), num(j, 1, "[x, y, z]"), j.size() == 3 ? num(j, 2, "[x, y, z]") : 0.0f};
}

void FieldCodec<Color>::read(Color& v, const json& j, const FieldContext&) {
    if (j.is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        const std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            try {
                // Two hex digits make one channel from 0 to 1: "#ff8000" gives red 1, green
                // 128/255 or about 0.5, blue 0, and alpha 1 as none is given. stoi throws on a
                // pair like "zz", and the empty catch leads on to the FieldError below.
                auto hex = [&](size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16) / 255.0f; };
                v = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
                return;
            } catch (...) {
            }
        }
        throw FieldError("expected a colour \"#rrggbb[aa]\", got " + j.dump());
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) throw FieldError("expected [r, g, b, a], got " + j.dump());
    v = {num(j, 0, "[r, g, b, a]"), num(j, 1, "[r, g, b, a]"), num(j, 2, "[r, g, b, a]"),
         j.size() == 4 ? num(j, 3, "[r, g, b, a]") : 1.0f};
}

// Splits a reference at its first colon: "@door:Lever" gives "door" and "Lever", "@door" gives
// "door" and an empty type.
static std::pair<std::string, std::string> splitRef(const json& j) {
    if (!j.is_string()) throw FieldError("expected a reference \"@id\", got " + j.dump());
    const std::string s = j.get<std::string>();
    if (s.size() < 2 || s[0] != '@') throw FieldError("expected a reference \"@id\", got " + j.dump());
    const auto colon = s.find(':');
    if (colon == std::string::npos) return {s.substr(1), ""};
    return {s.substr(1, colon - 1), s.substr(colon + 1)};
}

// Null in the JSON is a valid empty reference and gives nullptr, whereas an id that is not found
// throws. So a null result means that the reference was left empty on purpose. A type part after
// the colon is ignored here.
GameObject* readObjectRef(const json& j, const FieldContext& ctx) {
    if (j.is_null()) return nullptr;
    auto [id, type] = splitRef(j);
    GameObject* o = ctx.findObject ? ctx.findObject(id) : nullptr;
    if (!o) throw FieldError("no object with id '" + id + "'");
    return o;
}

json writeObjectRef(const GameObject* o) {
    if (!o) return nullptr;
    // An object without an id is written by its name.
    return "@" + (o->id().empty() ? o->name() : o->id());
}

Component* readComponentRef(const json& j, const FieldContext& ctx, const std::type_info& want,
                            const std::function<Component*(GameObject&)>& firstOfType) {
    if (j.is_null()) return nullptr;
    auto [id, type] = splitRef(j);
    GameObject* o = ctx.findObject ? ctx.findObject(id) : nullptr;
    if (!o) throw FieldError("no object with id '" + id + "'");
    // Without a type part the caller's firstOfType chooses. With one, getComponent() does, which
    // also matches the name of a base type and passes over destroyed components.
    Component* c = type.empty() ? firstOfType(*o) : o->getComponent(type);
    if (!c) {
        const TypeInfo* wantInfo = TypeRegistry::instance().find(want);
        throw FieldError("object '" + id + "' has no " +
                         (type.empty() ? (wantInfo ? wantInfo->name : std::string("such")) : type) + " component");
    }
    return c;
}

// ---- events ----------------------------------------------------------------------------------

void Event::invoke() const {
    // Copy: a call may rewire this very event.
    auto calls = this->calls;
    for (auto& call : calls) {
        if (!call.target) continue;
        // Looked up at each call, because the component may have been destroyed or replaced since
        // the event was read. A missing one is logged and the remaining calls still run.
        Component* c = call.target->getComponent(call.component);
        if (!c) {
            logError("Event: '" + call.target->name() + "' has no " + call.component + " component");
            continue;
        }
        invokeMethod(*c, call.method, call.arg);
    }
    // Copied only now, so a listener added by one of the wired calls above runs in this round. One
    // that a listener adds or removes counts from the next invoke().
    auto listeners = listeners_;
    for (auto& [id, f] : listeners) f();
}

int Event::addListener(std::function<void()> f) {
    // The id, not the position, identifies a listener, so removing one leaves the ids of the
    // others valid.
    listeners_.emplace_back(nextId_, std::move(f));
    return nextId_++;
}

void Event::removeListener(int id) {
    std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
}

void FieldCodec<Event>::read(Event& v, const json& j, const FieldContext& ctx) {
    if (!j.is_array()) throw FieldError("expected a list of calls, got " + j.dump());
    // Calls are gathered here and reach v only at the end, so an error in one of them leaves the
    // event's old calls in place.
    std::vector<EventCall> calls;
    for (size_t i = 0; i < j.size(); ++i) {
        const json& c = j[i];
        const std::string where = "call [" + std::to_string(i) + "]: ";
        if (!c.is_object() || !c.contains("target") || !c.contains("method"))
            throw FieldError(where + "expected {\"target\", \"component\", \"method\", \"arg\"}, got " + c.dump());
        // Unknown keys are refused because "component" and "arg" are optional: a misspelled one
        // would otherwise pass as left out.
        for (auto it = c.begin(); it != c.end(); ++it)
            if (it.key() != "target" && it.key() != "component" && it.key() != "method" && it.key() != "arg")
                throw FieldError(where + "unknown key \"" + it.key() +
                                 "\" (a call has \"target\", \"component\", \"method\", \"arg\")");
        EventCall call;
        try {
            // A call always needs an object: null is an empty reference elsewhere, not here.
            if (c["target"].is_null()) throw FieldError("expected a reference \"@id\", got null");
            call.target = readObjectRef(c["target"], ctx);
        } catch (const FieldError& e) {
            throw FieldError(where + "\"target\": " + e.what());
        }
        if (!c["method"].is_string() || c["method"].get<std::string>().empty())
            throw FieldError(where + "\"method\": expected a method name, got " + c["method"].dump());
        call.method = c["method"].get<std::string>();
        if (auto comp = c.find("component"); comp != c.end() && !comp->is_null()) {
            if (!comp->is_string())
                throw FieldError(where + "\"component\": expected a component type, got " + comp->dump());
            call.component = comp->get<std::string>();
        }
        // A missing "arg" becomes null, which argFromJson() turns into the empty argument.
        const json arg = c.value("arg", json());
        try {
            call.arg = argFromJson(arg);
            // An argument is a number of the scene like any field's.
            if (const int* n = std::get_if<int>(&call.arg)) checkRange(defaultRange<int>(), NumberKind::Whole, *n);
            if (const float* n = std::get_if<float>(&call.arg))
                checkRange(defaultRange<float>(), NumberKind::Float, *n);
        } catch (const FieldError& e) {
            throw FieldError(where + "\"arg\": " + e.what());
        }
        // Check the wiring now so a typo fails the load instead of a later click.
        Component* comp = call.component.empty() ? nullptr : call.target->getComponent(call.component);
        // With no component named, the first one whose type has the method is taken. Its type name
        // is stored in the call, since invoke() finds the component by that name.
        if (call.component.empty()) {
            for (auto& owned : call.target->components())
                if (owned->typeInfo() && owned->typeInfo()->findMethod(call.method)) {
                    comp = owned.get();
                    break;
                }
            if (comp) call.component = comp->typeInfo()->name;
        }
        if (!comp)
            throw FieldError(
                where + "object '" + call.target->id() + "' has no component " +
                (call.component.empty() ? "with method '" + call.method + "'" : "'" + call.component + "'"));
        const MethodInfo* m = comp->typeInfo() ? comp->typeInfo()->findMethod(call.method) : nullptr;
        if (!m) throw FieldError(where + call.component + " has no method '" + call.method + "'");
        Arg converted;
        // The converted value is stored, so a 3 given to a float method is kept as 3.0f. A kind
        // that does not fit fails here, at load.
        if (!detail::convertArg(call.arg, m->arg, converted))
            throw FieldError(where + "'" + call.method + "' cannot take the argument " + arg.dump());
        call.arg = converted;
        calls.push_back(std::move(call));
    }
    // Only the wired calls are replaced; listeners added from code stay.
    v.calls = std::move(calls);
}

json FieldCodec<Event>::write(const Event& v) {
    json a = json::array();
    for (auto& c : v.calls) {
        json e = {{"target", writeObjectRef(c.target)}, {"component", c.component}, {"method", c.method}};
        if (!std::holds_alternative<std::monostate>(c.arg)) e["arg"] = argToString(c.arg);
        a.push_back(e);
    }
    return a;
}

}  // namespace engine
