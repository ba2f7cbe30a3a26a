/*
 * Checks that numbers read from JSON are refused, not truncated or wrapped, when the target type
 * cannot hold them. Most tests call the field codecs directly through refusal() and compare the
 * error text; others cover method arguments and a whole scene load, where the field's message must
 * survive inside the loader's error.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/physics.hpp"
#include "engine/scene/scene.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/world/world.hpp"

using namespace engine;

namespace {

// Reads j as a T and returns the text of the FieldError, or an empty string if the value was
// accepted. The value read is thrown away, so tests that need it read again.
template <class T>
std::string refusal(const json& j) {
    try {
        T v{};
        FieldCodec<T>::read(v, j, FieldContext{});
    } catch (const FieldError& e) {
        return e.what();
    }
    return "";
}

// What counts is the value, not how it is written: 3.0 is accepted as 3. The range cases sit one
// step outside int on either side, given both as integers and as a floating-point number.
TEST(NumberFields, IntegerFieldsTakeOnlyWholeNumbersTheyCanHold) {
    struct Case {
        json value;
        const char* refused;  // nullptr: accepted
    } cases[] = {
        {2, nullptr},
        {3.0, nullptr},
        {INT_MIN, nullptr},
        {INT_MAX, nullptr},
        {2.7, "expected a whole number, got 2.7"},
        {-0.5, "expected a whole number, got -0.5"},
        {1e30, "expected a whole number from -2147483648 to 2147483647, got 1e+30"},
        {2147483648LL, "expected a whole number from -2147483648 to 2147483647, got 2147483648"},
        {-2147483649LL, "expected a whole number from -2147483648 to 2147483647, got -2147483649"},
        {2147483648.0, "expected a whole number from -2147483648 to 2147483647, got 2147483648.0"},
        {18446744073709551615ULL, "expected a whole number from -2147483648 to 2147483647, got 18446744073709551615"},
        {"2", "expected a number, got \"2\""},
    };
    for (const auto& c : cases) {
        const std::string got = refusal<int>(c.value);
        // A null refused has to become an empty string first, as a std::string cannot be compared
        // with a null pointer.
        EXPECT_EQ(got, c.refused ? c.refused : "") << c.value.dump();
        if (!c.refused) {
            int v = 0;
            FieldCodec<int>::read(v, c.value, FieldContext{});
            EXPECT_EQ(v, c.value.get<double>()) << c.value.dump();
        }
    }
    EXPECT_EQ(refusal<uint8_t>(256), "expected a whole number from 0 to 255, got 256");
    EXPECT_EQ(refusal<uint8_t>(-1), "expected a whole number from 0 to 255, got -1");
    // The literal has no exact double and rounds up to 2^63, one more than int64_t can hold. A
    // check against the maximum converted to double would wrongly let it pass.
    EXPECT_EQ(refusal<int64_t>(9223372036854775807.0),
              "expected a whole number from -9223372036854775808 to "
              "9223372036854775807, got 9.223372036854776e+18");
    // The lower end is different: -2^63 is an exact double and also the smallest int64_t, so it
    // must be accepted.
    EXPECT_EQ(readNumber<int64_t>(json(-9223372036854775807.0 - 1)), INT64_MIN);
}

// The largest float is about 3.4e38, so 3e38 fits and 1e39 does not, although both are ordinary
// doubles.
TEST(NumberFields, FloatFieldsTakeFiniteNumbersAFloatHolds) {
    EXPECT_EQ(refusal<float>(1e30), "");
    EXPECT_EQ(refusal<float>(-3e38), "");
    EXPECT_NE(refusal<float>(1e39), "");
    EXPECT_NE(refusal<float>(-1e39), "");
    EXPECT_EQ(refusal<double>(1e300), "");
    // Points and colours go through the same check, the object form included.
    EXPECT_NE(refusal<Vec2>(json::array({0, 1e39})), "");
    EXPECT_NE(refusal<Vec3>(json{{"x", 1e39}}), "");
    // In the object form the message starts with the key at fault.
    EXPECT_EQ(refusal<Vec2>(json{{"x", "left"}}), "\"x\": expected a number, got \"left\"");
    EXPECT_NE(refusal<Color>(json::array({1, 1, 1e40})), "");
}

TEST(NumberFields, EnumerationNumbersMustNameAValue) {
    EXPECT_EQ(refusal<BodyType>(1), "");
    EXPECT_EQ(refusal<BodyType>(3), "expected a value from 0 to 2, got 3");
    EXPECT_EQ(refusal<BodyType>(-1), "expected a value from 0 to 2, got -1");
    // A fraction is reported as such, before the question of range arises.
    EXPECT_EQ(refusal<BodyType>(1.5), "expected a whole number, got 1.5");
}

TEST(NumberFields, MethodArgumentsRefuseWhatTheParameterCannotHold) {
    // 1e40 is beyond float and 4294967296, which is 2^32, is beyond int. Neither may be narrowed
    // silently.
    EXPECT_THROW(argFromJson(json(1e40)), FieldError);
    EXPECT_THROW(argFromJson(json(4294967296LL)), FieldError);
    Arg out;
    // convertArg reports failure by returning false where argFromJson throws. A float becomes an
    // int only if it is whole and in range: 3.0 does, 2.5 and 1e30 do not.
    EXPECT_TRUE(detail::convertArg(Arg{3.0f}, ArgKind::Int, out));
    EXPECT_EQ(std::get<int>(out), 3);
    EXPECT_FALSE(detail::convertArg(Arg{2.5f}, ArgKind::Int, out));
    EXPECT_FALSE(detail::convertArg(Arg{1e30f}, ArgKind::Int, out));
}

TEST(NumberFields, ASceneWithAnUnholdableValueIsRefusedNamingTheField) {
    setLogToStderr(false);
    World world{WorldOptions{.temporaryStore = true}};
    const char* scene = R"({"name": "S", "objects": [{"id": "spot", "components": [
        {"type": "SpriteRenderer", "sortingOrder": 2.7}]}]})";
    try {
        world.scenes().loadNowFromText(scene, "scenes/S.json");
        FAIL() << "loaded";
    } catch (const SceneLoadError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("scenes/S.json"), std::string::npos) << m;
        // The loader's error must name the scene file and also carry the field's name and reason,
        // so the author of the scene can find the value.
        EXPECT_NE(m.find("\"sortingOrder\": expected a whole number, got 2.7"), std::string::npos) << m;
    }
    EXPECT_THROW(world.scenes().loadNowFromText(R"({"name": "S", "objects": [{"id": "o", "scale": 1e39}]})", "s.json"),
                 SceneLoadError);
    setLogToStderr(true);
}

}  // namespace
