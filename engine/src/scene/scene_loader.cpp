/*
 * Turns JSON scene and prefab documents into live game objects in two steps: planning and
 * building. Expander walks the JSON, replaces prefab instances with the objects of their prefab
 * files, applies overrides and leaves a tree of ObjectSpec in ScenePlan::Data; no game object is
 * created here, so a document refused in this step leaves the world as it was. Builder then
 * creates the tree inside a load batch, first the objects and components, then the field values,
 * because a field may refer to an object that comes later in the document. Field names are checked
 * while planning, field values while building. Failures reach the caller as SceneLoadError with a
 * message that starts with the file at fault, and a failed build removes what it had created.
 */
#include "engine/scene/scene_loader.hpp"

#include <algorithm>
#include <concepts>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

#include "engine/core/component.hpp"
#include "engine/core/json_input.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/world_core.hpp"
#include "engine/scene/assets.hpp"
#include "engine/scene/resources.hpp"

namespace engine {

// ---- plan data -------------------------------------------------------------------------------

namespace {

// Id scoping: every prefab instance opens a scope. A reference written inside it is looked up as
// "<prefix><id>" in its own scope first, then in the enclosing scopes, so the same prefab can be
// placed twice and each copy wires to its own inner objects.
struct ScopeSpec {
    std::string prefix;       // "" for the scene, "<instanceId>/" for an instance
    std::string rootInnerId;  // the id the prefab's root has in the prefab file
    std::string rootId;       // the id the root takes in the scene (the instance id)
    // Index of the enclosing scope in ScenePlan::Data::scopes. -1 marks the scene scope, where the
    // walk in Builder::lookup ends.
    int parent = -1;
};

// A component as planned, not yet created. The values in `fields` stay raw JSON until
// Builder::applyFields, since reading a reference needs the live objects. The keys have already
// been checked against `type`, apart from "enabled", which the loader handles itself.
struct ComponentSpec {
    const TypeInfo* type = nullptr;
    json fields = json::object();
    std::string file;
    // Fields set by an override come from another file than the component itself.
    std::map<std::string, std::string, std::less<>> origin;
    // Gives the file to blame for a bad value. If a prefab file sets "speed" and "range" and a
    // scene overrides "speed", an error in "speed" names the scene and one in "range" names the
    // prefab.
    const std::string& fileOf(const std::string& field) const {
        auto it = origin.find(field);
        return it == origin.end() ? file : it->second;
    }
};

struct ObjectSpec {
    std::string id;     // full scene id, "" when the file gave none
    std::string label;  // how messages name the object: its id, or a path when it has none
    std::string file;
    std::string name;
    std::string tag = "Untagged";
    bool active = true;
    bool persistent = false;
    Vec3 position{};
    Vec3 rotation{};
    Vec3 scale{1, 1, 1};
    // Index into ScenePlan::Data::scopes. It decides where references in this object's components
    // are looked up, including those set by an override from an outer file: they too start in the
    // scope of the object that holds the component.
    int scope = 0;
    std::vector<ComponentSpec> components;
    std::vector<ObjectSpec> children;
};

}  // namespace

// Result of planning. After it is wrapped in a ScenePlan it is reached as const, and Builder
// relies on that: it keeps pointers to the specs inside `roots`.
struct ScenePlan::Data {
    std::string file;
    std::string name;
    std::vector<ScopeSpec> scopes;
    std::vector<ObjectSpec> roots;
    // Counts objects at all depths, those brought in by prefabs included. An instance adds nothing
    // of its own, because it becomes the prefab's root, which is counted once in Expander::expand.
    size_t count = 0;
    // Runtime instances may refer to any live object; a scene only to itself and to objects that
    // survive scene loads (everything else is about to be unloaded).
    bool worldRefs = false;
};

ScenePlan::ScenePlan(std::unique_ptr<Data> d) : d_(std::move(d)) {}
// Defined here because unique_ptr needs the complete Data type to delete it, and Data is defined
// just above.
ScenePlan::~ScenePlan() = default;
const std::string& ScenePlan::file() const { return d_->file; }
const std::string& ScenePlan::name() const { return d_->name; }
size_t ScenePlan::objectCount() const { return d_->count; }

// ---- JSON files --------------------------------------------------------------------------------

json parseJsonText(std::string_view text, const std::string& file) {
    try {
        // The parser has its own exception type. It is translated here so that callers of the
        // loader handle bad text like other load errors.
        return parseJsonDocument(text, file);
    } catch (const JsonInputError& e) {
        throw SceneLoadError(e.what());
    }
}

json readJsonFile(const std::string& path, const std::string& file) {
    std::error_code ec;
    // With an error_code the call does not throw. A missing path comes back as a status that does
    // not exist, which the next test turns into a load error naming both the file and the path.
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) throw SceneLoadError(file + ": file not found (" + path + ")");
    // Opening a FIFO would wait for a writer; a folder reads as nothing. Say which it is.
    if (std::filesystem::is_directory(status)) throw SceneLoadError(file + ": is a folder, not a file (" + path + ")");
    if (!std::filesystem::is_regular_file(status))
        throw SceneLoadError(file + ": is not a regular file but a FIFO, socket or device (" + path + ")");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SceneLoadError(file + ": cannot be read (" + path + ")");
    std::ostringstream ss;
    // An empty file inserts no characters, which sets ss's failbit but leaves str() as "". The
    // parser then gets the empty text to judge, so no test is needed here.
    ss << in.rdbuf();
    return parseJsonText(ss.str(), file);
}

// ---- expansion ---------------------------------------------------------------------------------

namespace {

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

[[noreturn]] void fail(const std::string& file, const std::string& message) {
    throw SceneLoadError(file + ": " + message);
}

// Checks an id as written in a file, before a scope prefix is added. The separators must be kept
// out: an object with the id "gun/barrel" could not be told from the object "barrel" inside the
// instance "gun".
void checkId(const json& v, const std::string& file, const std::string& where) {
    if (!v.is_string() || v.get<std::string>().empty())
        fail(file, where + " field \"id\": expected a non-empty string, got " + v.dump());
    const std::string id = v.get<std::string>();
    if (id.find_first_of("/:@") != std::string::npos)
        fail(file, where + " field \"id\": " + inQuotes(id) +
                       " may not contain '/', ':' or '@' (they separate instance ids and component types)");
}

// Builds the list shown in "unknown field" messages: the type's own fields first, then those of
// its bases up the chain. "enabled" leads because it is accepted for components without being
// looked up in the reflected fields.
std::string knownFields(const TypeInfo& t) {
    std::string out = "enabled";
    for (const TypeInfo* p = &t; p; p = p->base)
        for (auto& f : p->fields) out += ", " + f.name;
    return out;
}

// The keys accepted on plain objects, on prefab instances and in overrides alike. Keep it in step
// with applyProperty: a key listed here without a branch there would be accepted and have no
// effect.
bool isPropertyKey(std::string_view k) {
    return k == "name" || k == "tag" || k == "active" || k == "position" || k == "rotation" || k == "scale" ||
           k == "persistent";
}

// Reads one of the object properties (name, tag, active, transform, persistent).
void applyProperty(ObjectSpec& s, const std::string& key, const json& v, const std::string& file,
                   const std::string& where) {
    const std::string at = where + " field " + inQuotes(key) + ": ";
    // Object properties hold plain values and no references, so the codecs get a context without
    // lookups.
    static const FieldContext noContext;
    try {
        if (key == "name") {
            if (!v.is_string()) throw FieldError("expected a string, got " + v.dump());
            s.name = v.get<std::string>();
        } else if (key == "tag") {
            if (!v.is_string()) throw FieldError("expected a string, got " + v.dump());
            s.tag = v.get<std::string>();
        } else if (key == "active" || key == "persistent") {
            if (!v.is_boolean()) throw FieldError("expected true or false, got " + v.dump());
            (key == "active" ? s.active : s.persistent) = v.get<bool>();
        } else if (key == "position") {
            Vec3 p;
            FieldCodec<Vec3>::read(p, v, noContext);
            checkNumbers(p, defaultRange<float>());
            s.position = p;
        } else if (key == "rotation") {
            // A single number is the rotation about z, all a 2D scene usually needs.
            Vec3 r;
            // 90 becomes {0, 0, 90}. Arrays and objects go through the normal Vec3 codec.
            if (v.is_number())
                r = {0, 0, readNumber<float>(v)};
            else
                FieldCodec<Vec3>::read(r, v, noContext);
            checkNumbers(r, defaultRange<float>());
            s.rotation = r;
        } else if (key == "scale") {
            // A single number scales uniformly: 2 gives {2, 2, 2}. [2, 3] gives {2, 3, 1}, and so
            // does {"x": 2, "y": 3}. Depth has to be set to 1 after the read in these cases, as
            // the document says nothing about z and a z of 0 would flatten the object.
            Vec3 k;
            if (v.is_number()) {
                const float n = readNumber<float>(v);
                k = {n, n, n};
            } else {
                FieldCodec<Vec3>::read(k, v, noContext);
                if (v.is_array() && v.size() == 2) k.z = 1;  // [x, y] leaves depth unscaled
                if (v.is_object() && !v.contains("z")) k.z = 1;
            }
            checkNumbers(k, defaultRange<float>());
            s.scale = k;
        }
    } catch (const FieldError& e) {
        // The codecs know neither the file nor the object, so their FieldError is rethrown with
        // both in front.
        fail(file, at + e.what());
    }
}

// Depth-first search by full scene id, the root included. The pointer leads into the tree's own
// vectors, so it is good only until a `children` vector on the way to it changes.
ObjectSpec* findSpec(ObjectSpec& s, std::string_view id) {
    if (s.id == id) return &s;
    for (auto& c : s.children)
        if (auto* f = findSpec(c, id)) return f;
    return nullptr;
}

// A prefab file holds one root object; {"objects": [root]} (the scene shape with one object) is
// accepted too.
const json& prefabRoot(const json& doc, const std::string& file) {
    // An "objects" key counts as the wrapper form only when "id" and "prefab" are absent.
    // Otherwise the document itself is taken as the root and expansion rejects "objects" as an
    // unknown key. The result refers into `doc`, which must outlive it.
    if (doc.is_object() && doc.contains("objects") && !doc.contains("id") && !doc.contains("prefab")) {
        const json& objs = doc["objects"];
        if (!objs.is_array() || objs.size() != 1)
            fail(file, "a prefab holds exactly one root object, got \"objects\": " + objs.dump().substr(0, 60));
        return objs[0];
    }
    if (!doc.is_object()) fail(file, "expected one root object {...}, got " + doc.dump().substr(0, 60));
    return doc;
}

// Expands the JSON of one plan. expand and expandInstance call each other: an object with "prefab"
// leads to the prefab's root, whose children may be instances again. The prefab stack, file cache
// and claimed ids are shared by the whole recursion, so one Expander has to serve all roots of a
// plan.
class Expander {
public:
    Expander(WorldCore& world, ScenePlan::Data& d) : world_(world), d_(d) {}

    // Returns an index rather than a reference because nested instances push more scopes, which
    // can reallocate the vector. Scopes are not removed, so the index stays good for the life of
    // the plan.
    int addScope(ScopeSpec s) {
        d_.scopes.push_back(std::move(s));
        return static_cast<int>(d_.scopes.size()) - 1;
    }

    // `forcedId`: the id a prefab root takes (its instance id) instead of its own.
    ObjectSpec expand(const json& o, const std::string& file, int scope, const std::string& parentLabel, size_t index,
                      const std::string* forcedId) {
        // Names an object by its position until an id or name is known: the third child of "tank"
        // is "tank/#2", the first root is "#0".
        const std::string fallbackLabel = (parentLabel.empty() ? "" : parentLabel + "/") + "#" + std::to_string(index);
        if (!o.is_object())
            fail(file, "object " + inQuotes(fallbackLabel) + ": expected an object {...}, got " + o.dump());
        // Instances leave before an id is claimed or an object counted. Both happen once, when
        // expandInstance calls back with the prefab's root and the instance id as forcedId.
        if (o.contains("prefab")) return expandInstance(o, file, scope, fallbackLabel, forcedId);

        ObjectSpec s;
        s.file = file;
        s.scope = scope;
        std::string where = "object " + inQuotes(fallbackLabel);
        // A forced id is already a full scene id, so the scope prefix must not be added again. An
        // id from the file gets it: "barrel" in a scope with the prefix "tank/" becomes
        // "tank/barrel".
        if (forcedId) {
            s.id = *forcedId;
        } else if (o.contains("id")) {
            checkId(o["id"], file, where);
            s.id = d_.scopes[scope].prefix + o["id"].get<std::string>();
        }
        // A prefab root's own id is replaced but still used: as the default name below and as the
        // scope's rootInnerId. It therefore has to pass the same check.
        if (o.contains("id") && forcedId) checkId(o["id"], file, where);
        if (!s.id.empty()) {
            s.label = s.id;
        } else if (o.contains("name") && o["name"].is_string()) {
            s.label = (parentLabel.empty() ? "" : parentLabel + "/") + o["name"].get<std::string>();
        } else {
            s.label = fallbackLabel;
        }
        where = "object " + inQuotes(s.label);
        // Objects without an id are not registered, so there may be many of them, but references
        // and overrides cannot reach them.
        if (!s.id.empty()) claimId(s.id, file);
        // Only a default. A "name" key met in the loop below replaces it.
        s.name = o.contains("id") ? o["id"].get<std::string>() : "GameObject";
        ++d_.count;

        for (auto it = o.begin(); it != o.end(); ++it) {
            const std::string& key = it.key();
            if (key == "id" || key == "comment") continue;
            if (isPropertyKey(key)) {
                applyProperty(s, key, it.value(), file, where);
            } else if (key == "components") {
                readComponents(s, it.value(), file, where);
            } else if (key == "children") {
                if (!it.value().is_array())
                    fail(file, where + " field \"children\": expected an array, got " + it.value().dump());
            } else if (key == "overrides") {
                fail(file, where + ": \"overrides\" only applies to a prefab instance (an object with \"prefab\")");
            } else {
                fail(file, where + ": unknown key " + inQuotes(key));
            }
        }
        // Children wait until the parent's keys have been checked, so the parent's errors come
        // first and "children" is known to be an array by now. They share the parent's scope and
        // are labelled under its label.
        if (o.contains("children")) {
            const json& ch = o["children"];
            for (size_t i = 0; i < ch.size(); ++i)
                s.children.push_back(expand(ch[i], file, scope, s.label, i, nullptr));
        }
        return s;
    }

private:
    void claimId(const std::string& id, const std::string& file) {
        // emplace leaves an existing entry alone, so on a duplicate `it` points to the first claim
        // and the message can name that file when it is another one. Copies of the same prefab do
        // not clash, as each has its own instance prefix.
        auto [it, fresh] = ids_.emplace(id, file);
        if (!fresh)
            fail(file, "duplicate object id " + inQuotes(id) +
                           (it->second == file ? "" : " (also used in " + it->second + ")"));
    }

    void readComponents(ObjectSpec& s, const json& list, const std::string& file, const std::string& where) {
        if (!list.is_array()) fail(file, where + " field \"components\": expected an array, got " + list.dump());
        for (size_t i = 0; i < list.size(); ++i) {
            const json& c = list[i];
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                fail(file, where + " component #" + std::to_string(i) +
                               ": expected {\"type\": \"TypeName\", ...}, got " + c.dump());
            const std::string typeName = c["type"].get<std::string>();
            const std::string at = where + " component " + inQuotes(typeName);
            const TypeInfo* t = TypeRegistry::instance().find(typeName);
            if (!t) fail(file, at + ": unknown component type");
            if (!t->create) fail(file, at + ": the type is abstract and cannot be created");
            ComponentSpec draft;
            draft.type = t;
            draft.file = file;
            // Checks the name only; the value is stored as it stands and read in
            // Builder::applyFields. The test here is what allows applyFields to use findField's
            // result without a null check.
            auto add = [&](const std::string& key, const json& value) {
                if (key != "enabled" && !t->findField(key))
                    fail(file, at + " field " + inQuotes(key) + ": unknown field (known: " + knownFields(*t) + ")");
                draft.fields[key] = value;
            };
            for (auto it = c.begin(); it != c.end(); ++it) {
                if (it.key() == "type") continue;
                // A type that declares a field called "fields" gets the value as that field, and
                // the nested form is then not available for it.
                if (it.key() == "fields" && !t->findField("fields")) {
                    // Nested fields: the way to set a field that is itself called "type".
                    if (!it.value().is_object())
                        fail(file, at + " field \"fields\": expected {\"field\": value}, got " + it.value().dump());
                    for (auto f = it.value().begin(); f != it.value().end(); ++f) add(f.key(), f.value());
                    continue;
                }
                add(it.key(), it.value());
            }
            s.components.push_back(std::move(draft));
        }
    }

    const json& loadPrefab(const std::string& name, const std::string& file, const std::string& where) {
        // The returned reference is held by expandInstance while nested prefabs are loaded into
        // the same cache. That works because a std::map does not move its elements on insertion; a
        // container that does would break it.
        if (auto it = cache_.find(name); it != cache_.end()) return it->second;
        // front() needs a non-empty name, which expandInstance has made sure of.
        if (name.find("..") != std::string::npos || name.front() == '/')
            fail(file, where + ": prefab name " + inQuotes(name) + " must stay inside the prefabs folder");
        const std::string rel = "prefabs/" + name + ".json";
        const std::string path = world_.options().assetsRoot + "/" + rel;
        std::error_code ec;
        // Tested before reading so that the message names the file and object that ask for the
        // prefab, not just the absent file.
        if (!std::filesystem::is_regular_file(path, ec))
            fail(file, where + ": prefab " + inQuotes(name) + " not found (" + rel + ")");
        return cache_.emplace(name, readJsonFile(path, rel)).first->second;
    }

    ObjectSpec expandInstance(const json& o, const std::string& file, int scope, const std::string& fallbackLabel,
                              const std::string* forcedId) {
        std::string where = "object " + inQuotes(fallbackLabel);
        const json& p = o["prefab"];
        if (!p.is_string() || p.get<std::string>().empty())
            fail(file, where + " field \"prefab\": expected a prefab name, got " + p.dump());
        const std::string prefab = p.get<std::string>();
        std::string id;
        // Happens when a prefab's root is itself an instance of another prefab. It takes the outer
        // instance's id, so it needs no "id" of its own.
        if (forcedId) {
            id = *forcedId;
        } else {
            if (!o.contains("id"))
                fail(file, where + ": a prefab instance needs an \"id\" (its objects are named \"<id>/<innerId>\")");
            checkId(o["id"], file, where);
            id = d_.scopes[scope].prefix + o["id"].get<std::string>();
        }
        where = "object " + inQuotes(id);
        // "components" and "children" are refused here: an instance can change what its prefab
        // contains but not add to it. Changes to inner objects go through "overrides".
        for (auto it = o.begin(); it != o.end(); ++it) {
            const std::string& k = it.key();
            if (k != "prefab" && k != "id" && k != "overrides" && k != "comment" && !isPropertyKey(k))
                fail(file, where + ": unknown key " + inQuotes(k) + " for a prefab instance");
        }
        // stack_ holds the prefabs being expanded right now, outermost first. If a contains b and
        // b contains a, the message reads "a -> b -> a". Using a prefab twice side by side is
        // fine, since the first use has been popped by then.
        if (std::find(stack_.begin(), stack_.end(), prefab) != stack_.end()) {
            std::string chain;
            for (auto& n : stack_) chain += n + " -> ";
            fail(file, where + ": prefab cycle " + chain + prefab);
        }
        const std::string prefabFile = "prefabs/" + prefab + ".json";
        const json& doc = prefabRoot(loadPrefab(prefab, file, where), prefabFile);
        std::string rootInner;
        if (doc.contains("id") && doc["id"].is_string()) rootInner = doc["id"].get<std::string>();
        // For an instance "gun" placed inside the instance "tank", id is "tank/gun" and the new
        // prefix "tank/gun/". The parent is the scope the instance was written in, not the scene,
        // so an unresolved reference moves outwards one file at a time.
        const int inner = addScope({id + "/", rootInner, id, scope});

        stack_.push_back(prefab);
        ObjectSpec s = expand(doc, prefabFile, inner, "", 0, &id);
        stack_.pop_back();
        // The instance's own name, transform and flags win over the prefab root's.
        // Unnamed, the root takes the instance's own id so two copies are told apart.
        if (!o.contains("name") && !doc.contains("name") && o.contains("id")) s.name = o["id"].get<std::string>();
        // Values replace those of the prefab root and are not combined with them: a position on
        // the instance is the final local position, not an offset.
        for (auto it = o.begin(); it != o.end(); ++it)
            if (isPropertyKey(it.key())) applyProperty(s, it.key(), it.value(), file, where);
        // Comes last, so an override that addresses the root by its inner id wins over the
        // instance's own properties. With nested instances the inner file's overrides are already
        // in place by now, and the outermost file has the final word.
        if (o.contains("overrides")) applyOverrides(s, o["overrides"], file, where, prefab, rootInner);
        return s;
    }

    void applyOverrides(ObjectSpec& root, const json& ov, const std::string& file, const std::string& where,
                        const std::string& prefab, const std::string& rootInner) {
        if (!ov.is_object())
            fail(file, where + " field \"overrides\": expected {\"innerId\": {...}}, got " + ov.dump());
        for (auto it = ov.begin(); it != ov.end(); ++it) {
            const std::string& key = it.key();
            const std::string at = where + " override " + inQuotes(key);
            // Keys are ids as seen from inside the prefab. For an instance "tank", the key
            // "barrel" finds "tank/barrel", and "gun/barrel" reaches into a nested instance "gun".
            // The root needs its own case because its id was replaced by the instance id.
            ObjectSpec* target = (!rootInner.empty() && key == rootInner) ? &root : findSpec(root, root.id + "/" + key);
            if (!target) fail(file, at + ": prefab " + inQuotes(prefab) + " has no object " + inQuotes(key));
            const json& body = it.value();
            if (!body.is_object())
                fail(file, at + ": expected {\"active\": ..., \"components\": {...}}, got " + body.dump());
            for (auto f = body.begin(); f != body.end(); ++f) {
                if (isPropertyKey(f.key())) {
                    applyProperty(*target, f.key(), f.value(), file, at);
                } else if (f.key() == "components") {
                    overrideComponents(*target, f.value(), file, at);
                } else {
                    fail(file, at + ": unknown key " + inQuotes(f.key()) +
                                   " (an override sets object properties and \"components\")");
                }
            }
        }
    }

    void overrideComponents(ObjectSpec& target, const json& comps, const std::string& file, const std::string& at) {
        if (!comps.is_object())
            fail(file, at + " field \"components\": expected {\"Type\": {\"field\": value}}, got " + comps.dump());
        for (auto c = comps.begin(); c != comps.end(); ++c) {
            const std::string cat = at + " component " + inQuotes(c.key());
            ComponentSpec* draft = nullptr;
            // Takes the first match in component order, so of two components that fit the given
            // type name the second cannot be addressed. isA rather than a plain name comparison
            // lets the key name a base type.
            for (auto& cs : target.components)
                if (cs.type->isA(c.key())) {
                    draft = &cs;
                    break;
                }
            if (!draft) fail(file, cat + ": object " + inQuotes(target.label) + " has no such component");
            if (!c.value().is_object()) fail(file, cat + ": expected {\"field\": value}, got " + c.value().dump());
            for (auto f = c.value().begin(); f != c.value().end(); ++f) {
                if (f.key() == "type" && !draft->type->findField("type"))
                    fail(file, cat + ": an override cannot change a component's type");
                if (f.key() != "enabled" && !draft->type->findField(f.key()))
                    fail(file, cat + " field " + inQuotes(f.key()) +
                                   ": unknown field (known: " + knownFields(*draft->type) + ")");
                // Only the named fields change; the component's other fields keep the prefab's
                // values. A field's value is replaced whole, so an overriding array or object is
                // not merged with the old one. The origin is recorded so that a bad value is
                // blamed on this file.
                draft->fields[f.key()] = f.value();
                draft->origin[f.key()] = file;
            }
        }
    }

    WorldCore& world_;
    ScenePlan::Data& d_;
    std::vector<std::string> stack_;
    // Parsed prefab files by name. The cache lives as long as one plan is being made, so a prefab
    // used fifty times in a scene is read once, while the next plan reads the file again.
    std::map<std::string, json, std::less<>> cache_;
    // Full scene id to the file that claimed it first.
    std::unordered_map<std::string, std::string> ids_;
};

// Until the asset library offers find(type, name), asset fields find nothing (and say so).
template <class Lib>
Asset* findAssetIn(Lib& lib, const std::type_info& type, std::string_view name) {
    // Has to sit in a template: only there does the requires test turn a missing find into false,
    // and only there is the branch not taken left uncompiled. In an ordinary function the call
    // would be a compile error.
    if constexpr (requires {
                      { lib.find(type, name) } -> std::convertible_to<Asset*>;
                  })
        return lib.find(type, name);
    else
        return nullptr;
}

// ---- building --------------------------------------------------------------------------------

class Builder {
public:
    // Keeps a reference to the plan data and pointers into it, so the plan must outlive the
    // Builder.
    Builder(WorldCore& world, const ScenePlan::Data& d) : world_(world), d_(d) {}

    std::vector<GameObject*> roots;

    // Creates an object, its components and then its children, parent before child because
    // createObject needs the parent's transform. No component field is set here; that is left to
    // applyFields, which must run after the last create.
    void create(const ObjectSpec& s, Transform* parent, bool isRoot) {
        GameObject* o = world_.createObject(s.name, parent);
        // Recorded straight after creation, before a step that can fail, so that build finds this
        // root when it has to clean up.
        if (isRoot) roots.push_back(o);
        Made m{&s, o, {}};
        if (!s.id.empty()) {
            o->setId(s.id);
            byId_[s.id] = o;
        }
        o->setTag(s.tag);
        if (!s.active) o->setActive(false);  // dormant: only the flag changes
        Transform& t = o->transform();
        t.setLocalPosition(s.position);
        t.setLocalEulerAngles(s.rotation);
        t.setLocalScale(s.scale);
        for (auto& cs : s.components) {
            auto c = TypeRegistry::instance().create(cs.type->name);
            if (!c)
                fail(cs.file,
                     "object " + inQuotes(s.label) + " component " + inQuotes(cs.type->name) + ": cannot be created");
            // Components are appended in the order of s.components. applyFields pairs the two
            // lists by index, so none may be skipped here.
            m.components.push_back(o->addComponent(std::move(c)));
        }
        made_.push_back(std::move(m));
        for (auto& ch : s.children) create(ch, &o->transform(), false);
        if (s.persistent) o->dontDestroyOnLoad();
    }

    // Second pass over the created objects. By now byId_ is complete, so a reference may point
    // forwards, backwards or to the object itself.
    void applyFields() {
        for (auto& m : made_) {
            const ObjectSpec& s = *m.draft;
            FieldContext ctx;
            // The context is made anew for each object because its scope differs: the same text
            // "barrel" means another object in each copy of a prefab.
            ctx.findObject = [this, scope = s.scope](std::string_view id) { return lookup(scope, id); };
            ctx.findAsset = [this](const std::type_info& type, std::string_view name) {
                return findAssetIn(world_.service<AssetLibrary>(), type, name);
            };
            for (size_t i = 0; i < s.components.size(); ++i) {
                const ComponentSpec& cs = s.components[i];
                Component& c = *m.components[i];
                for (auto it = cs.fields.begin(); it != cs.fields.end(); ++it) {
                    const std::string& key = it.key();
                    try {
                        if (key == "enabled") {
                            if (!it.value().is_boolean())
                                throw FieldError("expected true or false, got " + it.value().dump());
                            c.setEnabled(it.value().get<bool>());
                        } else {
                            cs.type->findField(key)->read(c, it.value(), ctx);
                        }
                    } catch (const std::exception& e) {
                        // Catches more than FieldError, since the readers may throw other
                        // exceptions on unexpected JSON. fileOf picks the overriding file where
                        // there is one.
                        fail(cs.fileOf(key), "object " + inQuotes(s.label) + " component " + inQuotes(cs.type->name) +
                                                 " field " + inQuotes(key) + ": " + e.what());
                    }
                }
            }
        }
    }

private:
    struct Made {
        const ObjectSpec* draft;
        GameObject* object;
        std::vector<Component*> components;
    };

    // Walks from the innermost scope outwards; the nearest match wins. Take an instance "tank"
    // whose prefab root has the id "body". From inside it, "body" gives the object "tank",
    // "barrel" is tried as "tank/barrel", and failing that as plain "barrel" in the scene.
    GameObject* lookup(int scope, std::string_view id) const {
        for (int s = scope; s >= 0; s = d_.scopes[s].parent) {
            const ScopeSpec& sc = d_.scopes[s];
            if (!sc.rootInnerId.empty() && id == sc.rootInnerId) return find(sc.rootId);
            if (GameObject* o = find(sc.prefix + std::string(id))) return o;
        }
        // Nothing in the plan matches, so objects that already live in the world are tried, by the
        // id as written. For a scene, survival is asked of the topmost object of the hierarchy,
        // not of the one found.
        GameObject* o = world_.findById(id);
        if (!o || o->isDestroyed()) return nullptr;
        if (d_.worldRefs || o->transform().root().gameObject().survivesSceneLoads()) return o;
        return nullptr;
    }
    GameObject* find(const std::string& id) const {
        auto it = byId_.find(id);
        return it == byId_.end() ? nullptr : it->second;
    }

    WorldCore& world_;
    const ScenePlan::Data& d_;
    std::unordered_map<std::string, GameObject*> byId_;
    std::vector<Made> made_;
};

}  // namespace

// ---- SceneLoader ---------------------------------------------------------------------------------

namespace {
// Checks leave no JSON access unguarded, but a slip must still end as a load error, not escape.
template <class F>
std::shared_ptr<const ScenePlan> guarded(const std::string& file, F&& f) {
    try {
        return f();
    } catch (const SceneLoadError&) {
        // The message already names its file. The handler below would also match this type and put
        // a file name in front a second time.
        throw;
    } catch (const std::exception& e) {
        throw SceneLoadError(file + ": " + e.what());
    }
}
}  // namespace

std::shared_ptr<const ScenePlan> SceneLoader::prepareScene(WorldCore& world, const json& scene,
                                                           const std::string& file) {
    return guarded(file, [&] { return prepareSceneUnguarded(world, scene, file); });
}

std::shared_ptr<const ScenePlan> SceneLoader::preparePrefab(WorldCore& world, const json& prefabDoc,
                                                            const std::string& file) {
    return guarded(file, [&] { return preparePrefabUnguarded(world, prefabDoc, file); });
}

std::shared_ptr<const ScenePlan> SceneLoader::prepareSceneUnguarded(WorldCore& world, const json& scene,
                                                                    const std::string& file) {
    auto d = std::make_unique<ScenePlan::Data>();
    d->file = file;
    // The scene's own scope, with an empty prefix and no parent. It must be pushed before
    // expansion starts, as index 0 is passed for the roots.
    d->scopes.push_back({});
    if (!scene.is_object()) fail(file, "expected a scene {\"name\": ..., \"objects\": [...]}");
    for (auto it = scene.begin(); it != scene.end(); ++it)
        if (it.key() != "name" && it.key() != "objects" && it.key() != "comment")
            fail(file, "unknown scene key " + inQuotes(it.key()));
    if (scene.contains("name")) {
        if (!scene["name"].is_string()) fail(file, "field \"name\": expected a string, got " + scene["name"].dump());
        d->name = scene["name"].get<std::string>();
    }
    Expander x(world, *d);
    if (scene.contains("objects")) {
        const json& objs = scene["objects"];
        if (!objs.is_array()) fail(file, "field \"objects\": expected an array, got " + objs.dump());
        // Without an "objects" key the loop is skipped and the plan is valid but empty.
        for (size_t i = 0; i < objs.size(); ++i) d->roots.push_back(x.expand(objs[i], file, 0, "", i, nullptr));
    }
    return std::make_shared<const ScenePlan>(std::move(d));
}

std::shared_ptr<const ScenePlan> SceneLoader::preparePrefabUnguarded(WorldCore& world, const json& prefabDoc,
                                                                     const std::string& file) {
    const json& prefabObject = prefabRoot(prefabDoc, file);
    auto d = std::make_unique<ScenePlan::Data>();
    d->file = file;
    d->worldRefs = true;
    d->scopes.push_back({});
    Expander x(world, *d);
    // prefabRoot does not look at the type of the element inside "objects", so something other
    // than an object can arrive here. It goes to the last branch, where expand reports it.
    if (prefabObject.is_object() && !prefabObject.contains("prefab")) {
        // The document is a prefab body: it becomes an instance named after its root.
        std::string id;
        if (prefabObject.contains("id")) {
            checkId(prefabObject["id"], file, "object \"#0\"");
            id = prefabObject["id"].get<std::string>();
        } else if (prefabObject.contains("name") && prefabObject["name"].is_string()) {
            id = prefabObject["name"].get<std::string>();
        } else {
            fail(file, "a prefab's root object needs an \"id\" or a \"name\"");
        }
        // The root keeps its id, so inner and scene id are the same: a root "tank" with a child
        // "barrel" gives "tank" and "tank/barrel", just as if a scene had placed the prefab as
        // "tank".
        const int scope = x.addScope({id + "/", id, id, 0});
        d->roots.push_back(x.expand(prefabObject, file, scope, "", 0, &id));
    } else {
        // The document is an instance itself. expandInstance opens its scope and requires an "id".
        d->roots.push_back(x.expand(prefabObject, file, 0, "", 0, nullptr));
    }
    // Both branches above have pushed exactly one root, so front() exists.
    d->name = d->roots.front().name;
    return std::make_shared<const ScenePlan>(std::move(d));
}

std::vector<GameObject*> SceneLoader::build(WorldCore& world, const ScenePlan& plan, Transform* parent,
                                            const std::function<void()>& beforeActivation) {
    const ScenePlan::Data& d = plan.data();
    Builder b(world, d);
    // Must be open before the first object is created: it holds back awakening until the fields
    // are set and the references connected. Each path below has to close it exactly once.
    world.beginLoadBatch();
    try {
        for (auto& r : d.roots) b.create(r, parent, true);
        b.applyFields();
    } catch (const std::exception& e) {
        // Nothing has awoken yet. Deactivate so closing the batch wakes nothing, then remove.
        for (auto* r : b.roots) r->setActive(false);
        world.endLoadBatch();
        for (auto* r : b.roots) {
            // Inside an outer batch the objects are still listed in it: leave the removal to the
            // end of the frame rather than freeing them under it.
            if (world.inLoadBatch())
                world.destroy(r);
            else
                world.destroyImmediate(r);
        }
        // A load error goes on unchanged. Other exceptions are wrapped with the plan's file so
        // that callers see a single type.
        if (dynamic_cast<const SceneLoadError*>(&e)) throw;
        throw SceneLoadError(d.file + ": " + e.what());
    }
    // Runs when the objects are complete but still asleep. An exception from the callback is
    // logged and the load goes on, because the objects themselves are sound at this point.
    if (beforeActivation) {
        try {
            beforeActivation();
        } catch (const std::exception& e) {
            logError(std::string("Scene load: ") + e.what());
        }
    }
    world.endLoadBatch();
    return b.roots;
}

GameObject* SceneLoader::instantiate(WorldCore& world, const json& prefabObject, Transform* parent,
                                     const std::string& file) {
    // The local shared_ptr keeps the plan alive during build, which works with pointers into it.
    auto plan = preparePrefab(world, prefabObject, file);
    auto roots = build(world, *plan, parent);
    return roots.empty() ? nullptr : roots.front();
}

GameObject* SceneLoader::instantiatePrefab(WorldCore& world, std::string_view name, Transform* parent) {
    const std::string n(name);
    const std::string rel = "prefabs/" + n + ".json";
    // An empty name would otherwise look for "prefabs/.json". This test covers the prefab asked
    // for directly; nested ones are checked in Expander::loadPrefab.
    if (n.empty() || n.find("..") != std::string::npos) throw SceneLoadError(rel + ": not a valid prefab name");
    return instantiate(world, readJsonFile(world.options().assetsRoot + "/" + rel, rel), parent, rel);
}

GameObject* SceneLoader::instantiateResource(WorldCore& world, std::string_view path, Transform* parent) {
    // Serves as the name in messages only; the lookup below uses `path` as given.
    const std::string file = "Resources/" + std::string(path) + ".json";
    const json* doc = world.service<Resources>().load(path);
    if (!doc) throw SceneLoadError(file + ": no such resource, or it does not parse");
    return instantiate(world, *doc, parent, file);
}

GameObject* SceneLoader::tryInstantiate(WorldCore& world, const json& prefabObject, Transform* parent,
                                        const std::string& file) noexcept {
    // The function is noexcept, so load errors must end here: the message is logged and the caller
    // gets null. build has already taken care of half-made objects by then.
    try {
        return instantiate(world, prefabObject, parent, file);
    } catch (const std::exception& e) {
        logError(e.what());
        return nullptr;
    }
}

}  // namespace engine
