#pragma once
// Field lists read from and written to JSON text, as the content loader and the state output do, for tests
// that check a type's authored fields without building JSON values themselves.
#include <string>
#include <string_view>
#include <vector>

#include "platform/fields.h"

namespace pf::testing {

// Parses `json` and reads it into the fields of `object` (of registered type `info`), errors naming `file`.
// True when the text parsed and every field read.
bool ReadFieldsText(const TypeInfo& info, void* object, std::string_view json, const std::string& file,
                    std::vector<ContentError>& errors);
// The same for a component of a registered type; the errors as "file: pointer: message" lines.
std::vector<std::string> ReadComponentText(Component& component, std::string_view json,
                                           const std::string& file);

// One written field of `object` as compact JSON text ("" when the type has no such field).
std::string WriteFieldText(const TypeInfo& info, const void* object, std::string_view field);
// `json` parsed and written compactly, to compare with WriteFieldText; "" when it does not parse.
std::string CompactJson(std::string_view json);

}  // namespace pf::testing
