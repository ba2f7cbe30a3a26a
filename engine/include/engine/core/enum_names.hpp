#pragma once

namespace engine {

// Enumerations may list their names so scenes can write them as strings:
//   template <> struct EnumNames<FillMethod> { static constexpr const char* names[] = {...}; };
template <class E>
struct EnumNames {};

}  // namespace engine
