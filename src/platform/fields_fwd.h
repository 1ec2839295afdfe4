#pragma once
// Forward declarations of the field registry, so a component header can declare its field list
//   static void Reflect(pf::TypeInfoBuilder<Foo>& b);
// and define it in its .cpp without pulling the JSON library into every user.
namespace pf {

template <class T>
class TypeInfoBuilder;
class TypeInfo;
struct FieldInfo;
class ReadContext;
class WriteContext;
struct ContentError;

}  // namespace pf
