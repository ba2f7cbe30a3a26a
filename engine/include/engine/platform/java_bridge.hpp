#pragma once
// An emulated Java bridge, shaped like a game engine's Android bridge: class handles with static
// calls and static fields, object handles with calls. Classes are defined in C++ (the host
// platform installs the Android classes the game and runtime use); every call is recorded in the
// trace (kind "java"). Unknown classes, methods, fields or mismatched argument types throw
// JavaException, as the real bridge does, so callers exercise their failure paths.
//
//   JavaClass toast = host.javaClass("android.widget.Toast");
//   JavaValue t = toast.callStatic("makeText", {activity, std::string("Hi"), toast.getStatic("LENGTH_SHORT")});
//   t.asObject().call("show");
//
// Argument types match strictly, as in JNI: an int is not a long (pass int64_t{30} to
// vibrate(long)). Null matches any string, object or array parameter.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class Trace;
class JavaBridge;
class JavaValue;

namespace detail {
struct JavaInstance;
struct JavaClassDef;
}  // namespace detail

// A Java exception surfaced to C++: `javaClass()` is the Java exception type
// ("java.lang.NoSuchMethodError"), what() is "<type>: <message>".
class JavaException : public std::runtime_error {
public:
    JavaException(std::string javaClass, const std::string& message);
    const std::string& javaClass() const { return javaClass_; }
    const std::string& message() const { return message_; }

private:
    std::string javaClass_;
    std::string message_;
};

enum class JavaType { Null, Bool, Int, Long, Float, Double, String, Object, LongArray };
const char* javaTypeName(JavaType type);

// A handle to an emulated Java object (null by default). Copies refer to the same object. A
// handle that outlives its app instance throws on use.
class JavaObject {
public:
    JavaObject() = default;
    bool isNull() const { return !p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Empty for null.
    const std::string& className() const;
    uint64_t id() const;
    bool isInstanceOf(std::string_view className) const;

    JavaValue call(std::string_view method) const;
    JavaValue call(std::string_view method, std::initializer_list<JavaValue> args) const;
    JavaValue call(std::string_view method, std::span<const JavaValue> args) const;

    // Per-object state of the emulated classes (an intent's action, a toast's text).
    JavaValue field(std::string_view name) const;
    void setField(std::string_view name, JavaValue value) const;

    friend bool operator==(const JavaObject& a, const JavaObject& b) { return a.p_ == b.p_; }

private:
    friend class JavaBridge;
    explicit JavaObject(std::shared_ptr<detail::JavaInstance> p) : p_(std::move(p)) {}
    std::shared_ptr<detail::JavaInstance> p_;
};

// A value crossing the bridge: null, boolean, int, long, float, double, string, object or long[].
class JavaValue {
public:
    using Storage = std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string, JavaObject,
                                 std::vector<int64_t>>;

    JavaValue() = default;
    JavaValue(std::nullptr_t) {}
    JavaValue(bool v) : v_(v) {}
    JavaValue(int32_t v) : v_(v) {}
    JavaValue(int64_t v) : v_(v) {}
    JavaValue(float v) : v_(v) {}
    JavaValue(double v) : v_(v) {}
    JavaValue(const char* v) {
        if (v) v_ = std::string(v);
    }
    JavaValue(std::string v) : v_(std::move(v)) {}
    JavaValue(std::string_view v) : v_(std::string(v)) {}
    JavaValue(JavaObject v) {
        if (!v.isNull()) v_ = std::move(v);
    }
    JavaValue(std::vector<int64_t> v) : v_(std::move(v)) {}

    JavaType type() const { return static_cast<JavaType>(v_.index()); }
    bool isNull() const { return type() == JavaType::Null; }

    // Accessors throw JavaException (ClassCastException) on another type; numeric ones widen
    // as Java does (int to long, float to double, integers to floating point).
    bool asBool() const;
    int32_t asInt() const;
    int64_t asLong() const;
    float asFloat() const;
    double asDouble() const;
    const std::string& asString() const;
    // Null answers a null handle.
    JavaObject asObject() const;
    const std::vector<int64_t>& asLongArray() const;

    // For the trace: objects as {"object": class, "id": n}, long[] as an array.
    nlohmann::json toJson() const;
    // The JNI type code ("J", "Ljava/lang/String;", "[J"); null as "null".
    std::string signatureCode() const;

    friend bool operator==(const JavaValue& a, const JavaValue& b) { return a.v_ == b.v_; }

private:
    Storage v_;
};

// One parameter of an emulated method: its type and, for objects, the class (or interface) the
// argument must be an instance of ("" accepts any object).
struct JavaParam {
    JavaType type;
    std::string className;
};

// What an emulated method receives: the bridge, the target (null for static calls) and the
// arguments, already checked against the parameter list.
struct JavaCall {
    JavaBridge& bridge;
    JavaObject self;
    std::span<const JavaValue> args;
};
using JavaMethodFn = std::function<JavaValue(JavaCall&)>;

// A handle to an emulated class.
class JavaClass {
public:
    JavaClass() = default;
    const std::string& name() const { return name_; }
    bool isNull() const { return def_ == nullptr; }

    JavaValue callStatic(std::string_view method) const;
    JavaValue callStatic(std::string_view method, std::initializer_list<JavaValue> args) const;
    JavaValue callStatic(std::string_view method, std::span<const JavaValue> args) const;
    JavaValue getStatic(std::string_view field) const;

private:
    friend class JavaBridge;
    JavaClass(std::weak_ptr<JavaBridge> bridge, const detail::JavaClassDef* def, std::string name)
        : bridge_(std::move(bridge)), def_(def), name_(std::move(name)) {}
    std::shared_ptr<JavaBridge> lock() const;

    std::weak_ptr<JavaBridge> bridge_;
    const detail::JavaClassDef* def_ = nullptr;
    std::string name_;
};

// Defines one emulated class: supertypes, static fields, static and instance methods, and
// constructors (which receive the new object as `self` and may set its fields).
class JavaClassBuilder {
public:
    JavaClassBuilder& extends(std::string superName);
    JavaClassBuilder& staticField(std::string name, JavaValue value);
    JavaClassBuilder& staticMethod(std::string name, std::vector<JavaParam> params, JavaMethodFn fn);
    JavaClassBuilder& method(std::string name, std::vector<JavaParam> params, JavaMethodFn fn);
    JavaClassBuilder& constructor(std::vector<JavaParam> params, JavaMethodFn fn = {});

private:
    friend class JavaBridge;
    explicit JavaClassBuilder(detail::JavaClassDef& def) : def_(def) {}
    detail::JavaClassDef& def_;
};

class JavaBridge : public std::enable_shared_from_this<JavaBridge> {
public:
    // `trace` may be null.
    static std::shared_ptr<JavaBridge> create(Trace* trace);
    ~JavaBridge();
    JavaBridge(const JavaBridge&) = delete;
    JavaBridge& operator=(const JavaBridge&) = delete;

    // Defining a name again replaces nothing: it adds to the existing class.
    JavaClassBuilder defineClass(std::string name);
    bool hasClass(std::string_view name) const;

    // Throws ClassNotFoundException for an unknown class.
    JavaClass findClass(std::string_view name);
    // `new <cls>(args)` through one of its constructors.
    JavaObject newObject(std::string_view className, std::span<const JavaValue> args);
    JavaObject newObject(std::string_view className, std::initializer_list<JavaValue> args = {});
    // An instance made by the platform itself (a system service), without a constructor call.
    JavaObject makeObject(std::string_view className);
    bool isInstanceOf(const JavaObject& obj, std::string_view className) const;

    // Makes every later use of `member` of `className` (a method name, a static field, or
    // "<init>" for constructors) throw a JavaException with `message`, until cleared.
    void failCall(std::string className, std::string member, std::string message = {});
    void clearFailures();

    // Dispatch behind the handles.
    JavaValue invokeStatic(const detail::JavaClassDef& cls, std::string_view method, std::span<const JavaValue> args);
    JavaValue invoke(const JavaObject& self, std::string_view method, std::span<const JavaValue> args);
    JavaValue getStatic(const detail::JavaClassDef& cls, std::string_view field);
    std::recursive_mutex& mutex() { return mutex_; }

private:
    explicit JavaBridge(Trace* trace);
    const detail::JavaClassDef* lookup(std::string_view name) const;
    void checkInjected(const std::string& cls, std::string_view member) const;
    bool matches(const std::vector<JavaParam>& params, std::span<const JavaValue> args) const;
    JavaValue dispatch(const detail::JavaClassDef& cls, const JavaObject& self, std::string_view method,
                       std::span<const JavaValue> args, bool isStatic);
    void recordCall(const std::string& cls, std::string_view method, std::span<const JavaValue> args);
    void recordException(const std::string& cls, std::string_view method, const JavaException& e);

    Trace* trace_;
    mutable std::recursive_mutex mutex_;
    std::map<std::string, std::unique_ptr<detail::JavaClassDef>, std::less<>> classes_;
    std::map<std::pair<std::string, std::string>, std::string> failures_;
    uint64_t nextId_ = 1;
};

}  // namespace engine
