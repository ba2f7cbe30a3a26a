/*
 * Emulates a small part of the Java runtime in memory, so native code can look up classes, create
 * objects and call methods with no Java machine present. Class definitions are filled in through a
 * builder and owned by the bridge, while object and class handles hold only weak references to it
 * and throw once it has gone. Instance and static calls meet in dispatch, which traces the call,
 * applies injected failures, picks an overload by argument types and runs its handler. Handlers
 * run with the bridge mutex held and may call back into the bridge, so that mutex has to allow
 * relocking by the same thread.
 */
#include "engine/platform/java_bridge.hpp"

#include <algorithm>

#include "engine/core/trace.hpp"

namespace engine {

namespace detail {

// One callable entry, used alike for static methods, instance methods and constructors. Overloads
// are separate entries with the same name, told apart by params. An empty fn is allowed: the call
// then succeeds and does nothing.
struct JavaMethodDef {
    std::string name;
    std::vector<JavaParam> params;
    JavaMethodFn fn;
};

struct JavaClassDef {
    std::string name;
    // Supertypes are kept by name and resolved at call time, so a class may extend one that is
    // defined later or not at all.
    std::vector<std::string> supers;
    // The transparent comparator lets a string_view be looked up without building a std::string.
    std::map<std::string, JavaValue, std::less<>> staticFields;
    std::vector<JavaMethodDef> staticMethods;
    std::vector<JavaMethodDef> methods;
    std::vector<JavaMethodDef> constructors;
};

// The shared state behind a JavaObject: copies of a handle point to the same instance, so a field
// set through one is seen through the others.
struct JavaInstance {
    // Weak, so an object kept by the game does not prolong the bridge's life, and a call made
    // after its end can be detected.
    std::weak_ptr<JavaBridge> bridge;
    // Points into the bridge's class table, so follow it only while a locked bridge reference is
    // held.
    const JavaClassDef* cls = nullptr;
    // A copy of the class name, so it can still be read after the bridge and its definitions are
    // gone.
    std::string className;
    uint64_t id = 0;
    std::map<std::string, JavaValue, std::less<>> fields;
};

}  // namespace detail

namespace {

// Gives className() something lasting to refer to when the handle is null, since it returns a
// reference.
const std::string kEmpty;

[[noreturn]] void throwStale() {
    throw JavaException("java.lang.IllegalStateException", "the Java bridge of this app instance has ended");
}

// Being noreturn, it lets the typed accessors end with this call instead of a return value.
[[noreturn]] void throwCast(JavaType have, const char* want) {
    throw JavaException("java.lang.ClassCastException", std::string(javaTypeName(have)) + " cannot be cast to " + want);
}

// Turns a dotted class name into its JNI descriptor: "android.app.Activity" becomes
// "Landroid/app/Activity;".
std::string jniName(std::string_view cls) {
    std::string s = "L";
    for (char c : cls) s += c == '.' ? '/' : c;
    s += ';';
    return s;
}

std::string paramCode(const JavaParam& p) {
    switch (p.type) {
        case JavaType::Null:
            return "V";
        case JavaType::Bool:
            return "Z";
        case JavaType::Int:
            return "I";
        case JavaType::Long:
            return "J";
        case JavaType::Float:
            return "F";
        case JavaType::Double:
            return "D";
        case JavaType::String:
            return "Ljava/lang/String;";
        case JavaType::Object:
            return jniName(p.className.empty() ? "java.lang.Object" : p.className);
        case JavaType::LongArray:
            return "[J";
    }
    return "?";
}

std::string argsSignature(std::span<const JavaValue> args) {
    std::string s = "(";
    for (auto& a : args) s += a.signatureCode();
    return s + ")";
}

// Builds the parameter part of a JNI signature for error messages. A long array followed by an int
// gives "([JI)"; the return type is left out because definitions do not hold one.
std::string paramsSignature(const std::vector<JavaParam>& params) {
    std::string s = "(";
    for (auto& p : params) s += paramCode(p);
    return s + ")";
}

}  // namespace

// ---- exceptions and values ----------------------------------------------------------------------

JavaException::JavaException(std::string javaClass, const std::string& message)
    : std::runtime_error(javaClass + ": " + message), javaClass_(std::move(javaClass)), message_(message) {}

const char* javaTypeName(JavaType type) {
    switch (type) {
        case JavaType::Null:
            return "null";
        case JavaType::Bool:
            return "boolean";
        case JavaType::Int:
            return "int";
        case JavaType::Long:
            return "long";
        case JavaType::Float:
            return "float";
        case JavaType::Double:
            return "double";
        case JavaType::String:
            return "java.lang.String";
        case JavaType::Object:
            return "java.lang.Object";
        case JavaType::LongArray:
            return "long[]";
    }
    return "?";
}

bool JavaValue::asBool() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    throwCast(type(), "boolean");
}

int32_t JavaValue::asInt() const {
    if (auto* i = std::get_if<int32_t>(&v_)) return *i;
    throwCast(type(), "int");
}

// Accepts an int as well, because widening loses nothing. The reverse is refused: asInt() on a
// long throws, even if the value would fit.
int64_t JavaValue::asLong() const {
    if (auto* l = std::get_if<int64_t>(&v_)) return *l;
    if (auto* i = std::get_if<int32_t>(&v_)) return *i;
    throwCast(type(), "long");
}

// Ints and longs convert, but a double throws. Large integers may be rounded: 16777217 becomes
// 16777216, as a float has 24 bits of precision.
float JavaValue::asFloat() const {
    if (auto* f = std::get_if<float>(&v_)) return *f;
    if (auto* i = std::get_if<int32_t>(&v_)) return static_cast<float>(*i);
    if (auto* l = std::get_if<int64_t>(&v_)) return static_cast<float>(*l);
    throwCast(type(), "float");
}

double JavaValue::asDouble() const {
    if (auto* d = std::get_if<double>(&v_)) return *d;
    if (auto* f = std::get_if<float>(&v_)) return *f;
    if (auto* i = std::get_if<int32_t>(&v_)) return *i;
    if (auto* l = std::get_if<int64_t>(&v_)) return static_cast<double>(*l);
    throwCast(type(), "double");
}

// The reference points into this value, so it must not outlive it. Null throws here, unlike in
// asObject(), so callers that accept null strings test isNull() first.
const std::string& JavaValue::asString() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    throwCast(type(), "java.lang.String");
}

JavaObject JavaValue::asObject() const {
    if (auto* o = std::get_if<JavaObject>(&v_)) return *o;
    // Null is a valid object reference in Java, so it becomes an empty handle and fails only when
    // it is used.
    if (isNull()) return {};
    throwCast(type(), "java.lang.Object");
}

const std::vector<int64_t>& JavaValue::asLongArray() const {
    if (auto* a = std::get_if<std::vector<int64_t>>(&v_)) return *a;
    throwCast(type(), "long[]");
}

nlohmann::json JavaValue::toJson() const {
    return std::visit(
        [](const auto& v) -> nlohmann::json {
            using T = std::decay_t<decltype(v)>;
            // Objects are written as class and id only. Leaving out their fields keeps trace
            // entries short and avoids endless recursion when objects refer to each other.
            if constexpr (std::is_same_v<T, std::monostate>)
                return nullptr;
            else if constexpr (std::is_same_v<T, JavaObject>)
                return {{"object", v.className()}, {"id", v.id()}};
            else
                return v;
        },
        v_);
}

// Describes an actual argument, so objects show their runtime class. Null has no type of its own
// and is spelled out: an int and a null give "(Inull)" in argsSignature.
std::string JavaValue::signatureCode() const {
    switch (type()) {
        case JavaType::Null:
            return "null";
        case JavaType::Object:
            return jniName(std::get<JavaObject>(v_).className());
        default:
            return paramCode({type(), {}});
    }
}

// ---- objects ---------------------------------------------------------------------------------------

const std::string& JavaObject::className() const { return p_ ? p_->className : kEmpty; }
uint64_t JavaObject::id() const { return p_ ? p_->id : 0; }

bool JavaObject::isInstanceOf(std::string_view className) const {
    if (!p_) return false;
    auto bridge = p_->bridge.lock();
    // With the bridge gone the supertypes can't be looked up, so only the exact class name still
    // matches.
    if (!bridge) return p_->className == className;
    return bridge->isInstanceOf(*this, className);
}

JavaValue JavaObject::call(std::string_view method) const { return call(method, std::span<const JavaValue>{}); }

// The list's backing array lives until the caller's full expression ends, so the span stays valid
// throughout the call.
JavaValue JavaObject::call(std::string_view method, std::initializer_list<JavaValue> args) const {
    return call(method, std::span<const JavaValue>(args.begin(), args.size()));
}

JavaValue JavaObject::call(std::string_view method, std::span<const JavaValue> args) const {
    if (!p_)
        throw JavaException("java.lang.NullPointerException",
                            "attempt to invoke method '" + std::string(method) + "' on a null object reference");
    auto bridge = p_->bridge.lock();
    if (!bridge) throwStale();
    return bridge->invoke(*this, method, args);
}

JavaValue JavaObject::field(std::string_view name) const {
    if (!p_)
        throw JavaException("java.lang.NullPointerException",
                            "attempt to read field '" + std::string(name) + "' of a null object");
    // Declared before the guard so that it is destroyed after it: the mutex is released before
    // this reference, possibly the last one, lets the bridge go.
    auto bridge = p_->bridge.lock();
    if (!bridge) throwStale();
    std::lock_guard lock(bridge->mutex());
    auto it = p_->fields.find(name);
    // A field that was not set reads as null instead of throwing, so a misspelt name looks like an
    // unset field. The value is copied out while the lock is held.
    return it == p_->fields.end() ? JavaValue() : it->second;
}

// Const applies to the handle, not to the instance it shares. The field is created on first write,
// with no declaration or type check.
void JavaObject::setField(std::string_view name, JavaValue value) const {
    if (!p_)
        throw JavaException("java.lang.NullPointerException",
                            "attempt to write field '" + std::string(name) + "' of a null object");
    auto bridge = p_->bridge.lock();
    if (!bridge) throwStale();
    std::lock_guard lock(bridge->mutex());
    p_->fields.insert_or_assign(std::string(name), std::move(value));
}

// ---- classes ---------------------------------------------------------------------------------------

std::shared_ptr<JavaBridge> JavaClass::lock() const {
    if (!def_) throw JavaException("java.lang.NullPointerException", "null class handle");
    auto b = bridge_.lock();
    if (!b) throwStale();
    return b;
}

JavaValue JavaClass::callStatic(std::string_view method) const {
    return callStatic(method, std::span<const JavaValue>{});
}

JavaValue JavaClass::callStatic(std::string_view method, std::initializer_list<JavaValue> args) const {
    return callStatic(method, std::span<const JavaValue>(args.begin(), args.size()));
}

JavaValue JavaClass::callStatic(std::string_view method, std::span<const JavaValue> args) const {
    // The temporary shared_ptr from lock() lives to the end of this expression, which keeps both
    // the bridge and the definition behind def_ alive during the call.
    return lock()->invokeStatic(*def_, method, args);
}

JavaValue JavaClass::getStatic(std::string_view field) const { return lock()->getStatic(*def_, field); }

JavaClassBuilder& JavaClassBuilder::extends(std::string superName) {
    // The order of these calls matters: dispatch searches supertypes in the order they were added.
    def_.supers.push_back(std::move(superName));
    return *this;
}

JavaClassBuilder& JavaClassBuilder::staticField(std::string name, JavaValue value) {
    def_.staticFields.insert_or_assign(std::move(name), std::move(value));
    return *this;
}

JavaClassBuilder& JavaClassBuilder::staticMethod(std::string name, std::vector<JavaParam> params, JavaMethodFn fn) {
    def_.staticMethods.push_back({std::move(name), std::move(params), std::move(fn)});
    return *this;
}

JavaClassBuilder& JavaClassBuilder::method(std::string name, std::vector<JavaParam> params, JavaMethodFn fn) {
    def_.methods.push_back({std::move(name), std::move(params), std::move(fn)});
    return *this;
}

JavaClassBuilder& JavaClassBuilder::constructor(std::vector<JavaParam> params, JavaMethodFn fn) {
    // Constructors use the JVM's name for them, which is also the member name to give failCall to
    // make construction fail.
    def_.constructors.push_back({"<init>", std::move(params), std::move(fn)});
    return *this;
}

// ---- the bridge ------------------------------------------------------------------------------------

std::shared_ptr<JavaBridge> JavaBridge::create(Trace* trace) {
    // The bridge has to be owned by a shared_ptr, because weak_from_this() supplies the weak
    // references stored in classes and objects.
    return std::shared_ptr<JavaBridge>(new JavaBridge(trace));
}

JavaBridge::JavaBridge(Trace* trace) : trace_(trace) {}
JavaBridge::~JavaBridge() = default;

// Creates the class or reopens the existing one. A second call with the same name adds to the
// earlier definition, and an overload added later with the same parameters is shadowed by the
// first.
JavaClassBuilder JavaBridge::defineClass(std::string name) {
    std::lock_guard lock(mutex_);
    auto it = classes_.find(name);
    if (it == classes_.end()) {
        // Each definition has its own heap allocation, so the raw pointers held by handles and
        // instances stay valid as the table grows.
        auto def = std::make_unique<detail::JavaClassDef>();
        // Copied before the emplace below moves name away.
        def->name = name;
        it = classes_.emplace(std::move(name), std::move(def)).first;
    }
    return JavaClassBuilder(*it->second);
}

bool JavaBridge::hasClass(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return lookup(name) != nullptr;
}

// Callers hold mutex_. Returns null for an unknown class, leaving each caller to decide whether
// that is an error.
const detail::JavaClassDef* JavaBridge::lookup(std::string_view name) const {
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second.get();
}

JavaClass JavaBridge::findClass(std::string_view name) {
    std::lock_guard lock(mutex_);
    const auto* def = lookup(name);
    if (!def) throw JavaException("java.lang.ClassNotFoundException", std::string(name));
    return JavaClass(weak_from_this(), def, def->name);
}

// Allocates an instance without running a constructor, writing a trace entry or checking for
// injected failures. Handlers and host setup use it for objects the program did not create with
// newObject.
JavaObject JavaBridge::makeObject(std::string_view className) {
    std::lock_guard lock(mutex_);
    const auto* def = lookup(className);
    if (!def) throw JavaException("java.lang.ClassNotFoundException", std::string(className));
    auto inst = std::make_shared<detail::JavaInstance>();
    inst->bridge = weak_from_this();
    inst->cls = def;
    inst->className = def->name;
    inst->id = nextId_++;
    return JavaObject(std::move(inst));
}

bool JavaBridge::isInstanceOf(const JavaObject& obj, std::string_view className) const {
    if (obj.isNull()) return false;
    std::lock_guard lock(mutex_);
    // Walk the supertypes; a supertype that is not defined still matches by name.
    std::vector<std::string_view> pending{obj.className()};
    // The list grows while it is walked, which gives a breadth-first search. The cap of 64 ends
    // the loop when classes extend each other in a cycle.
    for (size_t i = 0; i < pending.size() && i < 64; ++i) {
        if (pending[i] == className) return true;
        if (const auto* def = lookup(pending[i]))
            for (auto& s : def->supers) pending.push_back(s);
    }
    return false;
}

// Makes later uses of the member throw until clearFailures() is called; a failure is not used up
// when it fires. Registering the same pair again replaces the message.
void JavaBridge::failCall(std::string className, std::string member, std::string message) {
    std::lock_guard lock(mutex_);
    // Has to come before the next statement, which moves className and member away.
    if (message.empty()) message = "injected failure of " + className + "." + member;
    failures_.insert_or_assign({std::move(className), std::move(member)}, std::move(message));
}

void JavaBridge::clearFailures() {
    std::lock_guard lock(mutex_);
    failures_.clear();
}

// Compares with the class the call was made on, not the one that declares the method. To fail an
// inherited method, register it under the object's own class.
void JavaBridge::checkInjected(const std::string& cls, std::string_view member) const {
    if (failures_.empty()) return;
    auto it = failures_.find({cls, std::string(member)});
    if (it != failures_.end()) throw JavaException("java.lang.RuntimeException", it->second);
}

void JavaBridge::recordCall(const std::string& cls, std::string_view method, std::span<const JavaValue> args) {
    if (!trace_) return;
    nlohmann::json a = nlohmann::json::array();
    for (auto& v : args) a.push_back(v.toJson());
    trace_->record("java", {{"class", cls}, {"method", std::string(method)}, {"args", std::move(a)}});
}

void JavaBridge::recordException(const std::string& cls, std::string_view method, const JavaException& e) {
    if (!trace_) return;
    trace_->record(
        "java_exception",
        {{"class", cls}, {"method", std::string(method)}, {"exception", e.javaClass()}, {"message", e.message()}});
}

// Types must match exactly, with no widening: an int argument does not match a long parameter,
// although asLong() would accept it. Null fits strings, objects and long arrays but no primitive.
// An object parameter with no class name takes any object.
bool JavaBridge::matches(const std::vector<JavaParam>& params, std::span<const JavaValue> args) const {
    if (params.size() != args.size()) return false;
    for (size_t i = 0; i < args.size(); ++i) {
        const JavaParam& p = params[i];
        const JavaValue& a = args[i];
        bool ok;
        if (a.isNull())
            ok = p.type == JavaType::String || p.type == JavaType::Object || p.type == JavaType::LongArray;
        else if (p.type == JavaType::Object)
            ok = a.type() == JavaType::Object && (p.className.empty() || isInstanceOf(a.asObject(), p.className));
        else
            ok = a.type() == p.type;
        if (!ok) return false;
    }
    return true;
}

JavaValue JavaBridge::invokeStatic(const detail::JavaClassDef& cls, std::string_view method,
                                   std::span<const JavaValue> args) {
    return dispatch(cls, {}, method, args, true);
}

JavaValue JavaBridge::invoke(const JavaObject& self, std::string_view method, std::span<const JavaValue> args) {
    // Reads the instance without a null check; JavaObject::call has already rejected null handles.
    return dispatch(*self.p_->cls, self, method, args, false);
}

JavaValue JavaBridge::dispatch(const detail::JavaClassDef& cls, const JavaObject& self, std::string_view method,
                               std::span<const JavaValue> args, bool isStatic) {
    std::lock_guard lock(mutex_);
    // Recorded before anything can fail, so the trace also shows calls that end in an exception,
    // followed by their exception entry.
    recordCall(cls.name, method, args);
    try {
        checkInjected(cls.name, method);
        // Instance methods come from the class and its defined supertypes, nearest first.
        std::vector<const detail::JavaClassDef*> chain{&cls};
        // Static lookup stays in the class itself. For instance calls the cap stops cyclic
        // supertypes; a class reached by two paths is listed twice, which is harmless because the
        // first match wins.
        if (!isStatic)
            for (size_t i = 0; i < chain.size() && i < 64; ++i)
                for (auto& s : chain[i]->supers)
                    if (const auto* d = lookup(s)) chain.push_back(d);
        bool nameFound = false;
        std::string candidates;
        for (const auto* def : chain) {
            const auto& list = isStatic ? def->staticMethods : def->methods;
            for (const auto& m : list) {
                if (m.name != method) continue;
                nameFound = true;
                if (!matches(m.params, args)) {
                    // Collects the overloads that were refused for the error text. Calling the
                    // vibrator's vibrate with an int reports signature (I) and lists "(J), ([JI)".
                    candidates += candidates.empty() ? "" : ", ";
                    candidates += paramsSignature(m.params);
                    continue;
                }
                JavaCall call{*this, self, args};
                // The first matching overload wins, so registration order decides when a null fits
                // several. The handler runs under the lock, so calls from other threads wait until
                // it returns.
                return m.fn ? m.fn(call) : JavaValue();
            }
        }
        const char* kind = isStatic ? "static method" : "method";
        if (!nameFound)
            throw JavaException("java.lang.NoSuchMethodError",
                                std::string("no ") + kind + " '" + std::string(method) + "' in class " + cls.name);
        throw JavaException("java.lang.NoSuchMethodError", std::string("no ") + kind + " '" + std::string(method) +
                                                               "' with signature " + argsSignature(args) +
                                                               " in class " + cls.name + " (has " + candidates + ")");
    } catch (const JavaException& e) {
        // Covers lookup errors, injected failures and Java exceptions thrown by the handler. In
        // nested calls each level records the exception as it passes; other C++ exceptions go
        // through unrecorded.
        recordException(cls.name, method, e);
        throw;
    }
}

// Looks only in the class itself, not in its supertypes. Successful reads leave no trace entry,
// but failures do. Injected failures use the same table as methods, keyed by the field name.
JavaValue JavaBridge::getStatic(const detail::JavaClassDef& cls, std::string_view field) {
    std::lock_guard lock(mutex_);
    try {
        checkInjected(cls.name, field);
        auto it = cls.staticFields.find(field);
        if (it == cls.staticFields.end())
            throw JavaException("java.lang.NoSuchFieldError",
                                "no static field '" + std::string(field) + "' in class " + cls.name);
        return it->second;
    } catch (const JavaException& e) {
        recordException(cls.name, field, e);
        throw;
    }
}

JavaObject JavaBridge::newObject(std::string_view className, std::initializer_list<JavaValue> args) {
    return newObject(className, std::span<const JavaValue>(args.begin(), args.size()));
}

JavaObject JavaBridge::newObject(std::string_view className, std::span<const JavaValue> args) {
    std::lock_guard lock(mutex_);
    const auto* def = lookup(className);
    // Uses the requested name, because def may still be null here and an attempt on an unknown
    // class should be traced too.
    recordCall(std::string(className), "<init>", args);
    try {
        if (!def) throw JavaException("java.lang.ClassNotFoundException", std::string(className));
        checkInjected(def->name, "<init>");
        for (const auto& c : def->constructors) {
            if (!matches(c.params, args)) continue;
            JavaObject obj = makeObject(def->name);
            JavaCall call{*this, obj, args};
            // The object exists before its constructor runs, so the handler can set fields on it.
            // The handler's return value is dropped, and if it throws, the caller gets no object.
            if (c.fn) c.fn(call);
            return obj;
        }
        if (def->constructors.empty())
            throw JavaException("java.lang.InstantiationException",
                                "class " + def->name + " has no public constructor");
        throw JavaException("java.lang.NoSuchMethodError",
                            "no constructor with signature " + argsSignature(args) + " in class " + def->name);
    } catch (const JavaException& e) {
        recordException(std::string(className), "<init>", e);
        throw;
    }
}

}  // namespace engine
