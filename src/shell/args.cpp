/*
 * Reads named arguments out of an Invoke payload. arg_value finds the member in a JSON object
 * payload, and the typed readers check its JSON type and convert it. Every failure text goes
 * through arg_error, so the page sees one message shape naming both the command and the key.
 */
#include "shell/args.h"

namespace qa {

std::string arg_error(std::string_view command, std::string_view key, std::string_view detail) {
    std::string out = "invalid args `";
    out += key;
    out += "` for command `";
    out += command;
    out += "`: ";
    out += detail;
    return out;
}

Result<const nlohmann::json*> arg_value(const Invoke& call, std::string_view key) {
    const std::string& name = call.command;
    // A bytes payload has no members, so any key asked of it fails.
    if (std::holds_alternative<Bytes>(call.payload)) {
        return fail(arg_error(name, key,
                              "command " + name + " expected a value for key " + std::string(key) +
                                  " but the IPC call used a bytes payload"));
    }
    const auto& payload = std::get<nlohmann::json>(call.payload);
    // A JSON payload that is not an object, such as an array or null, is reported as a missing
    // key.
    if (payload.is_object()) {
        auto it = payload.find(key);
        if (it != payload.end()) return &*it;
    }
    return fail(arg_error(name, key, "command " + name + " missing required key " + std::string(key)));
}

Result<std::string> arg_string(const Invoke& call, std::string_view key) {
    auto v = arg_value(call, key);
    if (!v) return fail(v.error());
    if (!(*v)->is_string()) return fail(arg_error(call.command, key, invalid_type(**v, "a string")));
    return (*v)->get<std::string>();
}

Result<std::vector<std::string>> arg_string_list(const Invoke& call, std::string_view key) {
    auto v = arg_value(call, key);
    if (!v) return fail(v.error());
    const nlohmann::json& list = **v;
    if (!list.is_array()) return fail(arg_error(call.command, key, invalid_type(list, "a sequence")));
    std::vector<std::string> out;
    out.reserve(list.size());
    // The first non-string element fails the whole argument; no partial list is returned.
    for (const auto& item : list) {
        if (!item.is_string()) return fail(arg_error(call.command, key, invalid_type(item, "a string")));
        out.push_back(item.get<std::string>());
    }
    return out;
}

}  // namespace qa
