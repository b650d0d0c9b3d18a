// Which tool a job runs and with which options, and the reader that turns the
// page's `action` argument into it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/call.h"
#include "shell/result.h"

namespace qa {

// The fields carry no limits beyond their types; the job body caps, sorts and
// defaults them.
struct Denoise {
    std::uint8_t strength = 0;
    bool operator==(const Denoise&) const = default;
};

struct Convert {
    std::string format;
    std::optional<std::string> bitrate;
    bool operator==(const Convert&) const = default;
};

struct Cut {
    double start = 0;  // seconds
    std::optional<double> end;
    bool operator==(const Cut&) const = default;
};

struct Split {
    std::vector<double> points;  // seconds, as sent
    bool operator==(const Split&) const = default;
};

struct Enhance {
    double target_lufs = 0;
    bool operator==(const Enhance&) const = default;
};

// Alternatives in the order of their `kind` words below.
using Action = std::variant<Denoise, Convert, Cut, Split, Enhance>;

enum class ActionKind { Denoise, Convert, Cut, Split, Enhance };

// The variant named by a `kind` value: exactly "denoise", "convert", "cut",
// "split" or "enhance".
Result<ActionKind> read_action_kind(const nlohmann::json& value);

// An object {"kind": ..., fields...} or a list ["kind", fields in declaration
// order...]; the failure is the bare reader message.
Result<Action> deserialize_action(const nlohmann::json& value);

// The call's argument `key` read as an Action; failures carry the bridge's
// "invalid args `{key}` for command `{name}`: " prefix.
Result<Action> read_action_arg(const Invoke& call, std::string_view key);

}  // namespace qa
