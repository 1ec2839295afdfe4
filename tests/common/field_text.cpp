/*
 * Wraps the field reader and writer so that tests pass and compare plain JSON text, with both
 * sides of a comparison going through the same compact dump.
 */
#include "common/field_text.h"

#include <nlohmann/json.hpp>

namespace pf::testing {

// Text that doesn't parse returns before the object is touched.
bool ReadFieldsText(const TypeInfo& info, void* object, std::string_view json, const std::string& file,
                    std::vector<ContentError>& errors) {
    Json doc;
    if (!ParseJson(json, file, doc, errors)) return false;
    ReadContext ctx(file, errors);
    return ReadFields(info, object, doc, ctx);
}

// The result flag can be ignored because failures are collected in errors; an empty list means
// success.
std::vector<std::string> ReadComponentText(Component& component, std::string_view json,
                                           const std::string& file) {
    std::vector<ContentError> errors;
    const TypeInfo* info = TypeRegistry::FindFor(component);
    if (!info)
        errors.push_back({file, {}, "the component's type is not registered"});
    else
        ReadFieldsText(*info, &component, json, file, errors);
    std::vector<std::string> lines;
    for (const ContentError& e : errors) lines.push_back(e.ToString());
    return lines;
}

// Writes all fields and picks one, so a string value keeps its JSON quotes.
std::string WriteFieldText(const TypeInfo& info, const void* object, std::string_view field) {
    WriteContext ctx;
    const Json written = WriteFields(info, object, ctx);
    const auto it = written.find(field);
    return it == written.end() ? std::string() : it->dump();
}

// For example, { "a": 1 } becomes {"a":1}. Parse errors are dropped.
std::string CompactJson(std::string_view json) {
    Json doc;
    std::vector<ContentError> errors;
    return ParseJson(json, "expected", doc, errors) ? doc.dump() : std::string();
}

}  // namespace pf::testing
